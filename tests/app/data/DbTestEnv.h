/*
 * Gives each data-module test a throwaway database and runs the suite once per engine. TDbTest's
 * SetUp resets the shared modules. It then either creates a fresh SQLite file in the temporary
 * program folder, or clones the server's template into a uniquely named PostgreSQL database and
 * saves a link config that points at it. It ends by checking that DataSystem can connect. TearDown
 * resets the modules again and drops any PostgreSQL database it made, while Sql, SqlValue and
 * Count wrap DataSystem().Run for the test's own checks.
 */
#pragma once
// Throwaway databases for the data-module tests: a fresh SQLite file or a fresh PostgreSQL
// database (cloned from the schema template of the test server) per test, in a temporary
// program folder, with the shared modules reset around each test.

#include "RecordedMessages.h"
#include "TempProgramDir.h"
#include "UDBLink.h"
#include "UDataConn.h"
#include "ULocalDatabase.h"
#include "UMDDataCard.h"
#include "UMDDataDiv.h"

#include <QAtomicInt>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>

enum class TEngine { SQLite, PostgreSQL };

inline std::string EngineName(const testing::TestParamInfo<TEngine> &info)
{
    // Gives each parameterized test a readable suffix, such as Engines/Suite.Case/SQLite, instead
    // of the parameter's index.
    return info.param == TEngine::SQLite ? "SQLite" : "PostgreSQL";
}

// How to reach the test server, from the file the CTest fixture writes.
struct RPgServer {
    QString host;
    int port = 0;
    QString user;
    QString templateDb;
    // Empty means the server can be used; it is set when the key file is missing or names no host
    // or port.
    QString error; // why it cannot be used
};

inline RPgServer PgServer()
{
    RPgServer s;
    // The environment variable overrides the path compiled in as LUMORA_PG_CONN_FILE.
    QByteArray file = qgetenv("LUMORA_PG_CONN");
    if (file.isEmpty())
        file = LUMORA_PG_CONN_FILE;
    QFile f(QString::fromLocal8Bit(file));
    if (!f.open(QIODevice::ReadOnly)) {
        s.error = QStringLiteral("the PostgreSQL test server is not running (no %1); ctest starts it "
                                 "through the test data_pg_start")
                      .arg(f.fileName());
        return s;
    }
    QMap<QString, QString> keys;
    // Each line is read as key=value and split at the first '='. Lines with no '=', or starting
    // with one, are skipped, and a later duplicate key replaces an earlier one. Only the value is
    // trimmed, so "port=5433\r" still gives "5433".
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            keys.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    s.host = keys.value(QStringLiteral("host"));
    // toInt gives 0 for a missing or non-numeric port, which the check below rejects; user and
    // template may be empty without an error.
    s.port = keys.value(QStringLiteral("port")).toInt();
    s.user = keys.value(QStringLiteral("user"));
    s.templateDb = keys.value(QStringLiteral("template"));
    if (s.host.isEmpty() || s.port <= 0)
        s.error = QStringLiteral("%1 does not name a server").arg(f.fileName());
    return s;
}

