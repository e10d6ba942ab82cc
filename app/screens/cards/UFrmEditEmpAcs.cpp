/*
 * Builds and drives the card-issue dialog. It has a head row with the person and card number, a
 * row of encoder buttons over a result strip, and a TAcsPanel whose head grid carries the
 * permission choice and the "单独设置" box. FormShow fills the choice from AllAccess, then ShowPerson,
 * ApplyMode, ApplyControlStates and SetButton bring every control in line with Employee. FLoading
 * is raised around each programmatic change so that the combo and checkbox handlers do not count
 * it as an operator edit. Collect moves the controls back into Employee, and Save stores them
 * through AllEmployee for one person only, then copies the result to FStored. CardNoChanged
 * compares against FStored, OKClick falls back to it, and writing to a card first forces a save of
 * anything unsaved.
 */
#include "UFrmEditEmpAcs.h"

#include "UAcsPanel.h"
#include "UAllAccess.h"
#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UCardIssue.h"
#include "UEmployee.h"
#include "UFormPower.h"
#include "UFrmWriter.h"
#include "UICWrite.h"
#include "UMessages.h"
#include "UNamedControls.h"
#include "UPublicObject.h"
#include "UResultLine.h"
#include "UResultPanel.h"
#include "UStypeControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TFrmEditEmpAcs::TFrmEditEmpAcs(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("发卡授权"));
    QWidget *client = ClientArea();
    auto *outer = new QVBoxLayout(client);
    outer->setContentsMargins(12, 12, 12, 8);

    auto *head = new QGridLayout;
    head->setHorizontalSpacing(8);
    Label_Name = MakeLabel(client, "Label_Name", QStringLiteral("姓名："));
    Edit_Name = new QLineEdit(client);
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    // The name is only shown here; for several people ShowPerson puts a fixed text in it instead
    // of a name.
    Edit_Name->setReadOnly(true);
    Label_CardNo = MakeLabel(client, "Label_CardNo", QStringLiteral("卡号："));
    Edit_CardNo = new QLineEdit(client);
    Edit_CardNo->setObjectName(QStringLiteral("Edit_CardNo"));
    Edit_CardNo->setMaxLength(8);
    Btn_ReadCardNo = MakeButton(client, "Btn_ReadCardNo", QStringLiteral("读卡号"));
    Btn_ReadCardNo->setToolTip(QStringLiteral("读出发卡器上卡片的卡号"));
    Label_Access = MakeLabel(client, "Label_Access", QStringLiteral("权限："));
    CBox_Access = new QComboBox(client);
    CBox_Access->setObjectName(QStringLiteral("CBox_Access"));
    CheckBox_Own = new QCheckBox(QStringLiteral("单独设置"), client);
    CheckBox_Own->setObjectName(QStringLiteral("CheckBox_Own"));
    CheckBox_Own->setToolTip(QStringLiteral("为此人单独设置权限，不使用预定义权限"));
    head->addWidget(Label_Name, 0, 0);
    head->addWidget(Edit_Name, 0, 1);
    head->addWidget(Label_CardNo, 0, 2);
    head->addWidget(Edit_CardNo, 0, 3);
    head->addWidget(Btn_ReadCardNo, 0, 4);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    outer->addLayout(head);

    auto *cardRow = new QHBoxLayout;
    Btn_RegCard = MakeButton(client, "Btn_RegCard", QStringLiteral("空白卡片注册"));
    Btn_UnRegCard = MakeButton(client, "Btn_UnRegCard", QStringLiteral("卡片注销"));
    Btn_WriteAcs = MakeButton(client, "Btn_WriteAcs", QStringLiteral("写入权限"));
    Btn_ReadAcs = MakeButton(client, "Btn_ReadAcs", QStringLiteral("读出权限"));
    Btn_Save = MakeButton(client, "Btn_Save", QStringLiteral("保存"));
    Btn_RegCard->setToolTip(QStringLiteral("把发卡器上的空白卡注册为本系统的卡"));
    Btn_UnRegCard->setToolTip(QStringLiteral("注销发卡器上的卡，使它重新成为空白卡"));
    Btn_WriteAcs->setToolTip(QStringLiteral("把此人的权限写入发卡器上此人的卡"));
    Btn_ReadAcs->setToolTip(QStringLiteral("读出发卡器上卡片的权限，作为此人的单独设置"));
    for (QPushButton *b : {Btn_RegCard, Btn_UnRegCard, Btn_WriteAcs, Btn_ReadAcs})
        cardRow->addWidget(b);
    cardRow->addStretch(1);
    cardRow->addWidget(Btn_Save);
    outer->addLayout(cardRow);

    // The strip where ShowResult reports each button's outcome; auto-fill lets it paint its
    // palette background.
    PanelResult = new TResultPanel(client);
    PanelResult->setMinimumHeight(24);
    PanelResult->setAutoFillBackground(true);
    outer->addWidget(PanelResult);

    auto *line = new QFrame(client);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    // The choice heads the permission it shows, beside its level.
    Panel = new TAcsPanel(client);
    Panel->HeadGrid->addWidget(Label_Access, 0, 0);
    Panel->HeadGrid->addWidget(CBox_Access, 0, 1, 1, 2);
    Panel->HeadGrid->addWidget(CheckBox_Own, 0, 3);
    outer->addWidget(Panel, 1);
    Panel->AddTabButtons(PanelBottom, ButtonRow());

    connect(Btn_ReadCardNo, &QPushButton::clicked, this, &TFrmEditEmpAcs::ReadCardNoClick);
    connect(Btn_RegCard, &QPushButton::clicked, this, &TFrmEditEmpAcs::RegCardClick);
    connect(Btn_UnRegCard, &QPushButton::clicked, this, &TFrmEditEmpAcs::UnRegCardClick);
    connect(Btn_WriteAcs, &QPushButton::clicked, this, &TFrmEditEmpAcs::WriteAcsClick);
    connect(Btn_ReadAcs, &QPushButton::clicked, this, &TFrmEditEmpAcs::ReadAcsClick);
    connect(Btn_Save, &QPushButton::clicked, this, &TFrmEditEmpAcs::SaveClick);
    // The FLoading guard keeps FormShow's clear/addItem and SelectAccessEntry from counting as
    // operator changes; without it, opening the dialog would set beChanged, and WriteAcsClick
    // would then ask to save.
    connect(CBox_Access, &QComboBox::currentIndexChanged, this, [this] {
        if (FLoading)
            return;
        beChanged = true;
        ShowChosenPermission();
    });
    // Toggling reruns ApplyMode, which switches the panel between the person's own editable
    // permission and the chosen predefined one, shown read-only.
    connect(CheckBox_Own, &QCheckBox::toggled, this, [this] {
        if (FLoading)
            return;
        beChanged = true;
        ApplyMode();
    });
    // Any edit inside the panel counts as unsaved, which WriteAcsClick checks before touching the
    // card.
    connect(Panel, &TAcsPanel::Changed, this, [this] { beChanged = true; });

    resize(720, 680);
}

