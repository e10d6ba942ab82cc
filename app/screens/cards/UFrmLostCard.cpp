/*
 * Runs the lost-card dialog for the one person held in FPerson. "仅挂失" (LostClick) reports the
 * current card lost through AllEmployee().ReportLost. OK (ReplaceClick) checks the new number,
 * stores the replacement through AllEmployee().ReplaceCard and, if ticked, writes the permission
 * to the card on the encoder. After either store the person is reloaded by ID and shown again, and
 * FChanged tells the caller something was stored. Outcomes go to Label_Result; OK does not close
 * the dialog.
 */
#include "UFrmLostCard.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllLostCard.h"
#include "UCardIssue.h"
#include "UEmployee.h"
#include "UFormPower.h"
#include "UICWrite.h"
#include "UMessages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString Lang(const char *key, const char *def)
{
    // Keys are plain Latin-1, while the defaults are read as UTF-8 so that this file's Chinese
    // texts come through intact.
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

bool HasCard(const REmployee &e)
{
    // A person has a card only when the stored number converts to a non-zero encoder number;
    // empty, "0" and unconvertible numbers all count as no card.
    return Config().EncoderCardFromShown(e.CardNo).value_or(0) != 0;
}

} // namespace

TFrmLostCard::TFrmLostCard(const REmpData &person, QWidget *parent)
    : TBFrmEdit(parent)
    , FPerson(person)
{
    setObjectName(QStringLiteral("FrmLostCard"));
    setWindowTitle(Lang("LostCardTitle", "挂失补卡"));
    auto *form = new QFormLayout(ClientArea());
    Label_Person = new QLabel(ClientArea());
    Label_OldCard = new QLabel(ClientArea());
    form->addRow(Lang("LostPerson", "人员："), Label_Person);
    form->addRow(Lang("LostOldCard", "当前卡号："), Label_OldCard);
    auto *row = new QHBoxLayout;
    Edit_NewCard = new QLineEdit(ClientArea());
    Edit_NewCard->setObjectName(QStringLiteral("Edit_NewCard"));
    Edit_NewCard->setMaxLength(20);
    Btn_ReadCardNo = new QPushButton(Lang("ReadCardNo", "读卡号"), ClientArea());
    Btn_ReadCardNo->setObjectName(QStringLiteral("Btn_ReadCardNo"));
    row->addWidget(Edit_NewCard, 1);
    row->addWidget(Btn_ReadCardNo);
    form->addRow(Lang("LostNewCard", "新卡号："), row);
    Check_Write = new QCheckBox(Lang("LostWriteNew", "补卡后写入权限（新卡放在发卡器上）"), ClientArea());
    Check_Write->setObjectName(QStringLiteral("Check_Write"));
    form->addRow(QString(), Check_Write);
    Label_Result = new QLabel(ClientArea());
    Label_Result->setObjectName(QStringLiteral("Label_Result"));
    Label_Result->setWordWrap(true);
    Label_Result->setMinimumHeight(3 * Label_Result->fontMetrics().lineSpacing()); // the outcome in full
    form->addRow(QString(), Label_Result);

    Btn_Lost = new QPushButton(Lang("LostOnly", "仅挂失"), this);
    Btn_Lost->setObjectName(QStringLiteral("Btn_Lost"));
    Btn_Lost->setToolTip(Lang("LostOnlyHint", "卡号列入黑名单待写卡，人员暂时无卡"));
    // "仅挂失" goes first in the button row, and OK is relabelled as the combined action.
    ButtonRow()->insertWidget(0, Btn_Lost);
    BitBtn_OK->setText(Lang("LostCardTitle", "挂失补卡"));

    // Encoder presence is read once, at construction: reading and writing are offered only when
    // the encoder was found, and writing is then ticked by default.
    const bool encoder = ICWrite().BeUSB();
    Btn_ReadCardNo->setEnabled(encoder);
    Check_Write->setEnabled(encoder);
    Check_Write->setChecked(encoder);
    connect(Btn_Lost, &QPushButton::clicked, this, &TFrmLostCard::LostClick);
    connect(Btn_ReadCardNo, &QPushButton::clicked, this, &TFrmLostCard::ReadCardNoClick);
    ShowPerson();
    resize(460, sizeHint().height());
}

void TFrmLostCard::ShowPerson()
{
    const REmployee &e = FPerson.Emp;
    Label_Person->setText(e.EmployeeName + QStringLiteral(" (") + e.EmployeeCode + QLatin1Char(')'));
    Label_OldCard->setText(HasCard(e) ? e.CardNo.trimmed() : Lang("NoCardNow", "无卡"));
    // Without a card there is nothing to report lost; LostClick checks again on its own.
    Btn_Lost->setEnabled(HasCard(e));
}