// A statement on the server's maintenance database (creating and dropping test databases).
inline QString PgAdmin(const QString &sql, const QString &database = QStringLiteral("postgres"))
{
    static QAtomicInt counter;
    const RPgServer s = PgServer();
    if (!s.error.isEmpty())
        return s.error;
    // Every call registers its own connection name, such as pgadmin0 and then pgadmin1, so calls
    // never share an entry in QSqlDatabase's named registry.
    const QString name = QStringLiteral("pgadmin%1").arg(counter.fetchAndAddRelaxed(1));
    QString error;
    {
        // The handle lives in this inner block so it is destroyed before removeDatabase, which Qt
        // expects to be called with no handles left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setDatabaseName(database);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(sql))
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Empty on success; otherwise the server's error or PgServer's reason, which callers test with
    // isEmpty.
    return error;
}

// The tests run far from UTC, so that a stored time shifted by a zone conversion shows.
inline const bool TimeZoneSet = [] {
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    // The lambda runs during static initialization, before any test, and the inline variable makes
    // it run once across all translation units.
    return true;
}();

inline void ResetDataModules()
{
    ResetMDCardForTest();
    ResetMDHardwareForTest();
    ResetDataSystemForTest();
    ResetDBLinkForTest();
}

class TDbTest : public testing::TestWithParam<TEngine> {
protected:
    void SetUp() override
    {
        // Resetting first keeps links and cards cached by an earlier test out of this one.
        ResetDataModules();
        if (GetParam() == TEngine::SQLite) {
            DbFile = Dir.File(QStringLiteral("OrvoData.db"));
            const auto created = CreateLocalDatabase(DbFile);
            ASSERT_TRUE(created.ok()) << created.error().toStdString();
        } else {
            const RPgServer s = PgServer();
            ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
            static QAtomicInt counter;
            // The process id plus a per-process counter keeps parallel ctest processes and
            // successive tests apart; pid 4321's third test uses lumora_t4321_2.
            PgDatabase = QStringLiteral("lumora_t%1_%2").arg(::getpid()).arg(counter.fetchAndAddRelaxed(1));
            const QString err
                = PgAdmin(QStringLiteral("create database %1 template %2").arg(PgDatabase, s.templateDb));
            ASSERT_TRUE(err.isEmpty()) << err.toStdString();
            RDBConfig config;
            config.DBType = DBTYPE_POSTGRESQL;
            // The link takes host and port together as "host,port", for example "host,5433".
            config.SQLServerName = s.host + QLatin1Char(',') + QString::number(s.port);
            config.SQLDataBase = PgDatabase;
            config.SQLUserCode = s.user;
            config.SQLindentify = true;
            ASSERT_TRUE(GetDBLink().SaveConfig(config));
            // Drops the cached link so its next use starts from the settings just saved.
            ResetDBLinkForTest();
        }
        // On failure, this shows the last recorded message, if there is one.
        ASSERT_TRUE(DataSystem().TestDBLink())
            << (Messages.Records.isEmpty() ? std::string() : Messages.Records.last().text.toStdString());
    }

    void TearDown() override
    {
        ResetDataModules();
        // PgDatabase is set only in PostgreSQL runs. "with (force)" drops the database even while
        // sessions remain, and the result is ignored.
        if (!PgDatabase.isEmpty())
            PgAdmin(QStringLiteral("drop database if exists %1 with (force)").arg(PgDatabase));
    }

    // A statement of the test itself on the shared connection (checks and set-up).
    QSqlQuery Sql(const QString &sql, const TBinds &binds = {})
    {
        // A failed statement records a non-fatal failure and returns an empty QSqlQuery. Its
        // next() is false, so SqlValue gives an invalid QVariant and Count gives 0.
        auto q = DataSystem().Run(sql, binds);
        EXPECT_TRUE(q.ok()) << q.error().toStdString() << " in " << sql.toStdString();
        if (!q)
            return QSqlQuery();
        return std::move(q.value());
    }
    QVariant SqlValue(const QString &sql, const TBinds &binds = {})
    {
        QSqlQuery q = Sql(sql, binds);
        return q.next() ? q.value(0) : QVariant();
    }
    int Count(const QString &tableAndWhere, const TBinds &binds = {})
    {
        // The argument is appended as raw text, so Count("users") runs "select count(*) from
        // users".
        return SqlValue(QStringLiteral("select count(*) from ") + tableAndWhere, binds).toInt();
    }

    TTempProgramDir Dir;
    TRecordedMessages Messages;
    QString DbFile;
    QString PgDatabase;
};

#define LUMORA_DB_ENGINES(suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, testing::Values(TEngine::SQLite, TEngine::PostgreSQL),          \
                             EngineName)
