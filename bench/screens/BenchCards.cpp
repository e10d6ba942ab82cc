// Timing program for the card list on a generated site (not a test; figures only).
//
//   bench_cards [--persons N] [--photo-every N] [--issue N] [--engine sqlite|postgresql|both]
//
// The site: N persons (a photo for one in photo-every), the predefined permission 1 for all,
// every other card written once, one in ten of those written before the permission changed.
// 1. Filling the card list with every person, card states included (the screen's query).
// 2. A search as typed (one person matches) and sorting by name.
// 3. "发卡授权" of another predefined permission to the first `issue` people of the list,
//    each change stored and its row and state refreshed: time per person.
// 4. Heap bytes per person of the registries with the card states and the filled list.

#include "BenchPostgreSQL.h"
#include "UAllLostCard.h"
#include "BenchSite.h"
#include "UAllAccess.h"
#include "UAllCardWrite.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UDataConn.h"
#include "UEmployee.h"
#include "UFrmCards.h"
#include "UFrmProcess.h"
#include "UMDDataCard.h"
#include "UProgramDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int Persons = 100000;
int PhotoEvery = 1;
int PhotoBytes = 8 * 1024;
int Issue = 10000;
QString WorkDir;

void Fail(const QString &why)
{
    BenchAbort("bench_cards", why, WorkDir);
}




void Exec(QSqlQuery &q)
{
    if (!q.exec())
        Fail(q.lastError().text());
}

// Every other card written with the permission as it was; one in ten of those before the
// permission changed (so "待写卡").
void WriteHalfTheCards()
{
    const QString now = AllAccess().GetAccessAcsStr(1);
    QString before = now;
    before[0] = before[0] == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
    QSqlDatabase db = DataSystem().Connection();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into TCardWrite (EmployeeID, CardNo, AcsString, WriteTime, UserCode, "
                             "Complete) values (:id, :card, :acs, :t, 'admin', :c)"));
    const QVariant at = DataSystem().Dialect().Bind(QDateTime(QDate(2026, 5, 3), QTime(9, 0), Qt::LocalTime));
    for (int i = 2; i <= Persons; i += 2) {
        q.bindValue(QStringLiteral(":id"), i);
        q.bindValue(QStringLiteral(":card"), QString::number(1000000 + i));
        q.bindValue(QStringLiteral(":acs"), i % 20 == 0 ? before : now);
        q.bindValue(QStringLiteral(":t"), at);
        q.bindValue(QStringLiteral(":c"), true);
        Exec(q);
    }
    q.clear();
    db.commit();
}

