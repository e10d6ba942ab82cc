/*
 * Runs the predefined-permission screen. On the left is the list of RAcsItem records; on the
 * right, for the focused record, are tabs of door and elevator controllers, with a read-only floor
 * grid under the elevators. Control flows in a chain: RefreshQury loads the records matching
 * QuryStr and focuses the first one. RowSelected then copies the focused record into AccessData
 * and refills both controller models. ElevatorSelected finally shows the floors granted for one
 * checked elevator. Live-change signals, the search timer and the add, edit and delete commands
 * all re-enter this chain. Each command first checks the operator's right and uses one shared edit
 * dialog.
 */
#include "UFrmAccess.h"

#include "UAllAccess.h"
#include "UAllLanguage.h"
#include "UFloorGrid.h"
#include "UFormPower.h"
#include "UFrmEditAcsItem.h"
#include "UPublicFun.h"
#include "UStype.h"
#include "UStypeControls.h"
#include "ULiveChanges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TAccessListModel::TAccessListModel(QObject *parent)
    : TRecordTreeModel<RAcsItem>({}, {}, parent)
{
    SetColumns({{QStringLiteral("名称"), 180},
                {QStringLiteral("有效期"), 150},
                {QStringLiteral("有效次"), 70},
                {QStringLiteral("次数"), 70, true, Qt::AlignRight | Qt::AlignVCenter}});
}

QString TAccessListModel::CellText(int node, int column) const
{
    const RAcsItem &r = Record(node);
    switch (column) {
    case 0:
        return r.AccessName;
    case 1:
        return TPublicFun::DateTimeText(r.AcsData.EndDate);
    case 2:
        return MsgLang().BoolStr(r.AcsData.UseTimes);
    case 3:
        // The count column is empty for permissions that do not limit their number of uses.
        return r.AcsData.UseTimes ? QString::number(r.AcsData.Times) : QString();
    default:
        return QString();
    }
}

int TAccessListModel::CompareNodes(int a, int b, int column) const
{
    const RAcsItem &x = Record(a);
    const RAcsItem &y = Record(b);
    switch (column) {
    case 0:
        return TPublicFun::CompareValue(x.AccessName, y.AccessName);
    case 1:
        return TPublicFun::CompareTime(x.AcsData.EndDate, y.AcsData.EndDate);
    case 2:
        return TPublicFun::CompareValue(x.AcsData.UseTimes, y.AcsData.UseTimes);
    case 3:
        // Rows without a count show none and sort before every count.
        return TPublicFun::CompareValue(x.AcsData.UseTimes ? x.AcsData.Times : -1,
                                        y.AcsData.UseTimes ? y.AcsData.Times : -1);
    default:
        return 0;
    }
}

TFrmAccess::TFrmAccess(QWidget *parent)
    : TBFrmManager(parent)
    , FModel(this)
    , FDoorModel(this)
    , FSTModel(this)
{
    setWindowTitle(QStringLiteral("预定义权限"));
    SetListModel(&FModel);
    // Changes made elsewhere, and full reloads, both re-run the query. This keeps the list and the
    // detail in step with the shared data.
    connect(&LiveChanges(), &TLiveChanges::AccessChanged, this, [this] { RefreshQury(); });
    connect(&LiveChanges(), &TLiveChanges::Reloaded, this, [this] { RefreshQury(); });

    // The search box calls back into TimerQuryTimer. The form keeps the box's label, edit and
    // timer so it can read the text and stop the timer there.
    const RSearchBox search = AddSearchBox(QStringLiteral("EditSearch"), [this] { TimerQuryTimer(); });
    Label_Search = search.Label;
    EditSearch = search.Edit;
    TimerQury = search.Timer;

    // The list on the left, the detail of the selected permission on the right.
    Splitter = new QSplitter(Qt::Horizontal, PanelClient);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    // The list is taken out of the panel's layout before it moves into the splitter, and the
    // splitter then goes into the panel's layout in its place.
    PanelClient->layout()->removeWidget(MVTV);
    Splitter->addWidget(MVTV);
    PageControl = new QTabWidget(Splitter);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabDoor = new QWidget(PageControl);
    TabDoor->setObjectName(QStringLiteral("TabDoor"));
    TabST = new QWidget(PageControl);
    TabST->setObjectName(QStringLiteral("TabST"));
    PageControl->addTab(TabDoor, QStringLiteral("IC嵌入式门禁"));
    PageControl->addTab(TabST, QStringLiteral("电梯控制器"));
    Splitter->addWidget(PageControl);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({600, 620}); // every list column in view at first, also at 1024 wide
    PanelClient->layout()->addWidget(Splitter);

    auto *door = new QVBoxLayout(TabDoor);
    door->setContentsMargins(4, 4, 4, 4);
    VTVDoor = MakeControlAcsTree(TabDoor, "VTVDoor", &FDoorModel);
    door->addWidget(VTVDoor);
    auto *st = new QVBoxLayout(TabST);
    st->setContentsMargins(4, 4, 4, 4);
    VTVST = MakeControlAcsTree(TabST, "VTVST", &FSTModel);
    st->addWidget(VTVST, 1);
    FloorGrid = new TFloorGrid(TabST);
    FloorGrid->setObjectName(QStringLiteral("FloorGrid"));
    // The grid here only shows what a permission grants. Floors are changed through the edit
    // dialog.
    FloorGrid->SetReadOnly(true);
    st->addWidget(FloorGrid);

    connect(MVTV, &TListTree::FocusedNodeChanged, this, [this] { RowSelected(); });
    // A change in either selection or focus in the elevator tree re-evaluates which floors to
    // show.
    connect(VTVST, &TListTree::SelectionCountChanged, this, &TFrmAccess::ElevatorSelected);
    connect(VTVST, &TListTree::FocusedNodeChanged, this, &TFrmAccess::ElevatorSelected);
    // At construction nothing is selected, so this call leaves the grid cleared and disabled.
    ElevatorSelected();
}

