// DataConfig.ini and the connection strings; connecting to servers that are not there.

#include "RecordedMessages.h"
#include "TempProgramDir.h"
#include "UDBLink.h"
#include "UDataConn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Masks to the nine owner, group and other bits, so comparisons ignore the separate ReadUser,
// WriteUser and ExeUser flags that QFile::permissions also reports.
constexpr QFile::Permissions OwnerGroupOther = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
    | QFile::ExeOther;

class TDBLinkTest : public testing::Test {
protected:
    // Both singletons are reset before and after, so each test starts with no cached link or data
    // system and leaves none behind.
    void SetUp() override
    {
        ResetDataSystemForTest();
        ResetDBLinkForTest();
    }
    void TearDown() override
    {
        ResetDataSystemForTest();
        ResetDBLinkForTest();
    }
    TTempProgramDir Dir;
    TRecordedMessages Messages;
};

} // namespace

// With no DataConfig.ini, the link falls back to OrvoData.db in the program folder, and reading
// these defaults must not create the file.
TEST_F(TDBLinkTest, WithoutAFileTheLocalDatabaseBesideTheProgramIsUsed)
{
    const TDBLink &link = GetDBLink();
    EXPECT_EQ(link.DBType(), DBTYPE_LOCAL);
    EXPECT_EQ(link.ConnectString(),
              QStringLiteral("DRIVER={QSQLITE};Data Source=") + Dir.Path() + QStringLiteral("OrvoData.db;"));
    EXPECT_EQ(link.DBConif().SQLServerName, QStringLiteral("LocalHost"));
    EXPECT_EQ(link.DBConif().SQLUserCode, QStringLiteral("sa"));
    EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("DataConfig.ini"))));
}

// The working directory is moved to a folder holding files of the same names, which proves that
// relative names resolve against the program folder and not the working directory.
TEST_F(TDBLinkTest, ARelativeNameIsInTheProgramFolderAndOnlyAnAbsolutePathIsTakenAsGiven)
{
    // Started from a folder that holds a backup copy of the database and another file.
    QTemporaryDir cwd;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    QFile(QStringLiteral("OrvoData.db")).open(QIODevice::WriteOnly);
    QFile(QStringLiteral("here.db")).open(QIODevice::WriteOnly);
    const QString prefix = QStringLiteral("DRIVER={QSQLITE};Data Source=");
    RDBConfig config;
    EXPECT_EQ(GetDBLink().MakeAccessConstr(config), prefix + Dir.Path() + QStringLiteral("OrvoData.db;"));
    EXPECT_EQ(GetDBLink().ConnectString(), prefix + Dir.Path() + QStringLiteral("OrvoData.db;"));
    config.AccessFile = QStringLiteral("here.db");
    EXPECT_EQ(GetDBLink().MakeAccessConstr(config), prefix + Dir.Path() + QStringLiteral("here.db;"));
    config.AccessFile = QStringLiteral("data/site.db");
    EXPECT_EQ(GetDBLink().AccessFilePath(config), Dir.Path() + QStringLiteral("data/site.db"));
    config.AccessFile = cwd.path() + QStringLiteral("/here.db");
    EXPECT_EQ(GetDBLink().MakeAccessConstr(config), prefix + cwd.path() + QStringLiteral("/here.db;"));
    config.AccessFile = QStringLiteral("/nowhere/missing.db"); // absolute: as given, even when missing
    EXPECT_EQ(GetDBLink().AccessFilePath(config), QStringLiteral("/nowhere/missing.db"));
    // A ';' would end the Data Source value, so the expected string wraps the whole path in
    // braces.
    config.AccessFile = QStringLiteral("a;b.db");
    EXPECT_EQ(GetDBLink().MakeAccessConstr(config),
              QStringLiteral("DRIVER={QSQLITE};Data Source={") + Dir.Path() + QStringLiteral("a;b.db};"));
    QDir::setCurrent(old);
}

