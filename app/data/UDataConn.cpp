/*
 * Opens and keeps the program's one shared database connection and runs its statements: user
 * accounts, the operator log (also in batches), event purging and compaction of the local file.
 * OpenDatabase configures a QSqlDatabase for SQLite, SQL Server over ODBC or PostgreSQL from a
 * connection string. TDataSystem pins the first target it opens successfully as its session,
 * reopens through EnsureOpen before running statements, and closes the connection in DropIfLost
 * when a failure shows it is gone or read-only. Prepared statements are cached in FKept,
 * FInsertTexts and the native SQLite statements, and all three are forgotten together whenever the
 * connection closes or reopens. On PostgreSQL it also listens for the change notifications its
 * triggers send and relays them through FChanges.
 */
#include "UDataConn.h"

#include "UAccess.h"
#include "UAllLanguage.h"
#include "UClock.h"
#include "UDBLink.h"
#include "ULocalBackup.h"
#include "UMessages.h"
#include "UPassword.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Class name that most methods here pass to LogSoftInfo.
const QString ClassName = QStringLiteral("TDataSystem");
// Stored unchanged as UserKQPower for every user AddUser creates.
const QString KQPower = QStringLiteral("11111111111111111111111111111111111000000000000000");

// A process-wide atomic counter gives each instance and each test connection a distinct name, such
// as "LumoraShared0" and then "LumoraShared1", so QSqlDatabase registrations never collide.
QString NewConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("LumoraShared%1").arg(counter.fetchAndAddRelaxed(1));
}

// Falls back to a fixed text so an error message is never empty.
QString SqlErrorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("database error") : text;
}

// Owning holder for DataSystem(); resetting it runs the destructor, which closes and unregisters
// the connection.
std::unique_ptr<TDataSystem> &Instance()
{
    static std::unique_ptr<TDataSystem> instance;
    return instance;
}

} // namespace

// Examples: "db1,1433" gives host "db1" and port 1433, and "db1:5432" gives "db1" and 5432. A text
// with no ',' and more than one ':' keeps the whole text as host with port -1. A port that does
// not parse or lies outside 1..65535 also leaves the host text whole, with port -1.
void SplitServer(const QString &server, QString &host, int &port)
{
    host = server.trimmed();
    port = -1;
    qsizetype sep = host.lastIndexOf(QLatin1Char(','));
    // A single ':' is taken as a separator only when there is no ','; text with more colons is not
    // split.
    if (sep < 0 && host.count(QLatin1Char(':')) == 1)
        sep = host.indexOf(QLatin1Char(':'));
    if (sep >= 0) {
        bool ok = false;
        const int p = host.mid(sep + 1).trimmed().toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port = p;
            host = host.left(sep).trimmed();
        }
    }
}

// A comma has two readings. Two parts whose second is a number are the single-server "host,port"
// form; otherwise each part is a server with its own optional port. Example: "a:5433,b" gives
// Hosts "a,b" and Ports "5433,5432", while "a,b" gives Hosts "a,b" and no Ports, leaving libpq its
// default.
RPgHosts SplitPgServers(const QString &server)
{
    RPgHosts out;
    const QStringList parts = server.split(QLatin1Char(','), Qt::SkipEmptyParts);
    bool legacyPort = false;
    if (parts.size() == 2)
        parts.at(1).trimmed().toInt(&legacyPort); // "host,port"
    // Single server or the "host,port" form: at most one port, returned as a plain number string.
    if (parts.size() <= 1 || legacyPort) {
        int port = -1;
        SplitServer(server, out.Hosts, port);
        if (port > 0)
            out.Ports = QString::number(port);
        return out;
    }
    QStringList hosts;
    QStringList ports;
    bool anyPort = false;
    for (const QString &part : parts) {
        QString host;
        int port = -1;
        SplitServer(part, host, port);
        hosts << host;
        // When any server names a port, servers without one get 5432, so the port list stays
        // aligned with the host list.
        ports << QString::number(port > 0 ? port : 5432);
        anyPort = anyPort || port > 0;
    }
    out.Hosts = hosts.join(QLatin1Char(','));
    if (anyPort)
        out.Ports = ports.join(QLatin1Char(','));
    return out;
}

namespace {

// Opens the SQLite file named by the "data source" key of the string MakeAccessConstr builds. A
// missing path or a path that is not a regular file is refused before the driver sees it, with a
// translated message followed by the path.
TStatus OpenLocal(QSqlDatabase &db, const QString &connectString)
{
    const QString path = ParseConnectString(connectString).value(QStringLiteral("data source"));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return RError {LangStr(QStringLiteral("DBFileNotExist"), QStringLiteral("数据库文件不存在: "))
                       + path};
    if (!info.isFile())
        return RError {LangStr(QStringLiteral("DBFileNotFile"), QStringLiteral("不是数据库文件: ")) + path};
    // mode=rw: SQLite must never create an empty database in place of a missing one.
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)
        + QStringLiteral("?mode=rw");
    // The path was made into a percent-encoded file: URI so that QSQLITE_OPEN_URI accepts it and
    // "?mode=rw" is read as a parameter rather than as part of the name.
    db.setDatabaseName(uri);
    // A statement waits up to 5000 ms for other connections' locks before it fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return RError {SqlErrorText(db.lastError()) + QStringLiteral(": ") + path};
    // The first read tells a database from any other file. WAL with full sync: a commit is
    // one append and one fsync, and nothing committed is lost on power failure.
    QSqlQuery probe(db);
    // On failure the statement is cleared before close, so no active query remains on the
    // connection.
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        const QString why = SqlErrorText(probe.lastError());
        probe.clear();
        db.close();
        return RError {why + QStringLiteral(": ") + path};
    }
    probe.clear();
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("pragma journal_mode=wal")); // read-only files stay in their mode
    pragma.exec(QStringLiteral("pragma synchronous=full"));
    return {};
}

} // namespace

