/*
 * Builds the encoder page: a step list for a new site, a warning shown while no encoder is found,
 * and four groups for the master card, encoder authorisation, card registration and time cards.
 * Each button handler checks its power name and calls the matching ICWrite USB operation; some log
 * through AllLog. Every handler reports through showResult, which records the operation's caption
 * and hands the outcome to the fOnshowResult callback when one is set. SetButton enables the
 * buttons from ICWrite().BeUSB() at construction and on every show, and a one-second timer keeps
 * the clock label current only while the page is visible. RegisterBlankCard and
 * CancelCardRegistration are free functions, also called by the card-issue dialog.
 */
#include "UFrmWriter.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UClock.h"
#include "UFormLangGui.h"
#include "UFormPower.h"
#include "UICWrite.h"
#include "UMessages.h"
#include "UPublicFun.h"
#include "UPublicObject.h"
#include "UStype.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, bool wrap = false)
{
    auto *l = new QLabel(text, parent);
    // The object name lets lookups by name find the control, as the tooltip lookup in this file
    // does for buttons.
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(wrap);
    return l;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Not auto-default, so the button does not become a dialog's default button on focus; all card
    // buttons share one minimum width.
    b->setAutoDefault(false);
    b->setMinimumWidth(120);
    return b;
}

QGroupBox *MakeGroup(QWidget *parent, const char *name, const QString &title)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

// A button with its explanation beside it.
void AddButtonRow(QGridLayout *grid, int row, QPushButton *button, QLabel *info)
{
    grid->addWidget(button, row, 0, Qt::AlignTop);
    // With no explanation, column 1 of that row stays empty.
    if (info)
        grid->addWidget(info, row, 1);
}

// Default hints of the buttons; the caption file may translate them.
struct RHint {
    const char *Button;
    const char *Text;
};
// Each Button key must match an object name given in the constructor; a key with no matching
// button gets no tooltip, because findChild returns null.
const RHint Hints[] = {
    {"Btn_MakeMaster", "用发卡器制作一个母卡，每个项目必须有一个母卡。"},
    {"Btn_CancelMaster", "注销一个母卡。"},
    {"Btn_Auth", "用母卡给发卡器授权，每次断电后必须授权，发卡器才能使用。"},
    {"Btn_UnAuth", "直接清除发卡器的授权，使其不能进行授权操作。"},
    {"Btn_RegCard", "用发卡器注册一个空白卡片。"},
    {"Btn_UnRegCard", "用发卡器注销卡片。"},
    {"Btn_TimeCard", "到设备上刷卡，同步时间"},
};

} // namespace

