/*
 * Builds the permission panel and keeps its fields, its two controller trees and the shown
 * RAcsData in step. ShowAcs points FAcs at the given record, or at the panel's own FNone when
 * given none, and fills the fields under FLoading and the trees under FSyncing, so the signals
 * those loads fire neither emit Changed nor re-enter the tick and selection handlers. A tick on
 * the elevator tree rebuilds the shown record's elevator slots at once, and a floor edit writes
 * straight into the slot of the one selected, ticked elevator. The fields and the door ticks reach
 * a record only through Collect. FParkedFloors keeps the floor masks of unticked elevators across
 * tick changes within one showing.
 */
#include "UAcsPanel.h"

#include "UAllLanguage.h"
#include "UClock.h"
#include "UFloorGrid.h"
#include "UMessages.h"
#include "UNamedControls.h"
#include "UPublicObject.h"
#include "UPublicObjectGui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

QDateTime DefaultEndDate()
{
    return AddMonths(Now(), 120);
}

bool EndDateUnset(const QDateTime &date)
{
    // An invalid date counts as unset, and so does any date earlier than ten days after
    // ZeroDateTime: the zero date plus 3 days is unset, the zero date plus 10 days is not.
    return !date.isValid() || date < ZeroDateTime().addDays(10);
}

TAcsPanel::TAcsPanel(QWidget *parent)
    : QWidget(parent)
    , FDoorModel(this)
    , FSTModel(this)
{
    setObjectName(QStringLiteral("PanelAcs"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    HeadGrid = new QGridLayout;
    HeadGrid->setHorizontalSpacing(8);
    Label_Level = MakeLabel(this, "Label_Level", QStringLiteral("级别："));
    CBox_Level = new QComboBox(this);
    CBox_Level->setObjectName(QStringLiteral("CBox_Level"));
    ShowCardLevel(false, CBox_Level);
    Label_EndDate = MakeLabel(this, "Label_EndDate", QStringLiteral("有效期："));
    DateEdit_End = new QDateEdit(this);
    DateEdit_End->setObjectName(QStringLiteral("DateEdit_End"));
    DateEdit_End->setCalendarPopup(true);
    DateEdit_End->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    TimeEdit_End = new QTimeEdit(this);
    TimeEdit_End->setObjectName(QStringLiteral("TimeEdit_End"));
    TimeEdit_End->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    CheckBox_AllST = new QCheckBox(QStringLiteral("全部电梯"), this);
    CheckBox_AllST->setObjectName(QStringLiteral("CheckBox_AllST"));
    CheckBox_UseTimes = new QCheckBox(QStringLiteral("启用次数"), this);
    CheckBox_UseTimes->setObjectName(QStringLiteral("CheckBox_UseTimes"));
    Label_Times = MakeLabel(this, "Label_Times", QStringLiteral("次数："));
    Edit_Times = new QLineEdit(QStringLiteral("0"), this);
    Edit_Times->setObjectName(QStringLiteral("Edit_Times"));
    // Five characters keep the typed count short, but the numeric bound is still enforced by
    // CheckCount.
    Edit_Times->setMaxLength(5);
    Edit_Times->setMaximumWidth(80);

    // Nothing is placed in columns 0 to 3 of row 0, so a dialog can put its own fields there
    // beside the level.
    HeadGrid->addWidget(Label_Level, 0, 4);
    HeadGrid->addWidget(CBox_Level, 0, 5);
    HeadGrid->addWidget(Label_EndDate, 1, 0);
    HeadGrid->addWidget(DateEdit_End, 1, 1);
    HeadGrid->addWidget(TimeEdit_End, 1, 2);
    HeadGrid->addWidget(CheckBox_AllST, 1, 4, 1, 2);
    HeadGrid->addWidget(CheckBox_UseTimes, 2, 1);
    HeadGrid->addWidget(Label_Times, 2, 2, Qt::AlignRight);
    HeadGrid->addWidget(Edit_Times, 2, 3);
    HeadGrid->setColumnStretch(3, 1);
    outer->addLayout(HeadGrid);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabDoor = new QWidget(PageControl);
    TabDoor->setObjectName(QStringLiteral("TabDoor"));
    TabST = new QWidget(PageControl);
    TabST->setObjectName(QStringLiteral("TabST"));
    PageControl->addTab(TabDoor, QStringLiteral("IC嵌入式门禁"));
    PageControl->addTab(TabST, QStringLiteral("电梯控制器"));
    outer->addWidget(PageControl, 1);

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
    st->addWidget(FloorGrid);
    auto *floorButtons = new QHBoxLayout;
    Label_FloorHint = new QLabel(TFloorGrid::HintText(), TabST);
    Label_FloorHint->setObjectName(QStringLiteral("Label_FloorHint"));
    floorButtons->addWidget(Label_FloorHint);
    floorButtons->addStretch(1);
    Btn_FloorAll = MakeButton(TabST, "Btn_FloorAll", QStringLiteral("全选"));
    Btn_FloorNone = MakeButton(TabST, "Btn_FloorNone", QStringLiteral("全不选"));
    floorButtons->addWidget(Btn_FloorAll);
    floorButtons->addWidget(Btn_FloorNone);
    st->addLayout(floorButtons);
    Btn_FloorAll->setToolTip(QStringLiteral("选中这部电梯的全部楼层"));
    Btn_FloorNone->setToolTip(QStringLiteral("取消这部电梯的全部楼层"));

    // Every field edit goes to FieldEdited, which emits Changed only outside a load and only when
    // the panel is editable.
    connect(CBox_Level, &QComboBox::currentIndexChanged, this, &TAcsPanel::FieldEdited);
    connect(DateEdit_End, &QDateEdit::dateChanged, this, &TAcsPanel::FieldEdited);
    connect(TimeEdit_End, &QTimeEdit::timeChanged, this, &TAcsPanel::FieldEdited);
    connect(CheckBox_AllST, &QCheckBox::toggled, this, &TAcsPanel::FieldEdited);
    connect(CheckBox_UseTimes, &QCheckBox::toggled, this, &TAcsPanel::FieldEdited);
    connect(Edit_Times, &QLineEdit::textEdited, this, &TAcsPanel::FieldEdited);
    // Both trees share RowTicked; each lambda passes its own model and tree so the handler knows
    // which one was ticked.
    connect(&FDoorModel, &TListTreeModel::CheckStateChanged, this,
            [this](int node) { RowTicked(FDoorModel, VTVDoor, node); });
    connect(&FSTModel, &TListTreeModel::CheckStateChanged, this,
            [this](int node) { RowTicked(FSTModel, VTVST, node); });
    // Selection and focus changes refresh the floor grid, except while the panel moves the
    // selection itself under FSyncing; those callers run ElevatorSelected themselves once they are
    // done.
    connect(VTVST, &TListTree::SelectionCountChanged, this, [this] {
        if (!FSyncing)
            ElevatorSelected();
    });
    connect(VTVST, &TListTree::FocusedNodeChanged, this, [this] {
        if (!FSyncing)
            ElevatorSelected();
    });
    connect(FloorGrid, &TFloorGrid::MaskEdited, this, &TAcsPanel::StoreFloors);
    connect(Btn_FloorAll, &QPushButton::clicked, this, [this] {
        // Stores the grid's own Mask() after setting all 64 bits, rather than the all-ones value
        // that was passed in.
        FloorGrid->SetMask(~quint64(0));
        StoreFloors(FloorGrid->Mask());
    });
    connect(Btn_FloorNone, &QPushButton::clicked, this, [this] {
        FloorGrid->SetMask(0);
        StoreFloors(0);
    });

    // FAcs must never be null, because ElevatorSelected and StoreFloors dereference it. FNone
    // gives it an empty record before the first ShowAcs.
    FAcs = &FNone;
    ElevatorSelected();
}

void TAcsPanel::AddTabButtons(QWidget *parent, QHBoxLayout *row)
{
    // These buttons are created only here, after construction, which is why SetEditable checks
    // BitBtn_SelAll for null.
    BitBtn_SelAll = MakeButton(parent, "BitBtn_SelAll", QStringLiteral("全选"));
    BitBtn_SelNone = MakeButton(parent, "BitBtn_SelNone", QStringLiteral("全不选"));
    row->insertWidget(0, BitBtn_SelAll);
    row->insertWidget(1, BitBtn_SelNone);
    BitBtn_SelAll->setToolTip(QStringLiteral("勾选当前页的全部控制器"));
    BitBtn_SelNone->setToolTip(QStringLiteral("取消勾选当前页的全部控制器"));
    // The buttons take the current editable state, since ShowAcs may already have run before they
    // existed.
    BitBtn_SelAll->setEnabled(FEditable);
    BitBtn_SelNone->setEnabled(FEditable);
    connect(BitBtn_SelAll, &QPushButton::clicked, this, [this] { SelectAllOfTab(true); });
    connect(BitBtn_SelNone, &QPushButton::clicked, this, [this] { SelectAllOfTab(false); });
}

void TAcsPanel::ShowAcs(RAcsData *acs, bool editable)
{
    FAcs = acs ? acs : &FNone;
    const RAcsData &a = *FAcs;
    // FLoading keeps the setters below from emitting Changed through FieldEdited.
    FLoading = true;
    DateEdit_End->setDate(a.EndDate.date());
    TimeEdit_End->setTime(a.EndDate.time());
    CheckBox_AllST->setChecked(a.AllST);
    // The level is clamped to the combo's range: CardLevel 7 with three entries selects index 2,
    // and a negative level selects 0.
    CBox_Level->setCurrentIndex(qBound(0, a.CardLevel, CBox_Level->count() - 1));
    CheckBox_UseTimes->setChecked(a.UseTimes);
    Edit_Times->setText(QString::number(a.Times));
    FLoading = false;

    // Parked floors belong to the previous record, so a new showing starts with none.
    FParkedFloors.clear();
    // FSyncing blocks RowTicked and ElevatorSelected while SetRows ticks the granted rows and the
    // loop below moves the selection.
    FSyncing = true;
    FDoorModel.SetRows(AllControl().ShowDoorAscInVTV(a, editable), editable);
    FSTModel.SetRows(AllControl().ShowSTAscInVTV(a, editable), editable);
    // The first row of each tree is the selected one.
    for (auto [tree, model] : {std::pair {VTVDoor, &FDoorModel}, std::pair {VTVST, &FSTModel}}) {
        tree->ClearSelected();
        if (model->TopLevelCount() > 0) {
            const int first = model->Child(TListTreeModel::NoNode, 0);
            tree->SetFocusedNode(first);
            tree->SelectNode(first);
        }
    }
    FSyncing = false;
    // The grid is refreshed once, with FSyncing off, for the final selection and editable state.
    SetEditable(editable);
    ElevatorSelected();
}

void TAcsPanel::ShowNothing()
{
    FAcs = &FNone;
    FParkedFloors.clear();
    FSyncing = true;
    FDoorModel.SetRows({}, false);
    FSTModel.SetRows({}, false);
    FSyncing = false;
    SetEditable(false);
    // With no rows GridElevator finds nothing, so the grid ends cleared and disabled.
    ElevatorSelected();
}

void TAcsPanel::SetEditable(bool on)
{
    FEditable = on;
    for (QWidget *w : {static_cast<QWidget *>(CBox_Level), static_cast<QWidget *>(DateEdit_End),
                       static_cast<QWidget *>(TimeEdit_End), static_cast<QWidget *>(CheckBox_AllST),
                       static_cast<QWidget *>(CheckBox_UseTimes), static_cast<QWidget *>(Edit_Times)})
        w->setEnabled(on);
    // Read-only, the grid still displays floors but cannot be edited, and the hint and the floor
    // buttons are hidden.
    FloorGrid->SetReadOnly(!on);
    Label_FloorHint->setVisible(on);
    Btn_FloorAll->setVisible(on);
    Btn_FloorNone->setVisible(on);
    if (BitBtn_SelAll) {
        BitBtn_SelAll->setEnabled(on);
        BitBtn_SelNone->setEnabled(on);
    }
}

void TAcsPanel::FieldEdited()
{
    if (!FLoading && FEditable)
        emit Changed();
}

void TAcsPanel::RowTicked(TControlAcsModel &model, TListTree *tree, int node)
{
    // Ticks fired by the panel's own loads and ticks in a read-only tree are ignored.
    if (FSyncing || !FEditable)
        return;
    FSyncing = true;
    // The ticked row becomes the only selected and focused row, so the floor grid follows the
    // elevator just ticked.
    tree->ClearSelected();
    tree->SetFocusedNode(node);
    tree->SelectNode(node);
    // FSyncing stays on here, so the ticks SyncSameAddress fires on rows sharing the address do
    // not re-enter this handler.
    model.SyncSameAddress(node);
    FSyncing = false;
    // Only elevator ticks change the shown record now, by rebuilding its slots and refreshing the
    // grid; door ticks wait for Collect.
    if (&model == &FSTModel) {
        RebuildSlots();
        ElevatorSelected();
    }
    emit Changed();
}

void TAcsPanel::RebuildSlots()
{
    // Rebuilds the shown record's slots in place. Masks of elevators that lose their slot move
    // into FParkedFloors and return when those elevators are ticked again.
    RebuildSTSlots(*FAcs, FSTModel.CheckedAddresses(), FParkedFloors);
}

int TAcsPanel::GridElevator() const
{
    // Two rows selected with Ctrl+click, no selection, or one unticked row all give NoNode, which
    // turns the grid off.
    const QList<int> selected = VTVST->SelectedNodes();
    if (selected.size() != 1 || FSTModel.CheckState(selected[0]) != Qt::Checked)
        return TListTreeModel::NoNode;
    return selected[0];
}

void TAcsPanel::ElevatorSelected()
{
    // The grid starts cleared and disabled, so the early return leaves it blank.
    FloorGrid->Clear();
    FloorGrid->setEnabled(false);
    Btn_FloorAll->setEnabled(false);
    Btn_FloorNone->setEnabled(false);
    const int node = GridElevator();
    if (node == TListTreeModel::NoNode)
        return;
    FloorGrid->setEnabled(true);
    // Read-only, the grid is enabled only to display; the floor buttons stay disabled.
    Btn_FloorAll->setEnabled(FEditable);
    Btn_FloorNone->setEnabled(FEditable);
    // The mask is read from the shown record by the elevator's address.
    FloorGrid->SetMask(TAllControl::GetSTSelect(FSTModel.Address(node), *FAcs));
}

void TAcsPanel::StoreFloors(quint64 mask)
{
    // The elevator whose floors the grid shows, not the focused row: with Ctrl+click the two differ.
    const int node = GridElevator();
    if (node == TListTreeModel::NoNode || !FEditable)
        return;
    // A slot index at or past the end of AcsSTLevel stores nothing and emits no Changed.
    const int slot = TAllControl::GetSTSelIndex(FSTModel.Address(node), *FAcs);
    if (slot < int(FAcs->AcsSTLevel.size())) {
        FAcs->AcsSTLevel[slot] = mask;
        emit Changed();
    }
}

void TAcsPanel::SelectAllOfTab(bool on)
{
    if (!FEditable)
        return;
    // The visible tab decides which tree is ticked or unticked.
    const bool elevators = PageControl->currentWidget() == TabST;
    TControlAcsModel &model = elevators ? FSTModel : FDoorModel;
    // The bulk tick runs under FSyncing, so RowTicked does not run once per row; the rebuild and
    // Changed below then happen only once.
    FSyncing = true;
    model.SetAllChecked(on);
    FSyncing = false;
    // The slots follow at once, so that floors edited next have a slot to go to.
    if (elevators) {
        RebuildSlots();
        ElevatorSelected();
    }
    emit Changed();
}

bool TAcsPanel::CheckCount() const
{
    // Empty text is checked as "0".
    const QString times = Edit_Times->text().trimmed();
    const QString name = LangStr(QStringLiteral("AcsTimes"), QStringLiteral("次数"));
    // A text that is not numeric fails here; the localized field name is passed along for the
    // message.
    if (!PublicObject().VarIsNumeric(times.isEmpty() ? QStringLiteral("0") : times, name))
        return false;
    // The card keeps the count in 16 bits: a larger one is refused, never cut.
    if (times.toLongLong() > MaxAcsTimes) {
        Messages().Error(name + QLatin1Char(' ')
                         + LangStr(QStringLiteral("NumNotAbove"), QStringLiteral("不能大于"))
                         + QLatin1Char(' ') + QString::number(MaxAcsTimes));
        return false;
    }
    return true;
}

bool TAcsPanel::Collect(RAcsData &acs) const
{
    if (!CheckCount())
        return false;
    acs.EndDate = WallDateTime(DateEdit_End->date(), TimeEdit_End->time());
    acs.AllST = CheckBox_AllST->isChecked();
    // qMax turns the -1 that QComboBox reports when it has no current item into level 0.
    acs.CardLevel = qMax(0, CBox_Level->currentIndex());
    // Safe to convert after CheckCount; empty text gives 0.
    acs.Times = Edit_Times->text().trimmed().toInt();
    acs.UseTimes = CheckBox_UseTimes->isChecked();
    // An unset date is replaced before the card check; an invalid date, for example, becomes now
    // plus 120 months.
    if (EndDateUnset(acs.EndDate))
        acs.EndDate = DefaultEndDate();
    if (const TStatus onCard = CheckCardEndDate(acs.EndDate); !onCard) {
        Messages().Error(onCard.error());
        return false;
    }
    // The door bitmap is rebuilt in the caller's acs from the ticked door addresses, not in FAcs.
    RebuildDoors(acs, FDoorModel.CheckedAddresses());
    // Collect is const, so it works on a copy of the parked masks. acs takes each elevator's mask
    // from its own slots, or from the parked copy when it has no slot.
    QHash<int, quint64> parked = FParkedFloors;
    RebuildSTSlots(acs, FSTModel.CheckedAddresses(), parked);
    return true;
}