// Configures and opens db for the engine of dbType; the driver registered on db must already match
// that engine, as TSqlDialect::ForDBType chose it when the connection was added. timeoutSeconds
// bounds the login or connect wait for the server engines; the local file uses its own busy
// timeout instead.
TStatus OpenDatabase(QSqlDatabase &db, int dbType, const QString &connectString, int timeoutSeconds)
{
    // An invalid handle means the driver could not be loaded; checked first so the error names the
    // driver rather than a generic open failure.
    if (!db.isValid())
        return RError {QStringLiteral("the database driver %1 is not available").arg(db.driverName())};
    switch (TDBLink::EngineOf(dbType)) {
    case DBTYPE_SQLSERVER:
        // QODBC hands the whole string to the driver manager.
        db.setDatabaseName(connectString);
        // Both the login and the connection timeout use the same number of seconds.
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(timeoutSeconds));
        break;
    case DBTYPE_POSTGRESQL: {
        const auto keys = ParseConnectString(connectString);
        // Several servers: libpq tries them in order and keeps the first that takes writes,
        // so a workstation finds the promoted standby on its own after a failover.
        const RPgHosts servers = SplitPgServers(keys.value(QStringLiteral("server")));
        db.setHostName(servers.Hosts); // the driver quotes it; libpq splits it at the commas
        // Each PostgreSQL session gets a 60 s statement limit and a connect limit of
        // timeoutSeconds, and target_session_attrs makes libpq skip servers that do not take
        // writes.
        QString options = QStringLiteral("connect_timeout=%1;application_name=lumora;"
                                         "target_session_attrs=read-write;"
                                         "options='-c statement_timeout=60000'")
                              .arg(timeoutSeconds);
        // setPort takes one number, so a list of ports goes in as a libpq option; a single port
        // goes through setPort.
        if (servers.Ports.contains(QLatin1Char(',')))
            options += QStringLiteral(";port=") + servers.Ports; // digits and commas only
        else if (!servers.Ports.isEmpty())
            db.setPort(servers.Ports.toInt());
        // Keys are the lower-case names ParseConnectString yields; "database", "uid" and "pwd"
        // match what MakePGConstr writes.
        db.setDatabaseName(keys.value(QStringLiteral("database")));
        db.setUserName(keys.value(QStringLiteral("uid")));
        db.setPassword(keys.value(QStringLiteral("pwd")));
        db.setConnectOptions(options);
        break;
    }
    default:
        return OpenLocal(db, connectString);
    }
    if (!db.open())
        return RError {SqlErrorText(db.lastError())};
    if (TDBLink::EngineOf(dbType) == DBTYPE_SQLSERVER) {
        // The filtered unique index on TEmployee.CardNo takes writes only under these
        // options; the ODBC driver need not set them all. A server that refuses them
        // reports that on the first write.
        QSqlQuery options(db);
        options.exec(QStringLiteral("set ansi_nulls, ansi_padding, ansi_warnings, arithabort, "
                                    "concat_null_yields_null, quoted_identifier on; "
                                    "set numeric_roundabort off"));
    }
    return {};
}

// The engine is fixed from the saved configuration at construction; OpenShared swaps the driver
// when the target's engine differs at open time.
TDataSystem::TDataSystem()
    : FConnectionName(NewConnectionName())
    , FDialect(TSqlDialect::ForDBType(GetDBLink().DBType()))
{
    QSqlDatabase::addDatabase(FDialect.DriverName(), FConnectionName);
}

