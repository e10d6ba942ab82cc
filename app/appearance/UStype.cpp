/*
 * Reads the list of style sets and the current set's ini file, and maps their colour, font, frame
 * and image keys onto the palettes, fonts and style sheets of Qt widgets. The default constructor
 * reads StypeConfig.ini for the list and the current index, then StypeLoad opens
 * Stype<n>/Stype.ini and fills a cache of section/key/value triples; the preview constructor opens
 * one given file instead. Reads go straight to the ini object, while WriteString writes to it and
 * keeps the cache in step. SaveAsStype and EditStypeName rewrite the list and reread it.
 * AllStype() creates one shared instance on its first call.
 */
#include "UStype.h"

#include "UProgramDir.h"
#include "UStypeControls.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>

namespace {

const QString SDefault = QStringLiteral("DefaultSType");
const QString SStype = QStringLiteral("Stype");

QString ConfigFolder()
{
    return DataDir() + QStringLiteral("icConfig/");
}

// Maps the low byte of a system colour, as passed by WinColorToQColor, to a palette role. Any
// index not listed, such as 0, falls back to Window.
QPalette::ColorRole SystemRole(int index)
{
    switch (index) {
    case 1: // desktop
    case 12: // application workspace
        return QPalette::Dark;
    case 4: // menu
    case 15: // button face
    case 30: // menu bar
        return QPalette::Button;
    case 5: // window
        return QPalette::Base;
    case 6: // window frame
    case 21: // dark 3D shadow
        return QPalette::Shadow;
    case 7: // menu text
    case 8: // window text
        return QPalette::Text;
    case 9: // caption text
    case 14: // highlight text
        return QPalette::HighlightedText;
    case 13: // highlight
    case 29: // menu highlight
    case 2: // active caption
    case 27:
        return QPalette::Highlight;
    case 16: // button shadow
        return QPalette::Mid;
    case 17: // grey text
        return QPalette::PlaceholderText;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 22: // 3D light
        return QPalette::Midlight;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    case 26: // hot-tracked item
        return QPalette::Link;
    default:
        return QPalette::Window;
    }
}

// An invalid colour means "keep the platform colour", so the palette is touched only for a valid
// one. The colour is set for every colour group at once.
void SetRole(QWidget *w, QPalette::ColorRole role, const QColor &c)
{
    if (!c.isValid())
        return;
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
}

// These are the widget kinds ApplyEdits styles. QAbstractSpinBox also covers the date and time
// edits, and both plain and rich text edits count.
bool IsEditKind(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w);
}

// A function-local holder lets AllStype() and ResetStypeForTest() share one instance. It stays
// empty until the first AllStype() call.
std::unique_ptr<TAllStype> &Instance()
{
    static std::unique_ptr<TAllStype> instance;
    return instance;
}

} // namespace

// Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33, while 0xFF00000F takes the
// palette's Button role through SystemRole(15). Any other non-zero high byte gives an invalid
// colour, which callers read as "leave alone".
QColor WinColorToQColor(TColor value, const QPalette &palette)
{
    const quint32 v = quint32(value);
    if ((v & 0xFF000000u) == 0xFF000000u)
        return palette.color(SystemRole(int(v & 0xFFu)));
    if (v & 0xFF000000u) // "none" and "default" markers
        return QColor();
    return QColor(int(v & 0xFFu), int((v >> 8) & 0xFFu), int((v >> 16) & 0xFFu));
}

// Alpha is dropped and the high byte stays zero, so the result never reads back as a system
// colour. Example: red 0x99, green 0x66 and blue 0x33 give 0x00336699.
TColor QColorToWinColor(const QColor &color)
{
    return TColor(quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16));
}

