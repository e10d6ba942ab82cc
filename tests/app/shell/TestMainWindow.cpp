// The main window: hosting screens and their status-bar reports, the start screen, the
// result bar, lock and unlock with the refusals they bring, the encoder search, the close
// guard, and the progress window other screens use.
#include "StartupFixture.h"
#include "UAllLanguage.h"
#include "UBFrmManager.h"
#include "UClock.h"
#include "UFrmConfig.h"
#include "UFrmDataMG.h"
#include "UFrmHome.h"
#include "UBttnConfig.h"
#include "UFormPower.h"
#include "UFrmBttnConfig.h"
#include "UFrmLog.h"
#include "UFrmMain.h"
#include "UFrmStypeConfig.h"
#include "UIniFile.h"
#include "UFrmMainScreens.h"
#include "UFrmUser.h"
#include "UFrmWriter.h"
#include "UStypeControls.h"

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

// Stands in for a list screen: it records the kind the factory was asked for and counts SetButton
// calls, which the encoder search test resets and then checks.
class TFakeScreen : public TBFrmManager {
    Q_OBJECT

public:
    explicit TFakeScreen(TMainScreen kind)
        : Kind(kind)
    {
    }
    void SetButton() override { ++SetButtonCalls; }
    TMainScreen Kind;
    int SetButtonCalls = 0;
};

// The system-card screen is a plain form, not a list screen.
class TFakePlainScreen : public TBFrm {
    Q_OBJECT

public:
    void SetButton() override { ++SetButtonCalls; }
    int SetButtonCalls = 0;
};

} // namespace

class TMainWindowTest : public TStartupFixture {
protected:
    void SetUp() override
    {
        TStartupFixture::SetUp();
        // While this factory is set, ShowScreen builds fakes: msWriter gets the plain form, and
        // every other kind gets a list fake kept in Created, so tests can count how many were
        // built.
        SetMainScreenFactoryForTest([this](TMainScreen kind) -> TBBFrm * {
            if (kind == msWriter)
                return Plain = new TFakePlainScreen;
            auto *s = new TFakeScreen(kind);
            Created << s;
            return s;
        });
        // The window is built with admin already logged in under an empty password.
        ASSERT_TRUE(AllUser().Login(QStringLiteral("admin"), QString()));
        Main = std::make_unique<TFrmMain>();
        // Shutting down only counts, and any login asked for by unlocking or by the close guard
        // answers NextLoginAnswer without showing a window.
        Main->FOnShutDown = [this] { ++ShutDowns; };
        Main->FLoginDialog = [this] { return NextLoginAnswer; };
        Main->show();
    }
    void TearDown() override
    {
        // Destroyed first, so the window goes before the fixture's own teardown runs.
        Main.reset();
        TStartupFixture::TearDown();
    }
    // Null whenever the hosted screen is not a list fake, for example the plain form.
    TFakeScreen *Hosted() const { return qobject_cast<TFakeScreen *>(Main->HostedScreen()); }

    std::unique_ptr<TFrmMain> Main;
    QList<TFakeScreen *> Created;
    TFakePlainScreen *Plain = nullptr;
    int ShutDowns = 0;
    // False by default, so an unlock or close that asks for a login fails unless the test sets it.
    bool NextLoginAnswer = false;
};

