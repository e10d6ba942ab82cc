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
#include "UFrmLog.h"
#include "UFrmMain.h"
#include "UFrmMainScreens.h"
#include "UFrmUser.h"
#include "UFrmWriter.h"
#include "UStypeControls.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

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
        SetMainScreenFactoryForTest([this](TMainScreen kind) -> TBBFrm * {
            if (kind == msWriter)
                return Plain = new TFakePlainScreen;
            auto *s = new TFakeScreen(kind);
            Created << s;
            return s;
        });
        ASSERT_TRUE(AllUser().Login(QStringLiteral("admin"), QString()));
        Main = std::make_unique<TFrmMain>();
        Main->FOnShutDown = [this] { ++ShutDowns; };
        Main->FLoginDialog = [this] { return NextLoginAnswer; };
        Main->show();
    }
    void TearDown() override
    {
        Main.reset();
        TStartupFixture::TearDown();
    }
    TFakeScreen *Hosted() const { return qobject_cast<TFakeScreen *>(Main->HostedScreen()); }

    std::unique_ptr<TFrmMain> Main;
    QList<TFakeScreen *> Created;
    TFakePlainScreen *Plain = nullptr;
    int ShutDowns = 0;
    bool NextLoginAnswer = false;
};

TEST_F(TMainWindowTest, HostedScreensReportToTheStatusBarAndAreKept)
{
    ASSERT_TRUE(Main->ShowScreen(msControl));
    TFakeScreen *control = Hosted();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Kind, msControl);
    EXPECT_EQ(Main->NowFrmManager, control);
    EXPECT_TRUE(Main->Action_Dev->isChecked());
    EXPECT_EQ(control->parentWidget(), static_cast<QWidget *>(Main->PanelClient));
    EXPECT_EQ(Main->FieldStatusviewNum->text(), QString::fromUtf8("数量：0")); // repeated at hosting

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
    EXPECT_EQ(Hosted(), control); // created once, then brought to the front
    EXPECT_EQ(Created.size(), 2);
    EXPECT_EQ(Main->FieldStatusviewNum->text(), QString::fromUtf8("数量：5"));

    // A screen of another kind: no list screen in front, and Escape does not hide it.
    ASSERT_TRUE(Main->ShowScreen(msWriter));
    EXPECT_EQ(Main->HostedScreen(), Plain);
    EXPECT_EQ(Main->NowFrmManager, nullptr);
    QTest::keyClick(Plain, Qt::Key_Escape);
    EXPECT_TRUE(Plain->isVisible());
}

TEST_F(TMainWindowTest, StartFormChoosesTheScreenInFrontAfterCardManagement)
{
    const QList<QPair<int, TMainScreen>> cases {{7, msCards}, {-1, msCards}, {1, msControl},
                                                {4, msBlack}, {0, msWriter}, {StartFormHome, msHome}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        Main->ShowStartScreen(c.first);
        ASSERT_NE(Main->HostedScreen(), nullptr);
        EXPECT_EQ(Main->HostedScreen(), ExistingMainScreen(c.second));
    }
}

TEST_F(TMainWindowTest, ScreensAndDialogsNotBuiltStayDisabled)
{
    SetMainScreenFactoryForTest({});
    Main->UpdateStatus();
    for (QAction *a : {Main->Action_Black, Main->Action_UIStyle, Main->Action_ToolBar})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction *a : {Main->Action_Home, Main->Action_Write, Main->Action_Dev, Main->Action_Access,
                       Main->Action_Cards, Main->Action_Log, Main->Action_User, Main->Action_Option,
                       Main->Action_DBMng,
                       Main->Action_Database, Main->Action_ChangePassword, Main->Action_USB,
                       Main->Action_About, Main->Action_Exit, Main->Action_Lock})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(Main->ShowScreen(msBlack));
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
    writer->showResult(true, writer->Btn_MakeMaster->text());
    EXPECT_EQ(Main->PanelResult->Text(), QString::fromUtf8("制作母卡：操作成功！"));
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
        ASSERT_TRUE(Main->ShowScreen(msHome));
        Main->Lock();
        Msgs.Clear();
        home->StepButtons[step.first]->click();
        EXPECT_EQ(Texts(), QStringList {QString::fromUtf8("系统被锁定!")});
        EXPECT_EQ(Main->HostedScreen(), home);
        NextLoginAnswer = true;
        Main->Unlock();
        home->StepButtons[step.first]->click();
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
    EXPECT_TRUE(Main->Action_USB->isEnabled());

    // A command and a right both refuse with the lock message, and nothing happens.
    EXPECT_FALSE(Main->ShowScreen(msCards));
    const int stype = AllStype().DefaultSType();
    Main->SwitchStype(stype);
    EXPECT_EQ(Texts(), QStringList(2, QString::fromUtf8("系统被锁定!")));
    EXPECT_EQ(Main->HostedScreen(), nullptr);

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
    EXPECT_FALSE(control->isVisible());
    EXPECT_TRUE(Main->PanelLocked->isVisible());
    NextLoginAnswer = false;
    Main->Button_Unlock->click();
    EXPECT_FALSE(control->isVisible()); // a failed login shows nothing
    NextLoginAnswer = true;
    Main->Button_Unlock->click();
    EXPECT_FALSE(Main->Locked());
    EXPECT_TRUE(control->isVisible());
    EXPECT_FALSE(Main->PanelLocked->isVisible());
}

