// The login window: typed logins and their refusals, the automatic login with its
// countdown, and a second copy of the program bringing the window to the front.
#include "StartupFixture.h"
#include "UAllConfig.h"
#include "USingleInstance.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TLoginTest : public TStartupFixture {
protected:
    // Shows the window as the login routine does and hands it to the test.
    bool RunLogin(const std::function<void(TFrmLogin &)> &drive)
    {
        // The hook takes the place of the dialog's exec(): drive runs while the window is shown,
        // and the window's own result() afterwards is what the login routine gets back, so every
        // test drives the window synchronously with no event loop.
        SetLoginExecForTest([&drive](TFrmLogin &w) {
            drive(w);
            return w.result();
        });
        // The tests expect true here only when the window ends accepted and a user is logged in,
        // and false for every refusal.
        return ShowLoginDialog();
    }
};

TEST_F(TLoginTest, TypedLoginsThatFailKeepTheWindowOpen)
{
    // A user that exists with NoLoginPower, so the last case gets past the code and password and
    // is refused only for the missing right.
    AddUser(QStringLiteral("nologin"), QStringLiteral("pw"), NoLoginPower);
    struct RCase {
        QString code, password, message;
    };
    // Four refusals in turn: a code of only spaces, which counts as empty because codes are
    // trimmed; a wrong password for admin; an unknown code; and a correct login for the user
    // without the login right.
    const QList<RCase> cases {
        {QStringLiteral("   "), QString(), QString::fromUtf8("请输入用户帐号!")},
        {QStringLiteral("admin"), QStringLiteral("wrong"), QString::fromUtf8("密码错误！")},
        {QStringLiteral("nobody"), QString(), QString::fromUtf8("登录用户错误")},
        {QStringLiteral("nologin"), QStringLiteral("pw"), QString::fromUtf8("您没有该操作的权限!")},
    };
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // Cleared for each case, so Texts() holds only the message this case produced.
        Msgs.Clear();
        bool openAfterOk = false;
        EXPECT_FALSE(RunLogin([&](TFrmLogin &w) {
            w.Edt_UserCode->setText(c.code);
            w.Edt_PassWard->setText(c.password);
            w.BitBtn_OK->click();
            // Read inside the hook, right after the click, because only then is the window still
            // being driven; a refused OK must leave it visible and not accepted.
            openAfterOk = w.isVisible() && w.result() != QDialog::Accepted;
        }));
        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ(Texts(), QStringList {c.message});
        // No refusal leaves a logged-in user behind.
        EXPECT_EQ(LoginUser(), nullptr);
    }
}

TEST_F(TLoginTest, ATypedLoginRemembersTheUserForTheNextStart)
{
    // The file supplies the window's title and the code prefilled from the last run.
    WriteFile(QStringLiteral("Config.ini"),
              "[CLIENT]\nSoftwareName=Site A\n[RUNCONFIG]\nLastLoginUser=somebody\n");
    QString shownUser, shownTitle;
    EXPECT_TRUE(RunLogin([&](TFrmLogin &w) {
        shownUser = w.Edt_UserCode->text();
        shownTitle = w.LabelCaption->text();
        // The spaces are trimmed before the lookup, and no password is typed, so this matches
        // admin only with an empty password.
        w.Edt_UserCode->setText(QStringLiteral(" admin "));
        w.BitBtn_OK->click();
    }));
    EXPECT_EQ(shownUser, QStringLiteral("somebody"));
    EXPECT_EQ(shownTitle, QStringLiteral("Site A"));
    ASSERT_NE(LoginUser(), nullptr);
    EXPECT_EQ(LoginUser()->Data().UserCode, QStringLiteral("admin"));
    // A successful login shows no message at all.
    EXPECT_TRUE(Msgs.Records.isEmpty());
    // Reloading the configuration from disk shows that LastLoginUser was written to the file, not
    // only kept in memory.
    ResetConfigForTest();
    EXPECT_EQ(Config().RunConfig().LastLoginUser, QStringLiteral("admin"));
}

TEST_F(TLoginTest, AutomaticLoginCountsDownThenLogsTheLastUserIn)
{
    WriteFile(QStringLiteral("Config.ini"),
              "[RUNCONFIG]\nLastLoginUser=admin\nAutoLogin=1\nBeforeAutoLogin=2\n");
    QString afterFirstTick;
    bool openAfterFirstTick = false;
    EXPECT_TRUE(RunLogin([&](TFrmLogin &w) {
        // The countdown timer is already running when the window is first shown.
        EXPECT_TRUE(w.Timer1->isActive());
        // Ticks are called by hand rather than waiting on Timer1, so each call is one second: 2
        // becomes 1 here, and the second call reaches zero and logs in.
        w.TimerTick();
        afterFirstTick = w.LBLTime->text();
        // After a single tick the countdown is not finished, so the window must not be accepted
        // yet.
        openAfterFirstTick = w.result() != QDialog::Accepted;
        w.TimerTick();
    }));
    EXPECT_EQ(afterFirstTick, QString::fromUtf8("自动登录时间:1秒"));
    EXPECT_TRUE(openAfterFirstTick);
    ASSERT_NE(LoginUser(), nullptr);
    EXPECT_EQ(LoginUser()->Data().UserID, 1);
}

