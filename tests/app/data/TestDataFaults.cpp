// Faults: a read-only database, a server that goes away mid-session, compaction.

#include "DbTestEnv.h"

#include <QCryptographicHash>
#include <QDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

QByteArray Digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

REmpData Person(int i)
{
    REmpData d;
    d.Emp.EmployeeCode = QStringLiteral("E%1").arg(i);
    d.Emp.EmployeeName = QStringLiteral("人员 %1").arg(i);
    d.Emp.TimeStamp = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::LocalTime);
    return d;
}

} // namespace

using TSQLiteFaultTest = TDbTest;
using TPgFaultTest = TDbTest;

// query_only refuses writes even when the process runs as root. Each write here must return
// RSI_M_Other, and afterwards the tables must hold only what existed before the loop. kept is
// added first, while writes still work, so that the edit and photo calls have an existing row to
// target.
TEST_P(TSQLiteFaultTest, WritesToAReadOnlyDatabaseFailWithCodesAndLeaveNoRows)
{
    REmpData kept = Person(1);
    ASSERT_EQ(MDCard().AddEmployee(kept), RSI_M_OK);
    RICControl controller;
    controller.SerialNo = QStringLiteral("S1");
    RUser user;
    user.UserCode = QStringLiteral("u");
    // Each entry pairs a name with a lambda that builds its own input. The name is streamed into
    // every failed expectation, so a report shows which write broke. The lambdas capture kept,
    // controller and user by reference.
    const std::pair<const char *, std::function<int()>> writes[] = {
        {"AddEmployee",
         [&] {
             REmpData p = Person(2);
             return int(MDCard().AddEmployee(p));
         }},
        {"EditEmployee",
         [&] {
             // The lambda works on a copy, so kept keeps its original name and the later check
             // against "人员 1" stays meaningful.
             REmpData p = kept;
             p.Emp.EmployeeName = QStringLiteral("changed");
             return int(MDCard().EditEmployee(p));
         }},
        {"EditEmpCardAcs",
         [&] {
             REmpData p = kept;
             p.Emp.CardNo = QStringLiteral("5");
             return int(MDCard().EditEmpCardAcs(p, false));
         }},
        {"EditEmployeePhoto",
         [&] { return int(MDCard().EditEmployeePhoto(kept.Emp.EmployeeID, QByteArray(10, 'x'))); }},
        {"AddControl", [&] { return int(MDHardware().AddControl(controller)); }},
        {"AddUser", [&] { return int(DataSystem().AddUser(user)); }},
    };
    for (const auto &[what, write] : writes) {
        // The engine's own read-only refusal (permission bits do not stop root).
        Sql(QStringLiteral("pragma query_only = 1"));
        EXPECT_EQ(write(), RSI_M_Other) << what;
        // The error report could not be written either, and that write closed the connection.
        EXPECT_FALSE(DataSystem().IsOpen()) << what;
    }
    // The next operation opens it again (writable): nothing of the refused writes is there.
    EXPECT_EQ(DataSystem().Log(QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("m"), true),
              RSI_M_OK);
    // Each check proves that one refused write left no trace. The single employee still has its
    // original name, CardNo "0" and a null Photo. The only TUser row is the schema's
    // administrator. The only TLog row is the Log call just made, so none of the failed error
    // reports was stored.
    EXPECT_EQ(Count(QStringLiteral("TEmployee")), 1);
    EXPECT_EQ(SqlValue(QStringLiteral("select EmployeeName from TEmployee")).toString(),
              QStringLiteral("人员 1"));
    EXPECT_EQ(SqlValue(QStringLiteral("select CardNo from TEmployee")).toString(), QStringLiteral("0"));
    EXPECT_TRUE(SqlValue(QStringLiteral("select Photo from TEmployee")).isNull());
    EXPECT_EQ(Count(QStringLiteral("TControl")), 0);
    EXPECT_EQ(Count(QStringLiteral("TUser")), 1);
    EXPECT_EQ(Count(QStringLiteral("TLog")), 1);
}

