// Timing program for the operation log on a large log (not a test; figures only).
//
//   bench_log [--entries N] [--engine sqlite|postgresql|both]
//
// The log holds N entries (default 1,000,000), one every 31 seconds back from the end of
// today (about a year), written by 20 users. Measured, median of 7 runs each:
// 1. the log screen's default query (the current day, every user), TAllLog::QLog;
// 2. a one-month query of one user, as the query dialog runs it.
// Wall time, and the CPU time of this process (on a busy machine the wall time also holds
// the waits for a processor; on SQLite the CPU time is the whole work of the query).

#include "BenchPostgreSQL.h"
#include "UAllLog.h"
#include "UClock.h"
#include "UDBLink.h"
#include "UDataConn.h"
#include "UProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

int Entries = 1000000;
constexpr int Users = 20;
constexpr int Step = 31; // seconds between entries
QString WorkDir;

void Fail(const QString &why)
{
    BenchAbort("bench_log", why, WorkDir);
}

void Exec(const QString &sql)
{
    QSqlQuery q(DataSystem().Connection());
    if (!q.exec(sql))
        Fail(q.lastError().text() + QStringLiteral(" in ") + sql);
}

// The entries are made by the server itself: one statement, no round trips.
void Generate(bool postgres)
{
    const QString end = QDateTime(Now().date(), QTime(23, 59, 59)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString time = postgres
        ? QStringLiteral("timestamp '%1' - (i * %2) * interval '1 second'").arg(end).arg(Step)
        : QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', '%1', '-' || (i * %2) || ' seconds')").arg(end).arg(Step);
    const QString rows = postgres ? QStringLiteral("generate_series(0, %1) as g(i)").arg(Entries - 1)
                                  : QStringLiteral("n");
    const QString with = postgres ? QString()
                                  : QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n "
                                                   "where i < %1) ")
                                        .arg(Entries - 1);
    Exec(with
         + QStringLiteral("insert into TLog (LogDateTime, UserCode, Event, msg, Result, Computer) "
                          "select %1, 'user' || (i % %2), 'event ' || (i % 17), 'details of entry ' || i, "
                          "%3, '' from %4")
               .arg(time)
               .arg(Users)
               .arg(QStringLiteral("(i % 9 <> 0)"))
               .arg(rows));
    Exec(postgres ? QStringLiteral("vacuum analyze TLog") : QStringLiteral("analyze"));
}


double CpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void Measure(const char *engine, const char *what, const RLogSQL &query)
{
    std::vector<double> ms, cpu;
    int rows = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        const double c0 = CpuMs();
        t.start();
        AllLog().QLog(query);
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(CpuMs() - c0);
        rows = AllLog().Items().size();
    }
    std::printf("%-10s %-34s %6d rows: %7.1f ms wall (best %.1f), %.1f ms CPU (median of 7)\n", engine, what,
                rows, BenchMedian(ms), *std::min_element(ms.begin(), ms.end()), BenchMedian(cpu));
}

void Run(const char *engine, bool postgres)
{
    QElapsedTimer t;
    t.start();
    Generate(postgres);
    std::printf("%-10s generated %d log entries in %.1f s\n", engine, Entries, t.elapsed() / 1000.0);
    FreeAllLog();
    Measure(engine, "default query (today, all users)", AllLog().QData());
    RLogSQL month;
    month.UserCode = QStringLiteral("user7");
    month.FrmTime = QDateTime(Now().date().addMonths(-1), QTime(0, 0, 0));
    month.ToTime = QDateTime(Now().date(), QTime(23, 59, 59));
    Measure(engine, "one month, one user", month);
    FreeAllLog();
}

void RunSQLite(const QString &dir)
{
    BenchConnectSQLite(dir, Fail);
    Run("sqlite", false);
    ResetDataSystemForTest();
}

void RunPostgreSQL(const QString &dir)
{
    BenchConnectPostgreSQL(dir, Fail);
    Run("postgresql", true);
    ResetDataSystemForTest();
    BenchStopPostgreSQL(dir);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString engine = QStringLiteral("both");
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--entries"))
            Entries = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--engine"))
            engine = args[i + 1];
    }
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_log_XXXXXX"));
    WorkDir = BenchWorkFolder(dir, Fail);
    if (engine != QLatin1String("postgresql"))
        RunSQLite(dir.path());
    if (engine != QLatin1String("sqlite"))
        RunPostgreSQL(dir.path());
    return 0;
}
