/*
 * Edits one style set: a widget for each key, live previews, a dialog for the set's name, and
 * switching, renaming and saving copies of sets. The constructor builds one tab per page of
 * StypePages(), with one stacked panel per section whose fields NewField picks by key kind.
 * LoadValues fills every field from AllStype() and copies the set's ini into a temporary folder as
 * FPreview. Each field's Changed signal writes that field alone into FPreview and rebuilds its
 * section's preview, so the live set is untouched until OKClick stores every field into it and
 * broadcasts. FLoading keeps loads from writing to the preview copy.
 */
#include "UFrmStypeConfig.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UFileDialogs.h"
#include "UFormBroadcast.h"
#include "UFormLangGui.h"
#include "UMessages.h"
#include "UStype.h"
#include "UStypeControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Section of the caption file that holds every caption this editor looks up.
const QString SPage = QStringLiteral("TFrmStypeConfig");

// Captions of keys, choices and sections: the caption file of the editor, Chinese default.
QString Caption(const QString &key, const QString &def)
{
    return CaptionLang().GetStr(SPage, key, def);
}

// "ICO12" -> ("ICO", 12); a key without a number gives -1.
std::pair<QString, int> SplitNumber(const QString &key)
{
    int i = int(key.size());
    while (i > 0 && key.at(i - 1).isDigit())
        --i;
    // i == size means no trailing digits, e.g. "Color" gives ("Color", -1); i == 0 means the key
    // is all digits, e.g. "12", which is kept whole so the base is never empty.
    if (i == key.size() || i == 0)
        return {key, -1};
    return {key.left(i), key.mid(i).toInt()};
}

QString KeyCaption(const QString &section, const RStypeKey &k)
{
    // All font groups share the single caption "Key_Font", whatever their key is.
    if (k.Kind == TStypeKeyKind::Font)
        return Caption(QStringLiteral("Key_Font"), k.Caption);
    // "color" and "Color" are one key to the caption file, but mean different things per section.
    if (k.Key.compare(QLatin1String("color"), Qt::CaseInsensitive) == 0)
        return Caption(QStringLiteral("Key_%1_Color").arg(section), k.Caption);
    // Numbered keys share one caption with the number put in: for key "Icon12" with default
    // caption "Icon 12", def loses two characters to "Icon " plus "%1", "Key_Iconn" is looked up,
    // and .arg(12) gives "Icon 12".
    const auto [base, number] = SplitNumber(k.Key);
    if (number < 0)
        return Caption(QStringLiteral("Key_") + k.Key, k.Caption);
    QString def = k.Caption;
    def.chop(QString::number(number).size());
    return Caption(QStringLiteral("Key_%1n").arg(base), def + QStringLiteral("%1")).arg(number);
}

int ReadIntOr(const TAllStype &st, const QString &section, const QString &key, int def)
{
    // Only an absent key falls back to def; a present key is read as stored, so a stored 0 is not
    // replaced by the default.
    return st.KeyExists(section, key) ? st.ReadInteger(section, key) : def;
}

