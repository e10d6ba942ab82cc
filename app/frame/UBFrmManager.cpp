/*
 * Builds the common list screen and wires its commands. PanelTop, PanelClient and PanelBottom are
 * stacked in a zero-margin column. PanelClient holds the button row above the tree MVTV. Each
 * command is a QAction shared by the context menu, the row's buttons and its shortcut, so they all
 * follow one enabled state. UpdateMenuState sets that state from the selection count and runs
 * again on selection changes, model resets, row removals and before the menu opens. Print actions
 * pass an export tag to PrintVTV. NodeFrm holds the focused row, which is also where SearchNext
 * starts.
 */
#include "UBFrmManager.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UFileDialogs.h"
#include "UFormLangGui.h"
#include "UFormPower.h"
#include "UFrmEditHead.h"
#include "UListTree.h"
#include "UMessages.h"
#include "UProgramDir.h"
#include "UPublicObjectGui.h"
#include "UStype.h"
#include "UStypeControls.h"
#include "UVTVHeadManager.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The action belongs to owner. Only an action given a key here is added to owner, which makes its
// shortcut work while focus is anywhere inside owner. Actions made without a key can be reached
// only through a menu or a widget they are added to later.
QAction *MakeAction(QWidget *owner, const char *name, const QString &text, const QKeySequence &key = {})
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(a); // the shortcut works without opening the menu
    }
    return a;
}

// A button of the list's button row that stands for a menu action: it triggers the action
// and follows its enabled state and visibility, so the menu's rules hold for both.
QToolButton *MakeActionButton(QWidget *parent, const char *name, const QString &text, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(false);
    b->setMinimumWidth(64);
    // The tooltip shows the action's shortcut in the platform's notation. It is empty for an
    // action without a shortcut.
    const auto follow = [b, action] {
        b->setEnabled(action->isEnabled());
        b->setVisible(action->isVisible());
        b->setToolTip(action->shortcut().toString(QKeySequence::NativeText));
    };
    follow();
    // QAction::changed fires on enable, visibility and shortcut changes, so the button stays in
    // step with the menu item. Because b is the context object, the connection ends with the
    // button.
    QObject::connect(action, &QAction::changed, b, follow);
    // The click triggers the action only while it is enabled, which is the same condition the menu
    // item has.
    QObject::connect(b, &QToolButton::clicked, action, [action] {
        if (action->isEnabled())
            action->trigger();
    });
    return b;
}

// The vertical layout has 4-pixel margins on every side. The constructor zeroes them for
// PanelClient, so the list fills its panel.
TStypePanel *MakePanel(QWidget *parent, const char *name)
{
    auto *p = new TStypePanel(parent);
    p->setObjectName(QLatin1String(name));
    auto *l = new QVBoxLayout(p);
    l->setContentsMargins(4, 4, 4, 4);
    return p;
}

} // namespace

