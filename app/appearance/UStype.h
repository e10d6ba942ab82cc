#pragma once
// Style sets: the look of every window (panels, lines, fonts, edits, buttons, tabs, trees,
// progress and status bars, toolbar, popup menus, images) from icConfig/Stype/Stype<n>/Stype.ini,
// the list of sets in icConfig/StypeConfig.ini.
//
// Reading follows the file: a missing Boolean reads true (UseKQ false), a missing integer 0,
// a missing string empty. Applying maps the stored values onto Qt:
// - Colours are Windows integers (0x00BBGGRR; high byte 0xFF = a system colour, mapped to
//   the palette role of that system colour). A colour key that is missing or holds its
//   reading default (0, 100 or 500 as the key's group says) leaves the palette's own colour,
//   so a fresh set of zeros looks like the platform and every text stays readable.
// - Fonts: a section without Name leaves the font alone. Style -1 plain, 0 bold, 1 italic,
//   2 underline, 3 strike-out; Size in points (18 when missing).
// - Panels: VisualStyle 0 plain fill, 1 platform look, 2 gradient (see TStypePanel).
// - Lines: HighlightLocation 0 none, 1 highlight before the line, 2 after it.
// - Edits: FrameStyle/FrameHotStyle choose nothing beyond a frame in FrameColor (hover:
//   FrameHotColor, focus background: FocusColor) when those colours are set.
// - Toolbar TextOptions: 0 text under the icon, 1 icon only, 2 text beside the icon,
//   3 text only.

#include "UAllConfig.h"
#include "UIniFile.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeView;
class QWidget;
class TStypeLine;
class TStypePanel;

struct RStypte {
    QString StypeName;
};

struct RStypeConfigPair {
    QString Page;
    QString Key;
    QString Value;
};

// A Windows colour integer as a QColor; system colours through the palette.
QColor WinColorToQColor(TColor value, const QPalette &palette = QPalette());
// A QColor as a Windows colour integer (0x00BBGGRR).
TColor QColorToWinColor(const QColor &color);

class TAllStype {
public:
    TAllStype(); // reads StypeConfig.ini and opens the current set
    // A set outside the list (the style editor's preview): reads and writes stypeFile only;
    // image names are looked up in imageFolder.
    TAllStype(const QString &stypeFile, const QString &imageFolder);

    QList<RStypte> StypeSet;

    int DefaultSType() const { return FDefaultSType; }
    // Writes DefaultSType and opens that set.
    TStatus SetDefaultSType(int index);
    // Reopens Stype.ini of the current set (creating its folder) and refills the cache.
    void StypeLoad();
    QString StypeFolder() const; // the current set's folder, with '/'
    QString StypeListFile() const { return FStypeInifiles.fileName(); }
    QString StypeFile() const { return FSaveInifiles ? FSaveInifiles->fileName() : QString(); }

    // Reading by section and key.
    bool ReadBool(const QString &section, const QString &key) const;
    int ReadInteger(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key) const;
    bool KeyExists(const QString &section, const QString &key) const;
    // Folder of the current set plus the stored name; empty when no name is stored.
    QString ReadImage(const QString &section, const QString &key) const;
    // The font of a font section applied to base; nothing when the section has no Name.
    std::optional<QFont> ReadFont(const QString &section, const QFont &base) const;
    // The colour of a key, or an invalid colour when it is missing or holds defaultValue.
    QColor ReadColor(const QString &section, const QString &key, TColor defaultValue = 0,
                     const QPalette &palette = QPalette()) const;
    // The value of the first cached triple with this key, in any section.
    QString ValueOf(const QString &key) const;

    TStatus WriteString(const QString &section, const QString &key, const QString &value);
    TStatus WriteInteger(const QString &section, const QString &key, int value);
    TStatus WriteBool(const QString &section, const QString &key, bool value);

    // The next free index becomes current under the given name; the caller then writes
    // every value into the new set. Images are not copied.
    TStatus SaveAsStype(const QString &name);
    TStatus EditStypeName(const QString &name);

    // One radio item per set (data = index, current one checked); OnClick gets the index.
    void ShowSTypeInMenu(QMenu *menu, const std::function<void(int index)> &OnClick) const;
    void ShowSTypeInCbox(QComboBox *box) const;

    // Stored only, read at start.
    bool CloseOpenDoorNemu = true;
    bool OpenDoorAskUser = true;
    bool UseKQ = false;
    TColor Elevate_Open = 0;
    TColor Elevate_Close = 0;

    // ---- applying, one operation per control kind
    void ApplyPanel(TStypePanel *panel, const QString &section) const;
    void ApplyLine(TStypeLine *line, const QString &section) const;
    bool ApplyFont(QWidget *widget, const QString &section) const; // false: left alone
    void ApplyEdit(QWidget *edit, const QString &section = QStringLiteral("TEdit")) const;
    // Every edit, combo box, date picker, spin box and memo below parent (or only its
    // direct children).
    void ApplyEdits(QWidget *parent, bool directChildrenOnly) const;
    void ApplyButton(QAbstractButton *button) const;
    void ApplyPageControl(QTabWidget *tabs) const;
    // The frame's list tree (any tree view with SetGridLineColor and SetSelectionColor).
    template<class Tree> void ApplyTree(Tree *tree, const QString &section = QStringLiteral("VTV")) const
    {
        if (!tree)
            return;
        const RTreeColors colors = ApplyTreeView(tree, section);
        tree->SetGridLineColor(colors.GridLine);
        if (colors.Selection.isValid())
            tree->SetSelectionColor(colors.Selection);
    }
    void ApplyProgress(QProgressBar *bar) const;
    void ApplyStatusBar(QStatusBar *bar) const;
    void ApplyPopupMenu(QMenu *menu) const;
    void ApplyFrameColor(TStypePanel *panel, const QString &section) const; // FlatColor
    void ApplyFormColor(QWidget *widget) const; // Form/FormOtherColor
    void ApplyToolBar(QToolBar *bar) const;

private:
    struct RTreeColors {
        QColor GridLine;
        QColor Selection; // invalid: left alone
    };
    // Palette, background, border and fonts of a tree view; the colours the tree draws itself.
    RTreeColors ApplyTreeView(QTreeView *tree, const QString &section) const;
    void ReadList();

    TIniFile FStypeInifiles;
    std::unique_ptr<TIniFile> FSaveInifiles;
    int FDefaultSType = 0;
    QList<RStypeConfigPair> FCache;
    QString FFixedFile; // a set outside the list
    QString FFixedFolder;
};

TAllStype &AllStype();
// Forgets the instance so the next AllStype() reads from DataDir() again.
void ResetStypeForTest();