TFrmWriter::TFrmWriter(QWidget *parent)
    : TBFrm(parent)
{
    setWindowTitle(QStringLiteral("写卡器"));

    QWidget *page = nullptr;
    QVBoxLayout *main = ScrollingPage(&page);

    // The order of work on a new site, before anything else on the screen. One label per
    // step: a caption file keeps each text on one line.
    auto *order = new QFrame(page);
    order->setFrameShape(QFrame::StyledPanel);
    auto *orderLines = new QVBoxLayout(order);
    orderLines->setContentsMargins(10, 8, 10, 8);
    orderLines->setSpacing(4);
    Label_Order = MakeLabel(order, "Label_Order", QStringLiteral("使用顺序："));
    QFont bold = Label_Order->font();
    bold.setBold(true);
    Label_Order->setFont(bold);
    orderLines->addWidget(Label_Order);
    Label_Step1 = MakeLabel(
        order, "Label_Step1",
        QStringLiteral("① 制作母卡：在发卡器上放一张空白卡，制作本项目的母卡（每个项目必须有一个母卡）。"),
        true);
    Label_Step2
        = MakeLabel(order, "Label_Step2",
                    QStringLiteral("② 发卡器授权：用母卡给发卡器授权；发卡器每次断电后都要重新授权。"), true);
    Label_Step3 = MakeLabel(
        order, "Label_Step3",
        QStringLiteral("③ 卡片注册：注册空白卡片，注册后的卡片才能写入权限、黑名单或时间。"), true);
    Label_Step4 = MakeLabel(order, "Label_Step4",
                            QStringLiteral("④ 时间卡：制作时间卡，到设备上刷卡同步设备时间。"), true);
    for (QLabel *l : {Label_Step1, Label_Step2, Label_Step3, Label_Step4})
        orderLines->addWidget(l);
    main->addWidget(order);

    Label_NoEncoder
        = MakeLabel(page, "Label_NoEncoder",
                    QStringLiteral("未找到发卡器：请连接发卡器，然后点击工具栏的“USB”重新查找。"), true);
    // The warning is red; SetButton shows it exactly when the card buttons are disabled.
    Label_NoEncoder->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    main->addWidget(Label_NoEncoder);

    auto *panels = new QGridLayout;
    panels->setSpacing(12);
    main->addLayout(panels);

    // ① Master card
    GroupBox_Master = MakeGroup(page, "GroupBox_Master", QStringLiteral("① 母卡"));
    {
        auto *g = new QGridLayout(GroupBox_Master);
        g->setColumnStretch(1, 1);
        Label_Sector = MakeLabel(GroupBox_Master, "Label_Sector", QStringLiteral("注册卡扇区："));
        Edit_Sector = new QLineEdit(GroupBox_Master);
        Edit_Sector->setObjectName(QStringLiteral("Edit_Sector"));
        // The sector comes from Config().ICSector() at each show and cannot be edited here;
        // MakeMasterClick still checks the value before sending it.
        Edit_Sector->setEnabled(false);
        Edit_Sector->setMaximumWidth(120);
        Label_SectorInfo
            = MakeLabel(GroupBox_Master, "Label_SectorInfo",
                        QStringLiteral("注册空白卡使用的扇区，包括后面的一个扇区都被使用掉。"), true);
        Label_Password = MakeLabel(GroupBox_Master, "Label_Password", QStringLiteral("授权密码："));
        Edit_Password = new QLineEdit(GroupBox_Master);
        Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
        Edit_Password->setEchoMode(QLineEdit::Password);
        // At most six characters, matching the length MakeMasterClick passes to VarSLong.
        Edit_Password->setMaxLength(6);
        Edit_Password->setMaximumWidth(120);
        Label_Password2 = MakeLabel(GroupBox_Master, "Label_Password2", QStringLiteral("确认密码："));
        Edit_Password2 = new QLineEdit(GroupBox_Master);
        Edit_Password2->setObjectName(QStringLiteral("Edit_Password2"));
        Edit_Password2->setEchoMode(QLineEdit::Password);
        Edit_Password2->setMaxLength(6);
        Edit_Password2->setMaximumWidth(120);
        Btn_MakeMaster = MakeButton(GroupBox_Master, "Btn_MakeMaster", QStringLiteral("制作母卡"));
        Label_MakeMasterInfo = MakeLabel(
            GroupBox_Master, "Label_MakeMasterInfo",
            QStringLiteral("在发卡器上放一张空白卡，制作一个母卡，请牢记密码。母卡不能做其它用途。"), true);
        Btn_CancelMaster = MakeButton(GroupBox_Master, "Btn_CancelMaster", QStringLiteral("注销母卡"));
        Label_CancelMasterInfo = MakeLabel(GroupBox_Master, "Label_CancelMasterInfo",
                                           QStringLiteral("销毁母卡，变为一个空白卡。"), true);

        auto *boxes = new QGridLayout;
        boxes->addWidget(Label_Sector, 0, 0);
        boxes->addWidget(Edit_Sector, 0, 1);
        boxes->addWidget(Label_SectorInfo, 1, 0, 1, 3);
        boxes->addWidget(Label_Password, 2, 0);
        boxes->addWidget(Edit_Password, 2, 1);
        boxes->addWidget(Label_Password2, 3, 0);
        boxes->addWidget(Edit_Password2, 3, 1);
        boxes->setColumnStretch(2, 1);
        // The fields take rows 0 to 2 and columns 0 to 1 of the group, so the buttons start at row
        // 3.
        g->addLayout(boxes, 0, 0, 3, 2);
        AddButtonRow(g, 3, Btn_MakeMaster, Label_MakeMasterInfo);
        AddButtonRow(g, 4, Btn_CancelMaster, Label_CancelMasterInfo);
        g->setRowStretch(5, 1);
    }
    panels->addWidget(GroupBox_Master, 0, 0);

    // ② Encoder authorisation
    GroupBox_Writer = MakeGroup(page, "GroupBox_Writer", QStringLiteral("② 发卡器授权"));
    {
        auto *g = new QGridLayout(GroupBox_Writer);
        g->setColumnStretch(1, 1);
        Label_AuthInfo
            = MakeLabel(GroupBox_Writer, "Label_AuthInfo",
                        QStringLiteral("发卡器在发卡前必须用母卡授权后才能注册新卡、注销卡片。"), true);
        Btn_Auth = MakeButton(GroupBox_Writer, "Btn_Auth", QStringLiteral("发卡器授权"));
        Btn_UnAuth = MakeButton(GroupBox_Writer, "Btn_UnAuth", QStringLiteral("清除发卡器授权"));
        g->addWidget(Label_AuthInfo, 0, 0, 1, 2);
        AddButtonRow(g, 1, Btn_Auth, nullptr);
        AddButtonRow(g, 2, Btn_UnAuth, nullptr);
        g->setRowStretch(3, 1);
    }
    panels->addWidget(GroupBox_Writer, 0, 1);

    // ③ Card registration
    GroupBox_Register = MakeGroup(page, "GroupBox_Register", QStringLiteral("③ 卡片注册"));
    {
        auto *g = new QGridLayout(GroupBox_Register);
        g->setColumnStretch(1, 1);
        Btn_RegCard = MakeButton(GroupBox_Register, "Btn_RegCard", QStringLiteral("空白卡片注册"));
        Label_RegCardInfo = MakeLabel(GroupBox_Register, "Label_RegCardInfo",
                                      QStringLiteral("对空白的卡片加密注册，注册后的卡片才可以授权。"), true);
        Btn_UnRegCard = MakeButton(GroupBox_Register, "Btn_UnRegCard", QStringLiteral("卡片注销"));
        Label_UnRegCardInfo = MakeLabel(GroupBox_Register, "Label_UnRegCardInfo",
                                        QStringLiteral("销毁注册的加密卡片。"), true);
        AddButtonRow(g, 0, Btn_RegCard, Label_RegCardInfo);
        AddButtonRow(g, 1, Btn_UnRegCard, Label_UnRegCardInfo);
        g->setRowStretch(2, 1);
    }
    panels->addWidget(GroupBox_Register, 1, 0);

    // ④ Time card
    GroupBox_Time = MakeGroup(page, "GroupBox_Time", QStringLiteral("④ 时间卡"));
    {
        auto *g = new QGridLayout(GroupBox_Time);
        g->setColumnStretch(1, 1);
        Btn_TimeCard = MakeButton(GroupBox_Time, "Btn_TimeCard", QStringLiteral("制作时间卡"));
        Btn_ReadTime = MakeButton(GroupBox_Time, "Btn_ReadTime", QStringLiteral("读时间卡"));
        Label_NowCaption = MakeLabel(GroupBox_Time, "Label_NowCaption", QStringLiteral("当前时间："));
        Label_CardTimeCaption
            = MakeLabel(GroupBox_Time, "Label_CardTimeCaption", QStringLiteral("时间卡时间："));
        // Value lines carry no name: the caption file must not hold a clock reading.
        Label_Now = new QLabel(GroupBox_Time);
        Label_CardTime = new QLabel(GroupBox_Time);
        QFont big = Label_Now->font();
        big.setBold(true);
        Label_Now->setFont(big);
        Label_CardTime->setFont(big);
        g->addWidget(Label_NowCaption, 0, 0);
        g->addWidget(Label_Now, 0, 1);
        AddButtonRow(g, 1, Btn_TimeCard, nullptr);
        AddButtonRow(g, 2, Btn_ReadTime, nullptr);
        g->addWidget(Label_CardTimeCaption, 3, 0);
        g->addWidget(Label_CardTime, 3, 1);
        g->setRowStretch(4, 1);
    }
    panels->addWidget(GroupBox_Time, 1, 1);
    panels->setColumnStretch(0, 1);
    panels->setColumnStretch(1, 1);
    main->addStretch(1);

    // The clock ticks once a second, started in showEvent and stopped in hideEvent.
    TimerClock = new QTimer(this);
    TimerClock->setObjectName(QStringLiteral("TimerClock"));
    TimerClock->setInterval(1000);
    connect(TimerClock, &QTimer::timeout, this, &TFrmWriter::ShowClock);

    connect(Btn_MakeMaster, &QPushButton::clicked, this, &TFrmWriter::MakeMasterClick);
    connect(Btn_CancelMaster, &QPushButton::clicked, this, &TFrmWriter::CancelMasterClick);
    connect(Btn_Auth, &QPushButton::clicked, this, &TFrmWriter::AuthClick);
    connect(Btn_UnAuth, &QPushButton::clicked, this, &TFrmWriter::UnAuthClick);
    connect(Btn_RegCard, &QPushButton::clicked, this, &TFrmWriter::RegCardClick);
    connect(Btn_UnRegCard, &QPushButton::clicked, this, &TFrmWriter::UnRegCardClick);
    connect(Btn_TimeCard, &QPushButton::clicked, this, &TFrmWriter::TimeCardClick);
    connect(Btn_ReadTime, &QPushButton::clicked, this, &TFrmWriter::ReadTimeClick);

    // The built-in hints are used until loadLanguage replaces them with the caption file's text.
    for (const RHint &h : Hints)
        if (auto *b = findChild<QPushButton *>(QLatin1String(h.Button)))
            b->setToolTip(QString::fromUtf8(h.Text));
    SetButton();
}