// An image a set names: the file when it is there and readable as an image, else nothing.
QPixmap StypeImage(const QString &path)
{
    // An empty path, a missing file or a folder gives a null pixmap without trying to decode
    // anything.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    const QImage image = reader.read();
    // A file that exists but does not decode also gives a null pixmap; callers treat null as "not
    // an image".
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

// ---- fields ---------------------------------------------------------------------------

class TColorField : public TStypeField {
public:
    // storedKey, when given, replaces key.Key as the key read and written; the caption and Default
    // still come from key.
    TColorField(const QString &section, const RStypeKey &key, QWidget *parent,
                const QString &storedKey = QString())
        : TStypeField(section, key, parent)
        , FKey(storedKey.isEmpty() ? key.Key : storedKey)
        , FValue(key.Default)
    {
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        FButton = new QToolButton(this);
        FButton->setObjectName(QStringLiteral("Button_Color"));
        MarkNotCaption(FButton);
        FButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        FButton->setMinimumWidth(110);
        FReset = new QToolButton(this);
        FReset->setObjectName(QStringLiteral("Button_ColorDefault"));
        MarkNotCaption(FReset);
        FReset->setText(Caption(QStringLiteral("DefaultColor"), QStringLiteral("默认")));
        box->addWidget(FButton);
        box->addWidget(FReset);
        box->addStretch();
        connect(FButton, &QToolButton::clicked, this, [this] {
            const QColor now = WinColorToQColor(FValue, palette());
            // A value equal to Default stands for the platform colour, so the picker then starts
            // from white and not from whatever that value maps to; a cancelled picker returns an
            // invalid colour and changes nothing.
            const QColor c = FileDialogs().Color(this, now.isValid() && FValue != Key.Default ? now : Qt::white);
            if (c.isValid())
                Set(QColorToWinColor(c));
        });
        connect(FReset, &QToolButton::clicked, this, [this] { Set(Key.Default); });
        // Showing once here gives the button its text and swatch before any Load.
        Show();
    }
    void Load(const TAllStype &st) override
    {
        FValue = ReadIntOr(st, Section, FKey, Key.Default);
        Show();
    }
    // The value is written even when it equals Default, so the key exists in the file after any
    // store.
    TStatus Store(TAllStype &st) const override { return st.WriteInteger(Section, FKey, FValue); }

private:
    void Set(int v)
    {
        FValue = v;
        Show();
        emit Changed();
    }
    void Show()
    {
        // The default value and any value that WinColorToQColor cannot turn into a valid colour
        // are both shown as the platform colour, with no swatch.
        const QColor c = FValue == Key.Default ? QColor() : WinColorToQColor(FValue, palette());
        if (!c.isValid()) {
            FButton->setIcon(QIcon());
            FButton->setText(Caption(QStringLiteral("PlatformColor"), QStringLiteral("系统颜色")));
        } else {
            QPixmap swatch(18, 14);
            swatch.fill(c);
            FButton->setIcon(QIcon(swatch));
            FButton->setText(c.name());
        }
        // Reset is offered only when the value differs from the default.
        FReset->setEnabled(FValue != Key.Default);
    }
    QString FKey;
    int FValue;
    QToolButton *FButton;
    QToolButton *FReset;
};

class TIntField : public TStypeField {
public:
    TIntField(const QString &section, const RStypeKey &key, QWidget *parent, const QString &storedKey = QString())
        : TStypeField(section, key, parent)
        , FKey(storedKey.isEmpty() ? key.Key : storedKey)
    {
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        FSpin = new QSpinBox(this);
        // QSpinBox clamps setValue to this range, so a loaded value beyond ±99999 is shown and
        // stored clamped.
        FSpin->setRange(-99999, 99999);
        FSpin->setValue(key.Default);
        box->addWidget(FSpin);
        box->addStretch();
        // setValue in Load also emits valueChanged and so Changed; the editor ignores these while
        // FLoading is set.
        connect(FSpin, &QSpinBox::valueChanged, this, &TStypeField::Changed);
    }
    void Load(const TAllStype &st) override { FSpin->setValue(ReadIntOr(st, Section, FKey, Key.Default)); }
    TStatus Store(TAllStype &st) const override { return st.WriteInteger(Section, FKey, FSpin->value()); }

private:
    QString FKey;
    QSpinBox *FSpin;
};

class TChoiceField : public TStypeField {
public:
    TChoiceField(const QString &section, const RStypeKey &key, QWidget *parent)
        : TStypeField(section, key, parent)
    {
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        FBox = new QComboBox(this);
        for (int i = 0; i < key.Choices.size(); ++i) {
            // Values run from ChoiceFirst: with ChoiceFirst 1 and three choices the items hold 1,
            // 2 and 3, captioned by keys "Choice_<Key>1" and so on.
            const int value = key.ChoiceFirst + i;
            FBox->addItem(Caption(QStringLiteral("Choice_%1%2").arg(key.Key).arg(value), key.Choices[i]), value);
        }
        box->addWidget(FBox);
        box->addStretch();
        connect(FBox, &QComboBox::currentIndexChanged, this, &TStypeField::Changed);
    }
    void Load(const TAllStype &st) override
    {
        const int v = ReadIntOr(st, Section, Key.Key, Key.Default);
        int at = FBox->findData(v);
        if (at < 0) { // a value this program has no name for is kept as it is
            // The extra item stays in the box, so later loads of the same value find it.
            FBox->addItem(QString::number(v), v);
            at = FBox->count() - 1;
        }
        FBox->setCurrentIndex(at);
    }
    TStatus Store(TAllStype &st) const override
    {
        return st.WriteInteger(Section, Key.Key, FBox->currentData().toInt());
    }

private:
    QComboBox *FBox;
};

class TBoolField : public TStypeField {
public:
    TBoolField(const QString &section, const RStypeKey &key, QWidget *parent)
        : TStypeField(section, key, parent)
    {
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        FCheck = new QCheckBox(this);
        FCheck->setChecked(key.Default != 0);
        box->addWidget(FCheck);
        box->addStretch();
        connect(FCheck, &QCheckBox::toggled, this, &TStypeField::Changed);
    }
    void Load(const TAllStype &st) override
    {
        // Any nonzero stored integer ticks the box; an absent key falls back to Default.
        FCheck->setChecked(st.KeyExists(Section, Key.Key) ? st.ReadInteger(Section, Key.Key) != 0 : Key.Default != 0);
    }
    TStatus Store(TAllStype &st) const override { return st.WriteBool(Section, Key.Key, FCheck->isChecked()); }

private:
    QCheckBox *FCheck;
};

// Text, a program file or an image file of the set's folder.
class TTextField : public TStypeField {
public:
    TTextField(const QString &section, const RStypeKey &key, QWidget *parent)
        : TStypeField(section, key, parent)
    {
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        if (key.Kind == TStypeKeyKind::Image) {
            FThumb = new QLabel(this);
            FThumb->setObjectName(QStringLiteral("Label_Image"));
        MarkNotCaption(FThumb);
            FThumb->setFixedSize(64, 28);
            FThumb->setAlignment(Qt::AlignCenter);
            box->addWidget(FThumb);
        }
        FEdit = new QLineEdit(this);
        box->addWidget(FEdit, 1);
        // textEdited fires only on typing, not on setText, so Load emits nothing, and Browse has
        // to emit Changed itself.
        connect(FEdit, &QLineEdit::textEdited, this, [this] {
            ShowImage();
            emit Changed();
        });
        // Plain text keys get no browse button; file and image keys do.
        if (key.Kind != TStypeKeyKind::Text) {
            auto *browse = new QToolButton(this);
            browse->setObjectName(QStringLiteral("Button_Browse"));
        MarkNotCaption(browse);
            browse->setText(QStringLiteral("..."));
            box->addWidget(browse);
            connect(browse, &QToolButton::clicked, this, [this] { Browse(); });
        }
    }
    void Load(const TAllStype &st) override
    {
        FFolder = st.StypeFolder();
        FEdit->setText(st.ReadString(Section, Key.Key));
        ShowImage();
    }
    // Surrounding spaces are dropped on store, matching what Text() and the thumbnail use.
    TStatus Store(TAllStype &st) const override { return st.WriteString(Section, Key.Key, FEdit->text().trimmed()); }
    QString Text() const { return FEdit->text().trimmed(); }

private:
    void ShowImage()
    {
        if (!FThumb)
            return;
        const QString name = FEdit->text().trimmed();
        // The name is looked up by joining it to the set's folder, so an image key holds a bare
        // file name.
        const QPixmap pm = name.isEmpty() ? QPixmap() : StypeImage(FFolder + name);
        if (!pm.isNull()) {
            FThumb->setPixmap(pm.scaled(FThumb->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } else {
            FThumb->setPixmap(QPixmap());
            // A name that is set but gives no image shows the "not found" text; an empty name
            // shows nothing.
            FThumb->setText(name.isEmpty() ? QString() : Caption(QStringLiteral("ImageNotFound"), QStringLiteral("未找到")));
        }
    }
    void Browse()
    {
        // Program files keep the full path as chosen, with no copy; the dialog starts from the
        // current text.
        if (Key.Kind == TStypeKeyKind::File) {
            const QString file = FileDialogs().OpenFileName(this, KeyCaption(Section, Key), FEdit->text(), QString());
            if (!file.isEmpty()) {
                FEdit->setText(file);
                emit Changed();
            }
            return;
        }
        const QString file = FileDialogs().OpenFileName(
            this, KeyCaption(Section, Key), FFolder,
            Caption(QStringLiteral("ImageFilter"), QStringLiteral("图片")) + QStringLiteral(" (*.png *.jpg *.jpeg *.bmp *.ico *.gif)"));
        if (file.isEmpty())
            return;
        if (StypeImage(file).isNull()) {
            Messages().Error(LangStr(QStringLiteral("NotAnImage"), QStringLiteral("不是图片文件：")) + file);
            return;
        }
        // The set names its images by file name in its own folder: bring the file there.
        const QFileInfo info(file);
        QString name = info.fileName();
        // A file already inside the set's folder with that name is used in place; any other is
        // copied in under a free name, e.g. with "logo.png" taken, "logo_1.png", then
        // "logo_2.png".
        if (QFileInfo(FFolder + name).canonicalFilePath() != info.canonicalFilePath()) {
            for (int n = 1; QFileInfo::exists(FFolder + name); ++n)
                name = QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
            // The folder is created first, so a set whose folder does not exist yet can still take
            // a copy.
            QDir().mkpath(FFolder);
            if (!QFile::copy(file, FFolder + name)) {
                Messages().Error(LangStr(QStringLiteral("FileCopyFail"), QStringLiteral("复制文件失败：")) + file);
                return;
            }
        }
        FEdit->setText(name);
        ShowImage();
        emit Changed();
    }
    QString FFolder;
    QLineEdit *FEdit;
    QLabel *FThumb = nullptr;
};

// The font group: a font button (Name, Size, Style), its colour and its character set.
class TFontField : public TStypeField {
public:
    TFontField(const QString &section, const RStypeKey &key, QWidget *parent)
        : TStypeField(section, key, parent)
    {
        auto *grid = new QHBoxLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        FButton = new QPushButton(this);
        FButton->setObjectName(QStringLiteral("Button_Font"));
        MarkNotCaption(FButton);
        FButton->setMinimumWidth(150);
        FReset = new QToolButton(this);
        FReset->setObjectName(QStringLiteral("Button_FontDefault"));
        MarkNotCaption(FReset);
        FReset->setText(Caption(QStringLiteral("DefaultFont"), QStringLiteral("默认字体")));
        // The group's colour and character set are stored as the section's "Color" and "Charset"
        // keys, each with default 0, so a stored colour 0 shows as the platform colour.
        FColor = new TColorField(section, {QStringLiteral("Color"), TStypeKeyKind::Color, 0, QString(), {}, 0}, this);
        FCharset = new TIntField(section, {QStringLiteral("Charset"), TStypeKeyKind::Integer, 0, QString(), {}, 0}, this);
        FCharset->setToolTip(QStringLiteral("Charset"));
        grid->addWidget(FButton);
        grid->addWidget(FReset);
        grid->addWidget(FColor);
        grid->addWidget(FCharset);
        grid->addStretch();
        connect(FColor, &TStypeField::Changed, this, &TStypeField::Changed);
        connect(FCharset, &TStypeField::Changed, this, &TStypeField::Changed);
        connect(FButton, &QPushButton::clicked, this, [this] {
            // A cancelled font dialog returns no value and changes nothing.
            const std::optional<QFont> f = FileDialogs().Font(this, CurrentFont());
            if (!f)
                return;
            FName = f->family();
            // pointSize() is -1 for a pixel-sized font; the previous size is then kept.
            FSize = f->pointSize() > 0 ? f->pointSize() : FSize;
            // Only one style is kept, the first set in this order: a bold italic font stores 0
            // (bold); a plain font stores -1.
            FStyle = f->bold() ? 0 : f->italic() ? 1 : f->underline() ? 2 : f->strikeOut() ? 3 : -1;
            Show();
            emit Changed();
        });
        // Reset clears only the family; size, style, colour and character set stay and are still
        // stored.
        connect(FReset, &QToolButton::clicked, this, [this] {
            FName.clear();
            Show();
            emit Changed();
        });
        Show();
    }
    void Load(const TAllStype &st) override
    {
        FName = st.ReadString(Section, QStringLiteral("Name"));
        // An absent Size reads as 18 and an absent Style as -1 (plain), the same as the member
        // defaults.
        FSize = ReadIntOr(st, Section, QStringLiteral("Size"), 18);
        FStyle = ReadIntOr(st, Section, QStringLiteral("Style"), -1);
        FColor->Load(st);
        FCharset->Load(st);
        Show();
    }
    TStatus Store(TAllStype &st) const override
    {
        // Every write in the list runs before any result is checked; the first failure in list
        // order is returned, even though the later keys are already written.
        for (const TStatus &s :
             {st.WriteString(Section, QStringLiteral("Name"), FName), st.WriteInteger(Section, QStringLiteral("Size"), FSize),
              FColor->Store(st), FCharset->Store(st), st.WriteInteger(Section, QStringLiteral("Style"), FStyle)})
            if (!s)
                return s;
        return {};
    }

private:
    QFont CurrentFont() const
    {
        // Starting from the widget's own font keeps the window's family when no Name is set.
        QFont f = font();
        if (!FName.isEmpty())
            f.setFamilies({FName});
        if (FSize > 0)
            f.setPointSize(FSize);
        f.setBold(FStyle == 0);
        f.setItalic(FStyle == 1);
        f.setUnderline(FStyle == 2);
        f.setStrikeOut(FStyle == 3);
        return f;
    }
    void Show()
    {
        FReset->setEnabled(!FName.isEmpty());
        if (FName.isEmpty()) {
            FButton->setText(Caption(QStringLiteral("WindowFont"), QStringLiteral("界面默认字体")));
            FButton->setFont(font());
            return;
        }
        FButton->setText(QStringLiteral("%1, %2").arg(FName).arg(FSize));
        QFont shown = CurrentFont();
        // E.g. a size of 18 is drawn at 14 and a size of 4 at 6, while the text still shows the
        // stored size.
        shown.setPointSize(qBound(6, FSize, 14)); // the button keeps its height
        FButton->setFont(shown);
    }
    QString FName;
    int FSize = 18;
    int FStyle = -1;
    QPushButton *FButton;
    QToolButton *FReset;
    TColorField *FColor;
    TIntField *FCharset;
};

TStypeField *NewField(const QString &section, const RStypeKey &key, QWidget *parent)
{
    switch (key.Kind) {
    case TStypeKeyKind::Color:
        return new TColorField(section, key, parent);
    case TStypeKeyKind::Integer:
        return new TIntField(section, key, parent);
    case TStypeKeyKind::Choice:
        return new TChoiceField(section, key, parent);
    case TStypeKeyKind::Bool:
        return new TBoolField(section, key, parent);
    case TStypeKeyKind::Text:
    case TStypeKeyKind::Image:
    case TStypeKeyKind::File:
        return new TTextField(section, key, parent);
    case TStypeKeyKind::Font:
        return new TFontField(section, key, parent);
    }
    // A kind missing from the switch yields nullptr.
    return nullptr;
}

// ---- previews -------------------------------------------------------------------------

// A list tree for the preview: the style set draws grid and selection through these.
class TPreviewTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    void SetGridLineColor(const QColor &) { }
    void SetSelectionColor(const QColor &c)
    {
        // The selection colour reaches the tree only through the palette's Highlight role.
        QPalette p = palette();
        p.setColor(QPalette::Highlight, c);
        setPalette(p);
    }
};

QString SampleText()
{
    return Caption(QStringLiteral("SampleText"), QStringLiteral("示例文字 AaBb 123"));
}

// Builds a new sample widget for the section's preview kind, styled from st, which is the preview
// copy of the set; the caller owns it and None yields nullptr.
QWidget *BuildPreview(const RStypeSection &s, const TAllStype &st, QWidget *parent)
{
    switch (s.Preview) {
    case TStypePreview::None:
        return nullptr;
    case TStypePreview::Panel:
    case TStypePreview::Frame: {
        auto *panel = new TStypePanel(parent);
        panel->setMinimumHeight(48);
        auto *box = new QVBoxLayout(panel);
        box->addWidget(new QLabel(SampleText(), panel));
        // Panel, frame, status bar, form and toolbar samples take their text font from the
        // "FormFont" section, and only then their own section's colours.
        st.ApplyFont(panel, QStringLiteral("FormFont"));
        if (s.Preview == TStypePreview::Panel)
            st.ApplyPanel(panel, s.Section);
        else
            st.ApplyFrameColor(panel, s.Section);
        return panel;
    }
    case TStypePreview::Line: {
        auto *w = new QWidget(parent);
        auto *box = new QVBoxLayout(w);
        box->addWidget(new QLabel(SampleText(), w));
        auto *line = new TStypeLine(Qt::Horizontal, w);
        box->addWidget(line);
        st.ApplyLine(line, s.Section);
        return w;
    }
    case TStypePreview::Font: {
        auto *l = new QLabel(SampleText(), parent);
        st.ApplyFont(l, s.Section);
        return l;
    }
    case TStypePreview::Edit: {
        auto *e = new QLineEdit(SampleText(), parent);
        st.ApplyEdit(e, s.Section);
        return e;
    }
    case TStypePreview::Button: {
        auto *b = new QPushButton(Caption(QStringLiteral("SampleButton"), QStringLiteral("确定(&O)")), parent);
        st.ApplyButton(b);
        return b;
    }
    case TStypePreview::Tabs: {
        auto *t = new QTabWidget(parent);
        t->addTab(new QLabel(SampleText(), t), QStringLiteral("1"));
        t->addTab(new QWidget(t), QStringLiteral("2"));
        t->setMinimumHeight(70);
        st.ApplyPageControl(t);
        return t;
    }
    case TStypePreview::Tree: {
        auto *t = new TPreviewTree(parent);
        t->setHeaderLabels({Caption(QStringLiteral("SampleColumn1"), QStringLiteral("名称")),
                            Caption(QStringLiteral("SampleColumn2"), QStringLiteral("编号"))});
        for (int i = 1; i <= 3; ++i)
            new QTreeWidgetItem(t, {SampleText(), QString::number(i)});
        // The middle row is made current so the selection colour shows next to unselected rows.
        t->setCurrentItem(t->topLevelItem(1));
        t->setMinimumHeight(110);
        st.ApplyTree(t, s.Section);
        return t;
    }
    case TStypePreview::Progress: {
        auto *bar = new QProgressBar(parent);
        // At 60 both the filled and the empty part of the bar are visible.
        bar->setValue(60);
        st.ApplyProgress(bar);
        return bar;
    }
    case TStypePreview::Status: {
        auto *bar = new QStatusBar(parent);
        bar->setSizeGripEnabled(false);
        bar->addWidget(new QLabel(SampleText(), bar));
        st.ApplyFont(bar, QStringLiteral("FormFont"));
        st.ApplyStatusBar(bar);
        return bar;
    }
    case TStypePreview::Menu: {
        // A menu cannot sit inside a page: a list in the menu's colours stands for it.
        QMenu menu(parent); // a menu takes its window's text colour
        st.ApplyPopupMenu(&menu);
        auto *list = new QListWidget(parent);
        list->addItems({SampleText(), Caption(QStringLiteral("SampleMenu"), QStringLiteral("菜单项")),
                        Caption(QStringLiteral("SampleMenu"), QStringLiteral("菜单项"))});
        // The menu's window colours are moved onto the list's Base and Text roles, since a list
        // draws its rows with those.
        QPalette p = menu.palette();
        p.setColor(QPalette::Base, menu.palette().color(QPalette::Window));
        p.setColor(QPalette::Text, menu.palette().color(QPalette::WindowText));
        list->setPalette(p);
        list->setCurrentRow(1);
        list->setMaximumHeight(80);
        return list;
    }
    case TStypePreview::Form: {
        auto *w = new QWidget(parent);
        w->setMinimumHeight(40);
        auto *box = new QVBoxLayout(w);
        box->addWidget(new QLabel(SampleText(), w));
        st.ApplyFont(w, QStringLiteral("FormFont"));
        st.ApplyFormColor(w);
        return w;
    }
    case TStypePreview::Toolbar: {
        auto *panel = new TStypePanel(parent);
        auto *box = new QVBoxLayout(panel);
        box->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QToolBar(panel);
        const QIcon icon = panel->style()->standardIcon(QStyle::SP_DesktopIcon);
        bar->addAction(icon, Caption(QStringLiteral("SampleTool1"), QStringLiteral("卡片管理")));
        bar->addAction(icon, Caption(QStringLiteral("SampleTool2"), QStringLiteral("控制器")));
        box->addWidget(bar);
        st.ApplyFont(panel, QStringLiteral("FormFont"));
        st.ApplyPanel(panel, s.Section);
        st.ApplyToolBar(bar);
        return panel;
    }
    }
    return nullptr;
}

} // namespace

TStypeField::TStypeField(const QString &section, const RStypeKey &key, QWidget *parent)
    : QWidget(parent)
    , Section(section)
    , Key(key)
{
    // E.g. "<section>_Color"; every font group is named "<section>_Font", which matches how
    // Field() finds it by an empty key.
    setObjectName(section + QLatin1Char('_') + (key.Kind == TStypeKeyKind::Font ? QStringLiteral("Font") : key.Key));
}

// ---- name dialog ----------------------------------------------------------------------

TFrmEditStype::TFrmEditStype(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("风格"));
    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(20, 16, 20, 16);
    Label_Name = new QLabel(QStringLiteral("名称："), ClientArea());
    Label_Name->setObjectName(QStringLiteral("Label_Name"));
    Edit_Name = new QLineEdit(ClientArea());
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    Edit_Name->setMaxLength(40);
    form->addRow(Label_Name, Edit_Name);
    resize(340, 150);
}

