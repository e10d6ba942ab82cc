/*
 * Builds and runs the card holder edit dialog: a grid of master-data fields beside a photo tab,
 * with reader and lost-card buttons in the bottom row. Each non-spontaneous show runs FormShow,
 * which picks the visible bottom buttons, clears PhotoChang and copies Employee into the controls
 * through FillControls. OKClick copies Employee into NewEmpData, lays the trimmed control values
 * over it, then edits or adds the person through AllEmployee. It stores the photo afterwards only
 * when the file, paste, delete or card-reading paths set PhotoChang. Button2ChinaClick reads an
 * identity card, and FillFromCard writes its fields into the controls, not into Employee.
 */
#include "UFrmEditEmployee.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UChinaReaders.h"
#include "UClock.h"
#include "UEmployee.h"
#include "UFileDialogs.h"
#include "UFormLangGui.h"
#include "UFormPower.h"
#include "UFrmEdit2Reader.h"
#include "UFrmLostCard.h"
#include "UMessages.h"
#include "UNamedControls.h"
#include "UPublicObjectGui.h"
#include "UStype.h"
#include "UStypeControls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Months subtracted from now for the birthday a fresh dialog starts with: 240 months puts it 20
// years back.
constexpr int BirthdayMonthsBack = 240;

// Drops the edit's time of day so stored dates are always at midnight, whatever time the control
// held.
QDateTime DateOnly(const QDateTimeEdit *edit)
{
    return QDateTime(edit->date(), QTime(0, 0));
}

// Every date control shows the day only and opens a calendar popup; the name set here is the
// object name the control is found by.
QDateTimeEdit *MakeDate(QWidget *parent, const char *name)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

// The texts the gender codes of kinds 0 and 1 stand for.
QString GenderText(int code)
{
    // Any code outside 0 to 2 yields an empty text, which FillFromCard turns into no selected sex.
    switch (code) {
    case 0:
        return QStringLiteral("未知");
    case 1:
        return QStringLiteral("男");
    case 2:
        return QStringLiteral("女");
    default:
        return QString();
    }
}

} // namespace

