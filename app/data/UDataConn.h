#pragma once
// The system data module: the one shared database connection, the operators (TUser), the
// operation log (TLog), the event deletions and the compaction of the local file. Every
// database error becomes a TRSI code (or false, or no data set); none reaches a caller as
// an exception. One instance through DataSystem().

#include "UDBLink.h"
#include "UDataChanges.h"
#include "UDataSet.h"
#include "UDatabaseConfig.h"
#include "ULogRecord.h"
#include "UResult.h"
#include "USqlDialect.h"
#include "USqliteStatements.h"
#include "UTRSI.h"

#include <QDateTime>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

struct RUser {
    int index = 0;
    int UserID = 0;
    QString UserCode;
    QString UserName;
    QString PassWord; // plain text on its way in; reads give the stored (hashed) form
    QString PowerStr; // the ICPower rights string
};

// A log query: LogDateTime from FrmTime to ToTime, both included. The user condition is a
// value bound as a parameter (empty: every user), never SQL text.
struct RLogSQL {
    QString UserCode;
    QDateTime FrmTime;
    QDateTime ToTime;
    int RecNum = 0;
};

class TDataSystem {
public:
    TDataSystem();
    ~TDataSystem();
    TDataSystem(const TDataSystem &) = delete;
    TDataSystem &operator=(const TDataSystem &) = delete;

    // --- Connection -------------------------------------------------------------------
    // Closes and opens the shared connection (6 s to connect); on failure shows the driver's
    // error text through the message seam and returns false. A database without the
    // predefined permission 1 gets it (see EnsureDefaultAccess).
    //
    // Until the first successful connect every attempt takes the saved settings (the
    // start-up loop lets the operator change them); from then on this session keeps the
    // database it opened, for every reconnect and for compaction, whatever is saved
    // meanwhile: the registries in memory hold that database's keys. Saved settings apply
    // from the next start.
    bool TestDBLink();
    // Opens the shared connection when it is closed.
    TStatus EnsureOpen();
    // A group of changes on the shared connection made durable together (one flush to disk
    // for the group). Nothing of the group is stored when CommitBatch fails. Log entries of
    // the group are written with it at the commit, several rows to a statement.
    TStatus BeginBatch();
    TStatus CommitBatch(); // rolls back when the commit fails
    void RollbackBatch();
    // A number for the group now open (each group gets a new one); 0 outside a group.
    quint64 OpenBatch() const { return FInBatch ? FBatch : 0; }
    void CloseConnection();
    bool IsOpen() const;
    QSqlDatabase Connection() const;
    const TSqlDialect &Dialect() const { return FDialect; }
    // The settings this session connected with; the saved ones before the first connect.
    RDBConfig SessionConfig() const;
    int SessionDBType() const; // DBTYPE_LOCAL, DBTYPE_SQLSERVER or DBTYPE_POSTGRESQL
    // Absolute path of the local database file of this session (meaningful for DBTYPE_LOCAL).
    QString SessionLocalFile() const;

    // Adds the predefined permission 1 that every new person gets when the
    // database has no row 1: named by the language text DefaultAccess, granting nothing,
    // ending 120 months from now. The engine's key generator stays past it.
    TStatus EnsureDefaultAccess();

    // Adds the card-write record table (and its index) to a database made before it existed.
    TStatus EnsureCardWriteTable();
    // Adds the blacklist-card record table to a database made before it existed.
    TStatus EnsureBlackCardWriteTable();
    // Adds the register of lost card numbers to a database made before it existed.
    TStatus EnsureLostCardTable();
    // PostgreSQL: adds the triggers that announce changed persons, controllers, predefined
    // permissions and operators (as the schema script has them) to a database made before
    // them. Nothing on the other engines.
    TStatus EnsureChangeNotify();

    // Changes other workstations announce on this session's connection (PostgreSQL only);
    // they arrive through the event loop.
    TDataChanges &Changes() { return FChanges; }
    // Whether other workstations' changes are announced on this connection.
    bool AnnouncesChanges() const { return FListening; }

