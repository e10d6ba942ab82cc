#pragma once
// The database configuration (DataConfig.ini beside the program) and the connection strings
// built from it. One instance per process through GetDBLink().

#include "UIniFile.h"

#include <QMap>
#include <QString>

// Engines, by the value of DBType. Any value other than 1 and 2 means the local file.
enum : int {
    DBTYPE_LOCAL = 0, // SQLite file beside the program
    DBTYPE_SQLSERVER = 1, // SQL Server through ODBC (FreeTDS)
    DBTYPE_POSTGRESQL = 2, // PostgreSQL
};

struct RDBConfig {
    int DBType = DBTYPE_LOCAL;
    QString AccessFile = QStringLiteral("OrvoData.db"); // absolute path, or relative to the data folder
    QString SQLUserCode = QStringLiteral("sa");
    QString SQLPassword; // never logged nor shown
    QString SQLServerName = QStringLiteral("LocalHost"); // host, optionally ",port" or ":port"
    QString SQLDataBase = QStringLiteral("OrvoData");
    bool SQLindentify = false; // true: log in with user and password; false: integrated login
};

class TDBLink {
public:
    // dataPath: the data folder with a trailing '/'.
    explicit TDBLink(const QString &dataPath);

    // Writes the seven record keys (never the provider keys), owner-only; false when the
    // file could not be written (the new settings are then not taken either).
    bool SaveConfig(const RDBConfig &AData);

    // Connection strings, built without being stored.
    QString MakeAccessConstr(const RDBConfig &AData) const;
    QString MakeSQLConstr(const RDBConfig &AData) const;
    QString MakePGConstr(const RDBConfig &AData) const;
    QString MakeConnectString(const RDBConfig &AData) const; // by AData.DBType

    // The local file: an absolute path as given; a bare name or relative path in the program
    // folder (never in the current directory).
    QString AccessFilePath(const RDBConfig &AData) const;

    const RDBConfig &DBConif() const { return FRDBConfig; }
    int DBType() const; // DBTYPE_LOCAL, DBTYPE_SQLSERVER or DBTYPE_POSTGRESQL
    QString ConnectString() const;
    const QString &SQLConStr() const { return FSQLConStr; }
    const QString &AccessConStr() const { return FAccessConStr; }
    const QString &PGConStr() const { return FPGConStr; }
    const QString &DataPath() const { return FDataPath; }
    const QString &ConfigFileName() const { return FINIFile.fileName(); }

    // Engine of a DBType value as the connection uses it.
    static int EngineOf(int dbType);

private:
    void LoadConfig();
    void BuildConnectStrings(const RDBConfig &AData);
    QString CredentialsPart(const QString &provider, const RDBConfig &AData) const;

    TIniFile FINIFile;
    QString FDataPath;
    RDBConfig FRDBConfig;
    QString FSQLConStr;
    QString FAccessConStr;
    QString FPGConStr;
    QString AccessProvider;
    QString SQLWinProvider;
    QString SQLProvider;
    QString PGWinProvider;
    QString PGProvider;
};

// The process-wide configuration, read from DataDir() on first use.
TDBLink &GetDBLink();
// Forgets it, so that the next GetDBLink() reads DataConfig.ini again (tests).
void ResetDBLinkForTest();

// Connection strings are "key=value;" lists; a value holding ';', braces or surrounding
// blanks is written in braces ("PWD={a;b}"), a '}' inside doubled, as ODBC reads them.
QString QuoteConnectValue(const QString &value);
// Keys in lower case; later keys win. Text that is not "key=value" is ignored.
QMap<QString, QString> ParseConnectString(const QString &text);
