/*
 * Builds the options dialog and a reusable colour-sample widget. TColorSample keeps a
 * foreground/background pair of Windows-encoded colours and paints them onto its panel; each of
 * its buttons replaces one colour through the colour dialog. TFrmConfig lays out three tabs. On
 * each programmatic show, FormShow loads every control from Config(). On OK the controls are
 * copied back into copies of the stored records, and each record is written through its Config
 * setter. The photo controls follow the storage choice through SaveTypeChanged.
 */
#include "UFrmConfig.h"

#include "UAllLanguage.h"
#include "UFileDialogs.h"
#include "UMessages.h"
#include "UStype.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The colours of the selected-row list (Windows encoding), the window's look first.
const TColor LineColors[] = {0,        0xF0CAA6, 0xFFFF00, 0xC0DCC0, 0x00FFFF, 0xF0FBFF, 0xC0C0C0,
                             0x808080, 0xFF0000, 0x0000FF, 0x00FF00, 0x800000, 0x008000, 0xFFFFFF};

// Makes a 16×16 icon for the line-colour list: colour 0 gets a transparent fill and any other
// colour its converted value, both with an outline.
QIcon Swatch(TColor colour)
{
    QPixmap p(16, 16);
    p.fill(colour == 0 ? Qt::transparent : WinColorToQColor(colour));
    // The painter is a temporary, so it is destroyed and painting ends at this statement, before
    // the pixmap is copied into the icon.
    QPainter(&p).drawRect(0, 0, 15, 15);
    return QIcon(p);
}

QString ColorName(TColor colour)
{
    // 0 reads as the translated "默认" text; any other colour reads as its upper-case "#RRGGBB"
    // name.
    return colour == 0 ? LangStr(QStringLiteral("ColorDefault"), QStringLiteral("默认"))
                       : WinColorToQColor(colour).name().toUpper();
}

// Sets the object name and returns the same pointer with its own type, so a widget can be created,
// named and stored in one expression.
template<class W>
W *Named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// --- colour sample ----------------------------------------------------------------------------

TColorSample::TColorSample(const QString &name, const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    Panel = new QLabel(caption, this);
    // Child names are built from the sample name, e.g. "Log" gives "Panel_Log", "ButtonFore_Log"
    // and "ButtonBack_Log".
    Panel->setObjectName(QStringLiteral("Panel_") + name);
    Panel->setAlignment(Qt::AlignCenter);
    Panel->setFrameShape(QFrame::Box);
    Panel->setMinimumSize(150, 26);
    // Without background filling, the label would leave the Window role unpainted, and the chosen
    // background would not show.
    Panel->setAutoFillBackground(true);
    Button_Fore = new QPushButton(QStringLiteral("前景色"), this);
    Button_Fore->setObjectName(QStringLiteral("ButtonFore_") + name);
    Button_Back = new QPushButton(QStringLiteral("背景色"), this);
    Button_Back->setObjectName(QStringLiteral("ButtonBack_") + name);
    row->addWidget(Panel, 1);
    row->addWidget(Button_Fore);
    row->addWidget(Button_Back);
    connect(Button_Fore, &QPushButton::clicked, this, [this] { Choose(true); });
    connect(Button_Back, &QPushButton::clicked, this, [this] { Choose(false); });
}

void TColorSample::SetColors(TColor fore, TColor back)
{
    FFore = fore;
    FBack = back;
    Paint();
}

void TColorSample::Paint()
{
    QPalette pal = palette();
    // If either colour is set, both are used as stored; only the unset pair (0, 0) falls back to
    // the widget's Text and Base palette colours.
    if (FFore != 0 || FBack != 0) {
        pal.setColor(QPalette::WindowText, WinColorToQColor(FFore));
        pal.setColor(QPalette::Window, WinColorToQColor(FBack));
    } else {
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    }
    Panel->setPalette(pal);
}

void TColorSample::Choose(bool fore)
{
    const QPalette shown = Panel->palette();
    // The dialog opens on the colour the panel shows now; for an unset pair, that is the palette
    // fallback from Paint.
    const QColor initial = shown.color(fore ? QPalette::WindowText : QPalette::Window);
    const QColor chosen = FileDialogs().Color(this, initial);
    // An invalid colour leaves both stored colours and the panel unchanged.
    if (!chosen.isValid())
        return;
    if (FFore == 0 && FBack == 0) { // the look shown so far becomes the other colour
        FFore = QColorToWinColor(shown.color(QPalette::WindowText));
        FBack = QColorToWinColor(shown.color(QPalette::Window));
    }
    (fore ? FFore : FBack) = QColorToWinColor(chosen);
    Paint();
}

