/*
 * Adds or edits one RICControl held in ControlData. The caller sets ControlData, with ControlID 0
 * for a new controller, before exec and reads it after acceptance. FormShow fills the fields on
 * every showing. OKClick checks the fields, writes them back into ControlData and stores the
 * record through AllControl's AddControl or EditControl, keeping the dialog open when the store is
 * refused.
 */
#include "UFrmEditControl.h"

#include "UAllControl.h"
#include "UAllLanguage.h"
#include "UMessages.h"
#include "UPublicObject.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

TFrmEditControl::TFrmEditControl(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("编辑控制器"));
    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(20, 16, 20, 16);
    form->setVerticalSpacing(10);

    Label_Name = new QLabel(QStringLiteral("名称："), ClientArea());
    Label_Name->setObjectName(QStringLiteral("Label_Name"));
    Edit_Name = new QLineEdit(QStringLiteral(" "), ClientArea());
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    Edit_Name->setMaxLength(40);
    Label_Serial = new QLabel(QStringLiteral("序列号："), ClientArea());
    Label_Serial->setObjectName(QStringLiteral("Label_Serial"));
    Edit_Serial = new QLineEdit(ClientArea());
    Edit_Serial->setObjectName(QStringLiteral("Edit_Serial"));
    // Eight characters for the serial and three for the address; three digits are enough for the 0
    // to 255 range that OKClick checks.
    Edit_Serial->setMaxLength(8);
    Label_Address = new QLabel(QStringLiteral("地址："), ClientArea());
    Label_Address->setObjectName(QStringLiteral("Label_Address"));
    EditAddress = new QLineEdit(QStringLiteral("1"), ClientArea());
    EditAddress->setObjectName(QStringLiteral("EditAddress"));
    EditAddress->setMaxLength(3);
    EditAddress->setMaximumWidth(80);
    CheckBox_isST = new QCheckBox(QStringLiteral("不联网电梯"), ClientArea());
    CheckBox_isST->setObjectName(QStringLiteral("CheckBox_isST"));

    form->addRow(Label_Name, Edit_Name);
    form->addRow(Label_Serial, Edit_Serial);
    form->addRow(Label_Address, EditAddress);
    form->addRow(QString(), CheckBox_isST);
    resize(380, 240);
}

void TFrmEditControl::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmEditControl::FormShow()
{
    // Only the serial is cleared. For a new controller the name, address and check box keep what
    // the previous use left, and the title stays "new".
    Edit_Serial->clear();
    setWindowTitle(LangStr(QStringLiteral("NewController"), QStringLiteral("新增控制器")));
    if (ControlData.ControlID != 0) {
        setWindowTitle(LangStr(QStringLiteral("EditController"), QStringLiteral("编辑控制器")));
        Edit_Name->setText(ControlData.ControlName);
        Edit_Serial->setText(ControlData.SerialNo);
        EditAddress->setText(QString::number(ControlData.Address));
        CheckBox_isST->setChecked(ControlData.isST);
    }
    Edit_Name->setFocus();
}

void TFrmEditControl::OKClick()
{
    TBFrmEdit::OKClick();
    const QString name = Edit_Name->text().trimmed();
    const QString serial = Edit_Serial->text().trimmed();
    // Checks run in order, name, then serial, then address; the first failure reports its message
    // and leaves the dialog open with nothing stored.
    if (name.isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("NameisNull"), QStringLiteral("名称不能为空!")));
        return;
    }
    if (serial.isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("SerialisNull"), QStringLiteral("序列号不能为空!")));
        return;
    }
    bool numeric = false;
    // toInt fails on "12a" or an empty text. "300" parses but is over 255, and "-1" is under 0;
    // all three are refused by the next check.
    const int address = EditAddress->text().trimmed().toInt(&numeric);
    if (!numeric || address < 0 || address > 255) {
        Messages().Error(LangStr(QStringLiteral("AddressErr"), QStringLiteral("编号输入错误！"))
                         + QLatin1Char(' ')
                         + LangStr(QStringLiteral("NumMustAMax"), QStringLiteral("必须是数字，且小于"))
                         + QStringLiteral("255"));
        return;
    }
    // ControlData is written before the store, so after a refused store it holds the entered
    // values rather than the old ones.
    ControlData.ControlName = name;
    ControlData.SerialNo = serial;
    ControlData.Address = address;
    ControlData.isST = CheckBox_isST->isChecked();
    // A refused store (a serial number another controller has) says why; the dialog stays
    // open for a correction.
    const bool ok = ControlData.ControlID != 0 ? AllControl().EditControl(ControlData)
                                               : AllControl().AddControl(ControlData);
    // Accepting closes the dialog, and ControlData then holds what was stored, which the list
    // copies into its row.
    if (ok) {
        accept();
        return;
    }
    if (AllControl().LastRSI() == RSI_M_Changed) {
        FormShow(); // changed on another workstation: the stored controller is shown (and said)
        return;
    }
    // A taken serial is named in the message. Any other failure goes to DoTRSI, and a failure that
    // reports RSI_M_OK is shown as RSI_M_Other, so a refused store never reads as success.
    if (AllControl().LastRSI() == RSI_M_Exist)
        Messages().Error(LangStr(QStringLiteral("SerialExists"), QStringLiteral("序列号已被其它控制器使用！"))
                         + QLatin1Char(' ') + serial);
    else
        PublicObject().DoTRSI(AllControl().LastRSI() == RSI_M_OK ? RSI_M_Other : AllControl().LastRSI());
}