// The grid has four columns, label and edit twice per row; only the edit columns 1 and 3 stretch,
// so the labels keep their width.
TFrmEditEmployee::TFrmEditEmployee(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("新增人员"));
    QWidget *client = ClientArea();
    auto *outer = new QHBoxLayout(client);
    outer->setContentsMargins(16, 14, 16, 10);
    outer->setSpacing(16);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int row = 0;
    // Every widget gets an object name equal to its member name.
    const auto label = [client](const char *name, const QString &text) {
        auto *l = new QLabel(text, client);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto edit = [client](const char *name) {
        auto *e = new QLineEdit(client);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // Two pairs per row; the address takes the whole width.
    const auto pair = [&](QLabel *l, QWidget *w, int column) {
        // The buddy lets the label's mnemonic move focus to its widget.
        l->setBuddy(w);
        // Column 0 puts the pair in grid columns 0 and 1, column 1 in columns 2 and 3.
        grid->addWidget(l, row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(w, row, column * 2 + 1);
    };
    Label_Code = label("Label_Code", QStringLiteral("工号："));
    Edit_Code = edit("Edit_Code");
    Label_Name = label("Label_Name", QStringLiteral("姓名："));
    Edit_Name = edit("Edit_Name");
    pair(Label_Code, Edit_Code, 0);
    pair(Label_Name, Edit_Name, 1);
    ++row;
    Label_Sex = label("Label_Sex", QStringLiteral("性别："));
    CBox_Sex = new QComboBox(client);
    CBox_Sex->setObjectName(QStringLiteral("CBox_Sex"));
    // The sex items are later found by their data, 0 or 1, in FillControls and OKClick, and by
    // their text in FillFromCard.
    ShowSex(MsgLang(), false, CBox_Sex);
    Label_Birthday = label("Label_Birthday", QStringLiteral("生日："));
    // The grid puts the birthday in the right half of the sex row.
    PT_Birthday = MakeDate(client, "PT_Birthday");
    pair(Label_Sex, CBox_Sex, 0);
    pair(Label_Birthday, PT_Birthday, 1);
    ++row;
    Label_RegDate = label("Label_RegDate", QStringLiteral("登记日期："));
    PT_RegDate = MakeDate(client, "PT_RegDate");
    Label_Phone = label("Label_Phone", QStringLiteral("电话："));
    Edit_Phone = edit("Edit_Phone");
    pair(Label_RegDate, PT_RegDate, 0);
    pair(Label_Phone, Edit_Phone, 1);
    ++row;
    Label_PersonCode = label("Label_PersonCode", QStringLiteral("身份证件："));
    Edit_PersonCode = edit("Edit_PersonCode");
    grid->addWidget(Label_PersonCode, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Spans one row and three columns, from grid column 1 to 3, so the document number gets the
    // width of both edit columns.
    grid->addWidget(Edit_PersonCode, row, 1, 1, 3);
    Label_PersonCode->setBuddy(Edit_PersonCode);
    ++row;
    Label_Note1 = label("Label_Note1", QStringLiteral("备注1："));
    EditNote1 = edit("EditNote1");
    Label_Note2 = label("Label_Note2", QStringLiteral("备注2："));
    EditNote2 = edit("EditNote2");
    pair(Label_Note1, EditNote1, 0);
    pair(Label_Note2, EditNote2, 1);
    ++row;
    Label_Note3 = label("Label_Note3", QStringLiteral("备注3："));
    EditNote3 = edit("EditNote3");
    Label_Note4 = label("Label_Note4", QStringLiteral("备注4："));
    EditNote4 = edit("EditNote4");
    pair(Label_Note3, EditNote3, 0);
    pair(Label_Note4, EditNote4, 1);
    ++row;
    Label_Address = label("Label_Address", QStringLiteral("地址："));
    Edit_Address = edit("Edit_Address");
    grid->addWidget(Label_Address, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(Edit_Address, row, 1, 1, 3);
    Label_Address->setBuddy(Edit_Address);
    ++row;
    // The empty stretching row below the last field keeps the rows packed at the top when the
    // dialog grows taller.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid, 1);

    // The photo page: the picture, and beside it the file and paste buttons.
    PageControl = new QTabWidget(client);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabPhoto = new QWidget(PageControl);
    TabPhoto->setObjectName(QStringLiteral("TabPhoto"));
    PageControl->addTab(TabPhoto, QStringLiteral("相片"));
    auto *photoPage = new QVBoxLayout(TabPhoto);
    photoPage->setContentsMargins(6, 6, 6, 6);
    ImageEmp = new TPhotoBox(TabPhoto);
    ImageEmp->setObjectName(QStringLiteral("ImageEmp"));
    // A fixed 150 by 185 box; proportional display keeps the picture's aspect inside it.
    ImageEmp->SetProportional(true);
    ImageEmp->setFixedSize(150, 185);
    ImageEmp->setFrameShape(QFrame::StyledPanel);
    // The custom policy makes right clicks emit customContextMenuRequested, which opens PopupMenu
    // below.
    ImageEmp->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter lets eventFilter turn a double click on the photo into choosing a file.
    ImageEmp->installEventFilter(this);
    photoPage->addWidget(ImageEmp, 0, Qt::AlignHCenter);
    auto *photoButtons = new QHBoxLayout;
    ButtonFile = MakeButton(TabPhoto, "ButtonFile", QStringLiteral("文件..."));
    Buttonpast = MakeButton(TabPhoto, "Buttonpast", QStringLiteral("粘贴"));
    photoButtons->addWidget(ButtonFile);
    photoButtons->addWidget(Buttonpast);
    photoPage->addLayout(photoButtons);
    photoPage->addStretch(1);
    outer->addWidget(PageControl, 0);

    // Its actions call the same slots as the photo page's buttons, so both paths set PhotoChang
    // alike.
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    const auto action = [this](const char *name, const QString &text) {
        QAction *a = PopupMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    N_Select = action("N_Select", QStringLiteral("选择照片文件..."));
    N_Copy = action("N_Copy", QStringLiteral("复制"));
    N_past = action("N_past", QStringLiteral("粘贴"));
    N_Delete = action("N_Delete", QStringLiteral("删除"));

    // The reader's buttons and its status line share the bottom row, at its left.
    Button2China = MakeButton(PanelBottom, "Button2China", QStringLiteral("读二代证"));
    ButtonReaderSet = MakeButton(PanelBottom, "ButtonReaderSet", QStringLiteral("..."));
    ButtonReaderSet->setMaximumWidth(32);
    Label_ReaderState = new QLabel(PanelBottom);
    Label_ReaderState->setObjectName(QStringLiteral("Label_ReaderState"));
    Label_ReaderState->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Hidden until FormShow decides whether the reader may be used.
    Button2China->hide();
    ButtonReaderSet->hide();
    ButtonRow()->insertWidget(0, Button2China);
    ButtonRow()->insertWidget(1, ButtonReaderSet);
    // The stretch factor 1 lets the status label take the free width between the reader buttons
    // and the standard buttons.
    ButtonRow()->insertWidget(2, Label_ReaderState, 1);
    Button_Lost = MakeButton(PanelBottom, "Button_Lost", QStringLiteral("挂失补卡"));
    // FormShow shows it only for a person that already has a positive EmployeeID.
    Button_Lost->hide();
    ButtonRow()->insertWidget(3, Button_Lost);
    connect(Button_Lost, &QPushButton::clicked, this, &TFrmEditEmployee::LostClick);
    // Runs the lost-card dialog modally on a copy of the person, then writes the dialog's person
    // back into that copy; the result says whether anything changed.
    LostDialog = [this](REmpData &person) {
        TFrmLostCard dlg(person, this);
        dlg.exec();
        person = dlg.Person();
        return dlg.Changed();
    };

    connect(ButtonFile, &QPushButton::clicked, this, &TFrmEditEmployee::N_SelectClick);
    connect(Buttonpast, &QPushButton::clicked, this, &TFrmEditEmployee::N_pastClick);
    connect(N_Select, &QAction::triggered, this, &TFrmEditEmployee::N_SelectClick);
    connect(N_Copy, &QAction::triggered, this, &TFrmEditEmployee::N_CopyClick);
    connect(N_past, &QAction::triggered, this, &TFrmEditEmployee::N_pastClick);
    connect(N_Delete, &QAction::triggered, this, &TFrmEditEmployee::N_DeleteClick);
    connect(ImageEmp, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(ImageEmp->mapToGlobal(at)); });
    connect(Button2China, &QPushButton::clicked, this, &TFrmEditEmployee::Button2ChinaClick);
    connect(ButtonReaderSet, &QPushButton::clicked, this, &TFrmEditEmployee::ButtonReaderSetClick);

    // Start values for a new person; FillControls resets only the registration date, so the
    // birthday keeps whatever was shown before.
    PT_RegDate->setDateTime(Now());
    // Twenty years before now, from the 240-month constant.
    PT_Birthday->setDateTime(AddMonths(Now(), -BirthdayMonthsBack));
    resize(700, 330);
}

void TFrmEditEmployee::loadStype()
{
    // The base styles the common parts first; the photo page, the edits and the four extra buttons
    // get the shared style after it.
    TBFrmEdit::loadStype();
    const TAllStype &st = AllStype();
    st.ApplyPageControl(PageControl);
    st.ApplyEdits(ClientArea(), false);
    st.ApplyButton(ButtonFile);
    st.ApplyButton(Buttonpast);
    st.ApplyButton(Button2China);
    st.ApplyButton(ButtonReaderSet);
}

void TFrmEditEmployee::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; they
    // must not reset what the operator has typed.
    if (!event->spontaneous())
        FormShow();
}

bool TFrmEditEmployee::eventFilter(QObject *watched, QEvent *event)
{
    // The double click is consumed by returning true, so the photo box never handles it itself.
    if (watched == ImageEmp && event->type() == QEvent::MouseButtonDblClick) {
        N_SelectClick();
        return true;
    }
    return TBFrmEdit::eventFilter(watched, event);
}

void TFrmEditEmployee::FormShow()
{
    // The reader works with the first language's texts only.
    const bool reader = LangTypes().DefaultLang() == 0 && Config().RunConfig().ShowChinaReader;
    // Both reader buttons follow the same rule: the first language and the ShowChinaReader
    // setting.
    Button2China->setVisible(reader);
    ButtonReaderSet->setVisible(reader);
    Label_ReaderState->clear();
    // Only a stored person, one with a positive ID, has a card that can be reported lost.
    Button_Lost->setVisible(Employee.Emp.EmployeeID > 0);
    // Reset on every showing, so OK stores a photo only when it changed in this showing.
    PhotoChang = false;
    FillControls();
}

void TFrmEditEmployee::LostClick()
{
    // Needs the SetBlackCard right, a stored person and a dialog function; a missing one ends the
    // click silently.
    if (!FormHasPowr(QStringLiteral("SetBlackCard")) || Employee.Emp.EmployeeID <= 0 || !LostDialog)
        return;
    // The dialog works on the person as the registry holds it, not on the unsaved values in the
    // controls.
    REmpData person = AllEmployee().GeREmpDataByID(Employee.Emp.EmployeeID);
    if (!LostDialog(person))
        return;
    // The card changed under this dialog: what OK stores must not put the old one back.
    Employee.Emp.CardNo = person.Emp.CardNo;
    // Only the card number and the timestamp are taken over; the other fields come from the
    // controls when OK is pressed.
    Employee.Emp.TimeStamp = person.Emp.TimeStamp;
}

void TFrmEditEmployee::FillControls()
{
    for (QLineEdit *e : {Edit_Code, Edit_Name, Edit_Phone, Edit_Address, Edit_PersonCode, EditNote1,
                         EditNote2, EditNote3, EditNote4})
        e->clear();
    // The edits, registration date, picture and title are reset every time, so a reused dialog
    // shows nothing of the previous person.
    PT_RegDate->setDateTime(Now());
    ImageEmp->ClearPicture();
    setWindowTitle(LangStr(QStringLiteral("NewCardHolder"), QStringLiteral("新增人员")));
    const REmployee &e = Employee.Emp;
    if (e.EmployeeID == 0) {
        Edit_Code->setFocus();
        return; // a new person keeps the sex and birthday shown last
    }
    setWindowTitle(LangStr(QStringLiteral("EditCardHolder"), QStringLiteral("编辑人员资料")));
    Edit_Code->setText(e.EmployeeCode);
    Edit_Name->setText(e.EmployeeName);
    // A true Sex selects the item with data 1, false the item with data 0.
    CBox_Sex->setCurrentIndex(CBox_Sex->findData(e.Sex ? 1 : 0));
    // An invalid stored date leaves the control at its current value: today for the registration
    // date and the last shown birthday.
    if (e.Birthday.isValid())
        PT_Birthday->setDateTime(e.Birthday);
    if (e.RegDate.isValid())
        PT_RegDate->setDateTime(e.RegDate);
    Edit_Phone->setText(e.Phone);
    Edit_PersonCode->setText(e.PersonCode);
    EditNote1->setText(e.Note1);
    EditNote2->setText(e.note2);
    EditNote3->setText(e.note3);
    EditNote4->setText(e.note4);
    Edit_Address->setText(e.Home);
    // A negative ID still fills the fields but loads no photo.
    if (e.EmployeeID > 0)
        SetPhoto(AllEmployee().ShowEmpPhotoX(Employee), QByteArray("jpeg"));
    Edit_Code->setFocus();
}

void TFrmEditEmployee::SetPhoto(const QImage &photo, const QByteArray &format)
{
    // A null image clears the box instead of passing an empty picture on.
    if (photo.isNull())
        ImageEmp->ClearPicture();
    else
        ImageEmp->SetPicture(photo, format);
}

void TFrmEditEmployee::OKClick()
{
    // The base step runs first, even when the missing EditEmployee right then stops the rest.
    TBFrmEdit::OKClick();
    if (!FormHasPowr(QStringLiteral("EditEmployee")))
        return;
    // Starting from a copy of Employee keeps the fields this dialog has no control for, such as
    // CardNo and TimeStamp.
    NewEmpData = Employee;
    REmployee &n = NewEmpData.Emp;
    // Storing through this dialog always leaves the person enabled.
    n.EmpEnable = true;
    const QString code = Edit_Code->text().trimmed();
    if (code.isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("EmpCode"), QStringLiteral("编号")));
        Edit_Code->setFocus();
        return;
    }
    // No item is selected after a card whose gender matches neither text.
    const int sex = CBox_Sex->currentIndex() >= 0 ? CBox_Sex->currentData().toInt() : -1;
    if (sex < 0) {
        Messages().Error(LangStr(QStringLiteral("SelectSex"), QStringLiteral("请选择性别!")));
        CBox_Sex->setFocus();
        return;
    }
    n.EmployeeCode = code;
    n.EmployeeName = Edit_Name->text().trimmed();
    n.Phone = Edit_Phone->text().trimmed();
    n.Home = Edit_Address->text().trimmed();
    n.PersonCode = Edit_PersonCode->text().trimmed();
    n.Note1 = EditNote1->text().trimmed();
    n.note2 = EditNote2->text().trimmed();
    n.note3 = EditNote3->text().trimmed();
    n.note4 = EditNote4->text().trimmed();
    // Both dates lose their time part through DateOnly.
    n.RegDate = DateOnly(PT_RegDate);
    n.Birthday = DateOnly(PT_Birthday);
    // Data 1 maps to true; any other selected data, such as 0, to false.
    n.Sex = sex == 1;

    bool stored = false;
    if (Employee.Emp.EmployeeID != 0) {
        // A true result from the code check ends OK with the dialog still open.
        if (TAllEmployee::CheckCode(true, n.EmployeeID, n.EmployeeCode))
            return;
        // On success Employee becomes the stored person, so the caller reads the stored values
        // after accept.
        stored = AllEmployee().EditEmp(NewEmpData);
        if (stored) {
            Employee = NewEmpData;
        } else if (const REmpData current = AllEmployee().GeREmpDataByID(n.EmployeeID);
                   current.Emp.TimeStamp != Employee.Emp.TimeStamp) {
            // Changed on another workstation (the registry said so): the stored person is shown.
            Employee = current;
            // FormShow resets PhotoChang and the controls, so the operator's unsaved photo and
            // edits are dropped and the dialog stays open.
            FormShow();
            return;
        }
    } else {
        // The ID is forced to 0 so the add path always asks for a new person.
        n.EmployeeID = 0;
        if (TAllEmployee::CheckCode(true, 0, n.EmployeeCode))
            return;
        stored = AllEmployee().AddEmployee(NewEmpData);
        Employee = NewEmpData;
        // The add counts as stored only when Employee holds a nonzero ID afterwards; with ID 0 the
        // next OK takes the add path again.
        stored = stored && Employee.Emp.EmployeeID != 0;
    }
    if (!stored)
        return; // the operation log holds the failure
    // The photo is written after the person, since it is stored against Employee's ID.
    if (PhotoChang && Employee.Emp.EmployeeID != 0)
        AllEmployee().EditEmpPhotox(Employee, ImageEmp->Picture()); // the person stays stored
    accept();
}

void TFrmEditEmployee::N_SelectClick()
{
    // Only .jpg files are offered; the dialog title is the menu action's text.
    const QString file = FileDialogs().OpenFileName(this, N_Select->text(), QString(),
                                                    QStringLiteral("JPG Image File (*.jpg)"));
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    // The format is taken from the reader before reading and goes with the picture into the photo
    // box.
    const QByteArray format = reader.format();
    const QImage photo = reader.read();
    // A null image covers both an unreadable file and undecodable content.
    if (photo.isNull()) {
        Messages().Error(
            LangStr(QStringLiteral("OpenPhotoFileErr"), QStringLiteral("打开图片文件出现错误!")));
        return;
    }
    SetPhoto(photo, format);
    PhotoChang = true;
}

void TFrmEditEmployee::N_CopyClick()
{
    // An empty picture leaves the clipboard unchanged.
    if (!ImageEmp->Picture().isNull())
        QApplication::clipboard()->setImage(ImageEmp->Picture());
}

void TFrmEditEmployee::N_pastClick()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // A clipboard without image data leaves the photo and PhotoChang unchanged.
    if (!data || !data->hasImage())
        return;
    const QImage photo = qvariant_cast<QImage>(data->imageData());
    if (photo.isNull())
        return;
    // A pasted image has no file behind it, so an empty format goes with it.
    SetPhoto(photo, QByteArray());
    PhotoChang = true;
}