TEST_F(TLoginTest, AutomaticLoginOfAMissingUserFailsAndTheWindowStays)
{
    WriteFile(QStringLiteral("Config.ini"),
              "[RUNCONFIG]\nLastLoginUser=gone\nAutoLogin=1\nBeforeAutoLogin=1\n");
    QString label;
    bool open = false, timerStopped = false;
    EXPECT_FALSE(RunLogin([&](TFrmLogin &w) {
        w.TimerTick();
        label = w.LBLTime->text();
        open = w.isVisible();
        // A failed automatic login stops the timer and leaves the window open, so the user can
        // still type a login.
        timerStopped = !w.Timer1->isActive();
    }));
    EXPECT_EQ(label, QString::fromUtf8("自动登录失败! "));
    EXPECT_TRUE(open);
    EXPECT_TRUE(timerStopped);
    EXPECT_EQ(LoginUser(), nullptr);
}

TEST_F(TLoginTest, NoCountdownWithoutAutoLoginOrWithoutSeconds)
{
    // Three settings that must give no countdown: zero seconds, a negative count, and AutoLogin
    // off.
    for (const QByteArray &ini : {QByteArray("[RUNCONFIG]\nAutoLogin=1\nBeforeAutoLogin=0\n"),
                                  QByteArray("[RUNCONFIG]\nAutoLogin=1\nBeforeAutoLogin=-3\n"),
                                  QByteArray("[RUNCONFIG]\nAutoLogin=0\nBeforeAutoLogin=1\n")}) {
        SCOPED_TRACE(ini.toStdString());
        WriteFile(QStringLiteral("Config.ini"), ini);
        bool labelShown = true;
        EXPECT_FALSE(RunLogin([&](TFrmLogin &w) {
            // Three ticks by hand must neither log anyone in nor show the time label.
            for (int i = 0; i < 3; ++i)
                w.TimerTick();
            // isHidden reads the label's own flag, so it does not depend on whether the window
            // itself is shown.
            labelShown = !w.LBLTime->isHidden();
        }));
        EXPECT_FALSE(labelShown);
        EXPECT_EQ(LoginUser(), nullptr);
    }
}

TEST_F(TLoginTest, ASecondCopyBringsTheOpenLoginWindowToTheFront)
{
    QTemporaryDir run;
    // The socket is named inside a temporary directory, so the test never meets a running copy of
    // the program and leaves no file behind.
    const QString name = run.filePath(QStringLiteral("Lumora_AcsSoft_test"));
    TSingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    // The first instance owns the server; each raise request it receives calls RaiseLoginWindow,
    // and the spy counts the requests.
    QObject::connect(&first, &TSingleInstance::RaiseRequested, &RaiseLoginWindow);
    QSignalSpy raised(&first, &TSingleInstance::RaiseRequested);

    bool restored = false;
    RunLogin([&](TFrmLogin &w) {
        // Minimised first, so a restored window proves that the request reached it.
        w.showMinimized();
        // Built inside the hook, while the login window is open, just as a second start of the
        // program would be.
        TSingleInstance second(name);
        EXPECT_TRUE(second.SendRaiseToRunning());
        // The request arrives through the event loop, so the spy has to wait for it instead of
        // checking at once.
        EXPECT_TRUE(raised.wait(5000));
        restored = !w.isMinimized();
    });
    EXPECT_TRUE(restored);
    EXPECT_EQ(raised.count(), 1);

    // Without a login window open the request changes nothing; a stranger's text is ignored.
    TSingleInstance third(name);
    // The third request still emits RaiseRequested; with no login window open, RaiseLoginWindow
    // has nothing to bring forward.
    EXPECT_TRUE(third.SendRaiseToRunning());
    EXPECT_TRUE(raised.wait(5000));
    // A plain socket that sends some other text must not emit the signal; the 300 ms wait gives it
    // time to arrive.
    QLocalSocket stranger;
    stranger.connectToServer(name);
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("hello\n");
    stranger.waitForBytesWritten(1000);
    EXPECT_FALSE(raised.wait(300));
    // Two signals in all, one for each SendRaiseToRunning.
    EXPECT_EQ(raised.count(), 2);
}

TEST_F(TLoginTest, TheGuardReplacesAStaleSocketAndFindsNoCopyThere)
{
    QTemporaryDir run;
    const QString name = run.filePath(QStringLiteral("Lumora_AcsSoft_stale"));
    {
        // A copy that ended without cleaning up leaves its socket file behind.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        // Binding a Unix socket and closing it without unlinking leaves the socket file in place,
        // with no server behind it.
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        // The path must leave room for the terminating zero, which the zero-initialised addr
        // already provides.
        ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
        memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        ::close(fd);
        ASSERT_TRUE(QFileInfo::exists(name));
    }
    TSingleInstance guard(name);
    // Connecting to the stale file fails, so no running copy is reported.
    EXPECT_FALSE(guard.SendRaiseToRunning());
    // Listen succeeds even though the file already exists, and afterwards a new instance can
    // connect to it.
    EXPECT_TRUE(guard.Listen());
    TSingleInstance other(name);
    EXPECT_TRUE(other.SendRaiseToRunning());
    // Only part of the default name is checked, not the full path.
    EXPECT_TRUE(TSingleInstance::DefaultServerName().contains(QStringLiteral("Lumora_AcsSoft")));
}