TEST_F(TMainWindowTest, HostedScreensReportToTheStatusBarAndAreKept)
{
    // Hosting a kind builds it through the factory, parents it to PanelClient, makes it
    // NowFrmManager and checks the matching action.
    ASSERT_TRUE(Main->ShowScreen(msControl));
    TFakeScreen *control = Hosted();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Kind, msControl);
    EXPECT_EQ(Main->NowFrmManager, control);
    EXPECT_TRUE(Main->Action_Dev->isChecked());
    EXPECT_EQ(control->parentWidget(), static_cast<QWidget *>(Main->PanelClient));
    EXPECT_EQ(Main->FieldStatusviewNum->text(), QString::fromUtf8("数量：0")); // repeated at hosting

    // The screen's reports go straight to the main window's status fields and result bar.
    control->ShowNum(5);
    control->ShowSelectNum(2);
    EXPECT_EQ(Main->FieldStatusviewNum->text(), QString::fromUtf8("数量：5"));
    EXPECT_EQ(Main->FieldStatusSel->text(), QString::fromUtf8("选中数量：2"));
    control->showResult(true);
    EXPECT_EQ(Main->PanelResult->Text(), QString::fromUtf8("操作成功！"));

    ASSERT_TRUE(Main->ShowScreen(msLog));
    EXPECT_TRUE(Main->Action_Log->isChecked());
    EXPECT_FALSE(Main->Action_Dev->isChecked());
    ASSERT_TRUE(Main->ShowScreen(msControl));
    // The second ShowScreen of a kind returns the same object, so only two screens exist (control
    // and log), and the count it reported earlier is shown again.
    EXPECT_EQ(Hosted(), control); // created once, then brought to the front
    EXPECT_EQ(Created.size(), 2);
    EXPECT_EQ(Main->FieldStatusviewNum->text(), QString::fromUtf8("数量：5"));

    // A screen of another kind: no list screen in front, and Escape does not hide it.
    ASSERT_TRUE(Main->ShowScreen(msWriter));
    // The plain form is hosted too, but it is not a list screen, so NowFrmManager becomes null.
    EXPECT_EQ(Main->HostedScreen(), Plain);
    EXPECT_EQ(Main->NowFrmManager, nullptr);
    QTest::keyClick(Plain, Qt::Key_Escape);
    EXPECT_TRUE(Plain->isVisible());
}

TEST_F(TMainWindowTest, StartFormChoosesTheScreenInFrontAfterCardManagement)
{
    // Pairs of StartForm value and the screen expected in front: 7 and -1 both fall back to
    // msCards, 1, 4 and 0 pick msControl, msBlack and msWriter, and StartFormHome picks msHome.
    const QList<QPair<int, TMainScreen>> cases {{7, msCards}, {-1, msCards}, {1, msControl},
                                                {4, msBlack}, {0, msWriter}, {StartFormHome, msHome}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        Main->ShowStartScreen(c.first);
        ASSERT_NE(Main->HostedScreen(), nullptr);
        // ExistingMainScreen gives the instance already built for a kind, so the hosted screen
        // must be that very object.
        EXPECT_EQ(Main->HostedScreen(), ExistingMainScreen(c.second));
    }
}

TEST_F(TMainWindowTest, EveryScreenAndDialogIsBuiltAndEnabled)
{
    // An empty factory makes the window build the real screens.
    SetMainScreenFactoryForTest({});
    Main->UpdateStatus();
    // With admin logged in and no lock, each listed command is enabled after UpdateStatus.
    for (QAction *a : {Main->Action_Home, Main->Action_Write, Main->Action_Dev, Main->Action_Access,
                       Main->Action_Cards, Main->Action_Black, Main->Action_Station, Main->Action_Log,
                       Main->Action_User, Main->Action_Option, Main->Action_DBMng, Main->Action_Database,
                       Main->Action_ChangePassword, Main->Action_USB, Main->Action_About, Main->Action_Exit,
                       Main->Action_Lock, Main->Action_UIStyle, Main->Action_ToolBar})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(Main->ShowScreen(msBlack));
    EXPECT_EQ(Main->HostedScreen(), ExistingMainScreen(msBlack));
    // Building a real screen must show no message.
    EXPECT_TRUE(Msgs.Records.isEmpty());
}

TEST_F(TMainWindowTest, TheBuiltScreensAreHostedAndTheSystemCardsReportTheirResult)
{
    SetMainScreenFactoryForTest({});
    for (TMainScreen which : {msControl, msAccess, msWriter})
        EXPECT_TRUE(Main->ShowScreen(which)) << which;
    auto *writer = qobject_cast<TFrmWriter *>(ExistingMainScreen(msWriter));
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(bool(writer->fOnshowResult));
    // The result goes out through fOnshowResult with the operation's name, here the button's text,
    // placed before a colon and the usual result text.
    writer->showResult(true, writer->Btn_MakeMaster->text());
    EXPECT_EQ(Main->PanelResult->Text(), QString::fromUtf8("制作母卡：操作成功！"));
    // The real screens built here are freed before the window goes in TearDown.
    FreeMainScreens();
}