// Cached statements go first; the handle is then closed in an inner scope so that no QSqlDatabase
// copy is alive when removeDatabase runs.
TDataSystem::~TDataSystem()
{
    ForgetKept();
    {
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

// Fetches the registered connection without opening it (second argument false); opening goes
// through EnsureOpen or OpenShared.
QSqlDatabase TDataSystem::Connection() const
{
    return QSqlDatabase::database(FConnectionName, false);
}

bool TDataSystem::IsOpen() const
{
    return Connection().isOpen();
}

// Cached statements belong to this connection, so they are forgotten before it closes.
void TDataSystem::CloseConnection()
{
    ForgetKept();
    QSqlDatabase db = Connection();
    db.close();
}

// Once a session exists it is returned unchanged, so configuration saved later does not redirect
// this process. Before that, the current GetDBLink settings are read, with the local file path
// made absolute.
TDataSystem::RSessionLink TDataSystem::TargetLink() const
{
    if (FSession)
        return *FSession;
    const TDBLink &link = GetDBLink();
    RSessionLink target;
    target.Config = link.DBConif();
    target.DBType = link.DBType();
    target.ConnectString = link.ConnectString();
    // Absolute so that CampDataBase can place its temporary copy beside the file and rename it
    // over the file.
    target.LocalFile = QFileInfo(link.AccessFilePath(target.Config)).absoluteFilePath();
    return target;
}

RDBConfig TDataSystem::SessionConfig() const
{
    return TargetLink().Config;
}

QString TDataSystem::SessionLocalFile() const
{
    return TargetLink().LocalFile;
}

int TDataSystem::SessionDBType() const
{
    return TargetLink().DBType;
}

// Closes and reopens the shared connection to the session target. The first successful open pins
// that target as FSession. A later successful open that also subscribes again emits Reconnected,
// so that registries reload what may have changed unannounced.
TStatus TDataSystem::OpenShared(int timeoutSeconds)
{
    const RSessionLink target = TargetLink();
    const TSqlDialect wanted = TSqlDialect::ForDBType(target.DBType);
    // Engines are compared, not strings: two servers of the same engine share the driver.
    if (wanted.Engine() != FDialect.Engine()) {
        // Before the first connect the configuration moved to another engine.
        CloseConnection();
        // The old registration is removed before the name is registered again with the new driver.
        QSqlDatabase::removeDatabase(FConnectionName);
        FDialect = wanted;
        QSqlDatabase::addDatabase(FDialect.DriverName(), FConnectionName);
    }
    ForgetKept();
    QSqlDatabase db = Connection();
    db.close();
    // Cleared so that only a subscription made on this new connection counts.
    FListening = false;
    const TStatus status = OpenDatabase(db, target.DBType, target.ConnectString, timeoutSeconds);
    if (status && !FSession)
        FSession = target;
    if (status) {
        // Read before it is set, so the very first open emits nothing.
        const bool again = FEverOpened;
        FEverOpened = true;
        Listen();
        if (again && FListening)
            emit FChanges.Reconnected();
    }
    return status;
}

// Subscribes the current driver to the change channel and forwards other connections'
// notifications as Changed. The previous signal link is always dropped first, so a reopened
// connection does not deliver each notification twice.
void TDataSystem::Listen()
{
    QObject::disconnect(FNotifyLink);
    if (FDialect.Engine() != TSqlDialect::PostgreSQL)
        return;
    QSqlDriver *driver = Connection().driver();
    if (!driver || !driver->hasFeature(QSqlDriver::EventNotifications))
        return;
    FListening = driver->subscribeToNotification(QString::fromLatin1(ChangeChannel));
    FNotifyLink = QObject::connect(
        driver, &QSqlDriver::notification, &FChanges,
        [this](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
            // This workstation's own changes are in its registries already.
            if (source == QSqlDriver::SelfSource || name != QLatin1String(ChangeChannel))
                return;
            QString table;
            int key = 0;
            // A payload that ParsePayload rejects is dropped without a signal.
            if (TDataChanges::ParsePayload(payload.toString(), table, key))
                emit FChanges.Changed(table, key);
        });
}

// Called after a failed statement to tell a lost or read-only server connection from an ordinary
// SQL error. The connection is closed when the probe itself fails or PostgreSQL reports recovery,
// so the next EnsureOpen reconnects and, with several hosts, can reach the server that now takes
// writes. SQLite connections are never dropped here.
void TDataSystem::DropIfLost()
{
    if (FDialect.Engine() == TSqlDialect::SQLite || !IsOpen())
        return;
    QSqlQuery probe(Connection());
    const bool postgres = FDialect.Engine() == TSqlDialect::PostgreSQL;
    // SQL Server gets a plain round trip; PostgreSQL is also asked whether the server is a
    // standby.
    if (probe.exec(postgres ? QStringLiteral("select pg_is_in_recovery()") : QStringLiteral("select 1"))) {
        // A standby (the old primary back as one, or a server not yet promoted) takes no writes.
        if (!(postgres && probe.next() && probe.value(0).toBool()))
            return;
    } else if (probe.lastError().nativeErrorCode() == QLatin1String("25P02")) {
        return; // the connection works; only the open transaction failed
    }
    // Reached when the probe failed for a reason other than 25P02, or when the server is a
    // standby.
    probe.clear();
    CloseConnection();
}

// Opens with a 6-second timeout and shows a failure to the user. Once open, it adds the default
// access, the three card tables and the PostgreSQL change triggers where missing. Failures in
// those steps are only logged: the connection still counts as working and true is returned.
bool TDataSystem::TestDBLink()
{
    const TStatus status = OpenShared(6);
    if (!status) {
        Messages().Error(status.error());
        return false;
    }
    const TStatus seeded = EnsureDefaultAccess();
    if (!seeded)
        LogSoftInfo(seeded.error(), ClassName, QStringLiteral("EnsureDefaultAccess"));
    const TStatus table = EnsureCardWriteTable();
    if (!table)
        LogSoftInfo(table.error(), ClassName, QStringLiteral("EnsureCardWriteTable"));
    const TStatus black = EnsureBlackCardWriteTable();
    if (!black)
        LogSoftInfo(black.error(), ClassName, QStringLiteral("EnsureBlackCardWriteTable"));
    const TStatus lost = EnsureLostCardTable();
    if (!lost)
        LogSoftInfo(lost.error(), ClassName, QStringLiteral("EnsureLostCardTable"));
    const TStatus notify = EnsureChangeNotify();
    if (!notify)
        LogSoftInfo(notify.error(), ClassName, QStringLiteral("EnsureChangeNotify"));
    return true;
}

// The name check ignores case because PostgreSQL reports unquoted names in lower case. Statements
// run in order with no transaction, and the first failure returns before the rest run.
TStatus TDataSystem::EnsureTable(const QString &table, const QStringList &statements)
{
    // The same table as the schema scripts create; only added, never altered.
    QSqlDatabase db = Connection();
    if (db.tables().contains(table, Qt::CaseInsensitive))
        return {};
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            return TDataSystemConfig::Failure(q.lastError());
    }
    return {};
}

// Each engine has its own DDL, and the SQLite text follows the switch. On SQL Server the guard
// covers both the table and the index in one batch, so the index is made only with the table.
TStatus TDataSystem::EnsureCardWriteTable()
{
    switch (FDialect.Engine()) {
    case TSqlDialect::SQLServer:
        return EnsureTable(
            QStringLiteral("TCardWrite"),
            {QStringLiteral(
                "if object_id('TCardWrite') is null begin "
                "create table TCardWrite (WriteID int identity(1,1) primary key, EmployeeID int not null, "
                "CardNo nvarchar(32), AcsString nvarchar(300), WriteTime datetime, UserCode nvarchar(255), "
                "Complete bit not null default 1); "
                "create index TCardWrite_EmployeeID on TCardWrite (EmployeeID, WriteID); end")});
    case TSqlDialect::PostgreSQL:
        return EnsureTable(
            QStringLiteral("TCardWrite"),
            {QStringLiteral(
                 "create table if not exists TCardWrite (WriteID integer generated by default as identity "
                 "primary key, EmployeeID integer not null, CardNo text, AcsString text, WriteTime "
                 "timestamp, UserCode text, Complete boolean not null default true)"),
             QStringLiteral(
                 "create index if not exists TCardWrite_EmployeeID on TCardWrite (EmployeeID, WriteID)")});
    // SQLite breaks out to the statement after the switch.
    case TSqlDialect::SQLite:
        break;
    }
    return EnsureTable(
        QStringLiteral("TCardWrite"),
        {QStringLiteral(
             "create table if not exists TCardWrite (WriteID integer primary key autoincrement, EmployeeID "
             "integer not null, CardNo text, AcsString text, WriteTime datetime, UserCode text, Complete "
             "boolean not null default 1)"),
         QStringLiteral(
             "create index if not exists TCardWrite_EmployeeID on TCardWrite (EmployeeID, WriteID)")});
}

// Card1 to Card5 default to 0 when an insert leaves them out; only the table is created here.
TStatus TDataSystem::EnsureBlackCardWriteTable()
{
    switch (FDialect.Engine()) {
    case TSqlDialect::SQLServer:
        return EnsureTable(
            QStringLiteral("TBlackCardWrite"),
            {QStringLiteral("if object_id('TBlackCardWrite') is null "
                            "create table TBlackCardWrite (WriteID int identity(1,1) primary key, "
                            "Act int not null, Card1 bigint not null default 0, Card2 bigint not null "
                            "default 0, Card3 bigint not null default 0, Card4 bigint not null default "
                            "0, Card5 bigint not null default 0, WriteTime datetime, UserCode "
                            "nvarchar(255))")});
    case TSqlDialect::PostgreSQL:
        return EnsureTable(
            QStringLiteral("TBlackCardWrite"),
            {QStringLiteral("create table if not exists TBlackCardWrite (WriteID integer generated by "
                            "default as identity primary key, Act integer not null, Card1 bigint not "
                            "null default 0, Card2 bigint not null default 0, Card3 bigint not null "
                            "default 0, Card4 bigint not null default 0, Card5 bigint not null "
                            "default 0, WriteTime timestamp, UserCode text)")});
    case TSqlDialect::SQLite:
        break;
    }
    return EnsureTable(
        QStringLiteral("TBlackCardWrite"),
        {QStringLiteral("create table if not exists TBlackCardWrite (WriteID integer primary key "
                        "autoincrement, Act integer not null, Card1 integer not null default 0, Card2 "
                        "integer not null default 0, Card3 integer not null default 0, Card4 integer "
                        "not null default 0, Card5 integer not null default 0, WriteTime datetime, "
                        "UserCode text)")});
}

// Same pattern as the other card tables: Reason, CardLevel and EmployeeID default to 0, and
// Restored defaults to false.
TStatus TDataSystem::EnsureLostCardTable()
{
    switch (FDialect.Engine()) {
    case TSqlDialect::SQLServer:
        return EnsureTable(
            QStringLiteral("TLostCard"),
            {QStringLiteral("if object_id('TLostCard') is null "
                            "create table TLostCard (LostID int identity(1,1) primary key, CardNo nvarchar(32) "
                            "not null, EmployeeID int not null default 0, EmployeeCode nvarchar(255), "
                            "EmployeeName nvarchar(255), Reason int not null default 0, LostTime datetime, "
                            "UserCode nvarchar(255), CardEnd datetime, CardLevel int not null default 0, "
                            "Restored bit not null default 0)")});
    case TSqlDialect::PostgreSQL:
        return EnsureTable(
            QStringLiteral("TLostCard"),
            {QStringLiteral("create table if not exists TLostCard (LostID integer generated by default as "
                            "identity primary key, CardNo text not null, EmployeeID integer not null default "
                            "0, EmployeeCode text, EmployeeName text, Reason integer not null default 0, "
                            "LostTime timestamp, UserCode text, CardEnd timestamp, CardLevel integer not null "
                            "default 0, Restored boolean not null default false)")});
    case TSqlDialect::SQLite:
        break;
    }
    return EnsureTable(
        QStringLiteral("TLostCard"),
        {QStringLiteral("create table if not exists TLostCard (LostID integer primary key autoincrement, CardNo "
                        "text not null, EmployeeID integer not null default 0, EmployeeCode text, EmployeeName "
                        "text, Reason integer not null default 0, LostTime datetime, UserCode text, CardEnd "
                        "datetime, CardLevel integer not null default 0, Restored boolean not null default 0)")});
}

// For each of the four tables, checks pg_trigger for a trigger named lumora_change and creates it
// when absent. The shared function is created or replaced once, just before the first missing
// trigger, so nothing is written when all four exist. Each trigger passes its key column name,
// which the function reads from the row as JSON and sends as "<table>:<key>".
TStatus TDataSystem::EnsureChangeNotify()
{
    if (FDialect.Engine() != TSqlDialect::PostgreSQL)
        return {};
    // The same function and triggers as the schema script; only added when missing, so that
    // workstations connecting together take no lock on the tables.
    static const char *const tables[][2] = {
        {"temployee", "employeeid"}, {"tcontrol", "controlid"}, {"taccess", "accessid"}, {"tuser", "userid"}};
    QSqlDatabase db = Connection();
    bool functionMade = false;
    // Table and key names are in lower case, as PostgreSQL folds unquoted identifiers; to_regclass
    // and the function's JSON lookup need them in that form.
    for (const auto &[table, key] : tables) {
        QSqlQuery there(db);
        // to_regclass returns null for a table that does not exist, making the count 0.
        if (!there.exec(QStringLiteral("select count(*) from pg_trigger where tgname = 'lumora_change' "
                                       "and tgrelid = to_regclass('%1')")
                            .arg(QLatin1String(table))))
            return TDataSystemConfig::Failure(there.lastError());
        if (there.next() && there.value(0).toInt() > 0)
            continue;
        QSqlQuery make(db);
        if (!functionMade
            && !make.exec(QStringLiteral(
                "create or replace function lumora_notify_change() returns trigger language plpgsql as $$ "
                "declare k text; begin "
                "if TG_OP = 'DELETE' then k := to_jsonb(OLD) ->> TG_ARGV[0]; "
                "else k := to_jsonb(NEW) ->> TG_ARGV[0]; end if; "
                "perform pg_notify('lumora_change', lower(TG_TABLE_NAME) || ':' || k); "
                "return null; end $$")))
            return TDataSystemConfig::Failure(make.lastError());
        // Set before the trigger statement, so a later missing table does not replace the function
        // again.
        functionMade = true;
        // Another workstation may add it at the same moment: then it is there all the same.
        if (!make.exec(QStringLiteral("create trigger lumora_change after insert or update or delete on %1 "
                                      "for each row execute function lumora_notify_change('%2')")
                           .arg(QLatin1String(table), QLatin1String(key)))
            && TDataSystemConfig::Failure(make.lastError()).kind != TErrorKind::Duplicate
            && make.lastError().nativeErrorCode() != QLatin1String("42710"))
            return TDataSystemConfig::Failure(make.lastError());
    }
    return {};
}

// Makes sure access profile 1 exists with no rights and an end date ten years ahead. It checks,
// inserts inside a transaction with each engine's handling of an explicit key, and after a failed
// insert checks again, so a row another workstation added at the same time counts as success.
TStatus TDataSystem::EnsureDefaultAccess()
{
    const auto present = [this]() -> TResult<bool> {
        auto q = Run(QStringLiteral("select count(*) from TACCESS where AccessID = 1"));
        if (!q)
            return q.failure();
        const bool found = q.value().next() && q.value().value(0).toInt() > 0;
        // Finished so the read cursor is not left open during the transaction below.
        q.value().finish();
        return found;
    };
    const TResult<bool> before = present();
    if (!before)
        return before.failure();
    if (before.value())
        return {};

    RAcsData nothing; // no door, no elevator, no use count, an ordinary card
    nothing.EndDate = AddMonths(Now(), 120);
    const TBinds binds {
        {QStringLiteral("AccessName"), LangStr(QStringLiteral("DefaultAccess"), QStringLiteral("默认权限"))},
        {QStringLiteral("AcsSrting"), MakeAcsString(nothing)}};
    const QString insert = QStringLiteral(
        "insert into TACCESS (AccessID, AccessName, AcsSrting) values (1, :AccessName, :AcsSrting)");
    // Each entry is a statement and its binds; an empty bind list marks a statement run
    // unprepared.
    QList<QPair<QString, TBinds>> statements;
    switch (FDialect.Engine()) {
    case TSqlDialect::SQLServer:
        // One batch: the setting holds only for the batch that makes it.
        statements.append({QStringLiteral("set identity_insert TACCESS on; ") + insert
                               + QStringLiteral("; set identity_insert TACCESS off"),
                           binds});
        break;
    case TSqlDialect::PostgreSQL:
        // The identity's sequence may never have run: move it past every key, never back.
        // The lock keeps other workstations' inserts (and their sequence calls) waiting.
        statements.append({QStringLiteral("lock table TACCESS in share row exclusive mode"), {}});
        statements.append({insert, binds});
        // nextval minus 1 is the sequence's current position; setval takes the larger of that and
        // max(AccessID), so generated keys skip 1 and the sequence never moves back. Example: a
        // fresh sequence gives nextval 1, so greatest(0, 1) sets it to 1 and the next generated
        // key is 2.
        statements.append(
            {QStringLiteral("select setval(pg_get_serial_sequence('taccess', 'accessid'), "
                            "greatest(nextval(pg_get_serial_sequence('taccess', 'accessid')) - 1, "
                            "(select max(AccessID) from TACCESS)))"),
             {}});
        break;
    case TSqlDialect::SQLite:
        statements.append({insert, binds}); // AUTOINCREMENT's counter follows the largest key itself
        break;
    }

    QSqlDatabase db = Connection();
    // When no transaction could be started, the statements run on their own and nothing is
    // committed or rolled back here.
    const bool began = db.transaction();
    TStatus status;
    for (const auto &[sql, values] : statements) {
        if (values.isEmpty()) {
            // Not prepared: PostgreSQL prepares no LOCK.
            QSqlQuery plain(db);
            if (!plain.exec(sql)) {
                status = TDataSystemConfig::Failure(plain.lastError());
                break;
            }
            continue;
        }
        // Bound statements go through the shared Exec helper with this engine's dialect.
        auto q = TDataSystemConfig::Exec(db, FDialect, sql, values);
        if (!q) {
            status = q.failure();
            break;
        }
        q.value().finish();
    }
    // On failure the rollback also ends the PostgreSQL table lock together with the transaction.
    if (began) {
        if (status.ok() && !db.commit())
            status = TDataSystemConfig::Failure(db.lastError());
        if (!status.ok())
            db.rollback();
    }
    if (status.ok())
        return {};
    // Another workstation may have added it at the same moment.
    const TResult<bool> after = present();
    return after && after.value() ? TStatus() : status;
}

// Starts a transaction on the shared connection and diverts DoLog entries into FPendingLog until
// CommitBatch or RollbackBatch. FBatch is incremented for each batch begun.
TStatus TDataSystem::BeginBatch()
{
    const TStatus open = EnsureOpen();
    if (!open)
        return open;
    QSqlDatabase db = Connection();
    if (!db.transaction())
        return TDataSystemConfig::Failure(db.lastError());
    ++FBatch;
    FInBatch = true;
    FPendingLog.clear();
    return {};
}

// The buffered log rows are written in the same transaction before the commit, so the log and the
// batch's changes are stored together or not at all. FInBatch is cleared first, so log entries
// written after this point go straight to the table.
TStatus TDataSystem::CommitBatch()
{
    const TStatus logged = WritePendingLog();
    FInBatch = false;
    if (!logged) {
        RollbackBatch();
        return logged;
    }
    QSqlDatabase db = Connection();
    if (db.isOpen() && db.commit())
        return {};
    // A commit cannot succeed on a closed connection; the message then says so instead of giving
    // an empty driver error.
    const TStatus failed = db.isOpen() ? TStatus(TDataSystemConfig::Failure(db.lastError()))
                                       : TStatus(RError {QStringLiteral("the connection closed during a batch")});
    RollbackBatch();
    return failed;
}

// Buffered log entries are discarded with the transaction, so a rolled-back batch leaves no log
// rows either.
void TDataSystem::RollbackBatch()
{
    FInBatch = false;
    FPendingLog.clear();
    QSqlDatabase db = Connection();
    if (db.isOpen())
        db.rollback();
}

// Inserts the buffered entries with multi-row statements, each round taking the largest power of
// two up to 32 that fits what is left: 45 entries go as 32, 8, 4 and 1 rows. The texts for 1, 2,
// 4, 8, 16 and 32 rows are built once per process, with placeholders :p0, :p1 and so on numbered
// row by row, so the statement caches reuse them.
TStatus TDataSystem::WritePendingLog()
{
    // Statements of 32, 16, ... 1 rows: a few kept texts cover any number of entries.
    constexpr std::size_t Columns = 6;
    std::size_t done = 0;
    while (done < FPendingLog.size()) {
        std::size_t rows = 32;
        while (rows > FPendingLog.size() - done)
            rows /= 2;
        // Index k holds the text for 2^k rows; 32 rows of six columns use placeholders :p0 to
        // :p191.
        static const std::array<QString, 6> texts = [] {
            std::array<QString, 6> made;
            for (std::size_t k = 0; k < made.size(); ++k) {
                QString &sql = made[k];
                sql = QStringLiteral("insert into TLog (LogDateTime, UserCode, Event, msg, Result, Computer) values ");
                for (std::size_t r = 0; r < (std::size_t(1) << k); ++r) {
                    sql += r == 0 ? QStringLiteral("(") : QStringLiteral(",(");
                    for (std::size_t c = 0; c < Columns; ++c)
                        sql += (c == 0 ? QStringLiteral(":p") : QStringLiteral(",:p")) + QString::number(r * Columns + c);
                    sql += QLatin1Char(')');
                }
            }
            return made;
        }();
        // countr_zero of a power of two is its exponent, so 8 rows select index 3.
        const QString &sql = texts[std::size_t(std::countr_zero(rows))];
        QVariantList values;
        values.reserve(qsizetype(rows * Columns));
        for (std::size_t r = done; r < done + rows; ++r) {
            const RLog &e = FPendingLog[r];
            // The order must match the column list: LogDateTime, UserCode, Event, msg, Result,
            // Computer.
            values << e.LogTime << e.UserCode << e.Title << e.Msg << e.Return << e.Computer;
        }
        // SQLite takes the values by position; the other engines bind them by the names p0, p1 and
        // so on.
        if (TSqliteStatements *native = Native()) {
            const auto written = native->RunNumbered(sql, values);
            if (!written)
                return written.failure();
        } else {
            TBinds binds;
            binds.reserve(values.size());
            for (qsizetype i = 0; i < values.size(); ++i)
                binds.append({QStringLiteral("p%1").arg(i), values[i]});
            auto q = RunKept(sql, binds);
            if (!q)
                return q.failure();
            q.value()->finish();
        }
        done += rows;
    }
    // Cleared only after every chunk was written; an early failure leaves the entries for
    // RollbackBatch to drop.
    FPendingLog.clear();
    return {};
}

// Opens only when closed, with the same 6-second timeout as TestDBLink; an open connection is not
// probed.
TStatus TDataSystem::EnsureOpen()
{
    if (IsOpen())
        return {};
    return OpenShared(6);
}

// Tries a configuration on a throwaway connection without touching the shared one or the session.
// The QSqlDatabase lives in an inner scope so that it is destroyed before removeDatabase.
TStatus TDataSystem::TestConnection(const RDBConfig &config)
{
    const QString name = NewConnectionName() + QStringLiteral("Test");
    TStatus status;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(TSqlDialect::ForDBType(config.DBType).DriverName(), name);
        status = OpenDatabase(db, config.DBType, GetDBLink().MakeConnectString(config), 6);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return status;
}

// Runs a statement without caching it; the returned query holds the result. After a failure,
// DropIfLost decides whether the connection itself is gone.
TResult<QSqlQuery> TDataSystem::Run(const QString &sql, const TBinds &binds)
{
    const TStatus open = EnsureOpen();
    if (!open)
        return RError {open.error()};
    auto q = TDataSystemConfig::Exec(Connection(), FDialect, sql, binds);
    if (!q)
        DropIfLost();
    return q;
}

// Native statements, kept queries and insert texts all belong to the current connection and must
// go together whenever it closes or reopens.
void TDataSystem::ForgetKept()
{
    FNative.Clear();
    FKept.clear();
    FInsertTexts.clear(); // the engine may change with the connection
}

// Returns a pointer to a cached prepared query keyed by its text. The pointer stays valid only
// until the cache is cleared, which happens at 64 distinct texts, on any reconnect, or when this
// same text fails. Callers here finish() it after reading.
TResult<QSqlQuery *> TDataSystem::RunKept(const QString &text, const TBinds &binds)
{
    // Statements of a few fixed texts; a bound keeps a caller with ever new texts small.
    constexpr std::size_t MaxKept = 64;
    const QString sql = text; // the text may live in what a reconnect below forgets
    const TStatus open = EnsureOpen();
    if (!open)
        return RError {open.error()};
    auto kept = FKept.find(sql);
    if (kept == FKept.end()) {
        // The whole cache is cleared rather than one entry evicted.
        if (FKept.size() >= MaxKept)
            ForgetKept();
        auto query = std::make_unique<QSqlQuery>(Connection());
        // Forward-only, so rows are not buffered for scrolling back.
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            return TDataSystemConfig::Failure(query->lastError());
        kept = FKept.emplace(sql, RKept {std::move(query), {}}).first;
    }
    // Bound by name (Qt looks positions up by name either way); the names are made once.
    QStringList &names = kept->second.placeholders;
    QSqlQuery &query = *kept->second.query;
    // A placeholder name is rebuilt only where the bind name at that position differs from the
    // previous call's, so repeated calls with the same shape build no strings.
    for (qsizetype i = 0; i < binds.size(); ++i) {
        const QString &name = binds[i].Name;
        if (i >= names.size())
            names.append(QLatin1Char(':') + name);
        else if (QStringView(names[i]).mid(1) != name)
            names[i] = QLatin1Char(':') + name;
        query.bindValue(names[i], FDialect.Bind(binds[i].Value));
    }
    if (query.exec())
        return &query;
    const RError failed = TDataSystemConfig::Failure(query.lastError());
    FKept.erase(kept); // prepared again next time, should the failure have spoilt it
    DropIfLost();
    return failed;
}

// Returns null unless the engine is SQLite and the connection is open, and callers then fall back
// to RunKept. A changed driver handle shows that the connection was reopened, and the statements
// are then attached to the new handle.
TSqliteStatements *TDataSystem::Native()
{
    if (FDialect.Engine() != TSqlDialect::SQLite || !EnsureOpen())
        return nullptr;
    // Attached anew when the connection was opened again (its handle changed).
    const QSqlDatabase db = Connection();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!FNative.Attached() || !FNative.Owns(handle))
        FNative.Attach(db);
    return FNative.Attached() ? &FNative : nullptr;
}