TBFrmManager::TBFrmManager(QWidget *parent)
    : TBFrm(parent)
{
    // With zero margins and spacing the panels meet the form's edges. PanelClient gets stretch 1
    // and takes all spare height. The hidden top and bottom panels take no room until a screen
    // shows them, as AddSearchBox does with PanelTop.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    PanelTop = MakePanel(this, "PanelTop");
    PanelClient = MakePanel(this, "PanelClient");
    PanelClient->layout()->setContentsMargins(0, 0, 0, 0);
    PanelBottom = MakePanel(this, "PanelBottom");
    PanelTop->hide();
    PanelBottom->hide();
    MVTV = new TListTree(PanelClient);
    MVTV->setObjectName(QStringLiteral("MVTV"));
    // The tree's own context menu is replaced by the customContextMenuRequested signal, which is
    // handled further down.
    MVTV->setContextMenuPolicy(Qt::CustomContextMenu);
    PanelClient->layout()->addWidget(MVTV);
    outer->addWidget(PanelTop);
    outer->addWidget(PanelClient, 1);
    outer->addWidget(PanelBottom);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    MenuItem_Add = MakeAction(this, "MenuItem_Add", QStringLiteral("增加..."),
                              QKeySequence(QStringLiteral("Ctrl+Alt+A")));
    MenuItem_Edit = MakeAction(this, "MenuItem_Edit", QStringLiteral("编辑 &E ..."));
    MenuItem_Del = MakeAction(this, "MenuItem_Del", QStringLiteral("删除"));
    MenuItem_Column = MakeAction(this, "MenuItem_Column", QStringLiteral("配置列..."));
    MenuItem_Print = new QMenu(QStringLiteral("打印"), this);
    MenuItem_Print->setObjectName(QStringLiteral("MenuItem_Print"));
    MenuItem_Printer = MakeAction(this, "MenuItem_Printer", QStringLiteral("打印机"));
    MenuItem_TabText = MakeAction(this, "MenuItem_TabText", QStringLiteral("制表符文本 (*.txt)"));
    MenuItem_Xlsx = MakeAction(this, "MenuItem_Xlsx", QStringLiteral("Excel 工作簿 (*.xlsx)"));
    MenuItem_Word = MakeAction(this, "MenuItem_Word", QStringLiteral("Word"));
    MenuItem_Txt = MakeAction(this, "MenuItem_Txt", QStringLiteral("TXT"));
    MenuItem_Html = MakeAction(this, "MenuItem_Html", QStringLiteral("Html"));
    MenuItem_Query = MakeAction(this, "MenuItem_Query", QStringLiteral("查询..."),
                                QKeySequence(QStringLiteral("Ctrl+Q")));
    MenuItem_Refresh = MakeAction(this, "MenuItem_Refresh", QStringLiteral("刷新"),
                                  QKeySequence(QStringLiteral("Ctrl+R")));
    // While the action is hidden it does not appear in the menu, and LoadCaption's action rule
    // skips its caption.
    MenuItem_Query->setVisible(false);
    // Delete in the list deletes (same question and right as the menu item); the shortcut
    // belongs to the list alone, so Delete in a search box still edits the text.
    MenuItem_Del->setShortcut(QKeySequence::Delete);
    MenuItem_Del->setShortcutContext(Qt::WidgetShortcut);
    // Without this the Delete shortcut could never fire. MakeAction only adds actions that had a
    // key when they were made, and a WidgetShortcut works only for the widget the action is added
    // to.
    MVTV->addAction(MenuItem_Del);

    PanelButtons = new QWidget(PanelClient);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    // The fixed vertical policy keeps the button row at its natural height, so the list gets the
    // rest.
    PanelButtons->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(4, 4, 4, 4);
    Button_Add = MakeActionButton(PanelButtons, "Button_Add", QStringLiteral("增加"), MenuItem_Add);
    Button_Edit = MakeActionButton(PanelButtons, "Button_Edit", QStringLiteral("编辑"), MenuItem_Edit);
    Button_Del = MakeActionButton(PanelButtons, "Button_Del", QStringLiteral("删除"), MenuItem_Del);
    Button_Refresh
        = MakeActionButton(PanelButtons, "Button_Refresh", QStringLiteral("刷新"), MenuItem_Refresh);
    for (QToolButton *b : {Button_Add, Button_Edit, Button_Del, Button_Refresh})
        buttons->addWidget(b);
    // The stretch after the four buttons keeps them packed at the left.
    buttons->addStretch(1);
    // Index 0 puts the row above MVTV. The cast holds because MakePanel always gives the panel a
    // QVBoxLayout.
    static_cast<QBoxLayout *>(PanelClient->layout())->insertWidget(0, PanelButtons);

    PopupMenu->addAction(MenuItem_Add);
    PopupMenu->addAction(MenuItem_Edit);
    // Qt draws the default action in bold.
    PopupMenu->setDefaultAction(MenuItem_Edit);
    PopupMenu->addAction(MenuItem_Del);
    PopupMenu->addSeparator();
    PopupMenu->addAction(MenuItem_Column);
    PopupMenu->addSeparator();
    PopupMenu->addMenu(MenuItem_Print);
    // Each export action is paired with the tag PrintVTV receives. The Word item exports with
    // ekRtf.
    const QList<std::pair<QAction *, int>> prints = {{MenuItem_Printer, ekPrinter},
                                                     {MenuItem_TabText, ekTabText},
                                                     {MenuItem_Xlsx, ekXlsx},
                                                     {MenuItem_Word, ekRtf},
                                                     {MenuItem_Txt, ekTxt},
                                                     {MenuItem_Html, ekHtml}};
    for (const auto &[action, tag] : prints) {
        MenuItem_Print->addAction(action);
        // The tag is copied into a plain int because C++17 lambdas cannot capture structured
        // bindings.
        const int t = tag;
        connect(action, &QAction::triggered, this, [this, t] { PrintVTV(t); });
    }
    PopupMenu->addAction(MenuItem_Query);
    PopupMenu->addAction(MenuItem_Refresh);

    // The handlers are virtual and empty here. A screen overrides only the operations it offers.
    connect(MenuItem_Add, &QAction::triggered, this, [this] { AddInfo(); });
    connect(MenuItem_Edit, &QAction::triggered, this, [this] { EditInfo(); });
    connect(MenuItem_Del, &QAction::triggered, this, [this] { DelInfo(); });
    connect(MenuItem_Column, &QAction::triggered, this, &TBFrmManager::ChangeColumn);
    connect(MenuItem_Query, &QAction::triggered, this, [this] { QueryInfo(); });
    connect(MenuItem_Refresh, &QAction::triggered, this, [this] { RefreshInfo(); });
    connect(PopupMenu, &QMenu::aboutToShow, this, &TBFrmManager::UpdateMenuState);

    connect(MVTV, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        UpdateMenuState();
        // The position is mapped through the tree's viewport into screen coordinates for the
        // popup.
        PopupMenu->popup(MVTV->viewport()->mapToGlobal(pos));
    });
    // Enter or double-click edits only while Edit is enabled, that is, while at least one row is
    // selected.
    connect(MVTV, &TListTree::EditRequested, this, [this] {
        if (MenuItem_Edit->isEnabled())
            EditInfo();
    });
    connect(MVTV, &TListTree::FindNextRequested, this, &TBFrmManager::SearchNext);
    connect(MVTV, &TListTree::Entered, this, [this] { SelectCurVTV(MVTV); });
    connect(MVTV, &TListTree::FocusedNodeChanged, this, &TBFrmManager::RowChanged);
    connect(MVTV, &TListTree::SelectionCountChanged, this, [this](int count) {
        ShowSelectNum(count);
        UpdateMenuState();
    });
    // This sets the initial state before any model is attached.
    UpdateMenuState();
}

