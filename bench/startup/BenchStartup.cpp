// Timing program for the start-up on a generated site (not a test; figures only).
//
//   bench_startup [--persons N] [--photo-bytes B] [--runs R]
//
// Measures the time from the program's entry to the main window being shown: language and
// settings, the database connection, the login (typed in by the test hook, no countdown),
// the registries and screens behind the splash (including its fixed 100 ms pause) and the
// main window. The first run includes creating the QApplication; the later runs start from
// an application that is already there, each with every registry built anew.

#include "BenchSite.h"
#include "UAllAccess.h"
#include "UAllConfig.h"
#include "UAllControl.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UDBLink.h"
#include "UDataConn.h"
#include "UEmployee.h"
#include "UFrmLogin.h"
#include "UFrmMain.h"
#include "UFrmMainScreens.h"
#include "UFrmProcess.h"
#include "UICWrite.h"
#include "ULocalDatabase.h"
#include "UMDDataCard.h"
#include "UMDDataDiv.h"
#include "UProgramDir.h"
#include "UStart.h"
#include "UStype.h"
#include "UUserPower.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int Persons = 100000;
int PhotoBytes = 0;
int Runs = 3;

[[noreturn]] void Fail(const QString &why)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(why));
    std::exit(1);
}

// The shared generated site (not measured).
void Generate(const QString &dbFile)
{
    const TResult<bool> created = CreateLocalDatabase(dbFile);
    if (!created)
        Fail(created.error());
    if (!DataSystem().EnsureOpen())
        Fail(QStringLiteral("cannot open the generated database"));
    BenchGenerateSite(Persons, PhotoBytes, [](const QString &why) { Fail(why); });
    DataSystem().CloseConnection();
}

// Everything the start-up builds, forgotten so that the next run builds it again.
void ForgetAll()
{
    FreeMainScreens();
    FreeFrmProcess();
    FreeAllEmployee();
    FreeAllAccess();
    FreeAllControl();
    ResetUsersForTest();
    FreePowerTree();
    FreeAllLog();
    ResetMDHardwareForTest();
    ResetMDCardForTest();
    ResetDataSystemForTest();
    ResetDBLinkForTest();
    ResetStypeForTest();
    ResetICWriteForTest();
    ResetConfigForTest();
    ResetLanguagesForTest();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer launch;
    launch.start();
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray opt(argv[i]);
        const int value = std::atoi(argv[i + 1]);
        if (opt == "--persons")
            Persons = value;
        else if (opt == "--photo-bytes")
            PhotoBytes = value;
        else if (opt == "--runs")
            Runs = std::max(1, value);
        else
            Fail(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(opt)));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The site is generated before the clock starts; the launch figure then covers the
    // QApplication and the first start-up.
    QTemporaryDir dir;
    if (!dir.isValid())
        Fail(QStringLiteral("no temporary folder"));
    SetProgramDirForTest(dir.path());
    {
        QCoreApplication generator(argc, argv);
        QElapsedTimer gen;
        gen.start();
        Generate(dir.filePath(QStringLiteral("OrvoData.db")));
        std::printf("site: %d persons, %d photo bytes each, generated in %.1f s\n", Persons, PhotoBytes,
                    double(gen.elapsed()) / 1000);
        ForgetAll();
    }

    launch.restart();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The login window answers at once; its time is the password check alone.
    QElapsedTimer clock;
    qint64 loginShown = 0, loginDone = 0;
    SetLoginExecForTest([&](TFrmLogin &w) {
        loginShown = clock.nsecsElapsed();
        w.Edt_UserCode->setText(QStringLiteral("admin"));
        w.BitBtn_OK->click();
        loginDone = clock.nsecsElapsed();
        return w.result();
    });

    std::vector<double> warm;
    for (int run = 0; run < Runs; ++run) {
        clock.start();
        auto start = std::make_unique<TStart>();
        if (!start->Run())
            Fail(QStringLiteral("the start-up did not reach the main window"));
        QCoreApplication::processEvents();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const double before = double(loginShown) / 1e6, login = double(loginDone - loginShown) / 1e6;
        if (run == 0)
            std::printf("launch to main window (first start, with QApplication): %.0f ms\n",
                        double(launch.nsecsElapsed()) / 1e6);
        else
            warm.push_back(ms - login);
        std::printf(
            "  run %d: start-up to main window %.0f ms = %.0f to the login window + %.0f password check + "
            "%.0f after the login (of which the splash pause 100 ms)\n",
            run + 1, ms, before, login, ms - before - login);
        start.reset();
        ForgetAll();
    }
    if (!warm.empty())
        std::printf("median of the later runs without the password check: %.0f ms\n", Median(warm));
    return 0;
}