// --- Operators ---------------------------------------------------------------------------

TResult<int> TDataSystem::LookDataExist(const QString &field, const QString &idField, const QString &table,
                                        const QVariant &value)
{
    // Opened here because the static helper takes the connection as it is.
    const TStatus open = EnsureOpen();
    if (!open)
        return RError {open.error()};
    return TDataSystemConfig::LookDataExist(Connection(), FDialect, field, idField, table, value);
}

// Checks that the code is free, hashes the password and inserts; the new UserID is written back
// into AData. A LookDataExist value other than 0 means another row holds the code.
TRSI TDataSystem::AddUser(RUser &AData)
{
    const QString fun = QStringLiteral("AddUser");
    const auto taken = LookDataExist(QStringLiteral("UserCode"), QStringLiteral("UserID"),
                                     QStringLiteral("TUser"), AData.UserCode);
    if (!taken) {
        LogSoftInfo(taken.error(), ClassName, fun);
        return RSI_M_Other;
    }
    if (taken.value() != 0)
        return RSI_M_Exist;
    const auto hash = HashPassword(AData.PassWord);
    if (!hash) {
        LogSoftInfo(hash.error(), ClassName, fun);
        return RSI_M_Other;
    }
    const auto key = InsertReturningKey(QStringLiteral("TUser"), QStringLiteral("UserID"),
                                        {{QStringLiteral("UserCode"), AData.UserCode},
                                         {QStringLiteral("UserName"), AData.UserName},
                                         {QStringLiteral("ICPower"), AData.PowerStr},
                                         {QStringLiteral("UserKQPower"), KQPower},
                                         {QStringLiteral("UserPassWord"), hash.value()}});
    if (!key) {
        if (key.errorKind() == TErrorKind::Duplicate)
            return RSI_M_Exist; // another workstation took the code since the check
        LogSoftInfo(key.error(), ClassName, fun);
        return RSI_M_Other;
    }
    AData.UserID = key.value();
    return RSI_M_OK;
}