// The list is read first so that FDefaultSType is known before StypeLoad picks the folder. The
// icon from Software/ICO is set only when the file exists and a full QApplication, not a bare core
// application, is running.
TAllStype::TAllStype()
    : FStypeInifiles(ConfigFolder() + QStringLiteral("StypeConfig.ini"))
{
    ReadList();
    StypeLoad();
    const QString icon = ReadImage(QStringLiteral("Software"), QStringLiteral("ICO"));
    if (!icon.isEmpty() && QFileInfo::exists(icon)
        && qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setWindowIcon(QIcon(icon));
}

// In preview mode the list file sits beside stypeFile, but ReadList is not called. StypeSet
// therefore holds one "Stype0" entry and FDefaultSType stays 0. The image folder is made to end
// with '/' so ReadImage can append names to it.
TAllStype::TAllStype(const QString &stypeFile, const QString &imageFolder)
    : FStypeInifiles(QFileInfo(stypeFile).absolutePath() + QStringLiteral("/StypeConfig.ini"))
    , FFixedFile(stypeFile)
    , FFixedFolder(imageFolder.endsWith(QLatin1Char('/')) ? imageFolder : imageFolder + QLatin1Char('/'))
{
    StypeSet.append({QStringLiteral("Stype0")});
    StypeLoad();
}

// The list always gets at least one entry: with no keys in Stype, key 0's default "Stype0" is
// read. Names are looked up by the keys 0 to count-1, where count is the number of keys in the
// section, and a missing key reads as "Stype0".
void TAllStype::ReadList()
{
    FDefaultSType = FStypeInifiles.ReadInteger(SDefault, SDefault, 0);
    StypeSet.clear();
    const int count = int(FStypeInifiles.ReadSection(SStype).size());
    for (int i = 0; i < qMax(count, 1); ++i)
        StypeSet.append(
            {FStypeInifiles.ReadString(SStype, QString::number(i), QStringLiteral("Stype0")).trimmed()});
    // Only negative values are clamped. An index past the list is kept, and ShowSTypeInCbox
    // handles that case.
    if (FDefaultSType < 0)
        FDefaultSType = 0;
}

// Example: with FDefaultSType 2 the folder is DataDir()/icConfig/Stype/Stype2/. Preview mode
// always uses the fixed folder.
QString TAllStype::StypeFolder() const
{
    if (!FFixedFile.isEmpty())
        return FFixedFolder;
    return ConfigFolder() + QStringLiteral("Stype/Stype%1/").arg(FDefaultSType);
}

// This must run again whenever FDefaultSType changes, because every reader goes through
// FSaveInifiles. mkpath gives a fresh index a folder to save into, and the cache is rebuilt from
// scratch with trimmed values.
void TAllStype::StypeLoad()
{
    if (FFixedFile.isEmpty())
        QDir().mkpath(StypeFolder());
    FSaveInifiles = std::make_unique<TIniFile>(FFixedFile.isEmpty() ? StypeFolder() + QStringLiteral("Stype.ini")
                                                                    : FFixedFile);
    FCache.clear();
    for (const QString &section : FSaveInifiles->ReadSections())
        for (const QString &key : FSaveInifiles->ReadSection(section))
            FCache.append({section, key, FSaveInifiles->ReadString(section, key, QString()).trimmed()});
    const QString cfg = QStringLiteral("Config");
    // These go through ReadBool, so missing keys read true, while UseKQ is read directly with
    // false as its default.
    CloseOpenDoorNemu = ReadBool(cfg, QStringLiteral("CloseOpenDoorNemu"));
    OpenDoorAskUser = ReadBool(cfg, QStringLiteral("OpenDoorAskUser"));
    UseKQ = FSaveInifiles->ReadBool(cfg, QStringLiteral("UseKQ"), false);
    Elevate_Open = ReadInteger(QStringLiteral("ColorConfig"), QStringLiteral("Elevate_Open"));
    Elevate_Close = ReadInteger(QStringLiteral("ColorConfig"), QStringLiteral("Elevate_Close"));
}

// Only negative indices are refused; an index beyond StypeSet still opens, and creates,
// Stype<index>/. The set is reopened even when writing the index fails, and that write's status is
// what is returned.
TStatus TAllStype::SetDefaultSType(int index)
{
    if (index < 0)
        return RError {QStringLiteral("no style set %1").arg(index)};
    FDefaultSType = index;
    TStatus s = FStypeInifiles.WriteInteger(SDefault, SDefault, index);
    StypeLoad();
    return s;
}

// A missing key reads true, except UseKQ (compared case-insensitively), which reads false.
bool TAllStype::ReadBool(const QString &section, const QString &key) const
{
    return FSaveInifiles->ReadBool(section, key,
                                   key.compare(QLatin1String("UseKQ"), Qt::CaseInsensitive) != 0);
}

int TAllStype::ReadInteger(const QString &section, const QString &key) const
{
    return FSaveInifiles->ReadInteger(section, key, 0);
}

QString TAllStype::ReadString(const QString &section, const QString &key) const
{
    return FSaveInifiles->ReadString(section, key, QString()).trimmed();
}

bool TAllStype::KeyExists(const QString &section, const QString &key) const
{
    return FSaveInifiles->ValueExists(section, key);
}

QString TAllStype::ReadImage(const QString &section, const QString &key) const
{
    const QString name = ReadString(section, key);
    return name.isEmpty() ? QString() : StypeFolder() + name;
}

// Name replaces the font families. A Size of 0 or less keeps base's size. Each Style value from 0
// to 3 sets exactly one attribute, and any other value, or a missing key, clears all four.
// Example: Style 1 gives italic only and clears any bold inherited from base.
std::optional<QFont> TAllStype::ReadFont(const QString &section, const QFont &base) const
{
    const QString name = ReadString(section, QStringLiteral("Name"));
    if (name.isEmpty())
        return std::nullopt;
    QFont f = base;
    f.setFamilies({name});
    const int size
        = KeyExists(section, QStringLiteral("Size")) ? ReadInteger(section, QStringLiteral("Size")) : 18;
    if (size > 0)
        f.setPointSize(size);
    const int style
        = KeyExists(section, QStringLiteral("Style")) ? ReadInteger(section, QStringLiteral("Style")) : -1;
    f.setBold(style == 0);
    f.setItalic(style == 1);
    f.setUnderline(style == 2);
    f.setStrikeOut(style == 3);
    return f;
}

// The stored integer is compared with defaultValue before it is decoded. A key holding its
// default, such as 500 for gradient stops, therefore counts as unset and gives an invalid colour.
QColor TAllStype::ReadColor(const QString &section, const QString &key, TColor defaultValue,
                            const QPalette &palette) const
{
    if (!KeyExists(section, key))
        return QColor();
    const TColor v = TColor(FSaveInifiles->ReadInteger(section, key, defaultValue));
    if (v == defaultValue)
        return QColor();
    return WinColorToQColor(v, palette);
}

// This matches the key only and ignores the section, so when the same key appears in several
// sections, the first cached triple wins.
QString TAllStype::ValueOf(const QString &key) const
{
    for (const RStypeConfigPair &p : FCache)
        if (p.Key.compare(key, Qt::CaseInsensitive) == 0)
            return p.Value;
    return QString();
}

// The cache is updated even when the file write fails. Its value is stored trimmed, matching what
// StypeLoad would read back.
TStatus TAllStype::WriteString(const QString &section, const QString &key, const QString &value)
{
    TStatus s = FSaveInifiles->WriteString(section, key, value);
    for (RStypeConfigPair &p : FCache) {
        if (p.Page.compare(section, Qt::CaseInsensitive) == 0
            && p.Key.compare(key, Qt::CaseInsensitive) == 0) {
            p.Value = value.trimmed();
            return s;
        }
    }
    FCache.append({section, key, value.trimmed()});
    return s;
}

TStatus TAllStype::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

TStatus TAllStype::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Example: with keys 0 and 1 in Stype, index is 2, the new name goes under key 2 and set 2 becomes
// current. With an empty list, key 0 is first written with the current name and the new set
// becomes 1.
TStatus TAllStype::SaveAsStype(const QString &name)
{
    if (!FFixedFile.isEmpty())
        return RError {QStringLiteral("a preview set has no list")};
    const int index = int(FStypeInifiles.ReadSection(SStype).size());
    // A list without keys still shows one set, "Stype0": keep its name when adding.
    if (index == 0)
        if (TStatus s = FStypeInifiles.WriteString(SStype, QStringLiteral("0"), StypeSet.value(0).StypeName);
            !s)
            return s;
    const int next = qMax(index, 1);
    if (TStatus s = FStypeInifiles.WriteString(SStype, QString::number(next), name); !s)
        return s;
    // ReadList must run before SetDefaultSType so that StypeSet already holds the new name when
    // the set opens.
    ReadList();
    return SetDefaultSType(next);
}

// This renames the current set's list entry. ReadList runs even when the write fails, which brings
// StypeSet back in line with the file.
TStatus TAllStype::EditStypeName(const QString &name)
{
    TStatus s = FStypeInifiles.WriteString(SStype, QString::number(FDefaultSType), name);
    ReadList();
    return s;
}

// Actions and direct QActionGroup children left by an earlier call are deleted first, so repeated
// calls don't pile up groups. The exclusive group makes the items act as radio items. Each lambda
// holds its own index and a copy of the callback, so the caller's function need not outlive this
// call.
void TAllStype::ShowSTypeInMenu(QMenu *menu, const std::function<void(int index)> &OnClick) const
{
    if (!menu)
        return;
    menu->clear();
    qDeleteAll(menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(menu);
    for (int i = 0; i < StypeSet.size(); ++i) {
        QAction *a = menu->addAction(StypeSet[i].StypeName);
        a->setCheckable(true);
        a->setData(i);
        a->setChecked(i == FDefaultSType);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, menu, [OnClick, i] {
            if (OnClick)
                OnClick(i);
        });
    }
}

void TAllStype::ShowSTypeInCbox(QComboBox *box) const
{
    if (!box)
        return;
    box->clear();
    for (const RStypte &s : StypeSet)
        box->addItem(s.StypeName);
    // An index beyond the list selects the first entry instead of leaving no selection.
    box->setCurrentIndex(FDefaultSType < StypeSet.size() ? FDefaultSType : 0);
}

// ---------------------------------------------------------------- applying

void TAllStype::ApplyPanel(TStypePanel *panel, const QString &section) const
{
    if (!panel)
        return;
    const QPalette &pal = panel->palette();
    panel->VisualStyle = ReadInteger(section, QStringLiteral("VisualStyle"));
    panel->GradientDirection = ReadInteger(section, QStringLiteral("GradientDirection"));
    // The start colour treats 0 as unset and the stop colour 500, so either can fall back to the
    // panel's own colours. TStypePanel paints from these fields on the next update.
    panel->GradientStart = ReadColor(section, QStringLiteral("GradientColorStart"), 0, pal);
    panel->GradientStop = ReadColor(section, QStringLiteral("GradientColorStop"), 500, pal);
    // FlatColor is read only when present, so a panel without the key keeps the frame colour it
    // already had.
    if (KeyExists(section, QStringLiteral("FlatColor")))
        panel->FrameColor = ReadColor(section, QStringLiteral("FlatColor"), 500, pal);
    panel->update();
}

void TAllStype::ApplyLine(TStypeLine *line, const QString &section) const
{
    if (!line)
        return;
    // Visible reads true when missing, so a line is hidden only when the set says so.
    line->setVisible(ReadBool(section, QStringLiteral("Visible")));
    line->LineColor = ReadColor(section, QStringLiteral("color"), 0, line->palette());
    line->HighlightColor = ReadColor(section, QStringLiteral("HighlightColor"), 0, line->palette());
    line->HighlightLocation = ReadInteger(section, QStringLiteral("HighlightLocation"));
    line->update();
}

// Returns false without touching the widget when the section has no Name, and Color is then
// ignored too. The colour goes to all three text roles so that labels, edits and buttons all
// follow it.
bool TAllStype::ApplyFont(QWidget *widget, const QString &section) const
{
    if (!widget)
        return false;
    const std::optional<QFont> f = ReadFont(section, widget->font());
    if (!f)
        return false;
    widget->setFont(*f);
    const QColor c = ReadColor(section, QStringLiteral("Color"), 0, widget->palette());
    SetRole(widget, QPalette::WindowText, c);
    SetRole(widget, QPalette::Text, c);
    SetRole(widget, QPalette::ButtonText, c);
    if (c.isValid()) {
        // Disabled controls stay recognisable: the same colour, faded.
        QColor faded = c;
        faded.setAlpha(120);
        QPalette p = widget->palette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, faded);
        widget->setPalette(p);
    }
    return true;
}

