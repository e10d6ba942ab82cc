// Creating the local database file, and opening files that are missing or not databases.

#include "DbTestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Hashes the whole file with SHA-256 so that a test can show the file was left byte for byte
// unchanged. A file that cannot be opened gives an empty array, so two unreadable files compare
// equal.
QByteArray Digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Each test starts and ends with the data modules reset, so no connection or saved configuration
// carries over from one test to the next. Dir is the temporary program folder the paths are built
// in, and the tests count and read the texts recorded in Messages.
class TLocalDatabaseTest : public testing::Test {
protected:
    void SetUp() override { ResetDataModules(); }
    void TearDown() override { ResetDataModules(); }

    // The key of an operator in the configured database, connecting anew; 0 when not there.
    int StoredUserID(const QString &code)
    {
        ResetDataModules();
        if (!DataSystem().TestDBLink())
            return 0;
        // valueOr(0) turns both a failed lookup and an absent row into 0, so a result of 0 cannot
        // tell those two apart.
        return DataSystem()
            .LookDataExist(QStringLiteral("UserCode"), QStringLiteral("UserID"), QStringLiteral("TUser"),
                           code)
            .valueOr(0);
    }
    TTempProgramDir Dir;
    TRecordedMessages Messages;
};

} // namespace

// A semicolon inside a quoted literal (even one with a doubled quote) or after "--" on its line
// does not end a statement. Statements come back trimmed and without their semicolon, and empty
// ones are dropped, so a script of bare semicolons and a comment yields an empty list.
TEST(TSqlScript, SplitsAtSemicolonsOutsideQuotesAndComments)
{
    EXPECT_EQ(SplitSqlScript(QStringLiteral("-- a; b\ncreate table a (x text default ';');\n\n"
                                            "insert into a values ('it''s; fine') ; -- tail;\n")),
              (QStringList {QStringLiteral("create table a (x text default ';')"),
                            QStringLiteral("insert into a values ('it''s; fine')")}));
    EXPECT_TRUE(SplitSqlScript(QStringLiteral(" ;; -- only a comment\n")).isEmpty());
}

TEST_F(TLocalDatabaseTest, CreatesOnceOwnerOnlyWithTheAdministrator)
{
    const QString file = Dir.File(QStringLiteral("sub/OrvoData.db"));
    const auto created = CreateLocalDatabase(file);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    // true means a new file was made here; the "sub" folder did not exist before, so the call also
    // creates it.
    EXPECT_TRUE(created.value());
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(QDir(Dir.File(QStringLiteral("sub")))
                    .entryList(QDir::Files | QDir::Hidden)
                    .contains(QStringLiteral("OrvoData.db")));
    // Hidden files are listed too, so a journal or temporary file left beside the new database
    // would make this count exceed one.
    EXPECT_EQ(QDir(Dir.File(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden).size(), 1);

    const QByteArray before = Digest(file);
    // On an existing file the call succeeds but reports false, and the unchanged digest shows it
    // did not write to the file.
    const auto again = CreateLocalDatabase(file);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again.value());
    EXPECT_EQ(Digest(file), before);

    // The program names permission 1 in its language.
    const QString named = Dir.File(QStringLiteral("named.db"));
    // The test then connects through a saved configuration and reads TACCESS back, expecting
    // exactly one row, with key 1 and the given name.
    ASSERT_TRUE(CreateLocalDatabase(named, QStringLiteral("Default permission")).ok());
    RDBConfig config;
    config.AccessFile = named;
    ASSERT_TRUE(GetDBLink().SaveConfig(config));
    ASSERT_TRUE(DataSystem().TestDBLink());
    auto q = DataSystem().Run(QStringLiteral("select AccessID, AccessName from TACCESS"));
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q.value().next());
    EXPECT_EQ(q.value().value(0).toInt(), 1);
    EXPECT_EQ(q.value().value(1).toString(), QStringLiteral("Default permission"));
    EXPECT_FALSE(q.value().next());
}

TEST_F(TLocalDatabaseTest, TheToolCreatesTheFileOnlyWhenMissing)
{
    const QString tool = QStringLiteral(LUMORA_INITDB_FILE);
    const QString file = Dir.File(QStringLiteral("OrvoData.db"));
    // Runs the initialisation tool as its own process, waits up to 30 s and returns its exit code.
    const auto run = [&](const QStringList &args) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    };
    EXPECT_EQ(run({file}), 0);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(DataSystem().TestDBLink());
    int id = 0;
    QString power, name;
    // Logging in as admin with an empty password succeeds, which shows the tool seeds the
    // administrator as well as the schema.
    EXPECT_EQ(DataSystem().Login(QStringLiteral("admin"), QString(), id, power, name), RSI_M_OK);
    ResetDataModules();
    const QByteArray before = Digest(file);
    EXPECT_EQ(run({file}), 0);
    EXPECT_EQ(Digest(file), before);
    // With no file argument the tool exits with status 2.
    EXPECT_EQ(run({}), 2);
}

