#include "UStart.h"

#include "UAllAccess.h"
#include "UAllConfig.h"
#include "UAllControl.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UClock.h"
#include "UDBLink.h"
#include "UDataConn.h"
#include "UDebug.h"
#include "UEmployee.h"
#include "UFrmDataLink.h"
#include "UFrmLogin.h"
#include "UFrmMain.h"
#include "UFrmMainScreens.h"
#include "UFrmProcess.h"
#include "UFrmStart.h"
#include "UFrmHome.h"
#include "ULocalBackup.h"
#include "UMDDataCard.h"
#include "ULocalDatabase.h"
#include "UMDDataDiv.h"
#include "UMessages.h"
#include "UProgramDir.h"
#include "UStype.h"
#include "ULiveChanges.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int StartParts = 20;
constexpr int StopParts = 10;

// The first start of an installed program for this user made a new data folder: it gets its
// empty local database at once, as a build's program folder does, and the login follows.
void CreateLocalDatabaseInNewDataDir()
{
    const RDBConfig &config = GetDBLink().DBConif();
    if (!DataDirIsNew() || !LocalDatabaseMissing(config))
        return;
    const TResult<bool> created = CreateLocalDatabase(
        LocalDatabasePath(config.AccessFile), LangStr(QStringLiteral("DefaultAccess"), QStringLiteral("默认权限")));
    if (!created) // the connection window follows and offers to try again
        Messages().Error(LangStr(QStringLiteral("NewDBFailed"), QStringLiteral("无法新建本地数据库："))
                         + QLatin1Char('\n') + created.error());
}
} // namespace

TStart::TStart() = default;

TStart::~TStart()
{
    delete FMain.data(); // its screens go with it; the splash closes with it
    delete FSplash.data();
    delete FDataLink.data();
    FreeMainScreens();
    FreeFrmProcess();
}

TFrmMain *TStart::MainForm() const
{
    return FMain;
}

TFrmDataLink *TStart::FrmDataLink() const
{
    return FDataLink;
}

TFrmStart *TStart::Splash() const
{
    return FSplash;
}

void TStart::Step(const QString &key, const QString &def)
{
    if (FSplash)
        FSplash->Step(key.isEmpty() ? QString() : LangStr(key, def));
}

bool TStart::ConnectLoop()
{
    CreateLocalDatabaseInNewDataDir();
    for (;;) {
        // A missing local file is no failure to report: the settings window offers to
        // create it. Any other failure is shown with the driver's text.
        if (!LocalDatabaseMissing(GetDBLink().DBConif()) && DataSystem().TestDBLink()) {
            LiveChanges(); // other workstations' changes reach the registries from now on
            return true;
        }
        const int answer = FExecDataLink ? FExecDataLink(*FDataLink) : FDataLink->exec();
        if (answer != QDialog::Accepted)
            return false;
    }
}

void TStart::FreeAfterFailedLogin()
{
    delete FDataLink.data();
    delete FSplash.data();
    DataSystem().CloseConnection();
    SetLoginUser(nullptr);
    FreeAllUser();
    FreePowerTree();
    FreeAllLog();
}