TEST_F(TDBLinkTest, ServerStringsFollowTheCredentialRules)
{
    // Blank or whitespace-only passwords leave PWD out. A password with spaces at its ends, or
    // with ';', is wrapped in braces with each '}' doubled, so "a;SERVER=evil}" becomes
    // "{a;SERVER=evil}}}". Trusted authentication leaves out both UID and PWD, even when a
    // password is set.
    struct RCase {
        bool sqlAuth;
        QString password;
        QString sqlServer;
    } cases[] = {
        {true, QString(), QStringLiteral("DRIVER={FreeTDS};UID=sa;DATABASE=OrvoData;SERVER=LocalHost")},
        {true, QStringLiteral("   "),
         QStringLiteral("DRIVER={FreeTDS};UID=sa;DATABASE=OrvoData;SERVER=LocalHost")},
        {true, QStringLiteral("pw"),
         QStringLiteral("DRIVER={FreeTDS};UID=sa;PWD=pw;DATABASE=OrvoData;SERVER=LocalHost")},
        {true, QStringLiteral(" p w "),
         QStringLiteral("DRIVER={FreeTDS};UID=sa;PWD={ p w };DATABASE=OrvoData;SERVER=LocalHost")},
        {true, QStringLiteral("a;SERVER=evil}"),
         QStringLiteral("DRIVER={FreeTDS};UID=sa;PWD={a;SERVER=evil}}};DATABASE=OrvoData;SERVER=LocalHost")},
        {false, QStringLiteral("pw"),
         QStringLiteral("DRIVER={FreeTDS};Trusted_Connection=Yes;DATABASE=OrvoData;SERVER=LocalHost")},
    };
    for (const RCase &c : cases) {
        RDBConfig config;
        config.SQLindentify = c.sqlAuth;
        config.SQLPassword = c.password;
        const QString sql = GetDBLink().MakeSQLConstr(config);
        EXPECT_EQ(sql, c.sqlServer) << c.password.toStdString();
        // Parsing the string back must give LocalHost as the server and the exact password,
        // showing that the bracing keeps a password from adding keys of its own.
        const auto keys = ParseConnectString(sql);
        EXPECT_EQ(keys.value(QStringLiteral("server")), QStringLiteral("LocalHost"));
        if (c.sqlAuth && !c.password.trimmed().isEmpty())
            EXPECT_EQ(keys.value(QStringLiteral("pwd")), c.password);
        else
            EXPECT_FALSE(keys.contains(QStringLiteral("pwd")));
        // The PostgreSQL string is the same with the driver swapped. The trusted form is replaced
        // first; otherwise the general replace would keep Trusted_Connection=Yes after the new
        // driver.
        QString pg = sql;
        pg.replace(QStringLiteral("DRIVER={FreeTDS};Trusted_Connection=Yes;"),
                   QStringLiteral("DRIVER={QPSQL};"));
        pg.replace(QStringLiteral("DRIVER={FreeTDS};"), QStringLiteral("DRIVER={QPSQL};"));
        EXPECT_EQ(GetDBLink().MakePGConstr(config), pg);
    }
    // These type numbers, including ones out of range, must all give the same string as the local
    // file.
    for (int type : {0, 3, -1, 99}) {
        RDBConfig config;
        config.DBType = type;
        EXPECT_EQ(GetDBLink().MakeConnectString(config), GetDBLink().MakeAccessConstr(config)) << type;
    }
}