// Besides the selection signal, edit and delete are also checked again when the model resets or
// loses rows, because both can change what is selected.
void TBFrmManager::SetListModel(TListTreeModel *model)
{
    MVTV->SetListModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &TBFrmManager::UpdateMenuState);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TBFrmManager::UpdateMenuState);
    }
    UpdateMenuState();
}

// Only Edit and Delete depend on the selection. Add, Column, Print, Query and Refresh keep
// whatever state they were given.
void TBFrmManager::UpdateMenuState()
{
    const bool any = MVTV->SelectedCount() > 0;
    MenuItem_Edit->setEnabled(any);
    MenuItem_Del->setEnabled(any);
}

// The base captions load first. Then the column captions come from the form's section, the header
// manager's saved layout is applied, and the row height is read under the tree's objectName.
void TBFrmManager::loadLanguage()
{
    TBFrm::loadLanguage();
    const QString page = FormSection(this);
    LoadVTV(CaptionLang(), page, *MVTV);
    VTVHeadManager().LoadVTV(*MVTV);
    MVTV->SetDefaultNodeHeight(VTVHeadManager().GetHeigh(MVTV->objectName()));
}

void TBFrmManager::loadStype()
{
    TBFrm::loadStype();
    const TAllStype &st = AllStype();
    st.ApplyTree(MVTV, QStringLiteral("VTV"));
    for (TStypePanel *p : {PanelTop, PanelClient, PanelBottom})
        st.ApplyFormColor(p);
}

// The configured selection colour is applied only when the setting is non-zero, converts to a
// valid colour and differs from the current one. Otherwise the tree keeps its colour. A node of
// -1, meaning no focused row, leaves SelectCaption empty.
void TBFrmManager::RowChanged(int node)
{
    const QColor sel = WinColorToQColor(Config().ColorLineSelect(), MVTV->palette());
    if (Config().ColorLineSelect() != 0 && sel.isValid() && sel != MVTV->SelectionColor())
        MVTV->SetSelectionColor(sel);
    NodeFrm = node;
    SelectCaption = node >= 0 ? GetNodeCaption(node) : QString();
    ShowCounts();
}

// With no model, the reported row count is 0.
void TBFrmManager::ShowCounts()
{
    ShowSelectNum(MVTV->SelectedCount());
    ShowNum(MVTV->ListModel() ? MVTV->ListModel()->TopLevelCount() : 0);
}