void TFrmEditEmpAcs::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only a
    // show made by the application reloads, so a restore keeps the operator's unsaved edits.
    if (!event->spontaneous())
        FormShow();
}

void TFrmEditEmpAcs::FormShow()
{
    // The baseline is taken first: CardNoChanged compares against it, and OKClick hands it back
    // when the save is refused.
    FStored = Employee;
    FLoading = true;
    CBox_Access->clear();
    // Each entry's Value becomes the item data that SelectAccessEntry finds with findData and that
    // Collect and ShowChosenPermission read back as an AccessID.
    for (const RDevInt &entry : AllAccess().ShowInCBox(false))
        CBox_Access->addItem(entry.Name, entry.Value);
    FLoading = false;
    // The previous opening's result is dropped: the strip's message timer stops and the strip
    // restarts with no text in the window colour.
    PanelResult->TimerMsg->stop();
    PanelResult->Start(QString(), palette().color(QPalette::Window));
    // ShowPerson must run before ApplyMode, because ApplyMode reads the checkbox through OwnMode
    // and ShowPerson sets it from the stored AccessID.
    ShowPerson();
    ApplyMode();
    // ApplyControlStates hides the card controls for several people, and SetButton then enables
    // the encoder buttons by encoder presence.
    ApplyControlStates();
    SetButton();
    // This is cleared last, after every step that fills controls or sets a default end date, so
    // that loading never counts as a change.
    beChanged = false;
}