// The operator and log lists are hosted like the other screens; options and maintenance
// open modally over the main window and are kept for the next time.
TEST_F(TMainWindowTest, TheAdministrationScreensAndDialogsOpen)
{
    SetMainScreenFactoryForTest({});
    Main->Action_User->trigger();
    EXPECT_NE(qobject_cast<TFrmUser *>(Main->HostedScreen()), nullptr);
    Main->Action_Log->trigger();
    EXPECT_NE(qobject_cast<TFrmLog *>(Main->HostedScreen()), nullptr);
    // Each modal dialog is closed by a zero-delay timer that runs once exec() has started its
    // loop; collecting the dialogs lets the test compare the two rounds.
    QList<QWidget *> opened;
    for (int round = 0; round < 2; ++round)
        for (QAction *a : {Main->Action_Option, Main->Action_DBMng}) {
            QTimer::singleShot(0, [&opened] {
                auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dlg, nullptr);
                opened << dlg;
                dlg->reject();
            });
            a->trigger();
        }
    // Two rounds of two commands give four dialogs, and the second round must reuse the objects
    // from the first.
    ASSERT_EQ(opened.size(), 4);
    EXPECT_NE(qobject_cast<TFrmConfig *>(opened[0]), nullptr);
    EXPECT_NE(qobject_cast<TFrmDataMG *>(opened[1]), nullptr);
    EXPECT_EQ(opened[2], opened[0]);
    EXPECT_EQ(opened[3], opened[1]);
    EXPECT_EQ(opened[0]->parentWidget(), Main.get());
    FreeMainScreens();
}

TEST_F(TMainWindowTest, TheHomeScreensStepsOpenTheirScreensUnlessLocked)
{
    SetMainScreenFactoryForTest({});
    ASSERT_TRUE(Main->ShowScreen(msHome));
    auto *home = qobject_cast<TFrmHome *>(Main->HostedScreen());
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(Main->Action_Home->isChecked());
    // The steps need no right of their own; the screens they open apply the lock test.
    const QList<QPair<TFrmHome::TStep, TMainScreen>> steps {{TFrmHome::stMasterCard, msWriter},
                                                            {TFrmHome::stEncoder, msWriter},
                                                            {TFrmHome::stControllers, msControl},
                                                            {TFrmHome::stPermission, msAccess}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.first);
        // Each step starts from the home screen, with the lock on and the message list empty.
        ASSERT_TRUE(Main->ShowScreen(msHome));
        Main->Lock();
        Msgs.Clear();
        home->StepButtons[step.first]->click();
        // The locked screen refuses with the lock message, and home stays in front.
        EXPECT_EQ(Texts(), QStringList {QString::fromUtf8("系统被锁定!")});
        EXPECT_EQ(Main->HostedScreen(), home);
        // The unlock asks for a login, which now succeeds.
        NextLoginAnswer = true;
        Main->Unlock();
        home->StepButtons[step.first]->click();
        // Once unlocked, the same button hosts the screen that the step leads to.
        EXPECT_EQ(Main->HostedScreen(), ExistingMainScreen(step.second));
    }
    FreeMainScreens();
}

TEST_F(TMainWindowTest, LockRefusesCommandsUntilALoginUnlocks)
{
    Main->Lock();
    EXPECT_TRUE(Main->Locked());
    EXPECT_FALSE(Main->Action_Lock->isVisible());
    EXPECT_TRUE(Main->Action_Unlock->isVisible());
    EXPECT_EQ(Main->FieldStatusLoginStatus->text(), QString::fromUtf8("锁定"));
    EXPECT_FALSE(Main->Action_Cards->isEnabled());
    EXPECT_FALSE(Main->Action_Database->isEnabled());
    EXPECT_FALSE(Main->ToolButton_System->isEnabled());
    // The encoder search stays enabled while locked.
    EXPECT_TRUE(Main->Action_USB->isEnabled());

    // A command and a right both refuse with the lock message, and nothing happens.
    EXPECT_FALSE(Main->ShowScreen(msCards));
    const int stype = AllStype().DefaultSType();
    Main->SwitchStype(stype);
    EXPECT_EQ(Texts(), QStringList(2, QString::fromUtf8("系统被锁定!")));
    EXPECT_EQ(Main->HostedScreen(), nullptr);

    // A cancelled login keeps the lock; only a successful one lifts it.
    NextLoginAnswer = false;
    Main->Unlock();
    EXPECT_TRUE(Main->Locked());
    NextLoginAnswer = true;
    Main->Unlock();
    EXPECT_FALSE(Main->Locked());
    EXPECT_TRUE(Main->Action_Lock->isVisible());
    EXPECT_TRUE(Main->FieldStatusLoginStatus->text().isEmpty());
    EXPECT_TRUE(Main->ShowScreen(msCards));
}