QString TFrmWriter::DateTimeText(const QDateTime &moment)
{
    return TPublicFun::DateTimeText(moment);
}

void TFrmWriter::loadLanguage()
{
    TBFrm::loadLanguage();
    // Hints are texts of their own, under <button>Hint.
    const QString page = FormSection(this);
    for (const RHint &h : Hints)
        if (auto *b = findChild<QPushButton *>(QLatin1String(h.Button)))
            b->setToolTip(CaptionLang().GetStr(page, QLatin1String(h.Button) + QStringLiteral("Hint"),
                                               QString::fromUtf8(h.Text)));
}

QList<QPushButton *> TFrmWriter::CardButtons() const
{
    // These are the eight buttons whose enabled state SetButton ties to the encoder.
    return {Btn_MakeMaster, Btn_CancelMaster, Btn_Auth,     Btn_UnAuth,
            Btn_RegCard,    Btn_UnRegCard,    Btn_TimeCard, Btn_ReadTime};
}

void TFrmWriter::SetButton()
{
    const bool present = ICWrite().BeUSB();
    for (QPushButton *b : CardButtons())
        b->setEnabled(present);
    Label_NoEncoder->setVisible(!present);
}

void TFrmWriter::showEvent(QShowEvent *event)
{
    TBFrm::showEvent(event);
    // On each show the sector is refreshed from configuration and both password boxes are emptied,
    // so a password never survives hiding the page.
    Edit_Sector->setText(QString::number(Config().ICSector()));
    Edit_Password->clear();
    Edit_Password2->clear();
    SetButton();
    // The clock is filled before the timer starts, so it shows at once instead of a second later.
    ShowClock();
    TimerClock->start();
}