TEST_P(TSQLiteFaultTest, CompactionShrinksTheFileAndKeepsEveryRow)
{
    // 60 employees each get a 20000-byte photo, about 1.2 MB in all. Clearing the photos below
    // frees those pages without deleting rows, which gives compaction space to reclaim.
    for (int i = 0; i < 60; ++i) {
        REmpData p = Person(i);
        ASSERT_EQ(MDCard().AddEmployee(p), RSI_M_OK);
        ASSERT_EQ(MDCard().EditEmployeePhoto(p.Emp.EmployeeID, QByteArray(20000, char(i))), RSI_M_OK);
    }
    // IDs 1 to 60 are the ones assigned in the loop above. The first employee added, Person(0),
    // got ID 1.
    for (int i = 1; i <= 60; ++i)
        ASSERT_EQ(MDCard().EditEmployeePhoto(i, QByteArray()), RSI_M_OK);
    DataSystem().CloseConnection(); // fold the write-ahead log into the file
    // The size is read only after the close has folded the write-ahead log into the file, so the
    // comparison is against the whole database.
    const qint64 before = QFileInfo(DbFile).size();

    // On failure the text of the last recorded message is printed. A successful compaction records
    // no message and leaves the connection open.
    ASSERT_TRUE(DataSystem().CampDataBase())
        << (Messages.Records.isEmpty() ? std::string() : Messages.Records.last().text.toStdString());
    EXPECT_TRUE(Messages.Records.isEmpty());
    EXPECT_TRUE(DataSystem().IsOpen());
    DataSystem().CloseConnection();
    // With about 1.2 MB of photo data freed, the compacted file must shrink to under a quarter of
    // its earlier size.
    EXPECT_LT(QFileInfo(DbFile).size(), before / 4);
    // The compacted file must not give read or write permission to group or others.
    EXPECT_EQ(QFile::permissions(DbFile)
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // Only OrvoData.db remains in the directory, so no temporary compaction copy is left behind.
    EXPECT_EQ(QDir(Dir.Path()).entryList({QStringLiteral("*.db")}, QDir::Files),
              QStringList {QStringLiteral("OrvoData.db")});
    EXPECT_EQ(Count(QStringLiteral("TEmployee")), 60);
    // Employee 60 is Person(59), because IDs start at 1 and the loop started at 0.
    EXPECT_EQ(SqlValue(QStringLiteral("select EmployeeName from TEmployee where EmployeeID = 60")).toString(),
              QStringLiteral("人员 59"));
}

TEST_P(TSQLiteFaultTest, AFailedCompactionLeavesTheDatabaseAsItWas)
{
    // 20 photos of 20000 bytes make the file about 400000 bytes. That is far above the 64 KiB
    // limit set below, so the compacted copy cannot be written.
    for (int i = 0; i < 20; ++i) {
        REmpData p = Person(i);
        ASSERT_EQ(MDCard().AddEmployee(p), RSI_M_OK);
        ASSERT_EQ(MDCard().EditEmployeePhoto(p.Emp.EmployeeID, QByteArray(20000, char(i))), RSI_M_OK);
    }
    DataSystem().CloseConnection();
    // The digest is taken after the close so that it covers everything the earlier writes stored.
    const QByteArray before = Digest(DbFile);

    // The disk "fills up" while the compacted copy is written.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Growing a file past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring
    // the signal makes the write fail with an error instead, which the compaction must then
    // handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The old limit and handler are restored right after the call, before any ASSERT can return
    // early. Otherwise later tests in the process would inherit the 64 KiB limit.
    const bool compacted = DataSystem().CampDataBase();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(compacted);
    ASSERT_EQ(Messages.Records.size(), 1);
    EXPECT_EQ(Messages.Records[0].kind, RRecordedMessage::Error);
    DataSystem().CloseConnection();
    // The file's bytes are identical to before, and no leftover copy sits beside it.
    EXPECT_EQ(Digest(DbFile), before);
    EXPECT_EQ(QDir(Dir.Path()).entryList({QStringLiteral("*.db")}, QDir::Files),
              QStringList {QStringLiteral("OrvoData.db")});
    EXPECT_EQ(Count(QStringLiteral("TEmployee")), 20);
}

// A reconnect stays on the file the session first opened, even after the saved settings name
// another file or another engine. Only ResetDataModules, standing in for a new start, picks up the
// saved settings.
TEST_P(TSQLiteFaultTest, AReconnectKeepsTheDatabaseTheSessionOpenedUntilTheNextStart)
{
    RICControl first;
    first.SerialNo = QStringLiteral("S1");
    ASSERT_EQ(MDHardware().AddControl(first), RSI_M_OK);
    // The operator saves other settings: another local file, for the next start.
    const QString other = Dir.File(QStringLiteral("other/Other.db"));
    ASSERT_TRUE(CreateLocalDatabase(other).ok());
    const QByteArray otherBefore = Digest(other);
    RDBConfig config;
    config.AccessFile = other;
    ASSERT_TRUE(GetDBLink().SaveConfig(config));

    // A failed log write closes the connection; the next operation reconnects.
    Sql(QStringLiteral("pragma query_only = 1"));
    EXPECT_EQ(DataSystem().Log(QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("m"), true),
              RSI_M_Other);
    ASSERT_FALSE(DataSystem().IsOpen());
    RICControl second;
    second.SerialNo = QStringLiteral("S2");
    // The reconnected session goes back to the first file. The new control follows the first one's
    // ID, and two rows are counted there.
    ASSERT_EQ(MDHardware().AddControl(second), RSI_M_OK);
    EXPECT_EQ(second.ControlID, first.ControlID + 1);
    EXPECT_EQ(Count(QStringLiteral("TControl")), 2);
    // Compaction works on the file the connection uses.
    ASSERT_TRUE(DataSystem().CampDataBase())
        << (Messages.Records.isEmpty() ? std::string() : Messages.Records.last().text.toStdString());
    EXPECT_EQ(Count(QStringLiteral("TControl")), 2);
    EXPECT_EQ(Digest(other), otherBefore);

    // Not even another engine is taken up by a reconnect.
    config.DBType = DBTYPE_POSTGRESQL;
    // In the "host,port" form this names port 1 on the local host. The test expects TestDBLink
    // still to succeed on the session's SQLite file, so the saved server is never tried.
    config.SQLServerName = QStringLiteral("127.0.0.1,1");
    ASSERT_TRUE(GetDBLink().SaveConfig(config));
    DataSystem().CloseConnection();
    EXPECT_TRUE(DataSystem().TestDBLink());
    EXPECT_EQ(Count(QStringLiteral("TControl")), 2);
    EXPECT_EQ(DataSystem().Dialect().Engine(), TSqlDialect::SQLite);

    // The next start uses the saved settings.
    config.DBType = DBTYPE_LOCAL;
    ASSERT_TRUE(GetDBLink().SaveConfig(config));
    // After the reset the saved local settings apply. The freshly created other file has no
    // controls, so the count is 0.
    ResetDataModules();
    ASSERT_TRUE(DataSystem().TestDBLink());
    EXPECT_EQ(Count(QStringLiteral("TControl")), 0);
}

TEST_P(TPgFaultTest, AReconnectKeepsTheDatabaseTheSessionOpened)
{
    RICControl first;
    first.SerialNo = QStringLiteral("S1");
    ASSERT_EQ(MDHardware().AddControl(first), RSI_M_OK);
    const QString other = PgDatabase + QStringLiteral("_other");
    // PgAdmin returns error text, which is empty when the statement succeeded.
    const QString created
        = PgAdmin(QStringLiteral("create database %1 template %2").arg(other, PgServer().templateDb));
    ASSERT_TRUE(created.isEmpty()) << created.toStdString();
    RDBConfig config = GetDBLink().DBConif();
    config.SQLDataBase = other;
    ASSERT_TRUE(GetDBLink().SaveConfig(config));

    DataSystem().CloseConnection();
    RICControl second;
    second.SerialNo = QStringLiteral("S2");
    const TRSI added = MDHardware().AddControl(second);
    // Both results are captured before the cleanup, and the checks come after it. That way the
    // copied database is dropped even when a check fails.
    const int count = Count(QStringLiteral("TControl"));
    ResetDataModules();
    PgAdmin(QStringLiteral("drop database if exists %1 with (force)").arg(other));
    EXPECT_EQ(added, RSI_M_OK);
    EXPECT_EQ(count, 2);
}

TEST_P(TPgFaultTest, AServerThatGoesAwayGivesCodesAndTheConnectionComesBack)
{
    REmpData kept = Person(1);
    ASSERT_EQ(MDCard().AddEmployee(kept), RSI_M_OK);
    // Going down sets allow_connections to false and terminates every backend on the test
    // database. This cuts the session's existing connection as well as refusing new ones. Coming
    // up only allows connections again.
    const auto setDown = [&](bool down) {
        QString err = PgAdmin(QStringLiteral("alter database %1 allow_connections %2")
                                  .arg(PgDatabase, down ? QStringLiteral("false") : QStringLiteral("true")));
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        if (down) {
            err = PgAdmin(
                QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1'")
                    .arg(PgDatabase));
            ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        }
    };
    setDown(true);

    // With the server gone, every call gives its failure value. Writes, reads, Login and Log
    // return RSI_M_Other, and CheckCode and GetEmpDataSet return false. The failed log write
    // leaves the connection closed.
    REmpData p = Person(2);
    EXPECT_EQ(MDCard().AddEmployee(p), RSI_M_Other);
    EXPECT_EQ(MDCard().EditEmployee(kept), RSI_M_Other);
    EXPECT_FALSE(MDCard().CheckCode(0, QStringLiteral("E1")));
    EXPECT_FALSE(MDCard().GetEmpDataSet(false));
    RICControl c;
    c.SerialNo = QStringLiteral("S1");
    EXPECT_EQ(MDHardware().AddControl(c), RSI_M_Other);
    int id = 0;
    QString power, name;
    EXPECT_EQ(DataSystem().Login(QStringLiteral("admin"), QString(), id, power, name), RSI_M_Other);
    EXPECT_EQ(DataSystem().Log(QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("m"), true),
              RSI_M_Other);
    EXPECT_FALSE(DataSystem().IsOpen());

    setDown(false);
    // Once connections are allowed again, the next Log call reconnects. The data shows that only
    // the employee added before the outage exists and no control was stored.
    EXPECT_EQ(DataSystem().Log(QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("m"), true),
              RSI_M_OK);
    EXPECT_TRUE(DataSystem().IsOpen());
    EXPECT_TRUE(MDCard().CheckCode(0, QStringLiteral("E1")));
    EXPECT_EQ(Count(QStringLiteral("TEmployee")), 1);
    EXPECT_EQ(Count(QStringLiteral("TControl")), 0);
}

TEST_P(TPgFaultTest, CompactionIsOnlyForTheLocalFile)
{
    // Compaction on the server engine is refused with exactly one message, and the connection
    // stays open.
    EXPECT_FALSE(DataSystem().CampDataBase());
    EXPECT_EQ(Messages.Records.size(), 1);
    EXPECT_TRUE(DataSystem().IsOpen());
}

// Each fixture is instantiated for a single engine, so the SQLite-only and PostgreSQL-only tests
// never run on the other engine.
INSTANTIATE_TEST_SUITE_P(Engine, TSQLiteFaultTest, testing::Values(TEngine::SQLite), EngineName);
INSTANTIATE_TEST_SUITE_P(Engine, TPgFaultTest, testing::Values(TEngine::PostgreSQL), EngineName);