TResult<int> TDataSystem::InsertReturningKey(const QString &table, const QString &key, const TBinds &values)
{
    // The statement's text is made once for each table, key and column list; the last one
    // is found again without building its signature (bulk work inserts the same row shape).
    TSqliteStatements *native = Native();
    // A cached text matches only when the native flag, table, key and column names in order are
    // all equal; the same names in another order build a new text.
    const auto sameShape = [&](const RInsertText &t) {
        if (t.native != (native != nullptr) || t.table != table || t.key != key || t.columns.size() != values.size())
            return false;
        for (qsizetype i = 0; i < values.size(); ++i)
            if (t.columns[i] != values[i].Name)
                return false;
        return true;
    };
    auto text = std::find_if(FInsertTexts.begin(), FInsertTexts.end(), sameShape);
    if (text == FInsertTexts.end()) {
        // When native reports the key as the row number, a plain insert text is used and Insert
        // gives the new key; otherwise the dialect's insert-returning text is used and Returned
        // reads the key back.
        RInsertText made {table, key, {}, native != nullptr, native && native->KeyIsRowNumber(table, key), {}};
        for (const RBind &b : values)
            made.columns << b.Name;
        made.sql = made.rowKey ? FDialect.Insert(table, made.columns)
                               : FDialect.InsertReturningKey(table, made.columns, key);
        // At 64 shapes the list is cleared whole; a new shape goes to the front.
        if (FInsertTexts.size() >= 64)
            FInsertTexts.clear();
        text = FInsertTexts.insert(FInsertTexts.begin(), std::move(made));
    } else if (text != FInsertTexts.begin()) {
        // The match moves to the front, so the next call with the same shape finds it at the first
        // comparison.
        std::iter_swap(text, FInsertTexts.begin());
        text = FInsertTexts.begin();
    }
    const QString sql = text->sql; // kept texts go when the connection reopens
    if (native) {
        const bool rowKey = text->rowKey;
        const auto id = rowKey ? native->Insert(sql, values) : native->Returned(sql, values);
        if (!id)
            return id.failure();
        return int(id.value());
    }
    auto q = RunKept(sql, values);
    if (!q)
        return q.failure();
    QSqlQuery &query = *q.value();
    // No row means either an error during the fetch or a statement that returned nothing;
    // lastError tells the two apart.
    if (!query.next()) {
        const bool error = query.lastError().isValid();
        const RError failed = error ? TDataSystemConfig::Failure(query.lastError())
                                    : RError {QStringLiteral("the new key was not returned")};
        query.finish();
        return failed;
    }
    const int id = query.value(0).toInt();
    query.finish(); // completes the statement (SQLite commits on reset)
    return id;
}