void Run(const char *engine)
{
    RUser admin;
    admin.UserID = 1;
    admin.UserCode = QStringLiteral("admin");
    SetLoginUser(&admin);
    RAcsItem other;
    other.AccessName = QStringLiteral("访客");
    SetDoor(other.AcsData, 5);
    other.AcsData.EndDate = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::LocalTime);
    if (!AllAccess().AddAcs(other))
        Fail(QStringLiteral("cannot add a permission"));
    WriteHalfTheCards();

    const std::size_t heapBefore = BenchHeapInUse();
    AllEmployee();
    AllCardWrite();
    auto frm = std::make_unique<TFrmCards>();
    frm->resize(1024, 700);
    frm->show();
    QCoreApplication::processEvents();
    const std::size_t heapAfter = BenchHeapInUse();

    std::vector<double> fill;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        frm->RefreshInfo(); // not timed: reloads; the list fill follows below
        t.restart();
        frm->QuryStr.clear();
        frm->RefreshQury();
        fill.push_back(BenchMs(t));
    }
    if (frm->Model().TopLevelCount() != Persons)
        Fail(QStringLiteral("the list shows %1 rows").arg(frm->Model().TopLevelCount()));
    // Where the time goes: the query, the states, the rows.
    QElapsedTimer part;
    part.start();
    const std::vector<int> all = AllEmployee().ShowInVTVX(QString(), false);
    const double queryMs = BenchMs(part);
    part.restart();
    const std::vector<RCardRow> rows = frm->Model().MakeRows(all);
    const double statesMs = BenchMs(part);
    part.restart();
    frm->Model().Fill(rows);
    const double rowsMs = BenchMs(part);
    std::printf("%-10s   of which the query %.0f ms, the card states %.0f ms, the rows %.0f ms\n", engine, queryMs,
                statesMs, rowsMs);
    const auto count = [&rows](TCardState s) {
        return std::count_if(rows.begin(), rows.end(), [s](const RCardRow &r) { return r.State == s; });
    };
    std::printf("%-10s fill the card list, %d persons with states (%td 未写卡, %td 待写卡, %td 正常): %.0f ms "
                "(median of 5)\n",
                engine, Persons, count(TCardState::NotWritten), count(TCardState::ToWrite),
                count(TCardState::Normal), BenchMedian(fill));

    std::vector<double> search;
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer t;
        t.start();
        frm->QuryStr = QStringLiteral("人员%1").arg(Persons / 2 + 1 + run);
        frm->RefreshQury();
        search.push_back(BenchMs(t));
    }
    std::printf("%-10s search as typed (%d row): %.1f ms (median of 11)\n", engine,
                frm->Model().TopLevelCount(), BenchMedian(search));

    frm->QuryStr.clear();
    frm->RefreshQury();
    std::vector<double> sort;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        frm->MVTV->SortTree(TCardsListModel::cName, run % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        sort.push_back(BenchMs(t));
    }
    std::printf("%-10s sort %d rows by name: %.0f ms (median of 5)\n", engine, Persons, BenchMedian(sort));
    frm->MVTV->SortTree(-1, Qt::AscendingOrder);
    frm->RefreshQury();

    std::printf("%-10s memory: %.0f bytes per person (registry, card states and list, %.1f MB)\n", engine,
                double(heapAfter - heapBefore) / Persons, (heapAfter - heapBefore) / 1e6);

    // Issue the other permission to the first Issue rows.
    const int issue = std::min(Issue, frm->Model().TopLevelCount());
    // One range, as a shift-click selects it.
    frm->MVTV->ClearSelected();
    const TListTreeModel &m = frm->Model();
    frm->MVTV->selectionModel()->select(
        QItemSelection(m.IndexOf(m.Child(TListTreeModel::NoNode, 0)),
                       m.IndexOf(m.Child(TListTreeModel::NoNode, issue - 1))),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (frm->MVTV->SelectedCount() != issue)
        Fail(QStringLiteral("%1 rows selected").arg(frm->MVTV->SelectedCount()));
    frm->IssueDialog = [&other](int, REmpData &chosen) {
        chosen.Emp.AccessID = other.AccessID;
        return true;
    };
    QElapsedTimer t;
    t.start();
    frm->IssueCard();
    const double ms = BenchMs(t);
    QSqlQuery check(DataSystem().Connection());
    check.prepare(QStringLiteral("select count(*) from TEmployee where ACCESSID = :a"));
    check.bindValue(QStringLiteral(":a"), other.AccessID);
    Exec(check);
    check.next();
    if (check.value(0).toInt() != issue)
        Fail(QStringLiteral("%1 persons stored with the permission").arg(check.value(0).toInt()));
    check.clear();
    std::printf("%-10s 发卡授权 to %d people: %.0f ms, %.2f ms per person\n", engine, issue, ms, ms / issue);

    frm.reset();
    FreeFrmProcess();
    FreeAllCardWrite();
    FreeAllLostCard();
    FreeAllEmployee();
    FreeAllAccess();
    FreeAllLog();
}

void Generate(const char *engine)
{
    QElapsedTimer t;
    t.start();
    BenchGenerateSite(Persons, PhotoBytes, Fail, PhotoEvery); // a million persons fit on the disk
    std::printf("%-10s generated %d persons (a %d-byte photo for one in %d) in %.1f s\n", engine, Persons,
                PhotoBytes, PhotoEvery, t.elapsed() / 1000.0);
}

void RunSQLite(const QString &dir)
{
    BenchConnectSQLite(dir, Fail);
    Generate("sqlite");
    Run("sqlite");
    ResetMDCardForTest();
    ResetDataSystemForTest();
}

void RunPostgreSQL(const QString &dir)
{
    BenchConnectPostgreSQL(dir, Fail);
    Generate("postgresql");
    QSqlQuery(DataSystem().Connection()).exec(QStringLiteral("vacuum analyze"));
    Run("postgresql");
    ResetMDCardForTest();
    ResetDataSystemForTest();
    BenchStopPostgreSQL(dir);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString engine = QStringLiteral("both");
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--persons"))
            Persons = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--photo-every"))
            PhotoEvery = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--issue"))
            Issue = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--engine"))
            engine = args[i + 1];
    }
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_cards_XXXXXX"));
    WorkDir = BenchWorkFolder(dir, Fail);
    if (engine != QLatin1String("postgresql"))
        RunSQLite(dir.path());
    if (engine != QLatin1String("sqlite"))
        RunPostgreSQL(dir.path());
    return 0;
}