TEST_F(TDBLinkTest, SavingWritesTheSevenKeysOwnerOnlyAndKeepsProviderKeys)
{
    const QString file = Dir.File(QStringLiteral("DataConfig.ini"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is prepared with a provider key and readable permissions for others, both of
        // which saving must handle.
        f.write("[System]\nSQLConnention=DRIVER={ODBC Driver 18 for SQL Server};\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }
    ResetDBLinkForTest();
    RDBConfig config;
    config.DBType = DBTYPE_SQLSERVER;
    config.AccessFile = QStringLiteral("/data/site.db");
    config.SQLUserCode = QStringLiteral("op");
    config.SQLPassword = QStringLiteral("S3cret");
    config.SQLServerName = QStringLiteral("db.site");
    // A non-ASCII database name must survive being written and read back.
    config.SQLDataBase = QStringLiteral("站点");
    config.SQLindentify = true;
    ASSERT_TRUE(GetDBLink().SaveConfig(config));
    // The kept SQLConnention value serves as the driver prefix of the server string.
    EXPECT_EQ(GetDBLink().ConnectString(),
              QStringLiteral(
                  "DRIVER={ODBC Driver 18 for SQL Server};UID=op;PWD=S3cret;DATABASE=站点;SERVER=db.site"));
    // After saving, only the owner may read and write the file.
    EXPECT_EQ(QFile::permissions(file) & OwnerGroupOther, QFile::ReadOwner | QFile::WriteOwner);

    TIniFile ini(file);
    // Seven saved keys plus the kept provider key make eight.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("System")).size(), 8);
    EXPECT_EQ(ini.ReadString(QStringLiteral("System"), QStringLiteral("SQLConnention"), QString()),
              QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("System"), QStringLiteral("ConnentionStr")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("System"), QStringLiteral("WinConnention")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("System"), QStringLiteral("SQLindentify"), QString()),
              QStringLiteral("1"));

    // Resetting forces the settings to be read back from the file.
    ResetDBLinkForTest();
    const RDBConfig back = GetDBLink().DBConif();
    EXPECT_EQ(back.DBType, DBTYPE_SQLSERVER);
    EXPECT_EQ(back.AccessFile, config.AccessFile);
    EXPECT_EQ(back.SQLPassword, config.SQLPassword);
    EXPECT_EQ(back.SQLDataBase, config.SQLDataBase);
    EXPECT_TRUE(back.SQLindentify);

    // A file that cannot be written is reported and the old settings stay in force.
    TDBLink broken(QStringLiteral("/proc/self/no-such-dir/"));
    EXPECT_FALSE(broken.SaveConfig(config));
    EXPECT_EQ(broken.DBType(), DBTYPE_LOCAL);
}

TEST_F(TDBLinkTest, ServersThatAreNotThereFailCleanlyAndQuickly)
{
    struct RCase {
        int type;
        QString server;
    } cases[] = {{DBTYPE_SQLSERVER, QStringLiteral("127.0.0.1")},
                 {DBTYPE_POSTGRESQL, QStringLiteral("127.0.0.1,1")}};
    for (const RCase &c : cases) {
        RDBConfig config;
        config.DBType = c.type;
        config.SQLServerName = c.server;
        config.SQLPassword = QStringLiteral("S3cretPw");
        config.SQLindentify = true;
        ASSERT_TRUE(GetDBLink().SaveConfig(config));
        // Resetting makes DataSystem connect with the saved config, and clearing the messages
        // leaves room for exactly one error.
        ResetDataSystemForTest();
        Messages.Clear();
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(DataSystem().TestDBLink()) << c.type;
        // The 8-second bound makes a long connect timeout count as a failure.
        EXPECT_LT(timer.elapsed(), 8000) << c.type;
        ASSERT_EQ(Messages.Records.size(), 1) << c.type;
        EXPECT_EQ(Messages.Records[0].kind, RRecordedMessage::Error);
        EXPECT_FALSE(Messages.Records[0].text.trimmed().isEmpty());
        // The password must not appear in the reported error text.
        EXPECT_FALSE(Messages.Records[0].text.contains(QStringLiteral("S3cretPw")));
        // Operations answer with their codes.
        RUser u;
        u.UserCode = QStringLiteral("x");
        // Without a connection, operations return RSI_M_Other and the data set comes back empty
        // instead of being used.
        EXPECT_EQ(DataSystem().AddUser(u), RSI_M_Other);
        EXPECT_EQ(DataSystem().Log(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), true),
                  RSI_M_Other);
        EXPECT_FALSE(DataSystem().GetUserDataSet());

        // The static probe tests a config directly, without the saved settings, and must also keep
        // the password out of its error.
        const TStatus probe = TDataSystem::TestConnection(config);
        EXPECT_FALSE(probe.ok());
        EXPECT_FALSE(probe.error().contains(QStringLiteral("S3cretPw")));
    }
}
