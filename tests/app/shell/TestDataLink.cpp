// The connection-settings dialog: validation, saving with and without the right DBCfg, the
// test connection on its own connection, and the controls following the configuration.
#include "StartupFixture.h"
#include "UAllLanguage.h"
#include "UFrmDataLink.h"
#include "UStypeControls.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace {

// engine picks the radio button (RadioButton1, 2 or 3) and sqlAuth picks RB_S over RB_W. messages
// is the exact list of error boxes expected from one ReadConfig call.
struct RValidationCase {
    const char *name;
    int engine; // 0 local, 1 SQL Server, 2 PostgreSQL
    QString file, database, server, user;
    bool sqlAuth;
    QStringList messages; // errors shown, in order
};

// Turns a UTF-8 literal into a QString, so expected texts compare equal to the recorded message
// texts.
QString Msg(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class TDataLinkTest : public TStartupFixture { };

// ReadConfig succeeds only when it shows no message, and it stops at the first failing field.
// Database is checked before server, and server before user: "sql blank database first" also has a
// blank server and user, but only the database message appears. A local file is only checked for
// blankness, so a missing file passes.
TEST_F(TDataLinkTest, ValidationShowsOnlyTheFirstFailingFieldPerEngine)
{
    const QString noFile = Msg("Access数据库文件名称不存在！");
    const QString noDb = Msg("没有输入SQL数据库名称！");
    const QString noServer = Msg("请输入要连接的SQL Server所在的电脑名称！");
    const QString noUser = Msg("没有用户名称！");
    const QList<RValidationCase> cases {
        {"local blank", 0, QStringLiteral("  "), {}, {}, {}, false, {noFile}},
        {"local only blankness is checked", 0, QStringLiteral("missing.db"), {}, {}, {}, false, {}},
        {"sql blank database first", 1, {}, QStringLiteral(" "), QString(), QString(), true, {noDb}},
        {"sql blank server", 1, {}, QStringLiteral("db"), QStringLiteral(" "), {}, false, {noServer}},
        {"sql auth without user",
         1,
         {},
         QStringLiteral("db"),
         QStringLiteral("h"),
         QStringLiteral(" "),
         true,
         {noUser}},
        {"sql integrated without user", 1, {}, QStringLiteral("db"), QStringLiteral("h"), {}, false, {}},
        {"pg follows the server rules", 2, {}, QStringLiteral("db"), QStringLiteral("h"), {}, true, {noUser}},
        {"pg complete, empty password",
         2,
         {},
         QStringLiteral("db"),
         QStringLiteral("h"),
         QStringLiteral("u"),
         true,
         {}},
    };
    // One dialog is reused for every row, so each row sets every field it depends on and clears
    // the password.
    TFrmDataLink dlg;
    for (const RValidationCase &c : cases) {
        SCOPED_TRACE(c.name);
        Msgs.Clear();
        (c.engine == 0       ? dlg.RadioButton1
             : c.engine == 1 ? dlg.RadioButton2
                             : dlg.RadioButton3)
            ->setChecked(true);
        dlg.Edit_Accessfile->setText(c.file);
        dlg.Edit_DataBase->setText(c.database);
        dlg.Edit_ServerName->setText(c.server);
        dlg.Edit_User->setText(c.user);
        dlg.Edit_Password->clear();
        (c.sqlAuth ? dlg.RB_S : dlg.RB_W)->setChecked(true);
        RDBConfig cfg;
        // DBType and SQLindentify are filled in even when validation fails, as the two checks
        // after it show.
        EXPECT_EQ(dlg.ReadConfig(cfg), c.messages.isEmpty());
        EXPECT_EQ(Texts(), c.messages);
        EXPECT_EQ(cfg.DBType, c.engine);
        EXPECT_EQ(cfg.SQLindentify, c.sqlAuth);
    }
}

// A saved PostgreSQL configuration stores the server as "host,port". When the dialog is shown it
// is split into the host field and Edit_Port, and ReadConfig joins it back, 5433 included.
TEST_F(TDataLinkTest, ShowingLoadsTheSavedConfigurationAndItsPanel)
{
    RDBConfig cfg = GetDBLink().DBConif();
    cfg.DBType = DBTYPE_POSTGRESQL;
    cfg.SQLServerName = QStringLiteral("db.example,5433");
    cfg.SQLDataBase = QStringLiteral("site");
    cfg.SQLindentify = true;
    cfg.SQLUserCode = QStringLiteral("lumora");
    cfg.SQLPassword = QStringLiteral("s3cret");
    ASSERT_TRUE(GetDBLink().SaveConfig(cfg));

    // WriteFile resets the program folder and the link, so the new SoftwareName is read. It
    // becomes the window title, while the caption file keeps the designed caption.
    WriteFile(QStringLiteral("Config.ini"), "[CLIENT]\nSoftwareName=Site A\n");
    TFrmDataLink dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Site A")); // the designed caption stays in the file
    EXPECT_EQ(CaptionLang().ReadStr(QStringLiteral("TFrmDataLink"), QStringLiteral("Caption")),
              QString::fromUtf8("数据库配置"));
    EXPECT_TRUE(dlg.RadioButton3->isChecked());
    EXPECT_FALSE(dlg.PanelAccess->isVisible());
    EXPECT_TRUE(dlg.PanelSQL->isVisible());
    // PostgreSQL: host and port apart, always user and password, no Windows login.
    EXPECT_EQ(dlg.Edit_ServerName->text(), QStringLiteral("db.example"));
    EXPECT_EQ(dlg.Edit_Port->text(), QStringLiteral("5433"));
    EXPECT_FALSE(dlg.GroupBox_Identify->isVisible());
    EXPECT_FALSE(dlg.Button_GetName->isVisible());
    EXPECT_TRUE(dlg.Label_Host->isVisible());
    EXPECT_FALSE(dlg.Label_ServerName->isVisible());
    EXPECT_TRUE(dlg.Edit_User->isEnabled());
    EXPECT_EQ(dlg.Edit_Password->echoMode(), QLineEdit::Password);
    RDBConfig read;
    ASSERT_TRUE(dlg.ReadConfig(read));
    EXPECT_EQ(read.SQLServerName, QStringLiteral("db.example,5433"));
    EXPECT_TRUE(read.SQLindentify);
    EXPECT_EQ(read.SQLPassword, QStringLiteral("s3cret"));

    // Changing the engine switches the visible panel and the authentication choices. Windows
    // authentication disables both the user and the password fields.
    dlg.RadioButton2->setChecked(true);
    EXPECT_TRUE(dlg.GroupBox_Identify->isVisible());
    EXPECT_FALSE(dlg.Edit_Port->isVisible());
    dlg.RB_W->setChecked(true);
    EXPECT_FALSE(dlg.Edit_User->isEnabled());
    EXPECT_FALSE(dlg.Edit_Password->isEnabled());
    // The height with the server panel showing is kept, to prove the window shrinks when the local
    // panel replaces it.
    const int sqlHeight = dlg.height();
    dlg.RadioButton1->setChecked(true);
    EXPECT_TRUE(dlg.PanelAccess->isVisible());
    EXPECT_FALSE(dlg.PanelSQL->isVisible());
    EXPECT_LT(dlg.height(), sqlHeight); // the window shrinks back
    EXPECT_EQ(dlg.RadioButton1->text(), Msg("本地数据库 (SQLite)"));
    dlg.hide();
}

// The SQL Server page fills the default user "sa", and switching to PostgreSQL empties it again. A
// port of 70000 is above 65535, so the port validator rejects it.
TEST_F(TDataLinkTest, PostgreSQLPageNeverOffersTheSqlServerAdministrator)
{
    TFrmDataLink dlg;
    dlg.show(); // the default configuration: local file, user "sa"
    dlg.RadioButton2->setChecked(true);
    EXPECT_EQ(dlg.Edit_User->text(), QStringLiteral("sa"));
    dlg.RadioButton3->setChecked(true);
    EXPECT_TRUE(dlg.Edit_User->text().isEmpty());
    dlg.Edit_Port->setText(QStringLiteral("70000")); // the validator refuses it
    EXPECT_FALSE(dlg.Edit_Port->hasAcceptableInput());
    dlg.hide();
}

// Editing the server, the database or the user empties the stored password, so it is never sent to
// a different target.
TEST_F(TDataLinkTest, TheStoredPasswordGoesOnlyToTheStoredServerDatabaseAndUser)
{
    RDBConfig cfg = GetDBLink().DBConif();
    cfg.DBType = DBTYPE_SQLSERVER;
    cfg.SQLServerName = QStringLiteral("server1");
    cfg.SQLDataBase = QStringLiteral("site");
    cfg.SQLindentify = true;
    cfg.SQLUserCode = QStringLiteral("lumora");
    cfg.SQLPassword = QStringLiteral("s3cret");
    ASSERT_TRUE(GetDBLink().SaveConfig(cfg));

    struct RCase {
        const char *name;
        // A pointer to the TFrmDataLink member picks which edit field the loop types into.
        QLineEdit *TFrmDataLink::*edit;
    };
    for (const RCase &c :
         {RCase {"server", &TFrmDataLink::Edit_ServerName}, RCase {"database", &TFrmDataLink::Edit_DataBase},
          RCase {"user", &TFrmDataLink::Edit_User}}) {
        SCOPED_TRACE(c.name);
        TFrmDataLink dlg;
        dlg.show();
        EXPECT_EQ(dlg.Edit_Password->text(), QStringLiteral("s3cret"));
        // keyClicks types into the field as a user would, one key at a time.
        QTest::keyClicks(dlg.*c.edit, QStringLiteral("x"));
        EXPECT_TRUE(dlg.Edit_Password->text().isEmpty());
        RDBConfig read;
        dlg.ReadConfig(read);
        EXPECT_TRUE(read.SQLPassword.isEmpty());
        dlg.hide();
    }
    // A password typed after the change stays.
    TFrmDataLink dlg;
    dlg.show();
    QTest::keyClicks(dlg.Edit_ServerName, QStringLiteral("2"));
    QTest::keyClicks(dlg.Edit_Password, QStringLiteral("new"));
    QTest::keyClicks(dlg.Edit_User, QStringLiteral("2"));
    EXPECT_EQ(dlg.Edit_Password->text(), QStringLiteral("new"));
    dlg.hide();
}

// Button_NewDB is shown only while the named file is missing. The relative name resolves against
// the program folder, and the button creates the file with no group or other read permission. It
// then saves the setting and closes the dialog, and admin can log in to the new database.
TEST_F(TDataLinkTest, NewLocalDatabaseButtonCreatesTheShownFileAndSavesTheSettings)
{
    TFrmDataLink dlg;
    dlg.show();
    EXPECT_FALSE(dlg.Button_NewDB->isVisible()); // the fixture's file is there
    dlg.Edit_Accessfile->setText(QStringLiteral("sub/site.db"));
    const QString file = Dir.File(QStringLiteral("sub/site.db"));
    EXPECT_TRUE(dlg.Button_NewDB->isVisible());
    EXPECT_TRUE(dlg.Label_NoFile->text().contains(file));
    dlg.Button_NewDB->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_TRUE(Msgs.Records.isEmpty()); // at start-up the login follows at once
    EXPECT_EQ(GetDBLink().DBConif().AccessFile, QStringLiteral("sub/site.db"));
    ASSERT_TRUE(DataSystem().TestDBLink());
    EXPECT_TRUE(AllUser().Login(QStringLiteral("admin"), QString()));
}

// StartSoft false means the dialog was opened from the main window, where creating a database
// needs the DBCfg right. NoDBCfgPower lacks that right, so no file is created until admin is
// logged in.
TEST_F(TDataLinkTest, NewLocalDatabaseFromTheMainWindowNeedsDBCfg)
{
    AddUser(QStringLiteral("clerk"), QStringLiteral("pw"), NoDBCfgPower);
    ASSERT_TRUE(AllUser().Login(QStringLiteral("clerk"), QStringLiteral("pw")));
    TFrmDataLink dlg;
    dlg.StartSoft = false;
    dlg.show();
    dlg.Edit_Accessfile->setText(QStringLiteral("other.db"));
    dlg.Button_NewDB->click();
    EXPECT_EQ(Texts(), QStringList {Msg("您没有该操作的权限!")});
    EXPECT_FALSE(QFileInfo::exists(Dir.File(QStringLiteral("other.db"))));

    Msgs.Clear();
    ASSERT_TRUE(AllUser().Login(QStringLiteral("admin"), QString()));
    dlg.Button_NewDB->click();
    EXPECT_TRUE(QFileInfo::exists(Dir.File(QStringLiteral("other.db"))));
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Info);
    dlg.hide();
}