TEST_F(TMainWindowTest, LockingHidesTheHostedScreenUntilUnlocked)
{
    ASSERT_TRUE(Main->ShowScreen(msControl));
    TFakeScreen *control = Hosted();
    ASSERT_TRUE(control->isVisible());
    Main->Lock();
    // Locking hides the hosted screen behind PanelLocked.
    EXPECT_FALSE(control->isVisible());
    EXPECT_TRUE(Main->PanelLocked->isVisible());
    NextLoginAnswer = false;
    Main->Button_Unlock->click();
    EXPECT_FALSE(control->isVisible()); // a failed login shows nothing
    NextLoginAnswer = true;
    // Button_Unlock asks for the login the same way Unlock does.
    Main->Button_Unlock->click();
    EXPECT_FALSE(Main->Locked());
    EXPECT_TRUE(control->isVisible());
    EXPECT_FALSE(Main->PanelLocked->isVisible());
}

TEST_F(TMainWindowTest, TheWorkstationLocksItselfAfterTheIdleMinutes)
{
    // Two minutes, so the window locks once 120 seconds pass without input.
    WriteFile(QStringLiteral("Config.ini"), "[RUNCONFIG]\nAutoLockMinutes=2\n");
    QDateTime at(QDate(2031, 3, 5), QTime(8, 0));
    SetClockForTest([&at] { return at; }); // after the file: reading it resets the clock
    Main->hide();
    Main->show(); // the setting is read when the window shows
    EXPECT_TRUE(Main->TimerIdle->isActive());
    // After 100 seconds a key press starts the idle time again from that moment.
    at = at.addSecs(100);
    QTest::keyClick(Main.get(), Qt::Key_Shift); // input starts the idle time again
    // 100 seconds since the key, under the 120-second limit, so this check does not lock.
    at = at.addSecs(100);
    Main->CheckIdle();
    EXPECT_FALSE(Main->Locked());
    // 120 seconds since the key, which reaches the limit, so this check locks.
    at = at.addSecs(20);
    Main->CheckIdle();
    EXPECT_TRUE(Main->Locked());
    EXPECT_TRUE(Main->PanelLocked->isVisible());

    // Off by default.
    WriteFile(QStringLiteral("Config.ini"), "");
    // Set again because reading the file resets the clock.
    SetClockForTest([&at] { return at; });
    NextLoginAnswer = true;
    Main->Unlock();
    Main->hide();
    Main->show();
    EXPECT_FALSE(Main->TimerIdle->isActive());
    at = at.addSecs(100000);
    Main->CheckIdle();
    EXPECT_FALSE(Main->Locked());
}

TEST_F(TMainWindowTest, UnlockThroughTheRealDialogCountsDownForTheAutomaticLogin)
{
    WriteFile(QStringLiteral("Config.ini"),
              "[RUNCONFIG]\nLastLoginUser=admin\nAutoLogin=1\nBeforeAutoLogin=1\n");
    // The real login dialog handles the unlock, with its modal loop replaced by one tick; with one
    // second on the countdown that tick logs admin in.
    Main->FLoginDialog = [] { return ShowLoginDialog(); };
    SetLoginExecForTest([](TFrmLogin &w) {
        w.TimerTick();
        return w.result();
    });
    Main->Lock();
    Main->Unlock();
    EXPECT_FALSE(Main->Locked());
    ASSERT_NE(LoginUser(), nullptr);
    EXPECT_EQ(LoginUser()->Data().UserCode, QStringLiteral("admin"));
}

TEST_F(TMainWindowTest, CloseGuardWaitsForTheFirstSecondAndTheLock)
{
    // Within the first second SoftCanColse is still false, so closing is refused.
    Main->close();
    EXPECT_TRUE(Main->isVisible());
    // Set by hand instead of waiting out the first second.
    Main->SoftCanColse = true;
    Main->Lock();
    NextLoginAnswer = false;
    // While locked, closing asks for a login; a cancelled login keeps the window open and does not
    // shut down.
    Main->close();
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(ShutDowns, 0);
    NextLoginAnswer = true;
    // A successful login lets the close go through and shuts down exactly once.
    Main->close();
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(ShutDowns, 1);
}