void TAllStype::ApplyEdit(QWidget *edit, const QString &section) const
{
    if (!edit)
        return;
    // The font and background go through the palette. The frame needs a style sheet, which is
    // built only when at least one of the three frame colours is set.
    ApplyFont(edit, section);
    const QPalette &pal = edit->palette();
    SetRole(edit, QPalette::Base, ReadColor(section, QStringLiteral("BColor"), 100, pal));
    const QColor frame = ReadColor(section, QStringLiteral("FrameColor"), 100, pal);
    const QColor hot = ReadColor(section, QStringLiteral("FrameHotColor"), 100, pal);
    const QColor focus = ReadColor(section, QStringLiteral("FocusColor"), 100, pal);
    if (!frame.isValid() && !hot.isValid() && !focus.isValid())
        return; // the platform's own frames
    // The widget's runtime class name is the selector. Example: a QLineEdit with only FrameColor
    // set gets "QLineEdit { border: 1px solid <colour>; padding: 1px; }".
    const QString kind = QString::fromLatin1(edit->metaObject()->className());
    // A style sheet takes over the background and text colours: name them in it too.
    QString colours;
    if (const QColor base = ReadColor(section, QStringLiteral("BColor"), 100, pal); base.isValid())
        colours += QStringLiteral(" background: %1;").arg(base.name());
    if (ReadFont(section, edit->font()))
        if (const QColor text = ReadColor(section, QStringLiteral("Color"), 0, pal); text.isValid())
            colours += QStringLiteral(" color: %1;").arg(text.name());
    QString sheet = QStringLiteral("%1 { border: 1px solid %2; padding: 1px;%3 }")
                        .arg(kind, (frame.isValid() ? frame : pal.color(QPalette::Mid)).name(), colours);
    if (hot.isValid())
        sheet += QStringLiteral(" %1:hover { border-color: %2; }").arg(kind, hot.name());
    if (focus.isValid())
        sheet += QStringLiteral(" %1:focus { background: %2; }").arg(kind, focus.name());
    edit->setStyleSheet(sheet);
}