// --- the options ------------------------------------------------------------------------------

TFrmConfig::TFrmConfig(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("选项"));
    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(8, 8, 8, 8);
    PageControl = Named(new QTabWidget(ClientArea()), "PageControl");
    outer->addWidget(PageControl);

    // Each call adds one tab holding a form layout and returns that form; callers get the tab back
    // through parentWidget() and use it as the parent of its controls.
    const auto page = [this](const char *name, const QString &caption) {
        auto *w = Named(new QWidget(PageControl), name);
        PageControl->addTab(w, caption);
        auto *form = new QFormLayout(w);
        form->setContentsMargins(16, 16, 16, 16);
        form->setVerticalSpacing(10);
        return form;
    };
    const auto label = [](const char *name, const QString &text, QWidget *parent) {
        return Named(new QLabel(text, parent), name);
    };

    QFormLayout *general = page("TabSheet_General", QStringLiteral("常规"));
    QWidget *g = general->parentWidget();
    CheckBox_AutoLogin = Named(new QCheckBox(QStringLiteral("自动按上次用户登录"), g), "CheckBox_AutoLogin");
    Label_Delay = label("Label_Delay", QStringLiteral("自动登录前延时(S)："), g);
    Edit_Delay = Named(new QLineEdit(g), "Edit_Delay");
    // The field takes at most two characters; OKClick turns anything that is not a whole number
    // into 5 seconds.
    Edit_Delay->setMaxLength(2);
    Edit_Delay->setMaximumWidth(60);
    Label_BackupKeep = label("Label_BackupKeep", QStringLiteral("自动备份保留份数 (0: 不备份)："), g);
    SpinBox_BackupKeep = Named(new QSpinBox(g), "SpinBox_BackupKeep");
    SpinBox_BackupKeep->setRange(0, 365);
    SpinBox_BackupKeep->setMaximumWidth(80);
    general->addRow(CheckBox_AutoLogin);
    general->addRow(Label_Delay, Edit_Delay);
    general->addRow(Label_BackupKeep, SpinBox_BackupKeep);

    QFormLayout *view = page("TabSheet_View", QStringLiteral("视图"));
    QWidget *v = view->parentWidget();
    Label_StartForm = label("Label_StartForm", QStringLiteral("启动软件后定位界面："), v);
    CBox_StartForm = Named(new QComboBox(v), "CBox_StartForm");
    // Item data holds the choice value, which FormShow looks up with findData instead of by list
    // position.
    for (int choice : StartFormChoices())
        CBox_StartForm->addItem(StartFormText(choice), choice);
    Sample_Log = new TColorSample(QStringLiteral("Log"), QStringLiteral("成功日志记录"), v);
    Sample_LogErr = new TColorSample(QStringLiteral("LogErr"), QStringLiteral("失败日志记录"), v);
    Sample_Control = new TColorSample(QStringLiteral("Control"), QStringLiteral("控制器屏蔽"), v);
    Label_LineSelect = label("Label_LineSelect", QStringLiteral("选中行背景色："), v);
    CBox_LineSelect = Named(new QComboBox(v), "CBox_LineSelect");
    for (TColor c : LineColors)
        CBox_LineSelect->addItem(Swatch(c), ColorName(c), int(c));
    view->addRow(Label_StartForm, CBox_StartForm);
    view->addRow(Sample_Log);
    view->addRow(Sample_LogErr);
    view->addRow(Sample_Control);
    view->addRow(Label_LineSelect, CBox_LineSelect);

    QFormLayout *emp = page("TabSheet_Emp", QStringLiteral("人员"));
    QWidget *e = emp->parentWidget();
    Sample_Disable = new TColorSample(QStringLiteral("Disable"), QStringLiteral("注销人员"), e);
    Sample_OutTime = new TColorSample(QStringLiteral("OutTime"), QStringLiteral("超过有效期"), e);
    Sample_ChangeAccess = new TColorSample(QStringLiteral("ChangeAccess"), QStringLiteral("权限被修改"), e);
    Sample_ChangeCard = new TColorSample(QStringLiteral("ChangeCard"), QStringLiteral("卡号被修改"), e);
    // The sample is hidden but still added, loaded and written back, so OK stores its colours
    // unchanged.
    Sample_ChangeAccess->hide();
    Label_SaveType = label("Label_SaveType", QStringLiteral("存储位置："), e);
    CBox_SaveType = Named(new QComboBox(e), "CBox_SaveType");
    // Index 1 is "File folder"; FormShow maps a stored SaveType of 1 to it and any other value to
    // index 0, and OKClick maps back the same way.
    CBox_SaveType->addItems({QStringLiteral("Database"), QStringLiteral("File folder")});
    Label_FileName = label("Label_FileName", QStringLiteral("文件名称："), e);
    CBox_FileName = Named(new QComboBox(e), "CBox_FileName");
    // There are five file-name choices, indices 0 to 4, the range FormShow accepts for
    // FileNameType.
    for (int i = 0; i <= 4; ++i)
        CBox_FileName->addItem(PhotoFileNameText(i));
    CBox_FileName->setCurrentIndex(0);
    Label_PhotoDir = label("Label_PhotoDir", QStringLiteral("文件夹："), e);
    auto *dirRow = new QWidget(e);
    auto *dirLayout = new QHBoxLayout(dirRow);
    dirLayout->setContentsMargins(0, 0, 0, 0);
    Edit_PhotoDir = Named(new QLineEdit(dirRow), "Edit_PhotoDir");
    Button_PhotoDir = Named(new QPushButton(QStringLiteral("..."), dirRow), "Button_PhotoDir");
    Button_PhotoDir->setMaximumWidth(32);
    dirLayout->addWidget(Edit_PhotoDir, 1);
    dirLayout->addWidget(Button_PhotoDir);
    emp->addRow(Sample_Disable);
    emp->addRow(Sample_OutTime);
    emp->addRow(Sample_ChangeAccess);
    emp->addRow(Sample_ChangeCard);
    emp->addRow(Label_SaveType, CBox_SaveType);
    emp->addRow(Label_FileName, CBox_FileName);
    emp->addRow(Label_PhotoDir, dirRow);

    connect(CBox_SaveType, &QComboBox::currentIndexChanged, this, &TFrmConfig::SaveTypeChanged);
    connect(Button_PhotoDir, &QPushButton::clicked, this, [this] {
        const QString folder = FileDialogs().ExistingFolder(
            this, LangStr(QStringLiteral("PhotoDirCaption"), QStringLiteral("选择照片文件夹")), Edit_PhotoDir->text());
        // An empty result keeps the folder text as it was.
        if (!folder.isEmpty())
            Edit_PhotoDir->setText(folder);
    });
    PageControl->setCurrentIndex(0);
    resize(520, 440);
}

