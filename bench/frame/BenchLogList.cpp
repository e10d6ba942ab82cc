// Filling the log screen's list with 100,000 entries (not a test; figures only): the
// records handed to the list model of the shown log screen, and the first paint after.
//
//   bench_gui_loglist (QT_QPA_PLATFORM=offscreen)

#include "UAllLog.h"
#include "UDataConn.h"
#include "UFrmLog.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    constexpr int Rows = 100000;
    std::vector<RLog> records;
    records.reserve(Rows);
    const QDateTime start(QDate(2026, 12, 1), QTime(0, 0));
    for (int i = 0; i < Rows; ++i) {
        RLog l;
        l.index = i;
        l.LogID = i + 1;
        l.LogTime = start.addSecs(i * 7);
        l.UserCode = QStringLiteral("user%1").arg(i % 20);
        l.Title = QStringLiteral("写权限");
        l.Msg = QStringLiteral("卡号 %1 工号 %2").arg(1000000 + i).arg(i);
        l.Return = i % 9 != 0;
        records.push_back(l);
    }
    TFrmLog frm;
    frm.resize(1000, 700);
    frm.show();
    QApplication::processEvents();
    std::vector<double> ms;
    for (int run = 0; run < 7; ++run) {
        std::vector<RLog> copy = records; // the screen receives its own copy, as from the registry
        QElapsedTimer t;
        t.start();
        frm.Model().SetRecords(std::move(copy));
        frm.ShowCounts();
        frm.repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("log list: %d entries filled and painted in %.1f ms (median of 7, best %.1f)\n", Rows, ms[3], ms[0]);
    // The screen made the log registry and the data module: freed before Qt's own statics go.
    FreeAllLog();
    ResetDataSystemForTest();
    return 0;
}