// After a restore the lists in memory belong to the replaced database: the program ends even
// within the first second and while locked with the login cancelled.
TEST_F(TMainWindowTest, AfterARestoreTheProgramEndsWhateverTheGuards)
{
    Main->Lock();
    NextLoginAnswer = false;
    ASSERT_FALSE(Main->SoftCanColse);
    // EndProgram gets past both guards, the first-second one and the lock.
    Main->EndProgram();
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(ShutDowns, 1);
}

TEST_F(TMainWindowTest, ResultBarTextsColoursAndSweep)
{
    // Success and failure each come with their own fixed text and colour.
    Main->Showresult(true);
    EXPECT_EQ(Main->PanelResult->Text(), QString::fromUtf8("操作成功！"));
    EXPECT_EQ(Main->PanelResult->Color(), QColor(125, 125, 255));
    Main->Showresult(false);
    EXPECT_EQ(Main->PanelResult->Text(), QString::fromUtf8("操作失败！"));
    EXPECT_EQ(Main->PanelResult->Color(), QColor(255, 140, 140));

    // With an encoder status the writer's text comes first.
    encodra::sim::EncoderSimulator::instance().addDevice();
    ASSERT_TRUE(ICWrite().FindUSBWrite());
    int cardno = 0;
    // Reading with no card fails and sets the writer's last error; Showresult puts that error
    // first, then its own failure text, then a hint.
    ASSERT_FALSE(ICWrite().USBReadCardno(cardno)); // no card on the field
    Main->Showresult(false);
    EXPECT_EQ(Main->PanelResult->Text(), QString::fromUtf8("寻卡失败  操作失败！  发卡器上没有卡片？"));
    EXPECT_EQ(ICWrite().GetLastErrorString(), QString::fromUtf8("寻卡失败"));
    // The operation's name comes first.
    Main->Showresult(false, QStringLiteral("读时间卡"));
    EXPECT_EQ(Main->PanelResult->Text(),
              QString::fromUtf8("读时间卡：寻卡失败  操作失败！  发卡器上没有卡片？"));

    // The bar starts at 0 and grows by 24 pixels a tick up to the panel's width.
    Main->TimerMsg->stop();
    // With TimerMsg stopped, only the manual Grow calls below move the bar.
    TResultPanel *bar = Main->PanelResult;
    const int width = bar->width();
    ASSERT_GT(width, 24);
    bar->Start(QStringLiteral("x"), Qt::red);
    // Start sets the bar back to zero width and keeps the colour bar hidden until the first step.
    EXPECT_EQ(bar->BarWidth(), 0);
    EXPECT_TRUE(bar->ColorBar->isHidden());
    EXPECT_TRUE(bar->Grow());
    EXPECT_EQ(bar->BarWidth(), 24);
    EXPECT_FALSE(bar->ColorBar->isHidden());
    // ticks starts at 1 for the Grow above; the loop then counts every further call, including the
    // last one, which returns false. A width of 100 gives 24, 48, 72, 96, 100: five calls, and
    // (100 + 23) / 24 = 5.
    int ticks = 1;
    for (bool more = true; more; ++ticks)
        more = bar->Grow();
    EXPECT_EQ(bar->BarWidth(), width);
    EXPECT_EQ(ticks, (width + 23) / 24);

    // Un-maximised, then maximised: the finished bar covers the whole field again.
    // (the panel may have a minimum width, so the bar follows the width it really got)
    bar->resize(width / 2, bar->height());
    // The panel may refuse the full halving, so the check is only that it shrank; a finished bar
    // follows the width the panel really got.
    EXPECT_LT(bar->width(), width);
    EXPECT_EQ(bar->BarWidth(), bar->width());
    bar->resize(width * 2, bar->height());
    // After growing again, a finished bar fills the new width.
    EXPECT_EQ(bar->BarWidth(), width * 2);
    EXPECT_EQ(bar->ColorBar->width(), width * 2);
    // A sweep still running keeps growing from where it is.
    bar->Start(QStringLiteral("y"), Qt::red);
    // One step of a new sweep leaves the bar at 24, and a resize does not make it jump to the full
    // width.
    bar->Grow();
    bar->resize(width * 3, bar->height());
    EXPECT_EQ(bar->BarWidth(), 24);
}