void TFrmConfig::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    // Only a show by the program reloads the controls, so each opening discards edits left from an
    // earlier session, while a restore from minimised keeps them.
    if (!event->spontaneous())
        FormShow();
}

void TFrmConfig::SelectLineColor(TColor colour)
{
    // Example: a stored colour from the list is selected where it is; any other colour is appended
    // with its own swatch and name, and a later call with that same colour finds the appended item
    // instead of adding it again.
    int index = CBox_LineSelect->findData(int(colour));
    if (index < 0) {
        CBox_LineSelect->addItem(Swatch(colour), ColorName(colour), int(colour));
        index = CBox_LineSelect->count() - 1;
    }
    CBox_LineSelect->setCurrentIndex(index);
}

void TFrmConfig::FormShow()
{
    const TConfig &cfg = Config();
    CheckBox_AutoLogin->setChecked(cfg.RunConfig().AutoLogin);
    Edit_Delay->setText(QString::number(cfg.RunConfig().BeforeAutoLogin));
    SpinBox_BackupKeep->setValue(cfg.RunConfig().BackupKeep);
    const int start = CBox_StartForm->findData(cfg.StartForm());
    // A stored start-form value with no list item shows the first choice.
    CBox_StartForm->setCurrentIndex(start >= 0 ? start : 0);
    Sample_Log->SetColors(cfg.LogRecColor().ColorBefore, cfg.LogRecColor().ColoerBack);
    Sample_LogErr->SetColors(cfg.LogErrRecColor().ColorBefore, cfg.LogErrRecColor().ColoerBack);
    // A copy of the whole record is kept because OKClick changes only its two control-disable
    // fields.
    FConfigColor = cfg.ConfigColor();
    Sample_Control->SetColors(FConfigColor.FontControlDisable, FConfigColor.ControlDisable);
    SelectLineColor(cfg.ColorLineSelect());
    const REmpColor &back = cfg.EmpColor();
    // EmpColor holds the backgrounds and EmpBeforeColor the foregrounds of the same four personnel
    // states.
    const REmpColor &fore = cfg.EmpBeforeColor();
    Sample_Disable->SetColors(fore.DisableEmpColor, back.DisableEmpColor);
    Sample_OutTime->SetColors(fore.OutTimeEmpColor, back.OutTimeEmpColor);
    Sample_ChangeAccess->SetColors(fore.ChangeEmpAccessColor, back.ChangeEmpAccessColor);
    Sample_ChangeCard->SetColors(fore.ChangeEmpCardColor, back.ChangeEmpCardColor);
    const REmpPhotoDir &photo = cfg.EmpPhotoDir();
    CBox_SaveType->setCurrentIndex(photo.SaveType == 1 ? 1 : 0);
    // A value above 4 shows the first entry.
    CBox_FileName->setCurrentIndex(photo.FileNameType <= 4 ? photo.FileNameType : 0);
    Edit_PhotoDir->setText(photo.FileDir);
    // Called directly because setCurrentIndex emits no change signal when the loaded index is
    // already current, which would leave the photo controls enabled or disabled as before.
    SaveTypeChanged();
}

