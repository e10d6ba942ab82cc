/*
 * Applies stored captions to a form and its objects. LoadCaption walks the form's children depth
 * first. Each named object gets its text through Apply, which reads the key from the form's
 * section and writes the current text when the key is missing. Lists take their column captions
 * through LoadVTV. The other helpers fill a sex combo box and a language menu.
 */
#include "UFormLangGui.h"

#include "UListTree.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// This dynamic property name is set by MarkNotCaption and read by ApplyOne.
const char *const NotCaptionProperty = "lumoraNotCaption";

// Hidden on purpose (not just because its window is not shown yet, nor because a toolbar
// that is still narrow moved it into its overflow).
bool ExplicitlyHidden(const QWidget *w)
{
    if (qobject_cast<const QToolBar *>(w->parentWidget()))
        return false;
    // Both attributes are set only after hide() was called on the widget itself.
    return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden);
}

// Strips mnemonic ampersands and keeps escaped ones. Example: "Save &As && Close" becomes "Save
// &As \x01 Close", then "Save As \x01 Close", then "Save As & Close".
QString Hint(const QString &text)
{
    QString h = text;
    h.replace(QLatin1String("&&"), QLatin1String("\x01"));
    h.remove(QLatin1Char('&'));
    h.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return h;
}

// Reads the key; missing: writes the current text under the write rule and keeps it.
void Apply(TFormLang &lang, const QString &section, const QString &key, const QString &current,
           const std::function<void(const QString &)> &set)
{
    // Unnamed objects have no key and are skipped.
    if (key.isEmpty())
        return;
    if (const std::optional<QString> text = lang.ReadStr(section, key)) {
        // The setter runs only when the stored text differs from the current text.
        if (*text != current)
            set(*text);
        return;
    }
    lang.WriteCaption(section, key, current);
}

void ApplyOne(TFormLang &lang, const QString &section, QObject *o)
{
    const QString key = o->objectName();
    if (auto *a = qobject_cast<QAction *>(o)) {
        // Separators, hidden actions and actions that open a submenu are skipped. A submenu's
        // title is handled through its QMenu.
        if (!key.isEmpty() && !a->isSeparator() && a->isVisible() && !a->menu())
            Apply(lang, section, key, a->text(), [a](const QString &t) { a->setText(t); });
        return;
    }
    auto *w = qobject_cast<QWidget *>(o);
    if (!w)
        return;
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        // Tab pages are keyed by each page widget's objectName. They are handled before the name
        // check, so an unnamed tab widget still gets its page captions.
        for (int i = 0; i < tabs->count(); ++i)
            Apply(lang, section, tabs->widget(i)->objectName(), tabs->tabText(i),
                  [tabs, i](const QString &t) { tabs->setTabText(i, t); });
    }
    // Names starting with "qt_" mark Qt's internal child widgets.
    if (key.isEmpty() || key.startsWith(QLatin1String("qt_")))
        return;
    if (auto *tree = qobject_cast<TListTree *>(w)) {
        // Every list of a form takes its column captions, not only the screen's main list.
        LoadVTV(lang, section, *tree);
        return;
    }
    if (auto *menu = qobject_cast<QMenu *>(w)) {
        Apply(lang, section, key, menu->title(), [menu](const QString &t) { menu->setTitle(t); });
        return;
    }
    // Lists and menus were handled above, so they take captions even when hidden or marked.
    if (ExplicitlyHidden(w) || w->property(NotCaptionProperty).toBool())
        return;
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        Apply(lang, section, key, b->text(), [b](const QString &t) {
            b->setText(t);
            b->setToolTip(Hint(t));
        });
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        // Labels that show a pixmap or movie are skipped.
        if (l->pixmap().isNull() && !l->movie())
            Apply(lang, section, key, l->text(), [l](const QString &t) {
                l->setText(t);
                l->setToolTip(Hint(t));
            });
    } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
        Apply(lang, section, key, g->title(), [g](const QString &t) { g->setTitle(t); });
    } else if (auto *d = qobject_cast<QDockWidget *>(w)) {
        Apply(lang, section, key, d->windowTitle(), [d](const QString &t) { d->setWindowTitle(t); });
    }
}

} // namespace