// At start-up nobody is logged in yet, so saving needs no right. The password containing ';' must
// come back unchanged from the file, and the file must not be readable by group or others.
TEST_F(TDataLinkTest, SavingAtStartUpNeedsNoRightAndWritesTheFile)
{
    TFrmDataLink dlg; // StartSoft: nobody is logged in yet
    dlg.show();
    dlg.RadioButton2->setChecked(true);
    dlg.Edit_DataBase->setText(QStringLiteral("Site"));
    dlg.Edit_ServerName->setText(QStringLiteral("server1"));
    dlg.RB_S->setChecked(true);
    dlg.Edit_User->setText(QStringLiteral("sa"));
    dlg.Edit_Password->setText(QStringLiteral("pw;1"));
    dlg.BitBtn_OK->click();

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Texts(), QStringList {Msg("保存完毕！")});
    EXPECT_EQ(GetDBLink().DBType(), DBTYPE_SQLSERVER);
    EXPECT_EQ(GetDBLink().DBConif().SQLPassword, QStringLiteral("pw;1"));
    // Resetting the link forces the next call to read the configuration back from the file that
    // was just written.
    ResetDBLinkForTest(); // read back from the file
    EXPECT_EQ(GetDBLink().DBConif().SQLServerName, QStringLiteral("server1"));
    EXPECT_EQ(QFileInfo(GetDBLink().ConfigFileName()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

// An empty file name fails validation, so the dialog stays open and no configuration file is
// written.
TEST_F(TDataLinkTest, AFailedCheckKeepsTheDialogOpenAndSavesNothing)
{
    TFrmDataLink dlg;
    dlg.show();
    dlg.Edit_Accessfile->clear();
    dlg.BitBtn_OK->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Texts(), QStringList {Msg("Access数据库文件名称不存在！")});
    EXPECT_FALSE(QFileInfo::exists(GetDBLink().ConfigFileName()));
    dlg.hide();
}

// From the main window, saving passes two checks in order: the DBCfg right first, then the lock on
// the program. Either failure keeps the dialog open and leaves the saved file name unchanged.
TEST_F(TDataLinkTest, FromTheMainWindowSavingNeedsDBCfgAndAnUnlockedProgram)
{
    AddUser(QStringLiteral("clerk"), QStringLiteral("pw"), NoDBCfgPower);
    ASSERT_TRUE(AllUser().Login(QStringLiteral("clerk"), QStringLiteral("pw")));
    TFrmDataLink dlg;
    dlg.StartSoft = false;
    dlg.show();
    dlg.Edit_Accessfile->setText(QStringLiteral("other.db"));
    dlg.BitBtn_OK->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Texts(), QStringList {Msg("您没有该操作的权限!")});
    EXPECT_EQ(GetDBLink().DBConif().AccessFile, QStringLiteral("OrvoData.db"));

    Msgs.Clear();
    ASSERT_TRUE(AllUser().Login(QStringLiteral("admin"), QString()));
    LoginUser()->SetLock(true);
    dlg.BitBtn_OK->click();
    EXPECT_EQ(Texts(), QStringList {Msg("系统被锁定!")});
    EXPECT_TRUE(dlg.isVisible());

    Msgs.Clear();
    LoginUser()->SetLock(false);
    dlg.BitBtn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(GetDBLink().DBConif().AccessFile, QStringLiteral("other.db"));
}