// No file exists at the default path in the program folder. The connection test must fail with
// exactly one message naming that path, and neither it nor a later write (AddEmployee giving
// RSI_M_Other) may create the file.
TEST_F(TLocalDatabaseTest, AMissingFileIsAConnectionFailureAndIsNotCreated)
{
    EXPECT_FALSE(DataSystem().TestDBLink());
    ASSERT_EQ(Messages.Records.size(), 1);
    EXPECT_TRUE(Messages.Records[0].text.contains(Dir.File(QStringLiteral("OrvoData.db"))));
    EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("OrvoData.db"))));
    REmpData p;
    EXPECT_EQ(MDCard().AddEmployee(p), RSI_M_Other);
    EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("OrvoData.db"))));
}

TEST_F(TLocalDatabaseTest, AFileThatIsNotADatabaseIsRefusedAndLeftAlone)
{
    const QString file = Dir.File(QStringLiteral("OrvoData.db"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' make a file of that size that is not a database.
        f.write(QByteArray(4096, 'x'));
    }
    const QByteArray before = Digest(file);
    EXPECT_FALSE(DataSystem().TestDBLink());
    ASSERT_EQ(Messages.Records.size(), 1);
    EXPECT_TRUE(Messages.Records[0].text.contains(file));
    RUser u;
    u.UserCode = QStringLiteral("x");
    EXPECT_EQ(DataSystem().AddUser(u), RSI_M_Other);
    // An unchanged digest and no -wal file show that the refused file was never written to.
    EXPECT_EQ(Digest(file), before);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
}

TEST_F(TLocalDatabaseTest, PathsWithUnusualCharactersOpenTheRightFile)
{
    // The name holds non-ASCII text, a space, '%', '#', '?', ';' and a quote, and the '/' makes
    // the first part a subfolder.
    const QString file = Dir.File(QStringLiteral("数据 50% #1?;x/Orvo'Data.db"));
    ASSERT_TRUE(CreateLocalDatabase(file).ok());
    RDBConfig config;
    config.AccessFile = file;
    ASSERT_TRUE(GetDBLink().SaveConfig(config));
    ASSERT_TRUE(DataSystem().TestDBLink())
        << (Messages.Records.isEmpty() ? std::string() : Messages.Records[0].text.toStdString());
    RUser u;
    u.UserCode = QStringLiteral("x");
    ASSERT_EQ(DataSystem().AddUser(u), RSI_M_OK);
    ResetDataModules();
    // The row is in that file and nothing else appeared in the program folder.
    EXPECT_EQ(QDir(Dir.Path()).entryList(QDir::Files), QStringList {QStringLiteral("DataConfig.ini")});
    EXPECT_EQ(StoredUserID(QStringLiteral("x")), u.UserID);
}

TEST_F(TLocalDatabaseTest, ABackupCopyInTheCurrentFolderIsNeitherOpenedNorCompacted)
{
    const QString file = Dir.File(QStringLiteral("OrvoData.db"));
    ASSERT_TRUE(CreateLocalDatabase(file).ok());
    QTemporaryDir cwd;
    // A second database with the same file name sits in what becomes the current working
    // directory, so a relative name would reach it instead of the configured file.
    const QString backup = cwd.filePath(QStringLiteral("OrvoData.db"));
    ASSERT_TRUE(CreateLocalDatabase(backup).ok());
    const QByteArray backupBefore = Digest(backup);
    const QString old = QDir::currentPath();
    // The working directory changes only after both files exist; it is set back at the end of the
    // test, before the checks.
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));

    ASSERT_TRUE(DataSystem().TestDBLink());
    RUser u;
    u.UserCode = QStringLiteral("x");
    EXPECT_EQ(DataSystem().AddUser(u), RSI_M_OK);
    EXPECT_TRUE(DataSystem().CampDataBase())
        << (Messages.Records.isEmpty() ? std::string() : Messages.Records[0].text.toStdString());
    ResetDataModules();
    QDir::setCurrent(old);

    // The copy in the working directory must be untouched by the write and the compaction, and the
    // row must be in the configured file.
    EXPECT_EQ(Digest(backup), backupBefore);
    EXPECT_EQ(StoredUserID(QStringLiteral("x")), u.UserID);
}

TEST_F(TLocalDatabaseTest, TheCompactedCopyIsOwnerOnlyFromTheStart)
{
    const QString file = Dir.File(QStringLiteral("OrvoData.db"));
    ASSERT_TRUE(CreateLocalDatabase(file).ok());
    ASSERT_TRUE(DataSystem().TestDBLink());
    // Starts at 0777 so the test fails if the hook never runs or stat fails inside it.
    unsigned copyMode = 0777;
    QString copyName;
    DataSystem().SetCompactionHookForTest([&](const QString &copy) {
        copyName = copy;
        struct stat st { };
        if (::stat(QFile::encodeName(copy).constData(), &st) == 0)
            copyMode = st.st_mode & 0777;
    });
    // With umask 0 nothing masks the permission bits, so a copy that is 0600 must have been
    // created with that mode explicitly.
    const mode_t oldMask = ::umask(0); // whatever the umask, nobody else may read the copy
    const bool compacted = DataSystem().CampDataBase();
    ::umask(oldMask);
    ASSERT_TRUE(compacted);
    EXPECT_FALSE(copyName.isEmpty());
    EXPECT_NE(copyName, file);
    EXPECT_EQ(copyMode, 0600u);
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