void TFrmEditEmpAcs::ShowPerson()
{
    const REmployee &e = Employee.Emp;
    // For several people there is no single name or card: the box is emptied, ApplyControlStates
    // makes it read-only, and Collect leaves CardNo alone.
    if (EmpCount > 1) {
        Edit_Name->setText(LangStr(QStringLiteral("SCards"), QStringLiteral("多张卡")));
        Edit_CardNo->clear();
    } else {
        Edit_Name->setText(e.EmployeeName);
        // "0" is how a person without a card is stored; the box shows no number for it.
        Edit_CardNo->setText(e.CardNo == QLatin1String("0") ? QString() : e.CardNo);
    }
    FLoading = true;
    // An AccessID of -1 marks a permission of the person's own. The guard keeps the toggled
    // handler from running ApplyMode early and from marking the form changed.
    CheckBox_Own->setChecked(e.AccessID == -1);
    FLoading = false;
}

bool TFrmEditEmpAcs::OwnMode() const
{
    return CheckBox_Own->isChecked();
}

void TFrmEditEmpAcs::SelectAccessEntry(int accessID)
{
    FLoading = true;
    // Zero, -1 or an ID missing from the list all select nothing (index -1). For example, AccessID
    // 5 stored as item data at index 2 selects index 2.
    CBox_Access->setCurrentIndex(accessID > 0 ? CBox_Access->findData(accessID) : -1);
    FLoading = false;
}

void TFrmEditEmpAcs::ApplyMode()
{
    if (OwnMode()) {
        // In own mode the combo shows no entry and cannot be used, so only the panel defines the
        // permission.
        SelectAccessEntry(0);
        CBox_Access->setEnabled(false);
        RAcsData &own = Employee.Emp.AcsData;
        // A person without a permission of their own starts from the validity a new one gets.
        if (EndDateUnset(own.EndDate))
            own.EndDate = DefaultEndDate();
        Panel->ShowAcs(&own, true);
        return;
    }
    CBox_Access->setEnabled(true);
    // Unticking returns to the person's stored choice, not to any earlier selection. A person
    // stored as own (AccessID -1) therefore gets no entry selected, and the panel shows nothing
    // until a choice is made.
    SelectAccessEntry(Employee.Emp.AccessID);
    ShowChosenPermission();
}

void TFrmEditEmpAcs::ShowChosenPermission()
{
    // With nothing selected the id is 0 and the panel is emptied. FShown is a member rather than a
    // local, so the address handed to the panel stays valid after this returns.
    const int id = CBox_Access->currentIndex() >= 0 ? CBox_Access->currentData().toInt() : 0;
    if (id > 0 && AllAccess().GetAccessByID(id, FShown))
        Panel->ShowAcs(&FShown.AcsData, false);
    else
        Panel->ShowNothing();
}

void TFrmEditEmpAcs::ApplyControlStates()
{
    // An EmpCount of 0 is treated like one person.
    const bool one = EmpCount <= 1;
    Edit_CardNo->setReadOnly(!one);
    Btn_ReadCardNo->setVisible(one);
    for (QPushButton *b : {Btn_RegCard, Btn_WriteAcs, Btn_ReadAcs, Btn_UnRegCard})
        b->setVisible(one);
}

void TFrmEditEmpAcs::SetButton()
{
    // Presence is read at each call, so the buttons follow the encoder from one call to the next.
    const bool present = ICWrite().BeUSB();
    for (QPushButton *b : {Btn_RegCard, Btn_UnRegCard, Btn_WriteAcs, Btn_ReadAcs, Btn_ReadCardNo})
        b->setEnabled(present);
}

