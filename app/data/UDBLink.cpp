/*
 * Reads the database settings from DataConfig.ini in the data folder, builds one connection string
 * per engine from them, and keeps one lazily created instance per process. The constructor loads
 * the record keys and the provider prefixes, then builds all three strings at once. SaveConfig
 * writes the record keys and rebuilds the strings only after every write succeeded, so the stored
 * strings match the settings in memory. ConnectString picks among the prebuilt strings by
 * EngineOf, while the Make* methods build a string for any record without storing it. Values are
 * quoted with QuoteConnectValue and read back with ParseConnectString.
 */
#include "UDBLink.h"

#include "UProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// INI section holding every key read or written here.
const QString Section = QStringLiteral("System");

// Prefixes in ODBC form; the INI keys may override the first three.
const QString DefAccessProvider = QStringLiteral("DRIVER={QSQLITE};");
// Used when SQLindentify is true; UID and PWD are appended after it.
const QString DefSQLProvider = QStringLiteral("DRIVER={FreeTDS};");
// Used for integrated login (SQLindentify false): no credentials follow it.
const QString DefSQLWinProvider = QStringLiteral("DRIVER={FreeTDS};Trusted_Connection=Yes;");
// Not read from the INI file; serves both the credential and the integrated form for PostgreSQL.
const QString PGProviderText = QStringLiteral("DRIVER={QPSQL};");

// Read and write for the owner only; given to the INI file as its create permissions and applied
// again before every save, because the file holds the password.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Function-local static, so the holder exists on first use; reset() through ResetDBLinkForTest
// drops the instance.
std::unique_ptr<TDBLink> &Instance()
{
    static std::unique_ptr<TDBLink> instance;
    return instance;
}

} // namespace