bool TStart::Run()
{
    // Language tables and settings; Qt's own texts follow the chosen language.
    SeedLanguageFiles();
    LangTypes();
    MsgLang();
    CaptionLang();
    ApplyLanguageLocale();
    const QString title = Config().Software().SoftwareName;
    if (!title.isEmpty())
        QApplication::setApplicationDisplayName(title);
    const QString icon = AllStype().ReadImage(QStringLiteral("Software"), QStringLiteral("ICO"));
    if (!icon.isEmpty() && QFileInfo(icon).isFile())
        QApplication::setWindowIcon(QIcon(icon));

    // The log exists before the first database call; the settings window serves the start-up.
    AllLog();
    FDataLink = new TFrmDataLink;
    FDataLink->StartSoft = true;

    if (!ConnectLoop()) {
        delete FDataLink.data();
        FreeAllLog();
        return false;
    }
    FDataLink->StartSoft = false; // from now on saving needs DBCfg
    FSplash = new TFrmStart;
    FSplash->First = true;
    PowerTree();
    AllUser();

    if (!ShowLoginDialog()) {
        FreeAfterFailedLogin();
        return false;
    }

    FSplash->ShowSplash(StartParts);
    Step(QStringLiteral("loadingStyle"), QStringLiteral("加载风格"));
    AllStype();
    Step(QStringLiteral("loadingUser"), QStringLiteral("加载用户"));
    MainScreen(msUser);
    Step(QStringLiteral("loadingDebug"), QStringLiteral("加载调试"));
    FDebug = std::make_unique<TDebug>();
    WireDebugLog(*FDebug);
    Step(QStringLiteral("loadingDatabase"), QStringLiteral("加载数据库"));
    MDHardware();
    MDCard();
    MainScreen(msLog);
    Step(QStringLiteral("loadingController"), QStringLiteral("加载控制器"));
    AllControl();
    AllAccess();
    MainScreen(msWriter);
    Step(QStringLiteral("loadingEmployee"), QStringLiteral("加载人员"));
    {
        QPointer<TFrmStart> splash = FSplash;
        CreateAllEmployee([splash](int loaded, int size) {
            if (splash)
                splash->OnLoadingEmp(loaded, size);
        });
    }
    MainScreen(msCards);
    Step(QStringLiteral("loadingMainForm"), QStringLiteral("加载主界面"));
    FMain = new TFrmMain;
    FMain->FrmDataLink = FDataLink;
    FMain->FOnShutDown = [this] { ShutDown(); };
    FMain->FLoginDialog = [this] { return ShowLoginDialog(FMain); };
    FMain->InitForm();
    FMain->ShowStartScreen(Config().StartForm());

    FMain->WireFormMessages();

    if (SplashDelayMs > 0) {
        QEventLoop wait;
        QTimer::singleShot(SplashDelayMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    Step(QString(), QString());
    FSplash->ShowProgress(false);
    FSplash->hide();
    FMain->TimerStart->start();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        FMain->setGeometry(screen->availableGeometry());
    FMain->showMaximized();
    StartAutoBackup();
    return true;
}

void TStart::StartAutoBackup()
{
    // The day's copy of the local database, on a thread of its own once the operator works:
    // the login never waits for it.
    const QString file = TLocalBackup(DataSystem()).DatabaseFile();
    const int keep = Config().RunConfig().BackupKeep;
    if (file.isEmpty() || keep <= 0)
        return;
    if (!FAutoBackup) {
        FAutoBackup = std::make_unique<TAutoBackupTask>();
        QObject::connect(FAutoBackup.get(), &TAutoBackupTask::Finished, FAutoBackup.get(),
                         [this](bool ok, const QString &text) { AutoBackupDone(ok, text); });
    }
    FAutoBackup->Start(file, keep, Now().date(), false);
}

void TStart::AutoBackupDone(bool ok, const QString &text)
{
    SetLastAutoBackup({true, ok, text, Now()});
    if (ok)
        return;
    const QString title = LangStr(QStringLiteral("AutoBackup"), QStringLiteral("自动备份数据库"));
    AllLog().AddLog(title, text, false);
    // Seen where the operator looks, not only in the log.
    if (FMain)
        FMain->ShowResultText(LangStr(QStringLiteral("AutoBackupFailed"), QStringLiteral("自动备份数据库失败: ")) + text,
                              false);
    if (auto *home = qobject_cast<TFrmHome *>(ExistingMainScreen(msHome)))
        home->RefreshInfo();
}

void TStart::BackupAtClose()
{
    if (FAutoBackup)
        FAutoBackup->Wait();
    const QString file = TLocalBackup(DataSystem()).DatabaseFile();
    const int keep = Config().RunConfig().BackupKeep;
    if (file.isEmpty() || keep <= 0)
        return;
    // The day's work goes into the day's copy before the program ends.
    Step(QStringLiteral("BackupAtClose"), QStringLiteral("备份数据库"));
    const TResult<QString> copy = AutoBackupLocalFile(file, keep, Now().date(), true);
    SetLastAutoBackup({true, copy.ok(), copy ? copy.value() : copy.error(), Now()});
    if (copy)
        return;
    AllLog().AddLog(LangStr(QStringLiteral("AutoBackup"), QStringLiteral("自动备份数据库")), copy.error(), false);
    Messages().Error(LangStr(QStringLiteral("AutoBackupFailed"), QStringLiteral("自动备份数据库失败: ")) + copy.error());
}

void TStart::ShutDown()
{
    if (FShutDownDone)
        return;
    FShutDownDone = true;
    if (!FSplash)
        FSplash = new TFrmStart;
    FSplash->ShowSplash(StopParts);
    BreakFrmProcess();

    Step(QStringLiteral("DesDev"), QStringLiteral("卸载设备"));
    FreeLiveChanges();
    FreeAllEmployee();
    FreeAllAccess();
    FreeAllControl();
    BackupAtClose();
    Step(QStringLiteral("DesUser"), QStringLiteral("卸载用户"));
    SetLoginUser(nullptr);
    FreeAllUser();
    FreePowerTree();
    Step(QStringLiteral("DesLog"), QStringLiteral("卸载日志"));
    if (FDebug) {
        FDebug->Stop(); // its queued records reach the log first
        FDebug.reset();
    }
    FreeAllLog();
    Step(QStringLiteral("Desfinish"), QStringLiteral("卸载完成"));
    DataSystem().CloseConnection();
    QCoreApplication::quit();
}