TEST_F(TMainWindowTest, UsbSearchFindsTheEncoderAndEveryFormRedrawsItsButtons)
{
    ASSERT_TRUE(Main->ShowScreen(msWriter));
    ASSERT_TRUE(Main->ShowScreen(msCards));
    // No encoder found yet, so the first search fails with the failure colour.
    EXPECT_FALSE(ICWrite().BeUSB());
    EXPECT_EQ(Main->FieldStatusEncoder->text(), QString::fromUtf8("发卡器：未找到"));
    Main->Action_USB->trigger();
    EXPECT_TRUE(Main->PanelResult->Text().startsWith(QString::fromUtf8("USB：未找到发卡器")));
    EXPECT_EQ(Main->PanelResult->Color(), QColor(255, 140, 140));
    // The counts are reset, so only the redraws caused by the successful search are counted.
    for (TFakeScreen *s : Created)
        s->SetButtonCalls = 0;
    Plain->SetButtonCalls = 0;
    encodra::sim::EncoderSimulator::instance().addDevice();
    Main->Lock(); // the search is not refused while locked
    Main->Action_USB->trigger();
    EXPECT_TRUE(ICWrite().BeUSB());
    EXPECT_EQ(Main->PanelResult->Text(), QString::fromUtf8("USB：已找到发卡器"));
    EXPECT_EQ(Main->FieldStatusEncoder->text(), QString::fromUtf8("发卡器：已连接"));
    // Each form built so far, list and plain alike, redraws its buttons exactly once after the
    // encoder is found.
    for (TFakeScreen *s : Created)
        EXPECT_EQ(s->SetButtonCalls, 1);
    ASSERT_NE(Plain, nullptr);
    EXPECT_EQ(Plain->SetButtonCalls, 1);
    EXPECT_TRUE(Msgs.Records.isEmpty());
}

TEST_F(TMainWindowTest, ProgressWindowAdvancesAndBreaks)
{
    TFrmProcess &p = FrmProcess();
    // A maximum of three steps; each Process call advances the bar by one and shows its text.
    p.BeginProcess(QStringLiteral("导出"), 3);
    EXPECT_TRUE(p.running);
    EXPECT_FALSE(p.bebreak);
    EXPECT_TRUE(p.Button_Cancel->isVisible());
    p.Process(QStringLiteral("row 1"));
    EXPECT_EQ(p.ProgressBar->value(), 1);
    EXPECT_EQ(p.LabelInfo->text(), QStringLiteral("row 1"));
    p.CanBreak(false);
    EXPECT_FALSE(p.Button_Cancel->isVisible());
    p.CanBreak(true);
    // Cancel sets bebreak, ends running and hides the window.
    p.Button_Cancel->click();
    EXPECT_TRUE(p.bebreak);
    EXPECT_FALSE(p.running);
    EXPECT_FALSE(p.isVisible());

    // OnLoadingEmp(current, total) starts a new run with no cancel button, and total becomes the
    // bar's maximum.
    p.OnLoadingEmp(1, 10);
    EXPECT_TRUE(p.running);
    EXPECT_FALSE(p.bebreak);
    EXPECT_FALSE(p.Button_Cancel->isVisible());
    p.OnLoadingEmp(2, 10);
    EXPECT_EQ(p.ProgressBar->maximum(), 10);
    EXPECT_EQ(p.ProgressBar->value(), 2);
    // Closing the window counts as a break too.
    p.close();
    EXPECT_TRUE(p.bebreak);
}

#include "TestMainWindow.moc"

namespace {

// Runs step on the next modal dialog once its exec() is running.
void OnNextModal(std::function<void(QWidget *)> step)
{
    // A zero-delay single shot fires only once the dialog's exec() loop is running, when the
    // dialog is the active modal widget; if nothing modal is open, the assertion fails.
    QTimer::singleShot(0, [step = std::move(step)] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        step(modal);
    });
}

} // namespace

