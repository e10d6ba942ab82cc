/*
 * Builds the login dialog and logs a user in by one of two paths. The first is the OK button,
 * which checks the code and password through the user registry. The second, when automatic login
 * is on, is a one-second countdown that logs in LastLoginUser without a password when it reaches
 * zero. Both paths stop Timer1 and accept the dialog, and a manual login also stores the trimmed
 * code as LastLoginUser. ShowLoginDialog creates the window, publishes it through OpenWindow while
 * it runs so RaiseLoginWindow can reach it, and deletes it afterwards; a test hook can replace the
 * modal run.
 */
#include "UFrmLogin.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllUser.h"
#include "UFrmStart.h"
#include "UMessages.h"
#include "UPublicObjectGui.h"
#include "UStype.h"
#include "UStypeControls.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<TFrmLogin> &OpenWindow()
{
    // A function-local static, so the pointer exists on first use; being a QPointer, it turns null
    // by itself if the window is destroyed elsewhere.
    static QPointer<TFrmLogin> window;
    return window;
}

std::function<int(TFrmLogin &)> &TestExec()
{
    // Stays empty unless SetLoginExecForTest stored a function; ShowLoginDialog checks it on every
    // call.
    static std::function<int(TFrmLogin &)> exec;
    return exec;
}

} // namespace

TFrmLogin::TFrmLogin(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    QWidget *client = ClientArea();
    auto *box = new QVBoxLayout(client);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    PanelTitle = new TStypePanel(client);
    PanelTitle->setObjectName(QStringLiteral("PanelTitle"));
    auto *title = new QHBoxLayout(PanelTitle);
    title->setContentsMargins(16, 12, 16, 12);
    title->setSpacing(12);
    ImageLogin = new QLabel(PanelTitle);
    ImageLogin->setObjectName(QStringLiteral("ImageLogin"));
    ImageLogin->hide();
    LabelCaption = new QLabel(PanelTitle);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    QFont big = LabelCaption->font();
    // Scales the caption's own size, so a 9-point font becomes 13.5 points.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    LabelCaption->setFont(big);
    title->addWidget(ImageLogin);
    title->addWidget(LabelCaption, 1);
    box->addWidget(PanelTitle);

    ImageBack = new QLabel(client);
    ImageBack->setObjectName(QStringLiteral("ImageBack"));
    ImageBack->setAlignment(Qt::AlignCenter);
    ImageBack->hide();
    box->addWidget(ImageBack);

    auto *fields = new QGridLayout;
    fields->setContentsMargins(28, 18, 28, 8);
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(10);
    Label_UserCode = new QLabel(QStringLiteral("用户："), client);
    Label_UserCode->setObjectName(QStringLiteral("Label_UserCode"));
    // The initial text only lasts until the first show: showEvent overwrites it with LastLoginUser
    // every time, even when that is empty.
    Edt_UserCode = new QLineEdit(QStringLiteral("admin"), client);
    Edt_UserCode->setObjectName(QStringLiteral("Edt_UserCode"));
    Edt_UserCode->setMaxLength(12);
    Label_PassWard = new QLabel(QStringLiteral("密码："), client);
    Label_PassWard->setObjectName(QStringLiteral("Label_PassWard"));
    Edt_PassWard = new QLineEdit(client);
    Edt_PassWard->setObjectName(QStringLiteral("Edt_PassWard"));
    Edt_PassWard->setMaxLength(12);
    Edt_PassWard->setEchoMode(QLineEdit::Password);
    LBLTime = new QLabel(client);
    LBLTime->setObjectName(QStringLiteral("LBLTime"));
    LBLTime->hide();
    fields->addWidget(Label_UserCode, 0, 0);
    fields->addWidget(Edt_UserCode, 0, 1);
    fields->addWidget(Label_PassWard, 1, 0);
    fields->addWidget(Edt_PassWard, 1, 1);
    // The countdown label spans both columns and stays hidden until the first tick that shows a
    // countdown.
    fields->addWidget(LBLTime, 2, 0, 1, 2);
    fields->setColumnStretch(1, 1);
    box->addLayout(fields);
    box->addStretch(1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is only set up here; showEvent starts it and OKClick, reject, Cancel or the end of
    // the countdown stop it.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { TimerTick(); });
    // Stops the countdown as soon as Cancel is clicked, so no automatic login can fire while the
    // dialog closes.
    connect(BitBtn_Cancel, &QPushButton::clicked, Timer1, &QTimer::stop);

    // Only panels, pictures, labels and lines are listed; the two edit fields are left out and
    // keep their normal mouse behaviour.
    for (QWidget *w : std::initializer_list<QWidget *> {PanelBack, PanelBottom, LineTop, SeparatorLine,
                                                        PanelTitle, ImageLogin, ImageBack, LabelCaption,
                                                        Label_UserCode, Label_PassWard, LBLTime})
        AttachMouseDown(w);
    setMinimumWidth(380);
}

TFrmLogin::~TFrmLogin() = default;

void TFrmLogin::loadImages()
{
    const TAllStype &st = AllStype();
    ShowStyleImage(ImageLogin, st.ReadImage(QStringLiteral("FormLogin"), QStringLiteral("FormLoginICO")));
    ShowStyleImage(ImageBack,
                   st.ReadImage(QStringLiteral("FormLogin"), QStringLiteral("FormLoginBackImage")));
}

void TFrmLogin::loadStype()
{
    TBFrmEdit::loadStype();
    const TAllStype &st = AllStype();
    st.ApplyPanel(PanelTitle, QStringLiteral("FormLogin"));
    st.ApplyLine(LineTop, QStringLiteral("FormLoginTopLine"));
}

void TFrmLogin::showEvent(QShowEvent *event)
{
    const RRunConfig &run = Config().RunConfig();
    Edt_UserCode->setText(run.LastLoginUser);
    // The countdown restarts from the configured number of seconds on every show, for example
    // again after an unlock.
    logtime = run.BeforeAutoLogin;
    Timer1->start();
    const QString name = Config().Software().SoftwareName;
    setWindowTitle(name);
    LabelCaption->setText(name);
    LabelCaption->setVisible(!name.isEmpty());
    TBFrmEdit::showEvent(event);
    // The user name is prefilled, so focus goes to the password when there is a name and to the
    // user field otherwise.
    if (Edt_UserCode->text().isEmpty())
        Edt_UserCode->setFocus();
    else
        Edt_PassWard->setFocus();
}

void TFrmLogin::OKClick()
{
    TBFrmEdit::OKClick();
    const QString code = Edt_UserCode->text().trimmed();
    // The code is trimmed first, so a code of only spaces counts as empty.
    if (code.isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("PlsUserCode"), QStringLiteral("请输入用户帐号!")));
        Edt_UserCode->setFocus();
        return;
    }
    // On failure the timer is not stopped, so a running automatic-login countdown carries on.
    if (!AllUser().Login(code, Edt_PassWard->text()))
        return; // the registry showed why
    Timer1->stop();
    RRunConfig run = Config().RunConfig();
    // Stored as it was checked, so that the automatic login finds the same user.
    run.LastLoginUser = code;
    const TStatus saved = Config().SetRunConfig(run);
    // A failed save is reported but does not undo the login; the dialog is accepted anyway.
    if (!saved)
        Messages().Error(saved.error());
    accept();
}