// Example: "a;b" becomes "{a;b}", "x}y" becomes "{x}}y}", " pad" becomes "{ pad}" because trimming
// changes it, and "plain" is returned as is.
QString QuoteConnectValue(const QString &value)
{
    // Braces are needed when a value would end its pair early (';'), look like a braced value
    // ('{', '}'), or lose leading or trailing blanks to the reader's trim.
    const bool needs = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
        || value.contains(QLatin1Char('}')) || value != value.trimmed();
    if (!needs)
        return value;
    QString inner = value;
    // Only the closing brace is doubled; ParseConnectString reads an opening brace inside the
    // braces literally.
    inner.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

// Walks the text pair by pair, with i at the start of the next key. Example:
// "DRIVER={QPSQL};UID=sa;PWD={a;b}}c};" gives driver="QPSQL", uid="sa", pwd="a;b}c".
QMap<QString, QString> ParseConnectString(const QString &text)
{
    QMap<QString, QString> result;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        // No '=' left: the remaining text has no value and is dropped.
        if (eq < 0)
            break;
        if (semi >= 0 && semi < eq) { // a part without '=': skip it
            i = semi + 1;
            continue;
        }
        // Lower-casing makes keys case-insensitive; a repeated key overwrites the earlier entry in
        // the map.
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype p = eq + 1;
        // Blanks after '=' are skipped only to find an opening brace; an unbraced value is trimmed
        // below anyway.
        while (p < n && text.at(p) == QLatin1Char(' '))
            ++p;
        QString value;
        // Braced value: read up to the first single '}', turning "}}" into one '}', so ';' and
        // blanks inside are kept verbatim.
        if (p < n && text.at(p) == QLatin1Char('{')) {
            ++p;
            while (p < n) {
                if (text.at(p) == QLatin1Char('}')) {
                    if (p + 1 < n && text.at(p + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                value += text.at(p++);
            }
            // Any text between the closing brace and the next ';' is ignored.
            const qsizetype end = text.indexOf(QLatin1Char(';'), p);
            i = end < 0 ? n : end + 1;
        } else {
            // Unbraced value: everything up to the next ';' or the end, trimmed.
            const qsizetype end = text.indexOf(QLatin1Char(';'), eq + 1);
            value = text.mid(eq + 1, (end < 0 ? n : end) - eq - 1).trimmed();
            i = end < 0 ? n : end + 1;
        }
        // A part such as "=x" has an empty key and is skipped.
        if (!key.isEmpty())
            result.insert(key, value);
    }
    return result;
}

// dataPath is prefixed as is, so it must end with '/' for DataConfig.ini to land inside the
// folder. The create permissions are set before the file is read or written.
TDBLink::TDBLink(const QString &dataPath)
    : FINIFile(dataPath + QStringLiteral("DataConfig.ini"))
    , FDataPath(dataPath)
{
    FINIFile.SetCreatePermissions(OwnerOnly);
    LoadConfig();
    BuildConnectStrings(FRDBConfig);
}

// Each record key falls back to the RDBConfig default when absent. The three provider keys are
// read here but never written by SaveConfig, so they change only when the file is edited.
void TDBLink::LoadConfig()
{
    const RDBConfig def;
    FRDBConfig.DBType = FINIFile.ReadInteger(Section, QStringLiteral("DBtype"), def.DBType);
    FRDBConfig.AccessFile = FINIFile.ReadString(Section, QStringLiteral("DataFile"), def.AccessFile);
    FRDBConfig.SQLUserCode = FINIFile.ReadString(Section, QStringLiteral("user"), def.SQLUserCode);
    FRDBConfig.SQLPassword = FINIFile.ReadString(Section, QStringLiteral("password"), def.SQLPassword);
    FRDBConfig.SQLServerName
        = FINIFile.ReadString(Section, QStringLiteral("SQLServerName"), def.SQLServerName);
    FRDBConfig.SQLDataBase = FINIFile.ReadString(Section, QStringLiteral("SQLDataBase"), def.SQLDataBase);
    FRDBConfig.SQLindentify = FINIFile.ReadBool(Section, QStringLiteral("SQLindentify"), def.SQLindentify);
    AccessProvider = FINIFile.ReadString(Section, QStringLiteral("ConnentionStr"), DefAccessProvider);
    SQLProvider = FINIFile.ReadString(Section, QStringLiteral("SQLConnention"), DefSQLProvider);
    SQLWinProvider = FINIFile.ReadString(Section, QStringLiteral("WinConnention"), DefSQLWinProvider);
    PGProvider = PGProviderText;
    PGWinProvider = PGProviderText;
}

// The password is written in the clear alongside the other six keys, which is why the file is
// narrowed to the owner first.
bool TDBLink::SaveConfig(const RDBConfig &AData)
{
    // The file holds a password: keep it the owner's alone, also when it existed before.
    if (QFileInfo::exists(FINIFile.fileName()))
        QFile::setPermissions(FINIFile.fileName(), OwnerOnly);
    // The && chain short-circuits: after a failed write, no further key is attempted.
    const bool ok = FINIFile.WriteInteger(Section, QStringLiteral("DBtype"), AData.DBType).ok()
        && FINIFile.WriteString(Section, QStringLiteral("DataFile"), AData.AccessFile).ok()
        && FINIFile.WriteString(Section, QStringLiteral("user"), AData.SQLUserCode).ok()
        && FINIFile.WriteString(Section, QStringLiteral("password"), AData.SQLPassword).ok()
        && FINIFile.WriteString(Section, QStringLiteral("SQLServerName"), AData.SQLServerName).ok()
        && FINIFile.WriteString(Section, QStringLiteral("SQLDataBase"), AData.SQLDataBase).ok()
        && FINIFile.WriteBool(Section, QStringLiteral("SQLindentify"), AData.SQLindentify).ok();
    if (!ok)
        return false;
    // Taken only after all seven keys were written, and the strings are rebuilt to match.
    FRDBConfig = AData;
    BuildConnectStrings(FRDBConfig);
    return true;
}

QString TDBLink::AccessFilePath(const RDBConfig &AData) const
{
    // Never the current directory: a program started from a folder holding a backup copy
    // must not write into the copy.
    if (QDir::isAbsolutePath(AData.AccessFile))
        return AData.AccessFile;
    // FDataPath carries its trailing '/', so "OrvoData.db" becomes "<data folder>/OrvoData.db".
    return FDataPath + AData.AccessFile;
}

// With the defaults: "DRIVER={QSQLITE};Data Source=<data folder>/OrvoData.db;", and a path holding
// ';' would be braced.
QString TDBLink::MakeAccessConstr(const RDBConfig &AData) const
{
    return AccessProvider + QStringLiteral("Data Source=") + QuoteConnectValue(AccessFilePath(AData))
        + QLatin1Char(';');
}

// UID is always written, even when empty. PWD is left out when the password is empty or only
// blanks.
QString TDBLink::CredentialsPart(const QString &provider, const RDBConfig &AData) const
{
    QString text
        = provider + QStringLiteral("UID=") + QuoteConnectValue(AData.SQLUserCode) + QLatin1Char(';');
    if (!AData.SQLPassword.trimmed().isEmpty())
        text += QStringLiteral("PWD=") + QuoteConnectValue(AData.SQLPassword) + QLatin1Char(';');
    return text;
}

// With SQLindentify false and the defaults:
// "DRIVER={FreeTDS};Trusted_Connection=Yes;DATABASE=OrvoData;SERVER=LocalHost". There is no
// trailing ';'; ParseConnectString reads the last value up to the end.
QString TDBLink::MakeSQLConstr(const RDBConfig &AData) const
{
    const QString base = AData.SQLindentify ? CredentialsPart(SQLProvider, AData) : SQLWinProvider;
    return base + QStringLiteral("DATABASE=") + QuoteConnectValue(AData.SQLDataBase)
        + QStringLiteral(";SERVER=") + QuoteConnectValue(AData.SQLServerName);
}

// Same layout as the SQL Server string; OpenDatabase parses it back into host, port, database, uid
// and pwd rather than handing it to a driver whole.
QString TDBLink::MakePGConstr(const RDBConfig &AData) const
{
    // Without credentials the base is only the PostgreSQL prefix, since PGWinProvider holds the
    // same text as PGProvider.
    const QString base = AData.SQLindentify ? CredentialsPart(PGProvider, AData) : PGWinProvider;
    return base + QStringLiteral("DATABASE=") + QuoteConnectValue(AData.SQLDataBase)
        + QStringLiteral(";SERVER=") + QuoteConnectValue(AData.SQLServerName);
}

// Example: 1 gives 1, 2 gives 2, and 0, 7 or -1 give DBTYPE_LOCAL.
int TDBLink::EngineOf(int dbType)
{
    return dbType == DBTYPE_SQLSERVER || dbType == DBTYPE_POSTGRESQL ? dbType : DBTYPE_LOCAL;
}

// Chooses by EngineOf, so an unknown DBType builds the local-file string, the same choice
// ConnectString makes.
QString TDBLink::MakeConnectString(const RDBConfig &AData) const
{
    switch (EngineOf(AData.DBType)) {
    case DBTYPE_SQLSERVER:
        return MakeSQLConstr(AData);
    case DBTYPE_POSTGRESQL:
        return MakePGConstr(AData);
    default:
        return MakeAccessConstr(AData);
    }
}

// All three are kept, so the SQLConStr, AccessConStr and PGConStr accessors each return a string
// matching the current settings whatever engine is chosen.
void TDBLink::BuildConnectStrings(const RDBConfig &AData)
{
    FAccessConStr = MakeAccessConstr(AData);
    FSQLConStr = MakeSQLConstr(AData);
    FPGConStr = MakePGConstr(AData);
}

// Normalised through EngineOf, so callers see only the three enum values even when the INI holds
// another number.
int TDBLink::DBType() const
{
    return EngineOf(FRDBConfig.DBType);
}

// Returns one of the strings built at construction or at the last successful SaveConfig.
QString TDBLink::ConnectString() const
{
    switch (DBType()) {
    case DBTYPE_SQLSERVER:
        return FSQLConStr;
    case DBTYPE_POSTGRESQL:
        return FPGConStr;
    default:
        return FAccessConStr;
    }
}

// Created on the first call from DataDir(); later calls return the same object until
// ResetDBLinkForTest.
TDBLink &GetDBLink()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TDBLink>(DataDir());
    return *instance;
}

// References obtained before this call refer to the destroyed object and must not be used
// afterwards.
void ResetDBLinkForTest()
{
    Instance().reset();
}