void MarkNotCaption(QWidget *w)
{
    w->setProperty(NotCaptionProperty, true);
}

QString FormSection(const QWidget *form)
{
    // For a class without Q_OBJECT this returns the nearest base class that has it.
    return QString::fromLatin1(form->metaObject()->className());
}

void LoadCaption(TFormLang &lang, QWidget *form)
{
    if (!form)
        return;
    const QString section = FormSection(form);
    Apply(lang, section, QStringLiteral("Caption"), form->windowTitle(),
          [form](const QString &t) { form->setWindowTitle(t); });

    // Depth first through the form's own objects.
    std::function<void(QObject *)> walk = [&](QObject *parent) {
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // Other windows, and forms docked inside this one, have sections of their own.
            if (w && (w->isWindow() || w->inherits("TBBFrm")) && !qobject_cast<QMenu *>(w))
                continue;
            ApplyOne(lang, section, o);
            walk(o);
        }
    };
    walk(form);
}

void LoadVTV(TFormLang &lang, const QString &Page, TListTree &VTV)
{
    TListTreeModel *m = VTV.ListModel();
    if (!m)
        return;
    for (int i = 0; i < m->columnCount(); ++i) {
        const QString key = VTV.objectName() + QString::number(i);
        // An empty stored text counts as missing. Keys look like "MVTV0" for column 0 of a tree
        // named MVTV.
        const QString text = lang.ReadStr(Page, key).value_or(QString());
        if (!text.isEmpty())
            m->SetColumnCaption(i, text, text);
        else
            lang.WriteStr(Page, key, m->ColumnCaption(i));
    }
}

void ShowVTVColumnCaption(TFormLang &lang, const QString &Page, const TListTree &VTVD, QList<RHeadData> &rows)
{
    for (RHeadData &d : rows) {
        // Without a model, the row's own caption is the fallback.
        const QString current = VTVD.ListModel() ? VTVD.ListModel()->ColumnCaption(d.index) : d.Caption;
        d.Caption = lang.GetStr(Page, VTVD.objectName() + QString::number(d.index), current);
    }
}

void SaveVTVColumnCaption(TFormLang &lang, const QString &Page, TListTree &VTVD, const QList<RHeadData> &rows)
{
    for (const RHeadData &d : rows)
        lang.WriteStr(Page, VTVD.objectName() + QString::number(d.index), d.Caption);
    // The captions are written first and then applied to the model.
    ApplyVTVColumnCaption(VTVD, rows);
}

void ApplyVTVColumnCaption(TListTree &VTVD, const QList<RHeadData> &rows)
{
    if (!VTVD.ListModel())
        return;
    for (const RHeadData &d : rows)
        VTVD.ListModel()->SetColumnCaption(d.index, d.Caption, d.Caption);
}

void ShowSex(TFormLang &lang, bool ShowAll, QComboBox *CBox)
{
    if (!CBox)
        return;
    CBox->clear();
    if (ShowAll)
        CBox->addItem(lang.LangStr(QStringLiteral("All"), QStringLiteral("全部")), -1);
    CBox->addItem(lang.EmpSex(false), 0);
    CBox->addItem(lang.EmpSex(true), 1);
    CBox->setCurrentIndex(0);
}

void ShowInMenu(const TLangType &types, QMenu *MN, const std::function<void(int index)> &OnClick)
{
    if (!MN)
        return;
    MN->clear();
    // clear() removes the actions, and old action groups are deleted here, so repeated calls do
    // not pile them up.
    qDeleteAll(MN->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(MN);
    group->setExclusive(true);
    for (const RLanguageType &l : types.Items()) {
        QAction *a = MN->addAction(l.LangName);
        a->setCheckable(true);
        a->setData(l.index);
        a->setChecked(l.index == types.DefaultLang());
        group->addAction(a);
        const int index = l.index;
        // OnClick and the index are copied into the lambda. With MN as context, the connection
        // ends with the menu.
        QObject::connect(a, &QAction::triggered, MN, [OnClick, index] {
            if (OnClick)
                OnClick(index);
        });
    }
}