void TFrmLogin::reject()
{
    Timer1->stop();
    TBFrmEdit::reject();
}

void TFrmLogin::TimerTick()
{
    const RRunConfig &run = Config().RunConfig();
    if (!run.AutoLogin)
        return;
    // A count of zero or less is reset to BeforeAutoLogin and nothing is shown on that tick;
    // counting starts on the next one.
    if (logtime <= 0) {
        logtime = run.BeforeAutoLogin;
        return;
    }
    // With BeforeAutoLogin = 5 the label reads 4, 3, 2, 1, 0 on successive ticks, and the login is
    // attempted on the fifth tick, about five seconds after showing.
    --logtime;
    LBLTime->setText(LangStr(QStringLiteral("AutoLginTime"), QStringLiteral("自动登录时间:"))
                     + QString::number(logtime) + LangStr(QStringLiteral("Second"), QStringLiteral("秒")));
    LBLTime->show();
    if (logtime > 0)
        return;
    Timer1->stop();
    // The registry data is initialised before the passwordless login of the stored user; on
    // failure the timer stays stopped and only the failure text remains.
    AllUser().InitAllData();
    if (AllUser().LoginWithoutPassword(run.LastLoginUser)) {
        accept();
        return;
    }
    LBLTime->setText(LangStr(QStringLiteral("AutoLoginFail"), QStringLiteral("自动登录失败! ")));
}

void TFrmLogin::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool ShowLoginDialog(QWidget *parent)
{
    QPointer<TFrmLogin> window = new TFrmLogin(parent);
    OpenWindow() = window;
    // Rejected is the result if neither branch sets another value.
    int result = QDialog::Rejected;
    // In test mode the window is set up and shown as exec would, but the test function decides the
    // result instead of a modal loop.
    if (TestExec()) {
        window->InitForm();
        window->show();
        result = TestExec()(*window);
    } else {
        result = window->exec();
    }
    // The published pointer is cleared before deletion, so RaiseLoginWindow never reaches a window
    // being destroyed; deleting a null pointer is harmless if the window already went away.
    OpenWindow() = nullptr;
    delete window.data();
    return result == QDialog::Accepted;
}

TFrmLogin *OpenLoginWindow()
{
    return OpenWindow().data();
}

void RaiseLoginWindow()
{
    if (TFrmLogin *w = OpenWindow())
        w->BringToFront();
}

void SetLoginExecForTest(std::function<int(TFrmLogin &)> exec)
{
    TestExec() = std::move(exec);
}