TEST_F(TMainWindowTest, AppearanceDialogsAskTheirRightAndTheLockTest)
{
    struct RCommand {
        QAction *Action;
        QString Key; // empty: no right asked
        const char *Dialog;
    };
    const QList<RCommand> table {{Main->Action_UIStyle, QStringLiteral("EditStyple"), "TFrmStypeConfig"},
                                 {Main->Action_ToolBar, QString(), "TFrmBttnConfig"}};
    QStringList asked;
    bool allow = false;
    // Records each right that is asked for and answers with allow.
    SetFormPowrCheckForTest([&](const QString &key) {
        asked << key;
        return allow;
    });
    for (const RCommand &c : table) {
        SCOPED_TRACE(c.Dialog);
        EXPECT_TRUE(c.Action->isEnabled());
        QString opened;
        auto closeIt = [&opened](QWidget *modal) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            static_cast<QDialog *>(modal)->reject();
        };
        // Without the right nothing opens; with it the dialog does.
        asked.clear();
        allow = false;
        // A command that asks for no right opens its dialog even while allow is false, so only
        // then is a close prepared; an armed timer with no dialog would fail its assertion.
        if (c.Key.isEmpty())
            OnNextModal(closeIt);
        c.Action->trigger();
        // An empty key means no right is asked for at all.
        EXPECT_EQ(asked, c.Key.isEmpty() ? QStringList() : QStringList {c.Key});
        EXPECT_EQ(opened, c.Key.isEmpty() ? QString::fromLatin1(c.Dialog) : QString());
        allow = true;
        opened.clear();
        OnNextModal(closeIt);
        c.Action->trigger();
        EXPECT_EQ(opened, QString::fromLatin1(c.Dialog));
        // Locked: refused with the lock message.
        Main->Lock();
        Msgs.Clear();
        c.Action->trigger();
        EXPECT_EQ(Texts(), QStringList {QString::fromUtf8("系统被锁定!")});
        NextLoginAnswer = true;
        Main->Unlock();
    }
    // Cleared so that later tests use the real rights check.
    SetFormPowrCheckForTest({});
}

TEST_F(TMainWindowTest, ToolbarTicksApplyAtOnceAndAfterARestart)
{
    auto shown = [this] { return Main->ToolBarMain->actions(); };
    const QList<QAction *> before = shown();
    // ToolItem_System is on the toolbar but is not among ToolBarItems, the items the dialog
    // offers; ToolSpacer1 is one of those items.
    EXPECT_TRUE(before.contains(Main->ToolItem_System));
    EXPECT_FALSE(Main->ToolBarItems().contains(Main->ToolItem_System));
    EXPECT_TRUE(Main->ToolBarItems().contains(Main->ToolSpacer1));

    QStringList offered;
    OnNextModal([&offered](QWidget *modal) {
        auto *dlg = qobject_cast<TFrmBttnConfig *>(modal);
        ASSERT_NE(dlg, nullptr);
        // Every offered row starts ticked, and the row's UserRole data holds the item's key;
        // Action_Log and ToolSpacer1 are unticked, then OK saves the change.
        for (int i = 0; i < dlg->CheckList_Buttons->count(); ++i) {
            QListWidgetItem *row = dlg->CheckList_Buttons->item(i);
            offered << row->text();
            EXPECT_EQ(row->checkState(), Qt::Checked);
            const QString key = row->data(Qt::UserRole).toString();
            if (key == QLatin1String("Action_Log") || key == QLatin1String("ToolSpacer1"))
                row->setCheckState(Qt::Unchecked);
        }
        dlg->BitBtn_OK->click();
    });
    Main->Action_ToolBar->trigger();
    EXPECT_TRUE(offered.contains(QStringLiteral("日志")));
    EXPECT_TRUE(offered.contains(QStringLiteral("分隔线")));
    EXPECT_FALSE(offered.contains(QStringLiteral("系统")));
    // Applied at once: exactly those two items are gone, and the system item stays visible.
    EXPECT_FALSE(shown().contains(Main->Action_Log));
    EXPECT_FALSE(shown().contains(Main->ToolSpacer1));
    EXPECT_TRUE(shown().contains(Main->ToolItem_System));
    EXPECT_TRUE(Main->ToolButton_System->isVisibleTo(Main->ToolBarMain));
    EXPECT_EQ(shown().size(), before.size() - 2);

    // A restarted main window reads the ticks too; the remaining items keep their order.
    Main = std::make_unique<TFrmMain>();
    Main->show();
    QList<QAction *> expected;
    for (QAction *a : Main->ToolBarItems())
        if (a != Main->Action_Log && a != Main->ToolSpacer1)
            expected << a;
    expected.insert(expected.indexOf(Main->Action_About), Main->ToolItem_System);
    EXPECT_EQ(shown(), expected);

    // Ticked again: back in its place.
    ASSERT_TRUE(TBttnConfig().Save({{QStringLiteral("Action_Log"), true}, {QStringLiteral("ToolSpacer1"), true}}).ok());
    Main->ApplyToolBarConfig();
    QList<QAction *> all = Main->ToolBarItems();
    all.insert(all.indexOf(Main->Action_About), Main->ToolItem_System);
    EXPECT_EQ(shown(), all);
    EXPECT_TRUE(Main->ToolButton_System->isVisibleTo(Main->ToolBarMain));
}

