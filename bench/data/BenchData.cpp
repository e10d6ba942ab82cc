// Timing program for the data layer on a generated site (not a test; figures only).
//
//   bench_data [--persons N] [--engine sqlite|postgresql|both] [--edits N]
//
// 1. Reading every person the way the personnel registry does (GetEmpDataSet(false),
//    every column of every row) against a plain forward-only SELECT of the same columns
//    through the same driver; the site has a 20 KB photo for every person.
// 2. Successive EditEmpCardAcs calls, one person each; on SQLite also under other journal
//    and sync settings, to show what the chosen one costs.

#include "BenchPostgreSQL.h"
#include "BenchSite.h"
#include "UClock.h"
#include "UDBLink.h"
#include "UDataConn.h"
#include "ULocalDatabase.h"
#include "UMDDataCard.h"
#include "UProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int Persons = 100000;
int Edits = 10000;
constexpr int PhotoBytes = 20 * 1024;

QString WorkDir;

void Fail(const QString &why)
{
    BenchAbort("bench_data", why, WorkDir);
}

void Generate()
{
    BenchGenerateSite(Persons, PhotoBytes, Fail);
}


void BenchRead(const char *engine)
{
    const int runs = 5;
    std::vector<double> module, plain;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        TDataSetPtr ds = MDCard().GetEmpDataSet(false);
        if (!ds)
            Fail(QStringLiteral("GetEmpDataSet failed"));
        const int columns = ds->FieldCount();
        const qint64 rows = BenchReadAll(
            columns, [&] { return ds->Next(); }, [&](int c) { return ds->Value(c); });
        ds.reset();
        module.push_back(t.nsecsElapsed() / 1e6);
        if (rows != Persons)
            Fail(QStringLiteral("read %1 rows").arg(rows));

        t.restart();
        BenchPlainRead(Fail);
        plain.push_back(t.nsecsElapsed() / 1e6);
    }
    const double m = BenchMedian(module), p = BenchMedian(plain);
    std::printf("%-10s read %d persons: GetEmpDataSet(false) %.0f ms, plain SELECT %.0f ms, ratio %.3f "
                "(median of %d)\n",
                engine, Persons, m, p, m / p, runs);
}

void BenchEdits(const char *engine, const char *setting)
{
    REmpData d;
    d.Emp.AccessID = 2;
    d.Emp.AcsString = QString(264, QLatin1Char('1'));
    d.Emp.AcsData.EndDate = QDateTime(QDate(2034, 1, 1), QTime(0, 0), Qt::LocalTime);
    d.Emp.TimeStamp = Now();
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= Edits; ++i) {
        d.Emp.EmployeeID = i;
        d.Emp.CardNo = QString::number(2000000 + i);
        if (MDCard().EditEmpCardAcs(d, false) != RSI_M_OK)
            Fail(QStringLiteral("EditEmpCardAcs failed for %1").arg(i));
    }
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("%-10s %d x EditEmpCardAcs%s: %.0f ms, %.3f ms per call\n", engine, Edits, setting, ms,
                ms / Edits);
}

void Pragma(const QString &sql)
{
    QSqlQuery q(DataSystem().Connection());
    if (!q.exec(sql))
        Fail(q.lastError().text());
}

void RunSQLite(const QString &dir)
{
    SetProgramDirForTest(dir);
    ResetDBLinkForTest();
    const auto created = CreateLocalDatabase(dir + QStringLiteral("/OrvoData.db"));
    if (!created)
        Fail(created.error());
    if (!DataSystem().TestDBLink())
        Fail(QStringLiteral("cannot open the SQLite file"));
    QElapsedTimer t;
    t.start();
    Generate();
    Pragma(QStringLiteral("pragma wal_checkpoint(truncate)")); // the bulk load is not part of the edits
    std::printf("sqlite     generated %d persons with %d-byte photos in %.1f s (file %.0f MB)\n", Persons,
                PhotoBytes, t.elapsed() / 1000.0,
                QFileInfo(dir + QStringLiteral("/OrvoData.db")).size() / 1e6);
    BenchRead("sqlite");
    BenchEdits("sqlite", " (WAL, synchronous=FULL: chosen)");
    Pragma(QStringLiteral("pragma synchronous=normal"));
    BenchEdits("sqlite", " (WAL, synchronous=NORMAL)");
    Pragma(QStringLiteral("pragma wal_checkpoint(truncate)"));
    Pragma(QStringLiteral("pragma journal_mode=delete"));
    Pragma(QStringLiteral("pragma synchronous=full"));
    BenchEdits("sqlite", " (rollback journal, synchronous=FULL)");
    ResetMDCardForTest();
    ResetDataSystemForTest();
}

void RunPostgreSQL(const QString &dir)
{
    BenchConnectPostgreSQL(dir, Fail);
    QElapsedTimer t;
    t.start();
    Generate();
    Pragma(QStringLiteral("vacuum analyze TEmployee"));
    std::printf("postgresql generated %d persons with %d-byte photos in %.1f s (bulk load with fsync off)\n",
                Persons, PhotoBytes, t.elapsed() / 1000.0);
    BenchRead("postgresql");
    // The test server starts without fsync; the edits are measured as a real server commits.
    Pragma(QStringLiteral("alter system set fsync = on"));
    Pragma(QStringLiteral("select pg_reload_conf()"));
    BenchEdits("postgresql", " (fsync on, synchronous_commit on)");
    ResetMDCardForTest();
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
        if (args[i] == QLatin1String("--persons"))
            Persons = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--edits"))
            Edits = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--engine"))
            engine = args[i + 1];
    }
    Edits = std::min(Edits, Persons);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_data_XXXXXX"));
    if (!dir.isValid())
        Fail(QStringLiteral("cannot create a work folder"));
    // The PostgreSQL server runs as its own user and must reach its folder inside.
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    WorkDir = dir.path();
    if (engine != QLatin1String("postgresql"))
        RunSQLite(dir.path());
    if (engine != QLatin1String("sqlite"))
        RunPostgreSQL(dir.path());
    return 0;
}