    // Opens a private connection with any configuration and closes it again (the
    // connection-settings dialog's test). The error text never holds the password.
    static TStatus TestConnection(const RDBConfig &config);

    // Runs one statement on the shared connection (opening it first when needed).
    TResult<QSqlQuery> Run(const QString &sql, const TBinds &binds = {});

    // --- Operators --------------------------------------------------------------------
    TRSI AddUser(RUser &AData); // 5: code taken; fills UserID
    // 5: code taken by another user; 3: no such user. An empty PassWord, or the stored
    // value handed back unchanged, keeps the stored password.
    TRSI EditUser(const RUser &AData);
    TRSI SetPower(const RUser &AData); // 3: no such user
    TRSI DelUser(const RUser &AData); // 3: no such user
    TDataSetPtr GetUserDataSet(); // every TUser row by UserID; nullptr on error (logged)
    // 6: no such user; 7: wrong password; 8: database error (not logged). A plain-text
    // stored password that matches is stored hashed from then on.
    TRSI Login(const QString &UserCode, const QString &Password, int &UserID, QString &PowerStr,
               QString &UserName);

    // --- Log ---------------------------------------------------------------------------
    // Writes one TLog row stamped with the current time. Serialised; waits at most 1000 ms
    // for the previous writer (8 if it cannot). A failed write closes the connection so the
    // next one reopens it; it is never itself logged.
    TRSI DoLog(const RLog &AData);
    TRSI Log(const QString &UserCode, const QString &Title, const QString &Msg, bool Return,
             const QString &Computer = QString());
    // Hands an entry to the log registry (see SetLogSink); by default writes it directly.
    void DoLog(const QString &UserCode, const QString &Event, const QString &msg);
    TRSI ClearLog(int LogID); // deleting a missing id is success; 8 on error (not logged)
    TDataSetPtr GetLogDataSet(const RLogSQL &AQData); // ordered by LogID; nullptr on error (logged)

    // Error report of the data modules: a log row by "System" titled
    // "<user name> <ClassName>.<FunName>" with the error text.
    void LogSoftInfo(const QString &ErrMsg, const QString &ClassName, const QString &FunName);
    // The log registry takes over DoLog(UserCode, Event, msg) once it exists.
    void SetLogSink(std::function<void(const QString &, const QString &, const QString &)> sink);
    // Name of the logged-in user, for the error report's title.
    void SetLogUserName(const QString &name) { FLogUserName = name; }

    // --- Maintenance --------------------------------------------------------------------
    // Delete events before 00:00 of the given day; false on any error (not logged). deleted
    // receives the number of rows that went.
    bool DeleteCardEvent(const QDateTime &Before, qint64 *deleted = nullptr);
    bool DeleteAlarmEvent(const QDateTime &Before, qint64 *deleted = nullptr);
    // The events the same call would delete; an error on a database error.
    TResult<qint64> CountCardEvents(const QDateTime &Before);
    TResult<qint64> CountAlarmEvents(const QDateTime &Before);
    // Compacts the session's local database file: VACUUM INTO a new owner-only file beside
    // it, then that file replaces the original in one rename. On failure the original stays
    // as it was and the error text is shown through the message seam.
    bool CampDataBase();
    // Called with the compacted copy once it is complete, before it replaces the original.
    void SetCompactionHookForTest(std::function<void(const QString &copy)> hook)
    {
        FCompactionHook = std::move(hook);
    }