QString TFrmEditStype::StypeName() const
{
    return Edit_Name->text().trimmed();
}

void TFrmEditStype::OKClick()
{
    TBFrmEdit::OKClick();
    // Whitespace alone counts as empty; the dialog stays open with focus on the name.
    if (StypeName().isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("NameisNull"), QStringLiteral("名称不能为空!")));
        Edit_Name->setFocus();
        return;
    }
    accept();
}

// ---- editor ---------------------------------------------------------------------------

TFrmStypeConfig::TFrmStypeConfig(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("风格配置"));
    auto *main = new QVBoxLayout(ClientArea());
    main->setContentsMargins(12, 10, 12, 6);

    auto *top = new QHBoxLayout;
    Label_Stype = new QLabel(QStringLiteral("风格："), ClientArea());
    Label_Stype->setObjectName(QStringLiteral("Label_Stype"));
    ComboBox_Stype = new QComboBox(ClientArea());
    ComboBox_Stype->setObjectName(QStringLiteral("ComboBox_Stype"));
    ComboBox_Stype->setMinimumWidth(180);
    Button_SaveAs = new QPushButton(QStringLiteral("另存为..."), ClientArea());
    Button_SaveAs->setObjectName(QStringLiteral("Button_SaveAs"));
    Button_Rename = new QPushButton(QStringLiteral("修改名称..."), ClientArea());
    Button_Rename->setObjectName(QStringLiteral("Button_Rename"));
    top->addWidget(Label_Stype);
    top->addWidget(ComboBox_Stype);
    top->addWidget(Button_SaveAs);
    top->addWidget(Button_Rename);
    top->addStretch();
    main->addLayout(top);

    PageControl = new QTabWidget(ClientArea());
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setUsesScrollButtons(true);
    main->addWidget(PageControl, 1);

    // The program's title and version live in Config.ini, shown with the about window's look.
    Edit_SoftwareName = new QLineEdit;
    Edit_SoftwareName->setObjectName(QStringLiteral("Edit_SoftwareName"));
    Edit_Ver = new QLineEdit;
    Edit_Ver->setObjectName(QStringLiteral("Edit_Ver"));
    // Pages must exist before LoadValues, which fills only the fields recorded in FSections.
    for (const RStypePage &page : StypePages())
        BuildPage(page);

    // activated fires only on a user's choice, not when ShowSTypeInCbox refills or reselects the
    // box.
    connect(ComboBox_Stype, &QComboBox::activated, this, [this](int index) { SwitchStype(index); });
    connect(Button_SaveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
    connect(Button_Rename, &QPushButton::clicked, this, [this] { Rename(); });
    LoadValues();
    resize(860, 600);
}

