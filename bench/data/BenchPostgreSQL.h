#pragma once
// A throwaway PostgreSQL server for the timing programs, started with the test scripts
// (LUMORA_PG_START / LUMORA_PG_STOP / LUMORA_PG_SCHEMA come from the build).

#include "BenchSite.h"
#include "UDBLink.h"
#include "UProgramDir.h"

#include "ULocalDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// Starts a throwaway PostgreSQL server in dir/pg with the project's schema and connects the
// shared connection to its template database (program folder: dir).
inline void BenchConnectPostgreSQL(const QString &dir, const TBenchFail &fail)
{
    const QString pgDir = dir + QStringLiteral("/pg");
    if (QProcess::execute(QStringLiteral(LUMORA_PG_START), {pgDir, QStringLiteral(LUMORA_PG_SCHEMA)}) != 0)
        fail(QStringLiteral("the PostgreSQL server did not start"));
    QFile conn(pgDir + QStringLiteral("/pg.conn"));
    if (!conn.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no connection file from the PostgreSQL start"));
    int port = 0;
    for (const QByteArray &line : conn.readAll().split('\n'))
        if (line.startsWith("port="))
            port = line.mid(5).toInt();
    SetProgramDirForTest(dir);
    ResetDBLinkForTest();
    RDBConfig config;
    config.DBType = DBTYPE_POSTGRESQL;
    config.SQLServerName = QStringLiteral("127.0.0.1,%1").arg(port);
    config.SQLDataBase = QStringLiteral("lumora_template");
    config.SQLUserCode = QStringLiteral("postgres");
    config.SQLindentify = true;
    GetDBLink().SaveConfig(config);
    if (!DataSystem().TestDBLink())
        fail(QStringLiteral("cannot connect to PostgreSQL"));
}

inline void BenchStopPostgreSQL(const QString &dir)
{
    QProcess::execute(QStringLiteral(LUMORA_PG_STOP), {dir + QStringLiteral("/pg")});
}


// Ends a timing program that failed: the reason, then the server stopped and the work
// folder removed.
[[noreturn]] inline void BenchAbort(const char *program, const QString &why, const QString &workDir)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(why));
    if (!workDir.isEmpty()) {
        BenchStopPostgreSQL(workDir);
        QDir(workDir).removeRecursively();
    }
    std::exit(1);
}

// A fresh local database file in dir, connected as the shared connection.
inline void BenchConnectSQLite(const QString &dir, const TBenchFail &fail)
{
    SetProgramDirForTest(dir);
    ResetDBLinkForTest();
    const auto created = CreateLocalDatabase(dir + QStringLiteral("/OrvoData.db"));
    if (!created)
        fail(created.error());
    if (!DataSystem().TestDBLink())
        fail(QStringLiteral("cannot open the SQLite file"));
}

// The work folder of a timing program below the current folder; the PostgreSQL server runs
// as its own user and must reach its folder inside.
inline QString BenchWorkFolder(QTemporaryDir &dir, const TBenchFail &fail)
{
    if (!dir.isValid())
        fail(QStringLiteral("cannot create a work folder"));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return dir.path();
}