void TFrmEditEmployee::N_DeleteClick()
{
    // PhotoChang is set even here, so OK passes the empty picture on to EditEmpPhotox.
    ImageEmp->ClearPicture();
    PhotoChang = true;
}

void TFrmEditEmployee::ButtonReaderSetClick()
{
    // The dialog is modal and the unique_ptr destroys it when the click ends.
    auto dialog = std::make_unique<TFrmEdit2Reader>(this);
    dialog->exec();
}

void TFrmEditEmployee::Button2ChinaClick()
{
    // FReading refuses a second click while a read is still waiting for a card.
    if (LangTypes().DefaultLang() != 0 || FReading)
        return;
    // Kind 1 waits for the card up to 10 s while the window keeps working: no second read
    // and no storing in between.
    FReading = true;
    Button2China->setEnabled(false);
    // OK is disabled for the read's duration, so the person cannot be stored half filled from the
    // card.
    BitBtn_OK->setEnabled(false);
    Label_ReaderState->clear();
    // The configured reader kind selects how the card's sex is read in FillFromCard and how a
    // failure is worded.
    const int kind = Config().China2Reader();
    RIDCardRead card;
    const TReadState state = ReadIDCard(kind, Config().China2Port(), card);
    Button2China->setEnabled(true);
    BitBtn_OK->setEnabled(true);
    FReading = false;
    // Any state other than Read leaves the controls as they were and shows the reason beside the
    // buttons.
    if (state == TReadState::Read)
        FillFromCard(kind, card);
    else
        Label_ReaderState->setText(ReaderStateText(kind, state));
}