TFrmStypeConfig::~TFrmStypeConfig() = default;

void TFrmStypeConfig::BuildPage(const RStypePage &page)
{
    auto *tab = new QWidget(PageControl);
    tab->setObjectName(page.Name);
    auto *box = new QHBoxLayout(tab);
    auto *list = new QListWidget(tab);
    list->setObjectName(QStringLiteral("List_") + page.Name);
    list->setFixedWidth(150);
    auto *stack = new QStackedWidget(tab);
    box->addWidget(list);
    box->addWidget(stack, 1);
    for (const RStypeSection &s : page.Sections) {
        // List row i and stack page i are appended together, so the row index selects its
        // section's panel; the about row is appended last to both.
        list->addItem(Caption(page.Name + QLatin1Char('_') + s.Section, s.Caption));
        stack->addWidget(BuildSection(s, stack));
    }
    if (page.Name == QLatin1String("TabAbout")) {
        auto *w = new QWidget(stack);
        auto *form = new QFormLayout(w);
        auto *name = new QLabel(QStringLiteral("程序名称："), w);
        name->setObjectName(QStringLiteral("Label_SoftwareName"));
        auto *ver = new QLabel(QStringLiteral("版本："), w);
        ver->setObjectName(QStringLiteral("Label_Ver"));
        Edit_SoftwareName->setParent(w);
        Edit_Ver->setParent(w);
        form->addRow(name, Edit_SoftwareName);
        form->addRow(ver, Edit_Ver);
        list->addItem(Caption(QStringLiteral("TabAbout_Software"), QStringLiteral("程序名称与版本")));
        stack->addWidget(w);
    }
    connect(list, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
    list->setCurrentRow(0);
    // A page with a single section hides its list and shows that panel alone.
    list->setVisible(list->count() > 1);
    PageControl->addTab(tab, page.Caption);
}

QWidget *TFrmStypeConfig::BuildSection(const RStypeSection &section, QWidget *parent)
{
    // The section's UI record is owned by FSections; each Changed handler holds only a weak
    // pointer to it.
    auto ui = std::make_shared<RSectionUi>();
    ui->Section = section;
    auto *w = new QWidget(parent);
    auto *box = new QVBoxLayout(w);
    box->setContentsMargins(4, 0, 4, 0);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    box->addLayout(grid);
    // Two columns of keys; a font group takes a whole row.
    int row = 0, column = 0;
    // More than six keys use two columns; otherwise every key is wide and gets a row of its own.
    const bool twoColumns = section.Keys.size() > 6;
    for (const RStypeKey &k : section.Keys) {
        TStypeField *field = NewField(section.Section, k, w);
        ui->Fields.append(field);
        auto *label = new QLabel(KeyCaption(section.Section, k), w);
        const bool wide = k.Kind == TStypeKeyKind::Font || !twoColumns;
        // Tracing two columns with keys Color, Size, Font, Width: Color at row 0 column 0, Size at
        // row 0 column 1, Font moves to row 1 spanning three grid columns, and Width starts row 2.
        if (wide && column == 1) {
            ++row;
            column = 0;
        }
        grid->addWidget(label, row, column * 2);
        grid->addWidget(field, row, column * 2 + 1, 1, wide ? 3 : 1);
        if (wide || column == 1) {
            ++row;
            column = 0;
        } else {
            column = 1;
        }
        std::weak_ptr<RSectionUi> weak = ui;
        connect(field, &TStypeField::Changed, this, [this, field, weak] {
            // Changes raised while fields load, or before any preview copy exists, are ignored so
            // that nothing is written to an outdated copy.
            if (FLoading || !FPreview)
                return;
            // Only this one field is written into the preview copy; its status is not checked, and
            // the live set is untouched.
            field->Store(*FPreview);
            if (auto s = weak.lock())
                RefreshPreview(s->Section);
        });
    }
    // Grid columns 1 and 3 hold the fields and take the spare width; columns 0 and 2 hold labels.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    if (section.Preview != TStypePreview::None) {
        auto *group = new QGroupBox(Caption(QStringLiteral("Preview"), QStringLiteral("预览")), w);
        group->setObjectName(QStringLiteral("Preview_") + section.Section);
        MarkNotCaption(group);
        new QVBoxLayout(group);
        ui->PreviewBox = group;
        box->addWidget(group);
    }
    box->addStretch();
    FSections.append(ui);
    return w;
}