TEST_F(TMainWindowTest, TheWorkstationLocksItselfAfterTheIdleMinutes)
{
    WriteFile(QStringLiteral("Config.ini"), "[RUNCONFIG]\nAutoLockMinutes=2\n");
    QDateTime at(QDate(2031, 3, 5), QTime(8, 0));
    SetClockForTest([&at] { return at; }); // after the file: reading it resets the clock
    Main->hide();
    Main->show(); // the setting is read when the window shows
    EXPECT_TRUE(Main->TimerIdle->isActive());
    at = at.addSecs(100);
    QTest::keyClick(Main.get(), Qt::Key_Shift); // input starts the idle time again
    at = at.addSecs(100);
    Main->CheckIdle();
    EXPECT_FALSE(Main->Locked());
    at = at.addSecs(20);
    Main->CheckIdle();
    EXPECT_TRUE(Main->Locked());
    EXPECT_TRUE(Main->PanelLocked->isVisible());

    // Off by default.
    WriteFile(QStringLiteral("Config.ini"), "");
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
    Main->close();
    EXPECT_TRUE(Main->isVisible());
    Main->SoftCanColse = true;
    Main->Lock();
    NextLoginAnswer = false;
    Main->close();
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(ShutDowns, 0);
    NextLoginAnswer = true;
    Main->close();
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(ShutDowns, 1);
}

TEST_F(TMainWindowTest, ResultBarTextsColoursAndSweep)
{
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
    TResultPanel *bar = Main->PanelResult;
    const int width = bar->width();
    ASSERT_GT(width, 24);
    bar->Start(QStringLiteral("x"), Qt::red);
    EXPECT_EQ(bar->BarWidth(), 0);
    EXPECT_TRUE(bar->ColorBar->isHidden());
    EXPECT_TRUE(bar->Grow());
    EXPECT_EQ(bar->BarWidth(), 24);
    EXPECT_FALSE(bar->ColorBar->isHidden());
    int ticks = 1;
    for (bool more = true; more; ++ticks)
        more = bar->Grow();
    EXPECT_EQ(bar->BarWidth(), width);
    EXPECT_EQ(ticks, (width + 23) / 24);

    // Un-maximised, then maximised: the finished bar covers the whole field again.
    // (the panel may have a minimum width, so the bar follows the width it really got)
    bar->resize(width / 2, bar->height());
    EXPECT_LT(bar->width(), width);
    EXPECT_EQ(bar->BarWidth(), bar->width());
    bar->resize(width * 2, bar->height());
    EXPECT_EQ(bar->BarWidth(), width * 2);
    EXPECT_EQ(bar->ColorBar->width(), width * 2);
    // A sweep still running keeps growing from where it is.
    bar->Start(QStringLiteral("y"), Qt::red);
    bar->Grow();
    bar->resize(width * 3, bar->height());
    EXPECT_EQ(bar->BarWidth(), 24);
}

TEST_F(TMainWindowTest, UsbSearchFindsTheEncoderAndEveryFormRedrawsItsButtons)
{
    ASSERT_TRUE(Main->ShowScreen(msWriter));
    ASSERT_TRUE(Main->ShowScreen(msCards));
    EXPECT_FALSE(ICWrite().BeUSB());
    EXPECT_EQ(Main->FieldStatusEncoder->text(), QString::fromUtf8("发卡器：未找到"));
    Main->Action_USB->trigger();
    EXPECT_TRUE(Main->PanelResult->Text().startsWith(QString::fromUtf8("USB：未找到发卡器")));
    EXPECT_EQ(Main->PanelResult->Color(), QColor(255, 140, 140));
    for (TFakeScreen *s : Created)
        s->SetButtonCalls = 0;
    Plain->SetButtonCalls = 0;
    encodra::sim::EncoderSimulator::instance().addDevice();
    Main->Lock(); // the search is not refused while locked
    Main->Action_USB->trigger();
    EXPECT_TRUE(ICWrite().BeUSB());
    EXPECT_EQ(Main->PanelResult->Text(), QString::fromUtf8("USB：已找到发卡器"));
    EXPECT_EQ(Main->FieldStatusEncoder->text(), QString::fromUtf8("发卡器：已连接"));
    for (TFakeScreen *s : Created)
        EXPECT_EQ(s->SetButtonCalls, 1);
    ASSERT_NE(Plain, nullptr);
    EXPECT_EQ(Plain->SetButtonCalls, 1);
    EXPECT_TRUE(Msgs.Records.isEmpty());
}

TEST_F(TMainWindowTest, ProgressWindowAdvancesAndBreaks)
{
    TFrmProcess &p = FrmProcess();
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
    p.Button_Cancel->click();
    EXPECT_TRUE(p.bebreak);
    EXPECT_FALSE(p.running);
    EXPECT_FALSE(p.isVisible());

    p.OnLoadingEmp(1, 10);
    EXPECT_TRUE(p.running);
    EXPECT_FALSE(p.bebreak);
    EXPECT_FALSE(p.Button_Cancel->isVisible());
    p.OnLoadingEmp(2, 10);
    EXPECT_EQ(p.ProgressBar->maximum(), 10);
    EXPECT_EQ(p.ProgressBar->value(), 2);
    p.close();
    EXPECT_TRUE(p.bebreak);
}

#include "TestMainWindow.moc"
