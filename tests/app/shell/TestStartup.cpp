// The start-up sequence: the connection loop with the settings window, the login, the
// splash, the main window, and the shut-down after the close guard lets go.
#include "StartupFixture.h"
#include "UAccess.h"
#include "UClock.h"
#include "UEmployee.h"
#include "UFrmDataLink.h"
#include "UFrmMain.h"
#include "UFrmStart.h"
#include "UStart.h"
#include "UAllLog.h"
#include "UFrmHome.h"
#include "UFrmMainScreens.h"
#include "ULocalBackup.h"
#include "UResultPanel.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

// Fixture for the start-up tests: it adds a TStart to the base fixture, plus counters that the
// dialog and login hooks raise so a test can check how often each was asked.
class TStartTest : public TStartupFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the splash delay is then zeroed on Start before any test
        // calls Run.
        TStartupFixture::SetUp();
        Start.SplashDelayMs = 0;
    }
    void PointAtDatabase(const QString &file)
    {
        // Only AccessFile is replaced; the rest of the saved link settings are kept. An ASSERT in
        // this void helper ends only the helper, so the calling test goes on after a failed save.
        RDBConfig cfg = GetDBLink().DBConif();
        cfg.AccessFile = file;
        ASSERT_TRUE(GetDBLink().SaveConfig(cfg));
    }
    // A file that is there but no database: the connection fails with the driver's text.
    void PointAtBrokenDatabase()
    {
        // The file exists, so the settings dialog does not offer to create a new database, which
        // test 105 relies on. Its 4096 'x' bytes are not a database, so the connection fails and
        // reports the driver's error.
        QFile f(Dir.File(QStringLiteral("broken.db")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        PointAtDatabase(QStringLiteral("broken.db"));
    }

    // Persons straight into the table, before the program connects.
    void SeedPersons(int count)
    {
        // Every seeded person gets the same access string, built from a default RAcsData.
        const QString acs = MakeAcsString(RAcsData {});
        {
            // A connection under its own name leaves the program's connection alone. The inner
            // scope destroys db before removeDatabase is called, because Qt warns when a
            // connection is removed while a QSqlDatabase still refers to it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            db.setDatabaseName(Dir.File(QStringLiteral("OrvoData.db")));
            ASSERT_TRUE(db.open());
            // Codes and cards are numbered from 1, so a count of 2 gives E1/1001 and E2/1002.
            for (int i = 1; i <= count; ++i) {
                QSqlQuery q(db);
                q.prepare(
                    QStringLiteral("INSERT INTO TEmployee (EmployeeCode, EmployeeName, CardNo, AcsString) "
                                   "VALUES (:c, :n, :card, :acs)"));
                q.bindValue(QStringLiteral(":c"), QStringLiteral("E%1").arg(i));
                q.bindValue(QStringLiteral(":n"), QStringLiteral("人员%1").arg(i));
                q.bindValue(QStringLiteral(":card"), QString::number(1000 + i));
                q.bindValue(QStringLiteral(":acs"), acs);
                ASSERT_TRUE(q.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    }

    TStart Start;
    int LoginsAsked = 0;
    int SettingsShown = 0;
};

// Rows of TLog in a copy, read through a connection of its own.
static int RowsOf(const QString &file, const QString &where)
{
    // Starts at -1 and stays there when the file cannot be opened or the query fails, so a missing
    // copy is not mistaken for a copy with zero rows.
    int rows = -1;
    {
        // A separate named connection reads the backup file itself rather than the live database;
        // `where` is appended to the SQL text as given.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copyprobe"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select count(*) from TLog where ") + where) && q.next())
                rows = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copyprobe"));
    return rows;
}

TEST_F(TStartTest, UnreachableDatabaseAndSettingsCancelledEndTheProgram)
{
    PointAtBrokenDatabase();
    // The hook runs in place of the dialog's modal exec. The value it returns (here the result
    // left by Cancel) is what Run uses to decide whether the settings were accepted.
    Start.FExecDataLink = [this](TFrmDataLink &dlg) {
        ++SettingsShown;
        EXPECT_TRUE(dlg.StartSoft);
        dlg.show();
        EXPECT_EQ(dlg.Edit_Accessfile->text(), QStringLiteral("broken.db"));
        EXPECT_FALSE(dlg.Button_NewDB->isVisibleTo(&dlg)); // the file is there
        dlg.BitBtn_Cancel->click();
        return dlg.result();
    };
    // Login is stubbed as well, but the test expects it never to be reached, since the connection
    // never succeeds.
    SetLoginExecForTest([this](TFrmLogin &) {
        ++LoginsAsked;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(Start.Run());
    EXPECT_EQ(SettingsShown, 1);
    EXPECT_EQ(LoginsAsked, 0);
    EXPECT_EQ(Start.MainForm(), nullptr);
    // Exactly one record: the driver's failure. Cancelling adds no message of its own.
    ASSERT_EQ(Msgs.Records.size(), 1); // the driver's reason, nothing else
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Error);
}

TEST_F(TStartTest, SettingsSavedInTheLoopConnectAndTheProgramStarts)
{
    PointAtBrokenDatabase();
    Start.FExecDataLink = [this](TFrmDataLink &dlg) {
        ++SettingsShown;
        dlg.show();
        // The dialog now points at the real database file, and OK saves it, which is the second
        // recorded message.
        dlg.Edit_Accessfile->setText(QStringLiteral("OrvoData.db"));
        dlg.BitBtn_OK->click();
        // The dialog is hidden by hand, because the hook replaces exec and nothing else would
        // close it.
        dlg.hide();
        return dlg.result();
    };
    LoginTyping(QStringLiteral("admin"), QString());
    // Rows go straight into the file before Run connects, so the personnel load at start-up finds
    // exactly two.
    SeedPersons(2);
    ASSERT_TRUE(Start.Run());
    EXPECT_EQ(SettingsShown, 1);
    ASSERT_EQ(Msgs.Records.size(), 2); // the driver's reason, then the saving
    EXPECT_EQ(Msgs.Records[1].text, QString::fromUtf8("保存完毕！"));
    // StartSoft is cleared once the connection loop is left.
    EXPECT_FALSE(Start.FrmDataLink()->StartSoft);

    TFrmMain *main = Start.MainForm();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(Start.Splash()->isVisible());
    EXPECT_EQ(main->FieldStatusLogin->text(), QStringLiteral("admin"));
    EXPECT_TRUE(main->TimerStart->isActive());
    EXPECT_EQ(AllEmployee().Count(), 2);
    EXPECT_EQ(Start.Splash()->ProgressBarEmp->maximum(), 2); // driven by the personnel load
    EXPECT_EQ(Start.Splash()->ProgressBarEmp->value(), 2);

    // Within the first second closing does nothing.
    main->close();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(Start.ShutDownDone());
    QTRY_VERIFY_WITH_TIMEOUT(main->SoftCanColse, 5000);

    // A running ten-step job does not block the close: closing sets its break flag and shutdown
    // still completes.
    FrmProcess().BeginProcess(QStringLiteral("long job"), 10);
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(Start.ShutDownDone());
    EXPECT_TRUE(FrmProcess().bebreak);
    EXPECT_EQ(LoginUser(), nullptr);
    EXPECT_EQ(Start.Splash()->LabelStart->text(), QString::fromUtf8("卸载完成"));

    // The login was logged by the administrator.
    TResult<QSqlQuery> q = DataSystem().Run(QStringLiteral("SELECT UserCode FROM TLog WHERE Event = :e"),
                                            {{QStringLiteral("e"), QStringLiteral("login")}});
    ASSERT_TRUE(q.ok()) << q.error().toStdString();
    ASSERT_TRUE(q.value().next());
    EXPECT_EQ(q.value().value(0).toString(), QStringLiteral("admin"));
}

TEST_F(TStartTest, AFreshFolderGetsItsDatabaseWithOneClickAndNoErrorBox)
{
    const QString file = Dir.File(QStringLiteral("OrvoData.db"));
    ASSERT_TRUE(QFile::remove(file));
    // With the file removed, the dialog shows the create button and names the missing path. The
    // click creates the database and leaves an accepted result.
    Start.FExecDataLink = [this, file](TFrmDataLink &dlg) {
        ++SettingsShown;
        dlg.show();
        EXPECT_TRUE(dlg.Button_NewDB->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.Label_NoFile->text().contains(file));
        dlg.Button_NewDB->click();
        dlg.hide();
        return dlg.result();
    };
    LoginTyping(QStringLiteral("admin"), QString());
    ASSERT_TRUE(Start.Run());
    EXPECT_EQ(SettingsShown, 1);
    // On failure the recorded texts are printed, joined by '|'.
    EXPECT_TRUE(Msgs.Records.isEmpty()) << Texts().join(QLatin1Char('|')).toStdString();
    // The new file must have no read bits for group or others and no write bit for others.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(Start.MainForm()->FieldStatusLogin->text(), QStringLiteral("admin"));
}

// After the login and once the main window shows, the day's copy of the local database goes
// into Backup/ beside it on a thread of its own; the newest BackupKeep days are kept. At close
// the day's copy is taken again, holding the day's work.
TEST_F(TStartTest, TheDaysBackupFollowsTheLoginAndTheClose)
{
    // Keep two dated copies. Three older copies plus today's make four, so after pruning only
    // 20200103 and today's remain.
    WriteFile(QStringLiteral("Config.ini"), QByteArrayLiteral("[RUNCONFIG]\nBackupKeep=2\n"));
    QDir().mkpath(Dir.File(QStringLiteral("Backup")));
    for (const char *old : {"OrvoData-20200101.db", "OrvoData-20200102.db", "OrvoData-20200103.db"})
        ASSERT_TRUE(QFile::copy(Dir.File(QStringLiteral("OrvoData.db")),
                                Dir.File(QStringLiteral("Backup/") + QLatin1String(old))));
    // Today's copy name comes from the program's Now() in yyyyMMdd form, the same pattern as the
    // seeded names.
    const QString today = Dir.File(QStringLiteral("Backup/OrvoData-") + Now().toString(QStringLiteral("yyyyMMdd"))
                                   + QStringLiteral(".db"));
    // Clears the recorded outcome, so `ran` reflects only this run's copy.
    SetLastAutoBackup({});
    LoginTyping(QStringLiteral("admin"), QString());
    ASSERT_TRUE(Start.Run());
    // The copy runs on its own thread, so the test polls for up to 10 s instead of checking right
    // away.
    QTRY_VERIFY_WITH_TIMEOUT(LastAutoBackup().ran, 10000);
    EXPECT_TRUE(LastAutoBackup().ok) << LastAutoBackup().text.toStdString();
    const QStringList copies
        = QDir(Dir.File(QStringLiteral("Backup"))).entryList({QStringLiteral("OrvoData-*.db")}, QDir::Files, QDir::Name);
    EXPECT_EQ(copies, QStringList({QStringLiteral("OrvoData-20200103.db"), QFileInfo(today).fileName()}));
    // The login happened before the copy: its log entry is in it.
    EXPECT_EQ(RowsOf(today, QStringLiteral("Event = 'login'")), 1);

    // The day's work, then the close.
    ASSERT_TRUE(AllLog().AddLog(QStringLiteral("evening work"), QString(), true));
    TFrmMain *main = Start.MainForm();
    QTRY_VERIFY_WITH_TIMEOUT(main->SoftCanColse, 5000);
    main->close();
    // The close takes the day's copy again, so today's file now also holds the row added after
    // start-up.
    ASSERT_TRUE(Start.ShutDownDone());
    EXPECT_EQ(RowsOf(today, QStringLiteral("Event = 'evening work'")), 1);
}

// A copy that fails is shown where the operator looks: the status bar and the home screen.
TEST_F(TStartTest, AFailedBackupIsShownNotOnlyLogged)
{
    WriteFile(QStringLiteral("Config.ini"), QByteArrayLiteral("[RUNCONFIG]\nBackupKeep=2\n"));
    // A plain file named Backup stands where the folder would be created, so the copy fails.
    WriteFile(QStringLiteral("Backup"), QByteArrayLiteral("a file where the folder should be"));
    SetLastAutoBackup({});
    LoginTyping(QStringLiteral("admin"), QString());
    ASSERT_TRUE(Start.Run());
    QTRY_VERIFY_WITH_TIMEOUT(LastAutoBackup().ran, 10000);
    EXPECT_FALSE(LastAutoBackup().ok);
    TFrmMain *main = Start.MainForm();
    EXPECT_TRUE(main->PanelResult->Text().startsWith(QStringLiteral("自动备份数据库失败"))) << main->PanelResult->Text().toStdString();
    // Showing the home screen creates it. ExistingMainScreen then returns it, and qobject_cast
    // gives null if it is not a TFrmHome.
    main->ShowScreen(msHome);
    auto *home = qobject_cast<TFrmHome *>(ExistingMainScreen(msHome));
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->Value_BackupFailed->isVisibleTo(home));
    EXPECT_TRUE(home->Value_BackupFailed->text().startsWith(QStringLiteral("自动备份数据库失败")));
}

TEST_F(TStartTest, AMissingFileIsNeverCreatedWithoutTheClick)
{
    const QString file = Dir.File(QStringLiteral("OrvoData.db"));
    ASSERT_TRUE(QFile::remove(file));
    Start.FExecDataLink = [this](TFrmDataLink &dlg) {
        ++SettingsShown;
        dlg.show();
        // The hook returns Rejected itself, so the loop ends after one showing. The connection
        // test must report the missing path and must not create the file.
        dlg.Button_SQLTest->click(); // the test names the missing file and creates nothing
        dlg.hide();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(Start.Run());
    EXPECT_EQ(SettingsShown, 1);
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_TRUE(Msgs.Records[0].text.contains(file));
}

TEST_F(TStartTest, LoginCancelledEndsTheProgramWithoutAMessage)
{
    // Nothing else is stubbed: a cancelled login ends Run before any settings dialog, splash or
    // main window is built, and no database stays open.
    LoginCancelled();
    EXPECT_FALSE(Start.Run());
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_EQ(Start.MainForm(), nullptr);
    EXPECT_EQ(Start.FrmDataLink(), nullptr);
    EXPECT_EQ(Start.Splash(), nullptr);
    EXPECT_FALSE(DataSystem().IsOpen());
}

TEST_F(TStartTest, SplashStepsAndClicks)
{
    TFrmStart splash;
    // 20 steps in all, so each Step advances 1/20. After one step the label reads 5%.
    splash.ShowSplash(20);
    splash.Step(QStringLiteral("加载风格"));
    EXPECT_EQ(splash.LabelPerent->text(), QStringLiteral("5%"));
    EXPECT_EQ(splash.LabelStart->text(), QStringLiteral("加载风格"));
    // Loading person 1 of 4 shows the personnel bar with a maximum of 4.
    splash.OnLoadingEmp(1, 4);
    EXPECT_TRUE(splash.ProgressBarEmp->isVisible());
    EXPECT_EQ(splash.ProgressBarEmp->maximum(), 4);
    // A click on the start-up splash does not close it; on the about box it does.
    QTest::mouseClick(splash.LabelStart, Qt::LeftButton);
    EXPECT_TRUE(splash.isVisible());
    // Clearing First makes the window act as the about box, where a click closes it. The click
    // goes to whichever of the two labels is visible.
    splash.First = false;
    QTest::mouseClick(splash.LabelSoftName->isVisible() ? splash.LabelSoftName : splash.LabelFileVer,
                      Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(TStartTest, TheAboutWindowNamesTheProductWithVersionAndBuildDate)
{
    // The product name is read from the [CLIENT] section; Dir.Reset is called after the write and
    // before the window is built.
    WriteFile(QStringLiteral("Config.ini"), "[CLIENT]\nSoftwareName=Lumora 门禁管理系统\n");
    Dir.Reset();
    TFrmStart about;
    about.ShowSplash(20);
    EXPECT_EQ(about.LabelSoftName->text(), QString::fromUtf8("Lumora 门禁管理系统"));
    EXPECT_TRUE(BuildDate().isValid());
    // An empty application version is shown as 0.0. The label is the version, two spaces, then the
    // build date as yyyy-MM-dd.
    const QString version = QCoreApplication::applicationVersion().isEmpty()
        ? QStringLiteral("0.0")
        : QCoreApplication::applicationVersion();
    EXPECT_EQ(about.LabelFileVer->text(),
              version + QStringLiteral("  ") + BuildDate().toString(QStringLiteral("yyyy-MM-dd")));
    about.hide();
}