void TFrmStypeConfig::RefreshPreview(const RStypeSection &section)
{
    for (const auto &ui : FSections) {
        // Sections are matched by name, so every panel built for a section of that name is
        // rebuilt.
        if (ui->Section.Section != section.Section || !ui->PreviewBox)
            continue;
        QLayout *box = ui->PreviewBox->layout();
        // The old sample is deleted before a new one is built from the preview copy's current
        // values.
        while (QLayoutItem *item = box->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (QWidget *preview = BuildPreview(ui->Section, *FPreview, ui->PreviewBox)) {
            preview->setObjectName(QStringLiteral("PreviewWidget"));
            MarkNotCaption(preview);
            box->addWidget(preview);
        }
    }
}

void TFrmStypeConfig::LoadValues()
{
    // Field loads emit Changed; the flag keeps those from writing into the preview copy being
    // replaced.
    FLoading = true;
    const TAllStype &st = AllStype();
    st.ShowSTypeInCbox(ComboBox_Stype);
    for (const auto &ui : FSections)
        for (TStypeField *f : ui->Fields)
            f->Load(st);
    Edit_SoftwareName->setText(Config().Software().SoftwareName);
    Edit_Ver->setText(Config().Software().ver);
    // Previews draw from a copy of the set, so nothing is written before OK.
    FPreviewDir = std::make_unique<QTemporaryDir>();
    const QString copy = FPreviewDir->filePath(QStringLiteral("Stype.ini"));
    QFile::copy(st.StypeFile(), copy);
    // Owner read and write are set because the copy keeps the source file's permissions, and field
    // edits must be able to write to it.
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The preview set reads the copied ini but takes its images from the real set's folder.
    FPreview = std::make_unique<TAllStype>(copy, st.StypeFolder());
    FLoading = false;
    // Previews are built only after loading ends, once every field and the copy agree.
    for (const auto &ui : FSections)
        RefreshPreview(ui->Section);
}

// An empty key selects the section's font group; otherwise the first field with that section and
// key is returned.
TStypeField *TFrmStypeConfig::Field(const QString &section, const QString &key) const
{
    for (const auto &ui : FSections)
        for (TStypeField *f : ui->Fields)
            if (f->Section == section
                && (key.isEmpty() ? f->Key.Kind == TStypeKeyKind::Font : f->Key.Key == key))
                return f;
    return nullptr;
}

QListWidget *TFrmStypeConfig::SectionList(const QString &page) const
{
    return findChild<QListWidget *>(QStringLiteral("List_") + page);
}

TStatus TFrmStypeConfig::StoreAll(TAllStype &st) const
{
    // Stops at the first failure; fields stored before it stay written.
    for (const auto &ui : FSections)
        for (TStypeField *f : ui->Fields)
            if (TStatus s = f->Store(st); !s)
                return s;
    return {};
}

void TFrmStypeConfig::CopyImages(const QString &fromFolder, const QString &toFolder) const
{
    for (const auto &ui : FSections)
        for (TStypeField *f : ui->Fields) {
            if (f->Key.Kind != TStypeKeyKind::Image)
                continue;
            // The cast holds because NewField makes a TTextField for every Image key.
            const QString name = static_cast<TTextField *>(f)->Text();
            const QFileInfo from(fromFolder + name);
            // Only plain file names of the old set's own folder.
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
                || !from.isFile())
                continue;
            // QFile::copy does not overwrite, so a file already of that name in the new folder is
            // left as it is.
            QFile::copy(from.filePath(), toFolder + name);
        }
}