void TFrmEditEmployee::FillFromCard(int kind, const RIDCardRead &card)
{
    Edit_Name->setText(card.Name.trimmed());
    // Kind 2 delivers the sex as text; other kinds give a code that GenderText turns into text.
    const QString sex = kind == 2 ? card.SexText.trimmed() : GenderText(card.GenderCode);
    // A text matching no item leaves -1, no selection, which OKClick rejects until the operator
    // picks a sex.
    CBox_Sex->setCurrentIndex(sex.isEmpty() ? -1 : CBox_Sex->findText(sex));
    Edit_Address->setText(card.Address.trimmed());
    // The number is stored with the prefix ID: a card number 123 becomes ID123.
    Edit_PersonCode->setText(QStringLiteral("ID") + card.IDNumber.trimmed());
    if (card.Birthday.isValid())
        PT_Birthday->setDateTime(card.Birthday);
    // The card's nation goes into the fourth note.
    EditNote4->setText(card.Nation.trimmed());
    if (!card.Photo.isNull()) {
        // Card photos go in with the bmp format and count as a changed photo.
        SetPhoto(card.Photo, QByteArray("bmp"));
        PhotoChang = true;
    } else if (!card.PhotoError.isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("IDPhotoErr"), QStringLiteral("读取身份证相片出现错误:"))
                         + QLatin1Char(' ') + card.PhotoError);
    }
    // With CodeFrmID set, an empty code takes the trimmed identity number without the ID prefix; a
    // code already typed is kept.
    if (Config().RunConfig().CodeFrmID && Edit_Code->text().trimmed().isEmpty())
        Edit_Code->setText(card.IDNumber.trimmed());
}