TFrmEditAcsItem &TFrmAccess::EditDialog()
{
    // The dialog is parented to the form, so it is destroyed with the form. Later calls reuse it
    // with whatever AccessData they assign.
    if (!FEdit)
        FEdit = new TFrmEditAcsItem(this);
    return *FEdit;
}

void TFrmAccess::loadStype()
{
    TBFrmManager::loadStype();
    AllStype().ApplyEdits(PanelTop, false);
    AllStype().ApplyTree(VTVDoor, QStringLiteral("VTV"));
    AllStype().ApplyTree(VTVST, QStringLiteral("VTV"));
}

void TFrmAccess::showEvent(QShowEvent *event)
{
    TBFrmManager::showEvent(event);
    // Only shows triggered by the program reload the list. Spontaneous shows from the window
    // system keep the current selection.
    if (!event->spontaneous())
        FormShow();
}

void TFrmAccess::FormShow()
{
    AccessData.AccessID = 0;
    RefreshQury();
}

void TFrmAccess::RefreshQury()
{
    // Replacing the records drops the old focus, so the first top-level row is focused and
    // selected again when there is one.
    FModel.SetRecords(AllAccess().ShowInVTV(QuryStr));
    if (FModel.TopLevelCount() > 0) {
        const int first = FModel.Child(TListTreeModel::NoNode, 0);
        MVTV->SetFocusedNode(first);
        MVTV->SelectNode(first);
    }
    // This runs even for an empty list, so the detail trees and the floor grid are emptied too.
    RowSelected();
    ShowCounts();
}

void TFrmAccess::RefreshInfo()
{
    AllAccess().InitAllData();
    RefreshQury();
}

void TFrmAccess::TimerQuryTimer()
{
    // The timer is stopped first so it does not fire again. Text that differs only in surrounding
    // spaces does not trigger a new query.
    TimerQury->stop();
    const QString text = EditSearch->text().trimmed();
    if (text != QuryStr) {
        QuryStr = text;
        RefreshQury();
    }
}

void TFrmAccess::RowSelected()
{
    // The grid is cleared before the branch, so neither branch can leave floors from the
    // previously selected permission on screen.
    FloorGrid->Clear();
    const int node = MVTV->FocusedNode();
    if (FModel.IsNode(node)) {
        AccessData = FModel.Record(node);
        FDoorModel.SetRows(AllControl().ShowDoorAscInVTV(AccessData.AcsData, false), false);
        FSTModel.SetRows(AllControl().ShowSTAscInVTV(AccessData.AcsData, false), false);
        // Each detail tree gets the same treatment as the main list: its first top-level row is
        // focused and selected when it has any rows.
        for (auto [tree, model] : {std::pair {VTVDoor, &FDoorModel}, std::pair {VTVST, &FSTModel}}) {
            if (model->TopLevelCount() > 0) {
                const int first = model->Child(TListTreeModel::NoNode, 0);
                tree->SetFocusedNode(first);
                tree->SelectNode(first);
            }
        }
    } else {
        FDoorModel.SetRows({}, false);
        FSTModel.SetRows({}, false);
    }
    // This runs after STModel has been refilled, so the elevator selection it reads belongs to the
    // new permission.
    ElevatorSelected();
}

void TFrmAccess::ElevatorSelected()
{
    FloorGrid->Clear();
    FloorGrid->setEnabled(false);
    const QList<int> selected = VTVST->SelectedNodes();
    // Floors appear only when exactly one elevator row is selected and it is checked in this
    // permission. Otherwise the grid stays empty and disabled.
    if (selected.size() != 1 || FSTModel.CheckState(selected[0]) != Qt::Checked)
        return;
    FloorGrid->setEnabled(true);
    AcsAddress = FSTModel.Address(selected[0]);
    // The floor mask is looked up by the elevator's address within the selected permission's data.
    AcsSTLevel = TAllControl::GetSTSelect(AcsAddress, AccessData.AcsData);
    FloorGrid->SetMask(AcsSTLevel);
}

void TFrmAccess::AddInfo()
{
    if (!FormHasPowr(QStringLiteral("AddAuth")))
        return;
    TFrmEditAcsItem &dlg = EditDialog();
    // A blank record starts the dialog as an add rather than an edit of the last item.
    dlg.AccessData = RAcsItem {};
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Clearing the selection first leaves only the new row selected and focused.
    const int node = FModel.Append(dlg.AccessData);
    MVTV->ClearSelected();
    MVTV->SetFocusedNode(node);
    MVTV->SelectNode(node);
    RowSelected();
    ShowCounts();
}

void TFrmAccess::EditInfo()
{
    if (!FormHasPowr(QStringLiteral("EditAuth")))
        return;
    const int node = MVTV->FocusedNode();
    if (!FModel.IsNode(node))
        return;
    TFrmEditAcsItem &dlg = EditDialog();
    dlg.AccessData = FModel.Record(node);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The row is updated in place, and RowSelected reloads the detail from the edited record.
    FModel.SetRecord(node, dlg.AccessData);
    RowSelected();
}

void TFrmAccess::DelInfo()
{
    if (!FormHasPowr(QStringLiteral("DelAuth")))
        return;
    const int node = MVTV->FocusedNode();
    if (!FModel.IsNode(node))
        return;
    // The row leaves the model only after the shared store has deleted the permission.
    if (!AllAccess().DeleteAcs(FModel.Record(node)))
        return;
    FModel.RemoveNode(node);
    RowSelected();
    ShowCounts();
}