// Returns the number of rows changed; callers such as EditUser, SetPower and DelUser take 0 to
// mean that the row did not exist.
TResult<int> TDataSystem::ExecCount(const QString &sql, const TBinds &binds)
{
    if (TSqliteStatements *native = Native()) {
        const auto changed = native->Changes(sql, binds);
        if (!changed)
            return changed.failure();
        return int(changed.value());
    }
    auto q = RunKept(sql, binds);
    if (!q)
        return q.failure();
    // Read before finish() releases the statement.
    const int n = q.value()->numRowsAffected();
    q.value()->finish();
    return n;
}

// An empty result gives an invalid QVariant rather than an error; the error is checked after the
// fetch because next() alone does not tell an empty result from a failed one.
TResult<QVariant> TDataSystem::SelectValue(const QString &sql, const TBinds &binds)
{
    auto q = RunKept(sql, binds);
    if (!q)
        return q.failure();
    QSqlQuery &query = *q.value();
    QVariant value;
    if (query.next())
        value = query.value(0);
    const QSqlError error = query.lastError();
    query.finish();
    if (error.isValid())
        return TDataSystemConfig::Failure(error);
    return value;
}

// The code may remain the user's own (LookDataExist returns this UserID) but not another user's.
// The stored password is read first, both to confirm that the row exists and to spot a stored
// value sent back unchanged.
TRSI TDataSystem::EditUser(const RUser &AData)
{
    const QString fun = QStringLiteral("EditUser");
    const auto taken = LookDataExist(QStringLiteral("UserCode"), QStringLiteral("UserID"),
                                     QStringLiteral("TUser"), AData.UserCode);
    if (!taken) {
        LogSoftInfo(taken.error(), ClassName, fun);
        return RSI_M_Other;
    }
    if (taken.value() != 0 && taken.value() != AData.UserID)
        return RSI_M_Exist;
    auto current = Run(QStringLiteral("select UserPassWord from TUser where UserID = :UserID"),
                       {{QStringLiteral("UserID"), AData.UserID}});
    if (!current) {
        LogSoftInfo(current.error(), ClassName, fun);
        return RSI_M_Other;
    }
    if (!current.value().next()) {
        if (current.value().lastError().isValid()) {
            LogSoftInfo(SqlErrorText(current.value().lastError()), ClassName, fun);
            return RSI_M_Other;
        }
        return RSI_M_NotExist;
    }
    const QString stored = current.value().value(0).toString();
    current.value().finish();

    TBinds binds {{QStringLiteral("UserCode"), AData.UserCode},
                  {QStringLiteral("UserName"), AData.UserName},
                  {QStringLiteral("UserID"), AData.UserID}};
    QString sql = QStringLiteral("update TUser set UserCode = :UserCode, UserName = :UserName");
    // Edit fields start empty: an empty password (or the stored value read back) keeps it.
    if (!AData.PassWord.isEmpty() && AData.PassWord != stored) {
        const auto hash = HashPassword(AData.PassWord);
        if (!hash) {
            LogSoftInfo(hash.error(), ClassName, fun);
            return RSI_M_Other;
        }
        sql += QStringLiteral(", UserPassWord = :UserPassWord");
        binds.append({QStringLiteral("UserPassWord"), hash.value()});
    }
    sql += QStringLiteral(" where UserID = :UserID");
    const auto n = ExecCount(sql, binds);
    if (!n) {
        if (n.errorKind() == TErrorKind::Duplicate)
            return RSI_M_Exist;
        LogSoftInfo(n.error(), ClassName, fun);
        return RSI_M_Other;
    }
    // 0 rows means the user was gone by the time of the update.
    return n.value() > 0 ? RSI_M_OK : RSI_M_NotExist;
}