QString TFrmStypeConfig::AskName(const QString &current)
{
    // FAskName, when set, stands in for the modal dialog; an empty result means cancel.
    if (FAskName)
        return FAskName(current);
    TFrmEditStype dlg(this);
    dlg.Edit_Name->setText(current);
    return dlg.exec() == QDialog::Accepted ? dlg.StypeName() : QString();
}

void TFrmStypeConfig::SaveAs()
{
    const QString name = AskName(QString()).trimmed();
    if (name.isEmpty())
        return;
    TAllStype &st = AllStype();
    // The folder is read before the save; images are then copied from it to the folder
    // StypeFolder() reports afterwards, and the editor's values are written into st.
    const QString oldFolder = st.StypeFolder();
    TStatus s = st.SaveAsStype(name);
    if (s) {
        CopyImages(oldFolder, st.StypeFolder());
        s = StoreAll(st);
    }
    if (!s)
        Messages().Error(s.error());
    // The fields are reloaded from the set whether or not the save succeeded.
    LoadValues();
    BroadcastStype();
}

void TFrmStypeConfig::Rename()
{
    TAllStype &st = AllStype();
    // The dialog starts from the current set's name, found through StypeSet at DefaultSType().
    const QString name = AskName(st.StypeSet.value(st.DefaultSType()).StypeName).trimmed();
    if (name.isEmpty())
        return;
    if (TStatus s = st.EditStypeName(name); !s)
        Messages().Error(s.error());
    // Only the names in the box are refilled; field values and previews keep the user's edits.
    FLoading = true;
    st.ShowSTypeInCbox(ComboBox_Stype);
    FLoading = false;
    BroadcastStype();
}