void TFrmLostCard::LostClick()
{
    if (!FormHasPowr(QStringLiteral("SetBlackCard")) || !HasCard(FPerson.Emp))
        return;
    const QString number = FPerson.Emp.CardNo.trimmed();
    if (!MsgLang().AskToDo(Lang("LostReasonLost", "挂失"), QLatin1Char(' ') + FPerson.Emp.EmployeeName + QLatin1Char(' ')
                                                        + Lang("CardNo", "卡号") + QLatin1Char(' ') + number))
        return;
    // On a refused store FPerson and the display stay as they were.
    if (!AllEmployee().ReportLost(FPerson)) {
        Label_Result->setText(Lang("LostFailed", "挂失未能保存"));
        return;
    }
    FChanged = true;
    // The person is reloaded so that the labels and Person() show whatever ReportLost stored.
    FPerson = AllEmployee().GeREmpDataByID(FPerson.Emp.EmployeeID);
    ShowPerson();
    // The number was taken before the reload, so the message names the card that was reported.
    Label_Result->setText(Lang("LostDone", "已挂失：卡号 %1 已列入黑名单，请制作黑名单卡。").arg(number));
}

void TFrmLostCard::ReadCardNoClick()
{
    int card = 0;
    // A failed read leaves the box as it was and shows the encoder's last error.
    if (!ICWrite().USBReadCardno(card)) {
        Label_Result->setText(ICWrite().GetLastErrorString());
        return;
    }
    Edit_NewCard->setText(Config().ShownCardFromEncoder(card));
}

void TFrmLostCard::OKClick()
{
    ReplaceClick();
}

void TFrmLostCard::ReplaceClick()
{
    // Replacing needs both the blacklist power and the issue power.
    if (!FormHasPowr(QStringLiteral("SetBlackCard")) || !FormHasPowr(QStringLiteral("IsureCard")))
        return;
    const TResult<QString> typed = TAllEmployee::TypedCardNo(Edit_NewCard->text());
    // "0" means no number. The message is TypedCardNo's own error when it refused the text,
    // otherwise a request for a number.
    if (!typed || typed.value() == QLatin1String("0")) {
        Messages().Error(typed ? Lang("NewCardNeeded", "请输入或读取新卡号") : typed.error());
        return;
    }
    // The number is compared as an encoder number, so different display forms of one card match; a
    // number that does not convert becomes 0.
    const qint64 number = Config().EncoderCardFromShown(typed.value()).value_or(0);
    if (AllLostCard().IsLost(number)) {
        Messages().Error(Lang("CardIsLost", "该卡已挂失，禁止写卡"));
        return;
    }
    if (number == Config().EncoderCardFromShown(FPerson.Emp.CardNo).value_or(0)) {
        Messages().Error(Lang("NewCardSame", "新卡号与当前卡号相同"));
        return;
    }
    // CheckCard returns true when another person already holds the number.
    if (TAllEmployee::CheckCard(true, FPerson.Emp.EmployeeID, typed.value()))
        return; // another person holds it (the message said whom)
    // The old number is taken before ReplaceCard, because the reload below replaces FPerson.
    const QString old = FPerson.Emp.CardNo.trimmed();
    const qint64 oldNumber = Config().EncoderCardFromShown(old).value_or(0);
    if (!AllEmployee().ReplaceCard(FPerson, typed.value())) {
        Label_Result->setText(Lang("ReplaceFailed", "补卡未能保存"));
        return;
    }
    FChanged = true;
    FPerson = AllEmployee().GeREmpDataByID(FPerson.Emp.EmployeeID);
    ShowPerson();
    QString text = Lang("ReplaceDone", "已补卡：新卡号 %1。").arg(typed.value());
    // The old number is mentioned only when the person had one and it is now on the lost list.
    if (oldNumber != 0 && AllLostCard().IsLost(oldNumber))
        text += QLatin1Char(' ') + Lang("ReplaceOldLost", "旧卡号 %1 已列入黑名单。").arg(old);
    // The permission is written for the reloaded person, so the card gets the stored number's
    // permission.
    if (Check_Write->isChecked() && FormHasPowr(QStringLiteral("WriteAuthCard"))) {
        const TWriteAcsResult written = TCardIssue::WritePermission(FPerson.Emp);
        text += QLatin1Char(' ')
            + (written == TWriteAcsResult::Written ? Lang("ReplaceWritten", "权限已写入新卡。")
                                                   : Lang("ReplaceNotWritten", "权限未写入：") + ICWrite().GetLastErrorString());
    }
    Label_Result->setText(text);
    // After a stored replacement the box empties, so a second OK needs a new number.
    Edit_NewCard->clear();
}