    // Helpers of the data modules, on the shared connection.
    // Key of the first row of table whose field equals value; 0 when none.
    TResult<int> LookDataExist(const QString &field, const QString &idField, const QString &table,
                               const QVariant &value);
    // Inserts one row (columns named by the binds) and gives its new key.
    TResult<int> InsertReturningKey(const QString &table, const QString &key, const TBinds &values);
    // Runs a change and gives the number of rows it touched.
    TResult<int> ExecCount(const QString &sql, const TBinds &binds);
    // The first column of the first row of a select (a null value when there is no row).
    TResult<QVariant> SelectValue(const QString &sql, const TBinds &binds);
    // Runs a select and hands its rows out; nullptr on error (logged when logError).
    TDataSetPtr OpenDataSet(const QString &sql, const TBinds &binds, const QString &className,
                            const QString &funName, bool logError = true);

private:
    // Runs a statement through a query prepared once for its text and kept until the
    // connection closes: changes repeated row after row skip the parse (and, on a server, the
    // round trips of preparing and freeing). The caller reads what it needs and finishes the
    // query before the next statement; nothing may hold on to it.
    TResult<QSqlQuery *> RunKept(const QString &sql, const TBinds &binds);
    // The local database's own statements for changes that return at most a key; nullptr
    // on a server.
    TSqliteStatements *Native();
    struct RKept {
        std::unique_ptr<QSqlQuery> query;
        QStringList placeholders; // ":name" of each bind, made once
    };
    void ForgetKept();
    // The log entries of the open group, written just before it commits.
    TStatus WritePendingLog();
    // Runs statements (which create table) unless the table is there.
    TStatus EnsureTable(const QString &table, const QStringList &statements);
    // Where the session connects: fixed at its first successful connect.
    struct RSessionLink {
        RDBConfig Config;
        int DBType = DBTYPE_LOCAL;
        QString ConnectString;
        QString LocalFile; // absolute path of the local file
    };

    TStatus OpenShared(int timeoutSeconds);
    // After a failed statement on a server: closes the connection when it no longer works
    // (the server went away, or it is a standby that takes no writes), so that the next
    // statement connects again, to the promoted standby when there is one.
    void DropIfLost();
    void Listen();
    RSessionLink TargetLink() const;
    bool DeleteEventsBefore(const QString &table, const QDateTime &Before, qint64 *deleted);
    TResult<qint64> CountEventsBefore(const QString &table, const QDateTime &Before);

    QString FConnectionName;
    TSqlDialect FDialect;
    std::optional<RSessionLink> FSession;
    std::timed_mutex SaveCS;
    QString FLogUserName;
    std::function<void(const QString &, const QString &, const QString &)> FLogSink;
    std::function<void(const QString &)> FCompactionHook;
    TDataChanges FChanges;
    QMetaObject::Connection FNotifyLink;
    bool FListening = false;
    bool FEverOpened = false;
    std::unordered_map<QString, RKept> FKept;
    struct RInsertText {
        QString table, key;
        QStringList columns;
        bool native = false; // run by the local database's own statements
        bool rowKey = false; // SQLite's row number is the key: no RETURNING
        QString sql;
    };
    std::vector<RInsertText> FInsertTexts; // the last used first
    quint64 FBatch = 0;
    bool FInBatch = false;
    std::vector<RLog> FPendingLog;
    TSqliteStatements FNative;
};

// Opens db (driver already chosen) for the engine of dbType with a connection string of
// TDBLink; for the local file, refuses a missing file and checks that it is a database.
TStatus OpenDatabase(QSqlDatabase &db, int dbType, const QString &connectString, int timeoutSeconds);

// Host and port of a server text: "host", "host,port" or "host:port"; port -1 when none.
void SplitServer(const QString &server, QString &host, int &port);

// The PostgreSQL servers of a server text: one as SplitServer reads it, or several
// separated by commas, each "host" or "host:port" (the primary and its standbys, tried in
// order). Hosts and ports in libpq's multi-host form: "a,b" and "5432,5433" (empty when no
// server names a port; the default port fills the gaps otherwise).
struct RPgHosts {
    QString Hosts;
    QString Ports;
};
RPgHosts SplitPgServers(const QString &server);

// The time stamp of a row's next change: now, but always later than the stamp it had, so
// that a change in the same millisecond as the previous one still moves the guard of an edit.
QDateTime NextStamp(const QDateTime &previous);

TDataSystem &DataSystem();
// Closes and forgets the shared module (tests; also after the configuration changed).
void ResetDataSystemForTest();
// Closes and frees the shared module at the end of the program, while Qt's database
// objects still exist (freed by the process's exit they are already gone).
void FreeDataSystem();