void TFrmStypeConfig::SwitchStype(int index)
{
    // Choosing the set already in use does nothing, so pending edits survive.
    if (index == AllStype().DefaultSType())
        return;
    if (TStatus s = AllStype().SetDefaultSType(index); !s)
        Messages().Error(s.error());
    // Switching reloads every field from the chosen set, dropping edits not yet stored.
    LoadValues();
    BroadcastStype(); // the editor and every other window take the chosen set
}

void TFrmStypeConfig::loadStype()
{
    TBFrmEdit::loadStype();
    const TAllStype &st = AllStype();
    st.ApplyPageControl(PageControl);
    // The section lists read like the other boxes of the page.
    for (QListWidget *list : findChildren<QListWidget *>())
        if (list->objectName().startsWith(QLatin1String("List_")))
            st.ApplyEdit(list);
}

void TFrmStypeConfig::OKClick()
{
    TBFrmEdit::OKClick();
    // Fields go into the live set first; Config is written only if that worked, and on any failure
    // the dialog stays open with earlier writes kept.
    TStatus s = StoreAll(AllStype());
    if (s)
        s = Config().SetSoftware({Edit_SoftwareName->text().trimmed(), Edit_Ver->text().trimmed()});
    if (!s) {
        Messages().Error(s.error());
        return;
    }
    // Other windows are told to restyle only after both stores succeed.
    BroadcastStype();
    accept();
}