void TFrmConfig::SaveTypeChanged()
{
    const bool files = CBox_SaveType->currentIndex() == 1;
    CBox_FileName->setEnabled(files);
    Edit_PhotoDir->setEnabled(files);
    Button_PhotoDir->setEnabled(files);
}

void TFrmConfig::OKClick()
{
    TBFrmEdit::OKClick();
    TConfig &cfg = Config();
    QList<TStatus> writes;

    // Each record starts from the stored one, so fields this dialog does not show keep their
    // values.
    REmpColor back = cfg.EmpColor();
    REmpColor fore = cfg.EmpBeforeColor();
    back.DisableEmpColor = Sample_Disable->Back();
    back.OutTimeEmpColor = Sample_OutTime->Back();
    back.ChangeEmpAccessColor = Sample_ChangeAccess->Back();
    back.ChangeEmpCardColor = Sample_ChangeCard->Back();
    fore.DisableEmpColor = Sample_Disable->Fore();
    fore.OutTimeEmpColor = Sample_OutTime->Fore();
    fore.ChangeEmpAccessColor = Sample_ChangeAccess->Fore();
    fore.ChangeEmpCardColor = Sample_ChangeCard->Fore();
    // Every setter is called and its status collected before any status is checked, so a failing
    // write does not stop the later ones.
    writes << cfg.SetEmpColor(back) << cfg.SetEmpBeforeColor(fore);

    RRunConfig run = cfg.RunConfig();
    run.AutoLogin = CheckBox_AutoLogin->isChecked();
    bool number = false;
    const int delay = Edit_Delay->text().trimmed().toInt(&number);
    // Example: "12" stores 12; "", " " or "x" fail the conversion and store 5.
    run.BeforeAutoLogin = number ? delay : 5;
    writes << cfg.SetRunConfig(run);
    writes << cfg.SetStartForm(CBox_StartForm->currentData().toInt());
    writes << cfg.SetLogRecColor({Sample_Log->Fore(), Sample_Log->Back()});
    writes << cfg.SetLogErrRecColor({Sample_LogErr->Fore(), Sample_LogErr->Back()});
    RConfigColor config = FConfigColor;
    config.ControlDisable = Sample_Control->Back();
    config.FontControlDisable = Sample_Control->Fore();
    writes << cfg.SetConfigColor(config);
    writes << cfg.SetColorLineSelect(TColor(CBox_LineSelect->currentData().toInt()));
    REmpPhotoDir photo = cfg.EmpPhotoDir();
    photo.SaveType = std::uint8_t(CBox_SaveType->currentIndex() == 1 ? 1 : 0);
    // qMax turns the -1 of a combo with no current item into 0.
    photo.FileNameType = std::uint8_t(qMax(0, CBox_FileName->currentIndex()));
    photo.FileDir = Edit_PhotoDir->text();
    writes << cfg.SetEmpPhotoDir(photo);
    writes << cfg.SetBackupKeep(SpinBox_BackupKeep->value());

    // A folder that refuses the file keeps the dialog open with the reason.
    for (const TStatus &w : writes)
        if (!w) {
            // Only the first failed status is reported, after every write has already been
            // attempted.
            Messages().Error(w.error());
            return;
        }
    accept();
}