void TFrmEditEmpAcs::ShowResult(bool ok, const QPushButton *button, bool withStatus)
{
    // The encoder's status code is attached only to a failure with withStatus set. A refused save
    // passes false, gets code 0, and so shows no encoder status.
    QString text = ResultLineText(button->text(), ok, ok || !withStatus ? 0 : ICWrite().USBResult());
    if (!ok && withStatus && ICWrite().CardIncomplete())
        text += QStringLiteral("  ") + TICWrite::CardIncompleteText();
    PanelResult->ShowResult(text, ok);
}

bool TFrmEditEmpAcs::Collect()
{
    const QString card = Edit_CardNo->text().trimmed();
    const bool one = EmpCount <= 1;
    // The numeric check applies only to one person and a non-empty box; an empty box is accepted
    // as no card.
    if (one && !card.isEmpty()
        && !PublicObject().VarIsNumeric(card, LangStr(QStringLiteral("CardNo"), QStringLiteral("卡号"))))
        return false;
    // The number in the form the registry keeps, so that the list shows what was stored.
    const TResult<QString> typed = TAllEmployee::TypedCardNo(card);
    // TypedCardNo is always called, but its refusal stops the save only for one person, whose
    // number it becomes.
    if (one && !typed) {
        Messages().Error(typed.error());
        return false;
    }
    // The use count is checked before the mode split, so it holds for own and predefined
    // permissions alike.
    if (!Panel->CheckCount())
        return false;
    REmployee &e = Employee.Emp;
    if (OwnMode()) {
        // The panel collects into a copy, so refused panel values leave Employee as it was.
        RAcsData acs = e.AcsData;
        if (!Panel->Collect(acs))
            return false;
        e.AcsData = acs;
        e.AccessID = -1;
        e.AcsString = MakeAcsString(acs);
    } else {
        // An empty choice stores AccessID 0.
        e.AccessID = CBox_Access->currentIndex() >= 0 ? CBox_Access->currentData().toInt() : 0;
        // What the registry stores for the choice, so that a caller applying it to several
        // people hands on a consistent record.
        RAcsItem item;
        if (e.AccessID > 0 && AllAccess().GetAccessByID(e.AccessID, item)) {
            e.AcsData = item.AcsData;
            e.AcsString = item.AcsSrting;
        } else {
            // With no usable choice the person's AcsData is kept as it is, and only its string is
            // rebuilt from it.
            e.AcsString = MakeAcsString(e.AcsData);
        }
    }
    // For several people the card number is never touched.
    if (one)
        e.CardNo = typed.value();
    return true;
}

bool TFrmEditEmpAcs::CardNoChanged() const
{
    if (EmpCount > 1)
        return false;
    // Both sides go through TypedCardNo, so a number typed in another accepted form of the same
    // stored number does not count as a change. Text that TypedCardNo refuses is compared trimmed.
    const auto normal = [](const QString &text) {
        const TResult<QString> typed = TAllEmployee::TypedCardNo(text);
        return typed ? typed.value() : text.trimmed();
    };
    return normal(Edit_CardNo->text()) != normal(FStored.Emp.CardNo);
}

bool TFrmEditEmpAcs::Save()
{
    if (!Collect())
        return false;
    // For several people Save succeeds after Collect alone and stores nothing.
    if (EmpCount <= 1 && !AllEmployee().EditEmpCardAcs(Employee, false))
        return false;
    // The baseline moves only after the store succeeded.
    FStored = Employee;
    beChanged = false;
    return true;
}

void TFrmEditEmpAcs::SaveClick()
{
    // Without status, a database refusal is not reported as an encoder failure.
    ShowResult(Save(), Btn_Save, false);
}

void TFrmEditEmpAcs::OKClick()
{
    TBFrmEdit::OKClick();
    if (Save()) {
        // On success the dialog closes with the collected Employee.
        accept();
        return;
    }
    // For several people the caller would apply the unchanged choice to all of them: the
    // operator corrects the value instead.
    if (EmpCount > 1)
        return;
    // One person closes anyway, handing back the person as stored.
    Employee = FStored;
    accept();
}

void TFrmEditEmpAcs::ReadCardNoClick()
{
    // Without an encoder this does nothing and reports nothing.
    if (!ICWrite().BeUSB())
        return;
    int cardNo = 0;
    const bool ok = ICWrite().USBReadCardno(cardNo);
    if (ok)
        Edit_CardNo->setText(Config().ShownCardFromEncoder(cardNo));
    ShowResult(ok, Btn_ReadCardNo);
}