void TFrmWriter::hideEvent(QHideEvent *event)
{
    // The timer stops before the base class hides the page, so the clock does not tick while
    // hidden.
    TimerClock->stop();
    TBFrm::hideEvent(event);
}

void TFrmWriter::ShowClock()
{
    Label_Now->setText(DateTimeText(Now()));
}

void TFrmWriter::showResult(bool Res, const QString &operation)
{
    // The caption is stored before the callback, so a handler reading ResultOperation sees this
    // operation. With no callback set, only the caption is kept.
    ResultOperation = operation;
    if (fOnshowResult)
        fOnshowResult(Res);
}

void TFrmWriter::MakeMasterClick()
{
    if (!FormHasPowr(QStringLiteral("MastCard")))
        return;
    const QString password = Edit_Password->text().trimmed();
    // An empty password is refused before any other check.
    if (password.isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("PINisNull"), QStringLiteral("密码不能为空！")));
        return;
    }
    if (!PublicObject().VarSLong(6, password, LangStr(QStringLiteral("Password"), QStringLiteral("密码"))))
        return;
    // A mistyped master-card password cannot be found out later: it is typed twice.
    if (Edit_Password2->text().trimmed() != password) {
        Messages().Error(LangStr(QStringLiteral("PINRepeatErr"), QStringLiteral("两次输入的密码不一致！")));
        Edit_Password2->clear();
        Edit_Password2->setFocus();
        return;
    }
    // The sector travels as one byte: a configured value beyond it must not wrap around.
    const QString sectorText = Edit_Sector->text().trimmed();
    // The sector must be numeric and at most 255. For example, "300" is refused instead of being
    // sent as 44 after the byte cast.
    if (!PublicObject().VarIsNumeric(sectorText,
                                     LangStr(QStringLiteral("RegSector"), QStringLiteral("注册卡扇区")), 255))
        return;
    const bool ok = ICWrite().USBRegistMainCard(quint8(sectorText.toInt()), password);
    Edit_Password->clear(); // the password does not stay on the screen
    Edit_Password2->clear();
    // The log records the sector text, never the password.
    AllLog().AddLog(LangStr(QStringLiteral("RegMastCard"), QStringLiteral("注册母卡")), sectorText, ok);
    showResult(ok, Btn_MakeMaster->text());
}