void TAllStype::ApplyEdits(QWidget *parent, bool directChildrenOnly) const
{
    if (!parent)
        return;
    const auto options = directChildrenOnly ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively;
    // Each match is styled from the TEdit section, through ApplyEdit's default argument.
    for (QWidget *w : parent->findChildren<QWidget *>(QString(), options)) {
        if (!IsEditKind(w))
            continue;
        // Combo boxes own a line edit: style the box, not its part.
        if (qobject_cast<QLineEdit *>(w)
            && (qobject_cast<QComboBox *>(w->parentWidget())
                || qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
            continue;
        ApplyEdit(w);
    }
}

void TAllStype::ApplyButton(QAbstractButton *button) const
{
    if (!button)
        return;
    const QString s = QStringLiteral("Button");
    // The background colour comes from Button/Color, while the font and text colour come from the
    // separate ButtonFont section.
    SetRole(button, QPalette::Button, ReadColor(s, QStringLiteral("Color"), 0, button->palette()));
    ApplyFont(button, QStringLiteral("ButtonFont"));
}

void TAllStype::ApplyPageControl(QTabWidget *tabs) const
{
    if (!tabs)
        return;
    const QString s = QStringLiteral("PageControl");
    const QColor tab = ReadColor(s, QStringLiteral("TabColor"), 0, tabs->palette());
    // TabColor goes to the tab bar's Window role and Unselected to its Button role.
    SetRole(tabs->tabBar(), QPalette::Window, tab);
    SetRole(tabs->tabBar(), QPalette::Button, ReadColor(s, QStringLiteral("Unselected"), 0, tabs->palette()));
    // The pages carry the tab colour too, so text meant for it is not left on the platform's.
    if (!tab.isValid())
        return;
    SetRole(tabs, QPalette::Window, tab);
    SetRole(tabs, QPalette::Base, tab);
    for (int i = 0; i < tabs->count(); ++i) {
        SetRole(tabs->widget(i), QPalette::Window, tab);
        // autoFillBackground makes each page actually paint the Window colour behind its contents.
        tabs->widget(i)->setAutoFillBackground(true);
    }
}

// tree must not be null; ApplyTree checks this before calling. A Background image that exists
// replaces the plain Base colour with a pixmap brush.
TAllStype::RTreeColors TAllStype::ApplyTreeView(QTreeView *tree, const QString &section) const
{
    RTreeColors colors;
    const QPalette &pal = tree->palette();
    SetRole(tree, QPalette::Base, ReadColor(section, QStringLiteral("Color"), 0, pal));
    const QString back = ReadImage(section, QStringLiteral("Background"));
    if (!back.isEmpty() && QFileInfo::exists(back)) {
        QPalette p = tree->palette();
        p.setBrush(QPalette::Base, QBrush(QPixmap(back)));
        tree->setPalette(p);
    }
    const QColor head = ReadColor(section, QStringLiteral("HeadBackColor"), 0, pal);
    SetRole(tree->header(), QPalette::Button, head);
    SetRole(tree->header(), QPalette::Window, head);
    colors.GridLine = ReadColor(section, QStringLiteral("GridLineColor"), 0, pal);
    const QColor border = ReadColor(section, QStringLiteral("BorderColor"), 0, pal);
    // Example: a BorderColor with BorderWidth 0 or missing gives a 1px border, and BorderWidth 3
    // gives 3px.
    if (border.isValid())
        tree->setStyleSheet(QStringLiteral("%1 { border: %2px solid %3; }")
                                .arg(QLatin1String(tree->metaObject()->className()))
                                .arg(qMax(1, ReadInteger(section, QStringLiteral("BorderWidth"))))
                                .arg(border.name()));
    ApplyFont(tree->header(), QStringLiteral("VTVHeaderFont"));
    // The item font comes from the section name plus "Font", so the default section reads VTVFont.
    ApplyFont(tree, section + QStringLiteral("Font"));
    // Selection colours always come from the settings.
    const QColor sel = WinColorToQColor(Config().ColorLineSelect(), pal);
    // A stored 0 counts as unset, so no selection colour is returned and the tree keeps its own.
    if (Config().ColorLineSelect() != 0 && sel.isValid())
        colors.Selection = sel;
    return colors;
}

void TAllStype::ApplyProgress(QProgressBar *bar) const
{
    if (!bar)
        return;
    const QString s = QStringLiteral("Progress");
    // BarColor goes to the Highlight role and BackColor to Base. How these roles are painted
    // depends on the platform style.
    SetRole(bar, QPalette::Highlight, ReadColor(s, QStringLiteral("BarColor"), 0, bar->palette()));
    SetRole(bar, QPalette::Base, ReadColor(s, QStringLiteral("BackColor"), 0, bar->palette()));
}

void TAllStype::ApplyStatusBar(QStatusBar *bar) const
{
    if (!bar)
        return;
    const QString s = QStringLiteral("StatusBar");
    const QColor start = ReadColor(s, QStringLiteral("GradientColorStart"), 0, bar->palette());
    const QColor stop = ReadColor(s, QStringLiteral("GradientColorStop"), 500, bar->palette());
    // Nothing changes without a valid start colour. VisualStyle 2 with a valid stop gives a
    // top-to-bottom gradient in bounding-box coordinates, so it stretches with the bar; otherwise
    // the start colour fills the bar plainly.
    if (!start.isValid())
        return;
    QPalette p = bar->palette();
    if (ReadInteger(s, QStringLiteral("VisualStyle")) == 2 && stop.isValid()) {
        QLinearGradient g(0, 0, 0, 1);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setColorAt(0, start);
        g.setColorAt(1, stop);
        p.setBrush(QPalette::Window, g);
    } else {
        p.setColor(QPalette::Window, start);
    }
    bar->setPalette(p);
    // Without this the status bar would not paint its Window brush at all.
    bar->setAutoFillBackground(true);
}

void TAllStype::ApplyPopupMenu(QMenu *menu) const
{
    if (!menu)
        return;
    const QString s = QStringLiteral("PopMenuStype");
    // Both keys read true when missing, so a set without them leaves the menus in the platform
    // look.
    if (ReadBool(s, QStringLiteral("UseSystemStype")) || ReadBool(s, QStringLiteral("UseSystemColors")))
        return; // the platform's menus
    const QPalette &pal = menu->palette();
    const QColor back = ReadColor(s, QStringLiteral("color"), 0, pal);
    SetRole(menu, QPalette::Window, back);
    SetRole(menu, QPalette::Base, back);
    if (back.isValid()) {
        // A menu is a window of its own and inherits no text colour: the set has no key for
        // it, so take the windows' text colour, or black or white, whichever reads on it.
        QColor text;
        if (ReadFont(QStringLiteral("FormFont"), menu->font()))
            text = ReadColor(QStringLiteral("FormFont"), QStringLiteral("Color"), 0, pal);
        // Example: a background of grey 200 and FormFont text of grey 150 differ by 50, which is
        // under 96, so the text becomes black because 200 is at least 128.
        if (!text.isValid() || qAbs(qGray(text.rgb()) - qGray(back.rgb())) < 96)
            text = qGray(back.rgb()) < 128 ? QColor(Qt::white) : QColor(Qt::black);
        SetRole(menu, QPalette::WindowText, text);
        SetRole(menu, QPalette::Text, text);
        SetRole(menu, QPalette::ButtonText, text);
    }
    SetRole(menu, QPalette::Highlight, ReadColor(s, QStringLiteral("SelectColor"), 0, pal));
    SetRole(menu, QPalette::HighlightedText, ReadColor(s, QStringLiteral("SelectFontColor"), 0, pal));
    const QColor disabled = ReadColor(s, QStringLiteral("DisabledColor"), 0, pal);
    // DisabledColor replaces the disabled text in all three text roles at once.
    if (disabled.isValid()) {
        QPalette p = menu->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, disabled);
        p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
        p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
        menu->setPalette(p);
    }
}

void TAllStype::ApplyFrameColor(TStypePanel *panel, const QString &section) const
{
    if (!panel)
        return;
    // Unlike ApplyPanel, this always assigns the colour, so a missing FlatColor key clears any
    // frame the panel had.
    panel->FrameColor = ReadColor(section, QStringLiteral("FlatColor"), 0, panel->palette());
    panel->update();
}

void TAllStype::ApplyFormColor(QWidget *widget) const
{
    if (!widget)
        return;
    const QColor c
        = ReadColor(QStringLiteral("Form"), QStringLiteral("FormOtherColor"), 0, widget->palette());
    // Only a valid Form/FormOtherColor changes the widget, and autoFillBackground makes that
    // colour paint.
    if (!c.isValid())
        return;
    SetRole(widget, QPalette::Window, c);
    widget->setAutoFillBackground(true);
}

void TAllStype::ApplyToolBar(QToolBar *bar) const
{
    if (!bar)
        return;
    const QString s = QStringLiteral("MainTool");
    const int h = ReadInteger(s, QStringLiteral("Heigh"));
    // A Heigh outside 16 to 256 leaves the icon size alone. Example: 40 gives 32x32 icons.
    if (h >= 16 && h <= 256)
        bar->setIconSize(QSize(h - 8, h - 8));
    // Any value other than 1 to 3, including a missing key (0), gives text under the icon.
    switch (ReadInteger(s, QStringLiteral("TextOptions"))) {
    case 1:
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case 2:
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        break;
    case 3:
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    default:
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    const QColor back = ReadColor(s, QStringLiteral("GradientColorStart"), 0, bar->palette());
    SetRole(bar, QPalette::Window, back);
    SetRole(bar, QPalette::Button, back); // the platform style paints the bar in the button colour
    if (back.isValid())
        bar->setAutoFillBackground(true); // a toolbar leaves its background to its parent
    // The font section is MainTool itself, so its Name and Color keys set the toolbar's font and
    // text colour.
    ApplyFont(bar, s);
}

TAllStype &AllStype()
{
    // The instance is created on the first call and shared by every later caller. Its constructor
    // reads the list and the current set, and it sets the application icon when a QApplication
    // exists.
    if (!Instance())
        Instance() = std::make_unique<TAllStype>();
    return *Instance();
}

void ResetStypeForTest()
{
    // Deleting the instance invalidates every reference obtained earlier from AllStype().
    Instance().reset();
}