namespace {

double Luminance(QRgb c)
{
    // sRGB relative luminance: each channel is linearised, then weighted, so white gives 1 and
    // black 0.
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// The contrast of the drawn text of a control: its most common colour is the background,
// the colour farthest from it is the text.
double TextContrast(const QImage &shot, const QRect &area)
{
    // Alpha is masked off, so each colour is counted once whatever its alpha.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y) & 0xFFFFFF];
    QRgb back = 0;
    int most = -1;
    // On a tie the first colour in hash order is taken as the background.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            back = it.key();
        }
    const double lb = Luminance(back);
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double l = Luminance(it.key());
        // The contrast ratio is (lighter + 0.05) / (darker + 0.05), so black on white gives 21; it
        // starts at 1, the ratio of a colour with itself.
        best = std::max(best, (std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05));
    }
    return best;
}

// Every enabled label, button and edit with a text that the window shows.
QStringList Unreadable(QWidget *window)
{
    // Pending layout and paint events run first, so the grab shows the current state.
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->text();
        // Empty, hidden, disabled, and controls narrower than 8 pixels are skipped.
        if (text.trimmed().isEmpty() || !w->isVisibleTo(window) || !w->isEnabled() || w->width() < 8)
            continue;
        const QRect area(w->mapTo(window, QPoint(0, 0)), w->size());
        // Controls whose area falls partly outside the grab are skipped, so TextContrast reads
        // only pixels inside the image.
        if (!shot.rect().contains(area))
            continue;
        // Below 3.0 the control is reported with its name, text and contrast to one decimal place.
        if (const double c = TextContrast(shot, area); c < 3.0)
            out << QStringLiteral("%1 \"%2\" %3").arg(w->objectName(), text).arg(c, 0, 'f', 1);
    }
    return out;
}

} // namespace

TEST_F(TMainWindowTest, ADarkStyleSetIsReadableEverywhere)
{
    // Two style sets: 0 is the default, and 1 is copied from the test data.
    TIniFile list(Dir.File(QStringLiteral("icConfig/StypeConfig.ini")));
    list.WriteString(QStringLiteral("Stype"), QStringLiteral("0"), QStringLiteral("默认"));
    list.WriteString(QStringLiteral("Stype"), QStringLiteral("1"), QStringLiteral("深色"));
    QDir().mkpath(Dir.File(QStringLiteral("icConfig/Stype/Stype1")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMORA_SOURCE_DIR "/tests/data/DarkStype.ini"),
                            Dir.File(QStringLiteral("icConfig/Stype/Stype1/Stype.ini"))));
    // Reloads the style list so that set 1 is known.
    ResetStypeForTest();
    Main->resize(1100, 700);
    Main->ShowScreen(msWriter);
    // The default style must already be readable before the switch.
    EXPECT_EQ(Unreadable(Main.get()).join(QLatin1Char(',')).toStdString(), "");
    Main->SwitchStype(1);
    EXPECT_EQ(AllStype().DefaultSType(), 1);
    // Menus are windows of their own: they read too.
    const QPalette menu = Main->MenuSystem->palette();
    // Menus must reach a contrast above 4.5 between their text and window colours.
    const double lt = Luminance(menu.color(QPalette::Text).rgb()), lb = Luminance(menu.color(QPalette::Window).rgb());
    EXPECT_GT((std::max(lt, lb) + 0.05) / (std::min(lt, lb) + 0.05), 4.5);
    EXPECT_EQ(Unreadable(Main.get()).join(QLatin1Char(',')).toStdString(), "");

    TFrmStypeConfig editor;
    editor.show();
    // Each page of the style editor is checked in turn, since only the current page is visible in
    // the grab.
    for (int page = 0; page < editor.PageControl->count(); ++page) {
        editor.PageControl->setCurrentIndex(page);
        SCOPED_TRACE(editor.PageControl->tabText(page).toStdString());
        EXPECT_EQ(Unreadable(&editor).join(QLatin1Char(',')).toStdString(), "");
    }
}