void TFrmWriter::CancelMasterClick()
{
    if (!FormHasPowr(QStringLiteral("CelMastCard")))
        return;
    // Cancelling the master card is confirmed first.
    if (!PublicObject().IsReadDelete(
            LangStr(QStringLiteral("AreUnregMainCard"), QStringLiteral("是否注销母卡？"))))
        return;
    const bool ok = ICWrite().USBUnRegistMainCard();
    AllLog().AddLog(LangStr(QStringLiteral("UnRegMastCard"), QStringLiteral("注销母卡")), QString(), ok);
    showResult(ok, Btn_CancelMaster->text());
}

void TFrmWriter::AuthClick()
{
    if (!FormHasPowr(QStringLiteral("Writer")))
        return;
    // Authorising and clearing the authorisation are reported but not logged.
    showResult(ICWrite().USBAuthWriter(), Btn_Auth->text());
}

void TFrmWriter::UnAuthClick()
{
    if (!FormHasPowr(QStringLiteral("CelWriter")))
        return;
    if (!PublicObject().IsReadDelete(
            LangStr(QStringLiteral("AreClearReaderBuffer"), QStringLiteral("是否清除发卡器的授权？"))))
        return;
    showResult(ICWrite().USBUnAuthWriter(), Btn_UnAuth->text());
}

void TFrmWriter::RegCardClick()
{
    if (!FormHasPowr(QStringLiteral("RegCard")))
        return;
    showResult(RegisterBlankCard(), Btn_RegCard->text());
}

void TFrmWriter::UnRegCardClick()
{
    if (!FormHasPowr(QStringLiteral("CelRegCard")))
        return;
    showResult(CancelCardRegistration(), Btn_UnRegCard->text());
}

void TFrmWriter::TimeCardClick()
{
    if (!FormHasPowr(QStringLiteral("RegTimeCard")))
        return;
    int card = 0;
    // The time is written only when the card number could be read, and that number is passed to
    // the write.
    const bool ok = ICWrite().USBReadCardno(card) && ICWrite().USBWiteTime(card);
    AllLog().AddLog(LangStr(QStringLiteral("RegTimeCard"), QStringLiteral("制作时间卡")), QString(), ok);
    showResult(ok, Btn_TimeCard->text());
}

void TFrmWriter::ReadTimeClick()
{
    if (!FormHasPowr(QStringLiteral("CelRegTimeCard")))
        return;
    // The label is cleared first, so a failed read leaves it empty instead of showing an earlier
    // card's time.
    Label_CardTime->clear();
    quint8 year = 0, month = 0, day = 0, week = 0, hour = 0, minute = 0, second = 0;
    const bool ok = ICWrite().USBReadGetCardTime(year, month, day, week, hour, minute, second);
    showResult(ok, Btn_ReadTime->text());
    if (!ok)
        return;
    QDateTime at;
    // When the fields do not form a valid moment the label stays empty, even though showResult
    // already reported success.
    if (TPublicFun::GetDateTimeX(at, year, month, day, hour, minute, second))
        Label_CardTime->setText(DateTimeText(at));
}

// There is no power check here: both callers shown check "RegCard" before calling. The outcome is
// logged either way.
bool RegisterBlankCard()
{
    const bool ok = ICWrite().USBRegistICCard();
    AllLog().AddLog(LangStr(QStringLiteral("RegCard"), QStringLiteral("卡片注册")), QString(), ok);
    return ok;
}

bool CancelCardRegistration()
{
    // Like registration, this has no power check of its own; both callers check "CelRegCard"
    // first.
    const bool ok = ICWrite().USBUnRegistICCard();
    AllLog().AddLog(LangStr(QStringLiteral("UnRegCard"), QStringLiteral("卡片注销")), QStringLiteral(" "),
                    ok);
    return ok;
}