// The test connection uses its own connection. DataSystem stays closed afterwards and the
// configuration file is not written.
TEST_F(TDataLinkTest, TestConnectionUsesItsOwnConnectionAndNeverSaves)
{
    TFrmDataLink dlg;
    dlg.show();
    dlg.Button_SQLTest->click();
    EXPECT_EQ(Texts(), QStringList {Msg("连接成功！")});
    EXPECT_EQ(Msgs.Records.first().kind, RRecordedMessage::Info);
    EXPECT_FALSE(DataSystem().IsOpen());
    EXPECT_FALSE(QFileInfo::exists(GetDBLink().ConfigFileName()));

    // A blank database name shows its message, then the test still runs and fails.
    Msgs.Clear();
    // The validation message does not stop the test. It still tries the connection and reports an
    // Error whose text is a sentence for the operator followed by the driver's own text, and the
    // saved engine stays local.
    dlg.RadioButton3->setChecked(true);
    dlg.Edit_DataBase->clear();
    dlg.Edit_ServerName->setText(QStringLiteral("127.0.0.1,1"));
    dlg.RB_W->setChecked(true);
    dlg.Button_SQLTest->click();
    ASSERT_EQ(Msgs.Records.size(), 2);
    EXPECT_EQ(Msgs.Records[0].text, Msg("没有输入SQL数据库名称！"));
    EXPECT_EQ(Msgs.Records[1].kind, RRecordedMessage::Error);
    // A sentence for the operator, the driver's text below it.
    EXPECT_TRUE(Msgs.Records[1].text.startsWith(Msg("无法连接到数据库，请检查设置。\n")));
    EXPECT_GT(Msgs.Records[1].text.size(), Msg("无法连接到数据库，请检查设置。\n").size());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(GetDBLink().DBType(), DBTYPE_LOCAL);
    dlg.hide();
}

// The chosen name contains ".." and trailing spaces, and the field receives the cleaned full path.
// The second click has no queued file name, so it acts as a cancelled dialog.
TEST_F(TDataLinkTest, FileButtonPutsTheChosenFullPathIntoTheField)
{
    TFrmDataLink dlg;
    Dialogs.setNextFileName(Dir.File(QStringLiteral("sub/../site.db")) + QStringLiteral("  "));
    dlg.Button4->click();
    EXPECT_EQ(dlg.Edit_Accessfile->text(), Dir.File(QStringLiteral("site.db")));
    EXPECT_EQ(Dialogs.Filters, QStringList {QStringLiteral("Database file (*.db)")});
    dlg.Button4->click(); // cancelled: the field stays
    EXPECT_EQ(dlg.Edit_Accessfile->text(), Dir.File(QStringLiteral("site.db")));
    dlg.Button_GetName->click();
    EXPECT_FALSE(dlg.Edit_ServerName->text().isEmpty());
}
