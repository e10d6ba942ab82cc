#include "UFrmEditAcsItem.h"

#include "UAllAccess.h"
#include "UAllLanguage.h"
#include "UClock.h"
#include "UFloorGrid.h"
#include "UMessages.h"
#include "UPublicObject.h"
#include "UPublicObjectGui.h"
#include "UStype.h"
#include "UStypeControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

QDateTime DefaultEndDate()
{
    return AddMonths(Now(), 120);
}

bool EndDateUnset(const QDateTime &date)
{
    return !date.isValid() || date < ZeroDateTime().addDays(10);
}

namespace {

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFrmEditAcsItem::TFrmEditAcsItem(QWidget *parent)
    : TBFrmEdit(parent)
    , FDoorModel(this)
    , FSTModel(this)
{
    setWindowTitle(QStringLiteral("权限明细"));
    QWidget *client = ClientArea();
    auto *outer = new QVBoxLayout(client);
    outer->setContentsMargins(12, 12, 12, 8);

    auto *head = new QGridLayout;
    head->setHorizontalSpacing(8);
    Label_Name = MakeLabel(client, "Label_Name", QStringLiteral("名称："));
    Edit_Name = new QLineEdit(client);
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    Edit_Name->setMaxLength(40);
    Label_Level = MakeLabel(client, "Label_Level", QStringLiteral("级别："));
    CBox_Level = new QComboBox(client);
    CBox_Level->setObjectName(QStringLiteral("CBox_Level"));
    ShowCardLevel(false, CBox_Level);
    Label_EndDate = MakeLabel(client, "Label_EndDate", QStringLiteral("有效期："));
    DateEdit_End = new QDateEdit(client);
    DateEdit_End->setObjectName(QStringLiteral("DateEdit_End"));
    DateEdit_End->setCalendarPopup(true);
    DateEdit_End->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    TimeEdit_End = new QTimeEdit(client);
    TimeEdit_End->setObjectName(QStringLiteral("TimeEdit_End"));
    TimeEdit_End->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    CheckBox_AllST = new QCheckBox(QStringLiteral("全部电梯"), client);
    CheckBox_AllST->setObjectName(QStringLiteral("CheckBox_AllST"));
    CheckBox_UseTimes = new QCheckBox(QStringLiteral("启用次数"), client);
    CheckBox_UseTimes->setObjectName(QStringLiteral("CheckBox_UseTimes"));
    Label_Times = MakeLabel(client, "Label_Times", QStringLiteral("次数："));
    Edit_Times = new QLineEdit(QStringLiteral("0"), client);
    Edit_Times->setObjectName(QStringLiteral("Edit_Times"));
    Edit_Times->setMaxLength(5);
    Edit_Times->setMaximumWidth(80);

    head->addWidget(Label_Name, 0, 0);
    head->addWidget(Edit_Name, 0, 1, 1, 3);
    head->addWidget(Label_Level, 0, 4);
    head->addWidget(CBox_Level, 0, 5);
    head->addWidget(Label_EndDate, 1, 0);
    head->addWidget(DateEdit_End, 1, 1);
    head->addWidget(TimeEdit_End, 1, 2);
    head->addWidget(CheckBox_AllST, 1, 4, 1, 2);
    head->addWidget(CheckBox_UseTimes, 2, 1);
    head->addWidget(Label_Times, 2, 2, Qt::AlignRight);
    head->addWidget(Edit_Times, 2, 3);
    head->setColumnStretch(3, 1);
    outer->addLayout(head);

    PageControl = new QTabWidget(client);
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
    auto *floorHint = new QLabel(TFloorGrid::HintText(), TabST);
    floorHint->setObjectName(QStringLiteral("Label_FloorHint"));
    floorButtons->addWidget(floorHint);
    floorButtons->addStretch(1);
    Btn_FloorAll = MakeButton(TabST, "Btn_FloorAll", QStringLiteral("全选"));
    Btn_FloorNone = MakeButton(TabST, "Btn_FloorNone", QStringLiteral("全不选"));
    floorButtons->addWidget(Btn_FloorAll);
    floorButtons->addWidget(Btn_FloorNone);
    st->addLayout(floorButtons);

    // The controller buttons share the bottom row with OK and cancel, at its left.
    BitBtn_SelAll = MakeButton(PanelBottom, "BitBtn_SelAll", QStringLiteral("全选"));
    BitBtn_SelNone = MakeButton(PanelBottom, "BitBtn_SelNone", QStringLiteral("全不选"));
    if (auto *row = qobject_cast<QHBoxLayout *>(PanelBottom->layout()->itemAt(1)->layout())) {
        row->insertWidget(0, BitBtn_SelAll);
        row->insertWidget(1, BitBtn_SelNone);
    }

    Btn_FloorAll->setToolTip(QStringLiteral("选中这部电梯的全部楼层"));
    Btn_FloorNone->setToolTip(QStringLiteral("取消这部电梯的全部楼层"));
    BitBtn_SelAll->setToolTip(QStringLiteral("勾选当前页的全部控制器"));
    BitBtn_SelNone->setToolTip(QStringLiteral("取消勾选当前页的全部控制器"));

    connect(&FDoorModel, &TListTreeModel::CheckStateChanged, this,
            [this](int node) { RowTicked(FDoorModel, VTVDoor, node); });
    connect(&FSTModel, &TListTreeModel::CheckStateChanged, this,
            [this](int node) { RowTicked(FSTModel, VTVST, node); });
    connect(VTVST, &TListTree::SelectionCountChanged, this, [this] {
        if (!FSyncing)
            ElevatorSelected();
    });
    connect(VTVST, &TListTree::FocusedNodeChanged, this, [this] {
        if (!FSyncing)
            ElevatorSelected();
    });
    connect(FloorGrid, &TFloorGrid::MaskEdited, this, &TFrmEditAcsItem::StoreFloors);
    connect(Btn_FloorAll, &QPushButton::clicked, this, [this] {
        FloorGrid->SetMask(~quint64(0));
        StoreFloors(FloorGrid->Mask());
    });
    connect(Btn_FloorNone, &QPushButton::clicked, this, [this] {
        FloorGrid->SetMask(0);
        StoreFloors(0);
    });
    connect(BitBtn_SelAll, &QPushButton::clicked, this, [this] { SelectAllOfTab(true); });
    connect(BitBtn_SelNone, &QPushButton::clicked, this, [this] { SelectAllOfTab(false); });

    ElevatorSelected();
    resize(640, 600);
}

void TFrmEditAcsItem::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmEditAcsItem::FormShow()
{
    // A permission without a real date gets one before the pickers show it, so that the
    // operator sees the date that will be stored.
    if (EndDateUnset(AccessData.AcsData.EndDate))
        AccessData.AcsData.EndDate = DefaultEndDate();
    const RAcsData &acs = AccessData.AcsData;
    if (AccessData.AccessID != 0) {
        DateEdit_End->setDate(acs.EndDate.date());
        TimeEdit_End->setTime(acs.EndDate.time());
        Edit_Name->setText(AccessData.AccessName);
        CheckBox_AllST->setChecked(acs.AllST);
        CBox_Level->setCurrentIndex(qBound(0, acs.CardLevel, CBox_Level->count() - 1));
        CheckBox_UseTimes->setChecked(acs.UseTimes);
        Edit_Times->setText(QString::number(acs.Times));
    } else {
        // A new permission starts empty, whatever the dialog showed last.
        DateEdit_End->setDate(AddMonths(Now(), 120).date());
        TimeEdit_End->setTime(QTime(0, 0, 0));
        Edit_Name->clear();
        CheckBox_AllST->setChecked(false);
        CBox_Level->setCurrentIndex(0);
        CheckBox_UseTimes->setChecked(false);
        Edit_Times->setText(QStringLiteral("0"));
    }

    FParkedFloors.clear();
    FSyncing = true;
    FDoorModel.SetRows(AllControl().ShowDoorAscInVTV(acs, true), true);
    FSTModel.SetRows(AllControl().ShowSTAscInVTV(acs, true), true);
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
    ElevatorSelected();
    Edit_Name->setFocus();
}

void TFrmEditAcsItem::RowTicked(TControlAcsModel &model, TListTree *tree, int node)
{
    if (FSyncing)
        return;
    FSyncing = true;
    tree->ClearSelected();
    tree->SetFocusedNode(node);
    tree->SelectNode(node);
    model.SyncSameAddress(node);
    FSyncing = false;
    if (&model == &FSTModel) {
        RebuildSlots();
        ElevatorSelected();
    }
}

void TFrmEditAcsItem::RebuildSlots()
{
    RebuildSTSlots(AccessData.AcsData, FSTModel.CheckedAddresses(), FParkedFloors);
}

int TFrmEditAcsItem::GridElevator() const
{
    const QList<int> selected = VTVST->SelectedNodes();
    if (selected.size() != 1 || FSTModel.CheckState(selected[0]) != Qt::Checked)
        return TListTreeModel::NoNode;
    return selected[0];
}

void TFrmEditAcsItem::ElevatorSelected()
{
    FloorGrid->Clear();
    FloorGrid->setEnabled(false);
    Btn_FloorAll->setEnabled(false);
    Btn_FloorNone->setEnabled(false);
    const int node = GridElevator();
    if (node == TListTreeModel::NoNode)
        return;
    FloorGrid->setEnabled(true);
    Btn_FloorAll->setEnabled(true);
    Btn_FloorNone->setEnabled(true);
    FloorGrid->SetMask(TAllControl::GetSTSelect(FSTModel.Address(node), AccessData.AcsData));
}

void TFrmEditAcsItem::StoreFloors(quint64 mask)
{
    // The elevator whose floors the grid shows, not the focused row: with Ctrl+click the two differ.
    const int node = GridElevator();
    if (node == TListTreeModel::NoNode)
        return;
    const int slot = TAllControl::GetSTSelIndex(FSTModel.Address(node), AccessData.AcsData);
    if (slot < int(AccessData.AcsData.AcsSTLevel.size()))
        AccessData.AcsData.AcsSTLevel[slot] = mask;
}

void TFrmEditAcsItem::SelectAllOfTab(bool on)
{
    const bool elevators = PageControl->currentWidget() == TabST;
    TControlAcsModel &model = elevators ? FSTModel : FDoorModel;
    FSyncing = true;
    model.SetAllChecked(on);
    FSyncing = false;
    // The slots follow at once, so that floors edited next have a slot to go to.
    if (elevators) {
        RebuildSlots();
        ElevatorSelected();
    }
}

void TFrmEditAcsItem::OKClick()
{
    TBFrmEdit::OKClick();
    const QString name = Edit_Name->text().trimmed();
    if (PublicObject().CheckStrIsNill(name, LangStr(QStringLiteral("AcsName"), QStringLiteral("名称"))))
        return;
    QString times = Edit_Times->text().trimmed();
    if (times.isEmpty())
        times = QStringLiteral("0");
    if (!PublicObject().VarIsNumeric(times, LangStr(QStringLiteral("AcsTimes"), QStringLiteral("次数"))))
        return;

    RAcsItem item = AccessData;
    RAcsData &acs = item.AcsData;
    item.AccessName = name;
    acs.EndDate = WallDateTime(DateEdit_End->date(), TimeEdit_End->time());
    acs.AllST = CheckBox_AllST->isChecked();
    acs.CardLevel = qMax(0, CBox_Level->currentIndex());
    acs.Times = times.toInt();
    acs.UseTimes = CheckBox_UseTimes->isChecked();
    if (EndDateUnset(acs.EndDate))
        acs.EndDate = DefaultEndDate();
    if (const TStatus onCard = CheckCardEndDate(acs.EndDate); !onCard) {
        Messages().Error(onCard.error());
        return;
    }
    RebuildDoors(acs, FDoorModel.CheckedAddresses());
    QHash<int, quint64> parked = FParkedFloors;
    RebuildSTSlots(acs, FSTModel.CheckedAddresses(), parked);

    // A refused store is logged by the registry; the dialog stays open.
    const bool ok = item.AccessID != 0 ? AllAccess().EditAcs(item) : AllAccess().AddAcs(item);
    if (!ok)
        return;
    item.AcsSrting = MakeAcsString(item.AcsData);
    AccessData = item;
    FParkedFloors = parked;
    accept();
}