// Updates only ICPower; 0 rows changed means no such user.
TRSI TDataSystem::SetPower(const RUser &AData)
{
    const auto n
        = ExecCount(QStringLiteral("update TUser set ICPower = :ICPower where UserID = :UserID"),
                    {{QStringLiteral("ICPower"), AData.PowerStr}, {QStringLiteral("UserID"), AData.UserID}});
    if (!n) {
        LogSoftInfo(n.error(), ClassName, QStringLiteral("SetPower"));
        return RSI_M_Other;
    }
    return n.value() > 0 ? RSI_M_OK : RSI_M_NotExist;
}

// Deletes by key alone; 0 rows changed gives RSI_M_NotExist.
TRSI TDataSystem::DelUser(const RUser &AData)
{
    const auto n = ExecCount(QStringLiteral("delete from TUser where UserID = :UserID"),
                             {{QStringLiteral("UserID"), AData.UserID}});
    if (!n) {
        LogSoftInfo(n.error(), ClassName, QStringLiteral("DelUser"));
        return RSI_M_Other;
    }
    return n.value() > 0 ? RSI_M_OK : RSI_M_NotExist;
}

// Wraps a successful query in a TDataSet that takes it over; on failure returns null, logging only
// when logError is set.
TDataSetPtr TDataSystem::OpenDataSet(const QString &sql, const TBinds &binds, const QString &className,
                                     const QString &funName, bool logError)
{
    auto q = Run(sql, binds);
    if (!q) {
        if (logError)
            LogSoftInfo(q.error(), className, funName);
        return nullptr;
    }
    return std::make_unique<TDataSet>(std::move(q.value()));
}

TDataSetPtr TDataSystem::GetUserDataSet()
{
    return OpenDataSet(QStringLiteral("select * from TUser order by UserID"), {}, QStringLiteral("TMDEvent"),
                       QStringLiteral("GetUserDataSet"));
}

// Fetches one user by code with the dialect's first-row form and checks the password against the
// stored value. When VerifyPassword asks for it, the stored value is replaced by a hash; a failed
// replacement is logged but does not fail the login. The out parameters are set only on success.
TRSI TDataSystem::Login(const QString &UserCode, const QString &Password, int &UserID, QString &PowerStr,
                        QString &UserName)
{
    auto q = Run(FDialect.SelectFirst(QStringLiteral("UserID, UserPassWord, ICPower, UserName"),
                                      QStringLiteral("TUser where UserCode = :UserCode")),
                 {{QStringLiteral("UserCode"), UserCode}});
    if (!q)
        return RSI_M_Other;
    QSqlQuery &query = q.value();
    if (!query.next())
        return query.lastError().isValid() ? RSI_M_Other : RSI_M_NoUser;
    const int id = query.value(0).toInt();
    const QString stored = query.value(1).toString();
    const QString power = query.value(2).toString();
    const QString name = query.value(3).toString();
    // Finished before the possible update, so the read statement is done first.
    query.finish();

    bool rehash = false;
    if (!VerifyPassword(stored, Password, &rehash))
        return MSI_M_PasswordErr;
    if (rehash) {
        // An earlier plain-text password is accepted this once and stored hashed from now on.
        const auto hash = HashPassword(Password);
        // A failed hash becomes an error, so it is logged the same way as a failed update.
        const auto n = hash
            ? ExecCount(
                QStringLiteral("update TUser set UserPassWord = :UserPassWord where UserID = :UserID"),
                {{QStringLiteral("UserPassWord"), hash.value()}, {QStringLiteral("UserID"), id}})
            : TResult<int>(RError {hash.error()});
        if (!n)
            LogSoftInfo(n.error(), ClassName, QStringLiteral("Login"));
    }
    UserID = id;
    PowerStr = power;
    UserName = name;
    return RSI_M_OK;
}

// --- Log -----------------------------------------------------------------------------------

TRSI TDataSystem::DoLog(const RLog &AData)
{
    // SaveCS serialises log writes; a writer that waits more than a second gives up with
    // RSI_M_Other instead of blocking.
    std::unique_lock<std::timed_mutex> lock(SaveCS, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(1000)))
        return RSI_M_Other;
    // Inside a batch the entry is buffered with a fresh timestamp and written by CommitBatch
    // inside the batch's transaction.
    if (FInBatch) {
        RLog entry = AData;
        entry.LogTime = Now();
        FPendingLog.push_back(std::move(entry));
        return RSI_M_OK;
    }
    const TStatus open = EnsureOpen();
    // Closing also clears the cached statements before the next attempt.
    if (!open) {
        CloseConnection();
        return RSI_M_Other;
    }
    // The same text on every call, so it is prepared once per connection.
    auto q = RunKept(
        QStringLiteral("insert into TLog (LogDateTime, UserCode, Event, msg, Result, Computer) "
                       "values (:LogDateTime, :UserCode, :Event, :msg, :Result, :Computer)"),
        {{QStringLiteral("LogDateTime"), Now()},
         {QStringLiteral("UserCode"), AData.UserCode},
         {QStringLiteral("Event"), AData.Title},
         {QStringLiteral("msg"), AData.Msg},
         {QStringLiteral("Result"), AData.Return},
         {QStringLiteral("Computer"), AData.Computer}});
    if (!q) {
        // The next write reopens the connection; the failure itself is not logged.
        CloseConnection();
        return RSI_M_Other;
    }
    q.value()->finish();
    return RSI_M_OK;
}

// The stamp set here is replaced: DoLog uses its own Now() whether it buffers the entry or writes
// it.
TRSI TDataSystem::Log(const QString &UserCode, const QString &Title, const QString &Msg, bool Return,
                      const QString &Computer)
{
    RLog entry;
    entry.LogTime = Now();
    entry.UserCode = UserCode;
    entry.Title = Title;
    entry.Msg = Msg;
    entry.Return = Return;
    entry.Computer = Computer;
    entry.save = true;
    return DoLog(entry);
}

// A sink set by SetLogSink takes every entry in place of the database; without one the entry goes
// through Log with Return true.
void TDataSystem::DoLog(const QString &UserCode, const QString &Event, const QString &msg)
{
    if (FLogSink) {
        FLogSink(UserCode, Event, msg);
        return;
    }
    Log(UserCode, Event, msg, true);
}

void TDataSystem::SetLogSink(std::function<void(const QString &, const QString &, const QString &)> sink)
{
    FLogSink = std::move(sink);
}

