// Timing program for the personnel registry on a generated site (not a test; figures only).
//
//   bench_domain [--persons N] [--photo-bytes N] [--engine sqlite|postgresql|both]
//
// 1. Creating TAllEmployee (every person read, decoded and placed in its slot; no photos)
//    against the plain read of the same rows (every value of every row fetched).
// 2. Heap bytes per loaded person (malloc statistics around the creation), once with the
//    generated site's shared permission and once with a permission of its own per person.
// 3. ShowInVTVX over all persons: no query, a query that matches one person, and one that
//    matches nobody (every searched text of every person examined).

#include "BenchPostgreSQL.h"
#include "BenchSite.h"
#include "UAllLog.h"
#include "UDBLink.h"
#include "UDataConn.h"
#include "UEmployee.h"
#include "UMDDataCard.h"
#include "UProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int Persons = 100000;
int PhotoBytes = 8 * 1024;
QString WorkDir;

void Fail(const QString &why)
{
    BenchAbort("bench_domain", why, WorkDir);
}




void BenchLoad(const char *engine)
{
    const int runs = 5;
    std::vector<double> registry, plain;
    for (int run = 0; run < runs; ++run) {
        FreeAllEmployee();
        QElapsedTimer t;
        t.start();
        const int count = AllEmployee().Count();
        registry.push_back(BenchMs(t));
        if (count != Persons)
            Fail(QStringLiteral("loaded %1 slots").arg(count));
        FreeAllEmployee();

        t.restart();
        if (BenchPlainRead(Fail) != Persons)
            Fail(QStringLiteral("plain read lost rows"));
        plain.push_back(BenchMs(t));
    }
    const double r = BenchMedian(registry), p = BenchMedian(plain);
    std::printf(
        "%-10s create TAllEmployee, %d persons: %.0f ms; plain read %.0f ms; ratio %.2f (median of %d)\n",
        engine, Persons, r, p, r / p, runs);
}

void BenchMemory(const char *engine, const char *what)
{
    FreeAllEmployee();
    const std::size_t before = BenchHeapInUse();
    AllEmployee();
    const std::size_t after = BenchHeapInUse();
    std::printf("%-10s memory, %s: %.0f bytes per person (%.1f MB for %d)\n", engine, what,
                double(after - before) / Persons, (after - before) / 1e6, Persons);
}

void BenchQuery(const char *engine)
{
    AllEmployee();
    struct Case {
        const char *label;
        QString query;
    };
    const Case cases[] = {
        {"no query", QString()},
        {"one match", QStringLiteral("人员%1").arg(Persons / 2 + 1)},
        {"no match", QStringLiteral("nobody")},
    };
    for (const Case &c : cases) {
        std::vector<double> times;
        std::size_t rows = 0;
        for (int run = 0; run < 21; ++run) {
            QElapsedTimer t;
            t.start();
            rows = AllEmployee().ShowInVTVX(c.query, false).size();
            times.push_back(BenchMs(t));
        }
        std::printf("%-10s ShowInVTVX %-9s over %d persons: %.1f ms (%zu rows, median of 21)\n", engine,
                    c.label, Persons, BenchMedian(times), rows);
    }
}

// Every person gets a permission string of its own, as when each was set by hand.
void MakePermissionsUnique()
{
    QSqlDatabase db = DataSystem().Connection();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update TEmployee set AcsString = :acs where EmployeeID = :id"));
    for (int i = 1; i <= Persons; ++i) {
        RAcsData acs;
        SetDoor(acs, 1 + i % 384);
        SetDoor(acs, 1 + (i / 384) % 384);
        acs.AcsSTAddr[0] = quint8(i % 256);
        acs.AcsSTLevel[0] = quint64(i);
        acs.EndDate = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::LocalTime).addSecs(i);
        q.bindValue(QStringLiteral(":acs"), MakeAcsString(acs));
        q.bindValue(QStringLiteral(":id"), i);
        if (!q.exec())
            Fail(q.lastError().text());
    }
    q.clear();
    db.commit();
}

void RunAll(const char *engine)
{
    AllLog();
    BenchLoad(engine);
    BenchMemory(engine, "one shared permission");
    BenchQuery(engine);
    FreeAllEmployee();
    MakePermissionsUnique();
    BenchMemory(engine, "a permission of its own each");
    FreeAllEmployee();
    FreeAllLog();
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
    BenchGenerateSite(Persons, PhotoBytes, Fail);
    std::printf("sqlite     generated %d persons with %d-byte photos in %.1f s\n", Persons, PhotoBytes,
                t.elapsed() / 1000.0);
    RunAll("sqlite");
    ResetMDCardForTest();
    ResetDataSystemForTest();
}

void RunPostgreSQL(const QString &dir)
{
    BenchConnectPostgreSQL(dir, Fail);
    QElapsedTimer t;
    t.start();
    BenchGenerateSite(Persons, PhotoBytes, Fail);
    QSqlQuery(DataSystem().Connection()).exec(QStringLiteral("vacuum analyze TEmployee"));
    std::printf("postgresql generated %d persons with %d-byte photos in %.1f s\n", Persons, PhotoBytes,
                t.elapsed() / 1000.0);
    RunAll("postgresql");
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
        else if (args[i] == QLatin1String("--photo-bytes"))
            PhotoBytes = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--engine"))
            engine = args[i + 1];
    }
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_domain_XXXXXX"));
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