// The search starts one row past NodeFrm. If no match is found before the end, it makes one pass
// from the first top-level row. Example: with rows 0 to 4 and NodeFrm 3, the search tests from 4.
// If that fails, it restarts at 0 and tests every row again. An invalid NodeFrm, such as -1,
// starts straight at the first row. The selection is cleared first, so a search that finds nothing
// leaves no row selected.
void TBFrmManager::SearchNext()
{
    TListTreeModel *m = MVTV->ListModel();
    if (!m || m->TopLevelCount() == 0)
        return;
    MVTV->ClearSelected();
    const int next = m->IsNode(NodeFrm) ? m->NextNode(NodeFrm) : TListTreeModel::NoNode;
    NodeFrm = next != TListTreeModel::NoNode ? next : m->Child(TListTreeModel::NoNode, 0);
    if (!SearchFrom()) {
        NodeFrm = m->Child(TListTreeModel::NoNode, 0);
        SearchFrom();
    }
}

void TBFrmManager::showResult(bool Res, const QString &operation)
{
    // The name is stored before the callback runs, so the callback can read ResultOperation.
    // Without a callback the name is only stored.
    ResultOperation = operation;
    if (fOnshowResult)
        fOnshowResult(Res);
}

void TBFrmManager::ChangeColumn()
{
    // Without the ChangeColumn right the command does nothing. Otherwise a modal dialog edits this
    // tree's columns through the header manager.
    if (!FormHasPowr(QStringLiteral("ChangeColumn")))
        return;
    TFrmEditHead dlg(VTVHeadManager(), *MVTV, FormSection(this), CaptionLang(), this);
    dlg.exec();
}

void TBFrmManager::PrintVTV(int tag)
{
    if (!FormHasPowr(QStringLiteral("Print")))
        return;
    QString name;
    // Only the printer needs no file name. Every other tag asks for a file with that tag's filter
    // and default extension, and a cancelled dialog, which returns an empty name, ends the command
    // without reporting any result.
    if (tag != ekPrinter) {
        name = FileDialogs().SaveFileName(this, QString(), DataDir(), ExportFilter(tag),
                                          ExportDefaultExt(tag));
        if (name.isEmpty())
            return;
    }
    const TStatus s = SaveVTVData(name, tag, *MVTV);
    if (!s)
        Messages().Error(s.error());
    // Success and failure are both reported under the print menu's title. A failure shows its
    // error message first.
    showResult(s.ok(), MenuItem_Print->title());
}

void TBFrmManager::keyPressEvent(QKeyEvent *event)
{
    // A list screen lives inside the main window: Escape must not close it.
    if (event->key() == Qt::Key_Escape) {
        // An ignored event goes on to the parent widget instead of reaching the base class's
        // handling.
        event->ignore();
        return;
    }
    TBFrm::keyPressEvent(event);
}

// Each call appends another row to PanelTop and shows the panel. The single-shot timer restarts on
// every text change, so onSearch runs once, 400 ms after the last change. Example: typing three
// characters 100 ms apart fires it once, 400 ms after the third. The lambda captures the timer
// pointer, not the returned struct.
TBFrmManager::RSearchBox TBFrmManager::AddSearchBox(const QString &editName, std::function<void()> onSearch)
{
    RSearchBox box;
    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 0);
    box.Label = new QLabel(QStringLiteral("搜索："), PanelTop);
    box.Label->setObjectName(QStringLiteral("Label_Search"));
    box.Edit = new QLineEdit(PanelTop);
    box.Edit->setObjectName(editName);
    box.Edit->setMaximumWidth(240);
    box.Edit->setClearButtonEnabled(true);
    row->addWidget(box.Label);
    row->addWidget(box.Edit);
    row->addStretch(1);
    box.Row = row;
    static_cast<QBoxLayout *>(PanelTop->layout())->addLayout(row);
    PanelTop->show();

    box.Timer = new QTimer(this);
    box.Timer->setObjectName(QStringLiteral("TimerQury"));
    box.Timer->setSingleShot(true);
    box.Timer->setInterval(400);
    connect(box.Timer, &QTimer::timeout, this, std::move(onSearch));
    QTimer *timer = box.Timer;
    connect(box.Edit, &QLineEdit::textChanged, this, [timer] { timer->start(); });
    return box;
}