// The event text is "<FLogUserName> <class>.<function>", for example "admin TDataSystem.AddUser"
// when FLogUserName is "admin"; the user code is always "System".
void TDataSystem::LogSoftInfo(const QString &ErrMsg, const QString &ClassName, const QString &FunName)
{
    DoLog(QStringLiteral("System"), FLogUserName + QLatin1Char(' ') + ClassName + QLatin1Char('.') + FunName,
          ErrMsg);
}

// Any failure, including a closed connection, gives RSI_M_Other; deleting a LogID that does not
// exist still gives RSI_M_OK.
TRSI TDataSystem::ClearLog(int LogID)
{
    const auto n = ExecCount(QStringLiteral("delete from TLog where LogID = :LogID"),
                             {{QStringLiteral("LogID"), LogID}});
    return n ? RSI_M_OK : RSI_M_Other;
}

// Both time bounds are inclusive, the user filter is added only when a code is given, and rows
// come in LogID order.
TDataSetPtr TDataSystem::GetLogDataSet(const RLogSQL &AQData)
{
    QString sql
        = QStringLiteral("select * from TLog where LogDateTime >= :vFrmTime and LogDateTime <= :vToTime");
    TBinds binds {{QStringLiteral("vFrmTime"), AQData.FrmTime}, {QStringLiteral("vToTime"), AQData.ToTime}};
    if (!AQData.UserCode.isEmpty()) {
        sql += QStringLiteral(" and UserCode = :vUserCode");
        binds.append({QStringLiteral("vUserCode"), AQData.UserCode});
    }
    sql += QStringLiteral(" order by LogID");
    return OpenDataSet(sql, binds, ClassName, QStringLiteral("GetLogDataSet"));
}

// --- Maintenance ---------------------------------------------------------------------------

bool TDataSystem::DeleteEventsBefore(const QString &table, const QDateTime &Before, qint64 *deleted)
{
    // The cut is local midnight of Before's date, so its whole day is kept: a Before of 15:30
    // deletes only events from earlier days. The table name goes into the SQL as given; callers
    // here pass fixed names.
    const QDateTime day(Before.date(), QTime(0, 0), Qt::LocalTime);
    const auto n
        = ExecCount(QStringLiteral("delete from ") + table + QStringLiteral(" where EventTime < :vTimeFrm"),
                    {{QStringLiteral("vTimeFrm"), day}});
    // deleted is optional and written only on success.
    if (n && deleted)
        *deleted = n.value();
    return n.ok();
}

// Same cut as DeleteEventsBefore, so the count matches what a delete with the same Before removes.
TResult<qint64> TDataSystem::CountEventsBefore(const QString &table, const QDateTime &Before)
{
    const QDateTime day(Before.date(), QTime(0, 0), Qt::LocalTime);
    auto q = Run(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where EventTime < :vTimeFrm"),
                 {{QStringLiteral("vTimeFrm"), day}});
    if (!q)
        return q.failure();
    if (!q.value().next())
        return RError {q.value().lastError().text()};
    return q.value().value(0).toLongLong();
}

bool TDataSystem::DeleteCardEvent(const QDateTime &Before, qint64 *deleted)
{
    return DeleteEventsBefore(QStringLiteral("TEvent"), Before, deleted);
}

bool TDataSystem::DeleteAlarmEvent(const QDateTime &Before, qint64 *deleted)
{
    return DeleteEventsBefore(QStringLiteral("TAlarm"), Before, deleted);
}

TResult<qint64> TDataSystem::CountCardEvents(const QDateTime &Before)
{
    return CountEventsBefore(QStringLiteral("TEvent"), Before);
}

TResult<qint64> TDataSystem::CountAlarmEvents(const QDateTime &Before)
{
    return CountEventsBefore(QStringLiteral("TAlarm"), Before);
}

// Compacts the local SQLite file: VACUUM INTO writes a compact copy beside it, the connection
// closes, the copy is renamed over the original and the connection reopens. Any failure is shown
// to the user, and the temporary copy is removed; after a failure that follows the close, the
// connection is reopened on the old file.
bool TDataSystem::CampDataBase()
{
    const auto fail = [](const QString &why) {
        Messages().Error(why);
        return false;
    };
    {
        const TStatus open = EnsureOpen();
        if (!open)
            return fail(open.error());
    }
    // The file this session really uses, not what was saved since.
    if (!FSession || FSession->DBType != DBTYPE_LOCAL)
        return fail(LangStr(QStringLiteral("CampOnlyLocal"), QStringLiteral("只能压缩本地数据库文件")));
    const QString src = FSession->LocalFile;
    const QDateTime now = Now();
    // The name joins day, hour, minute, second and a random multiple of 100 below 10000: day 23 at
    // 14:30:05 with 200 gives "2314305200.db". A file of that name is removed first.
    const QString tmp = QFileInfo(src).absolutePath() + QLatin1Char('/') + QString::number(now.date().day())
        + QString::number(now.time().hour()) + QString::number(now.time().minute())
        + QString::number(now.time().second())
        + QString::number(QRandomGenerator::global()->bounded(100) * 100) + QStringLiteral(".db");
    if (QFileInfo::exists(tmp))
        QFile::remove(tmp);
    // The copy holds every row: owner-only from its first byte, whatever the umask. SQLite
    // writes into an empty file as into a new one.
    if (const TStatus made = CreateOwnerOnlyFile(tmp); !made)
        return fail(made.error());

    {
        // The target path is bound as a parameter, which SQLite accepts as VACUUM INTO's file
        // name.
        auto q = TDataSystemConfig::Exec(Connection(), FDialect, QStringLiteral("vacuum into :Target"),
                                         {{QStringLiteral("Target"), tmp}});
        if (!q) {
            QFile::remove(tmp);
            return fail(q.error());
        }
        q.value().finish();
    }
    // The hook sees the finished copy before the connection closes and the rename.
    if (FCompactionHook)
        FCompactionHook(tmp);
    CloseConnection();
    // Another program still holding the file would keep a write-ahead log that belongs to
    // the old file: leave everything as it is then.
    if (QFileInfo(src + QStringLiteral("-wal")).size() > 0) {
        QFile::remove(tmp);
        EnsureOpen();
        return fail(
            LangStr(QStringLiteral("CampDataBaseInUse"), QStringLiteral("数据库文件正被其它程序使用: "))
            + src);
    }
    // The copy takes the original's permissions, so the rename does not change who may read the
    // file.
    QFile::setPermissions(tmp, QFile::permissions(src));
    // One rename replaces the file: the original is either untouched or fully replaced.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(src).constData()) != 0) {
        // errno is read right after the failed call, before anything else can change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmp);
        EnsureOpen();
        return fail(why + QStringLiteral(": ") + src);
    }
    // The result is whether the reopen on the compacted file succeeded.
    return EnsureOpen().ok();
}

// Timestamps strictly increase: when the clock has not passed previous, previous plus 1 ms is
// used. Example: previous 10:00:00.500 and now 10:00:00.500 give 10:00:00.501, and an invalid
// previous gives now.
QDateTime NextStamp(const QDateTime &previous)
{
    const QDateTime now = Now();
    return previous.isValid() && now <= previous ? previous.addMSecs(1) : now;
}

// Created on the first call; the constructor reads the engine through GetDBLink, so the
// configuration is read at this point if not before.
TDataSystem &DataSystem()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TDataSystem>();
    return *instance;
}

void ResetDataSystemForTest()
{
    FreeDataSystem();
}

// Destroys the instance and closes its connection; the next DataSystem() builds a new one.
void FreeDataSystem()
{
    Instance().reset();
}