void TFrmEditEmpAcs::RegCardClick()
{
    if (!FormHasPowr(QStringLiteral("RegCard")))
        return;
    ShowResult(RegisterBlankCard(), Btn_RegCard);
}

void TFrmEditEmpAcs::UnRegCardClick()
{
    if (!FormHasPowr(QStringLiteral("CelRegCard")))
        return;
    ShowResult(CancelCardRegistration(), Btn_UnRegCard);
}

void TFrmEditEmpAcs::WriteAcsClick()
{
    if (!FormHasPowr(QStringLiteral("WriteAuthCard")))
        return;
    // A card number read or typed but not saved is an unsaved change like any other: the
    // card is compared with the stored number.
    if (beChanged || CardNoChanged()) {
        if (!Messages().Ask(LangStr(QStringLiteral("UDataChgSave"),
                                    QStringLiteral("数据发送变化,必须先保存,是否保存！"))))
            return;
        // A refused save must not put a permission on the card that the database lacks.
        if (!Save())
            return;
    }
    // Left empty in predefined mode when no entry is chosen; in predefined mode the permission is
    // the one TCardIssue works out from the just-saved person.
    std::optional<RAcsData> permission;
    if (OwnMode())
        permission = Employee.Emp.AcsData;
    else if (CBox_Access->currentIndex() >= 0)
        permission = TCardIssue::EffectivePermission(Employee.Emp);
    // Only a write or a read/write failure goes to the strip; the other outcomes were already
    // reported in a message box.
    switch (TCardIssue::WritePermission(Employee.Emp, permission)) {
    case TWriteAcsResult::Written:
        ShowResult(true, Btn_WriteAcs);
        break;
    case TWriteAcsResult::ReadFailed:
    case TWriteAcsResult::WriteFailed:
        ShowResult(false, Btn_WriteAcs);
        break;
    case TWriteAcsResult::NoPerson:
    case TWriteAcsResult::NoPermission:
    case TWriteAcsResult::CardDiffers: // the box said it
        break;
    }
}

void TFrmEditEmpAcs::ReadAcsClick()
{
    if (!FormHasPowr(QStringLiteral("ReadAuthCard")))
        return;
    REmployee &e = Employee.Emp;
    // A person with ID 0 is not in the database yet, so nothing is read.
    if (e.EmployeeID == 0)
        return;
    const QString card = e.CardNo.trimmed();
    // No card on record ("0" or empty): a failure is shown without encoder status.
    if (card.isEmpty() || card == QLatin1String("0")) {
        ShowResult(false, Btn_ReadAcs, false);
        return;
    }
    // The fields the card does not carry keep the person's values; the end date starts
    // unset so that a card without a valid one is told apart.
    RAcsData acs = e.AcsData;
    acs.EndDate = QDateTime();
    int cardNo = 0;
    const bool ok = ICWrite().USBReadAcs(cardNo, acs);
    // A read that succeeds without a valid end date gets its own message, and the person is left
    // untouched.
    if (ok && !acs.EndDate.isValid()) {
        PanelResult->ShowResult(
            ResultLineText(Btn_ReadAcs->text(), false, 0) + QStringLiteral("  ")
                + LangStr(QStringLiteral("CardNoValidAcs"), QStringLiteral("卡片上没有有效的权限")),
            false);
        return;
    }
    ShowResult(ok, Btn_ReadAcs);
    if (!ok)
        return;
    // The card keeps hours and minutes: the seconds the reader fills in are not the card's.
    acs.EndDate.setTime(QTime(acs.EndDate.time().hour(), acs.EndDate.time().minute()));
    // Shown as a permission of the person's own, marked changed; the person's choice stays
    // as stored until the operator saves.
    e.AcsData = acs;
    // The box is ticked under FLoading and ApplyMode is called directly, so the panel shows the
    // card's values. beChanged is set by hand because the handler was skipped.
    FLoading = true;
    CheckBox_Own->setChecked(true);
    FLoading = false;
    ApplyMode();
    beChanged = true;
}
