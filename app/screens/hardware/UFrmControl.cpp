/*
 * Lists the offline controllers in a sortable tree and lets the user add, edit and delete them
 * through the controller dialog. TControlListModel turns each RICControl record into five columns
 * and compares records for sorting. TFrmControl fills that model from AllControl().ShowInVTV with
 * the search text QuryStr and the range Range. The search box's timer drives TimerQuryTimer, the
 * range menu drives SetRange, and the registry's ControlChanged and Reloaded signals redraw the
 * list. Every non-spontaneous showing first resets the range and the search through FormShow.
 */
#include "UFrmControl.h"

#include "UAllControl.h"
#include "UAllLanguage.h"
#include "UFormPower.h"
#include "UFrmEditControl.h"
#include "UPublicFun.h"
#include "UStype.h"
#include "UStypeControls.h"
#include "ULiveChanges.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>

TControlListModel::TControlListModel(QObject *parent)
    : TRecordTreeModel<RICControl>({}, {}, parent)
{
    // Address is the only column aligned right, as its values are numbers.
    SetColumns({{QStringLiteral("序号"), 50},
                {QStringLiteral("名称"), 160},
                {QStringLiteral("序列号"), 130},
                {QStringLiteral("地址"), 70, true, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("类型"), 100}});
}

QString TControlListModel::TypeText(const RICControl &c)
{
    return c.isST ? LangStr(QStringLiteral("OfflineElevator"), QStringLiteral("不联网电梯")) : QString();
}

QString TControlListModel::CellText(int node, int column) const
{
    const RICControl &c = Record(node);
    switch (column) {
    case 0:
        // The number comes from the row the node holds now, so it follows the current sort: the
        // third shown row reads "3" whatever its record.
        return QString::number(IndexOf(node).row() + 1);
    case 1:
        return c.ControlName;
    case 2:
        return c.SerialNo;
    case 3:
        return QString::number(c.Address);
    case 4:
        return TypeText(c);
    default:
        return QString();
    }
}

int TControlListModel::CompareNodes(int a, int b, int column) const
{
    const RICControl &x = Record(a);
    const RICControl &y = Record(b);
    switch (column) {
    case 1:
        return TPublicFun::CompareValue(x.ControlName, y.ControlName);
    case 2:
        return TPublicFun::CompareValue(x.SerialNo, y.SerialNo);
    case 3:
        return TPublicFun::CompareValue(x.Address, y.Address);
    case 4:
        // The type is compared by its shown text, so door controllers (empty text) and elevator
        // controllers each sort together.
        return TPublicFun::CompareValue(TypeText(x), TypeText(y));
    default:
        return 0; // the row number is where the row is: no order of its own
    }
}

TFrmControl::TFrmControl(QWidget *parent)
    : TBFrmManager(parent)
    , FModel(this)
{
    setWindowTitle(QStringLiteral("控制器"));
    SetListModel(&FModel);
    // Both signals only refill the list from the registry as it stands; neither reloads it.
    connect(&LiveChanges(), &TLiveChanges::ControlChanged, this, [this] { ShowList(); });
    connect(&LiveChanges(), &TLiveChanges::Reloaded, this, [this] { ShowList(); });

    // The search box calls TimerQuryTimer. Its label, edit and timer are kept because FormShow and
    // the timer handler work on them directly.
    const RSearchBox search = AddSearchBox(QStringLiteral("EditCard"), [this] { TimerQuryTimer(); });
    Label_Search = search.Label;
    EditCard = search.Edit;
    TimerQury = search.Timer;

    // The range items come first in the tree's menu.
    RangeGroup = new QActionGroup(this);
    RangeGroup->setExclusive(true);
    // Makes one checkable range item carrying its range value as data; choosing it calls SetRange
    // with that value.
    auto radio = [this](const char *name, const QString &text, int tag) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setData(tag);
        RangeGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { SetRange(tag); });
        return a;
    };
    NShowAll = radio("NShowAll", QStringLiteral("全部"), 0);
    N6 = radio("N6", QStringLiteral("不联网控制器"), 1);
    N5 = radio("N5", QStringLiteral("不联网电梯"), 2);
    NShowAll->setChecked(true);
    // The current first item is taken before inserting, so the three range items and a separator
    // go in front of the existing menu. On an empty menu value(0) is null and Qt appends them
    // instead.
    QAction *first = PopupMenu->actions().value(0);
    PopupMenu->insertActions(first, {NShowAll, N6, N5});
    PopupMenu->insertSeparator(first);
}

TFrmControl::~TFrmControl() = default;

TFrmEditControl &TFrmControl::EditDialog()
{
    if (!FEdit)
        FEdit = new TFrmEditControl(this);
    return *FEdit;
}

void TFrmControl::loadStype()
{
    TBFrmManager::loadStype();
    AllStype().ApplyEdits(PanelTop, false);
}

void TFrmControl::showEvent(QShowEvent *event)
{
    TBFrmManager::showEvent(event);
    // Window-system showings, such as restoring a minimized window, are spontaneous and skip this,
    // so they keep the current search and range.
    if (!event->spontaneous())
        FormShow();
}

void TFrmControl::FormShow()
{
    // Every showing starts with all controllers and no search.
    Range = 0;
    NShowAll->setChecked(true);
    TimerQury->stop();
    {
        // The edit's signals are blocked while it is cleared, so the clearing itself triggers
        // nothing connected to the search box.
        const QSignalBlocker quiet(EditCard);
        EditCard->clear();
    }
    QuryStr.clear();
    RefreshQury();
}

void TFrmControl::ShowList()
{
    // ShowInVTV applies both the search text and the range. When rows remain, the first one is
    // focused and selected; when none remain, nothing is selected.
    FModel.SetRecords(AllControl().ShowInVTV(QuryStr, Range));
    if (FModel.TopLevelCount() > 0) {
        const int first = FModel.Child(TListTreeModel::NoNode, 0);
        MVTV->SetFocusedNode(first);
        MVTV->SelectNode(first);
    }
    ShowCounts();
}

void TFrmControl::RefreshInfo()
{
    // Reloads the registry before redrawing; RefreshQury only redraws from the data already
    // loaded.
    AllControl().InitAllData();
    ShowList();
}

void TFrmControl::RefreshQury()
{
    ShowList();
}

void TFrmControl::TimerQuryTimer()
{
    TimerQury->stop();
    const QString text = EditCard->text().trimmed();
    // Only a changed trimmed text refills the list. For example, typing "A1 " after "A1" leaves
    // the list as it is.
    if (text != QuryStr) {
        QuryStr = text;
        RefreshQury();
    }
}

void TFrmControl::SetRange(int range)
{
    Range = range;
    // Range is stored before RefreshInfo because ShowList reads it. The loop then checks the
    // matching menu item, so a call from code also shows the right choice.
    RefreshInfo();
    for (QAction *a : RangeGroup->actions())
        if (a->data().toInt() == range)
            a->setChecked(true);
}

void TFrmControl::AddInfo()
{
    if (!FormHasPowr(QStringLiteral("AddAcsDevice")))
        return;
    TFrmEditControl &dlg = EditDialog();
    // ControlID 0 tells the dialog this is a new controller; the other fields keep whatever the
    // dialog's last use left.
    dlg.ControlData.ControlID = 0;
    if (dlg.exec() == QDialog::Accepted)
        RefreshInfo();
}

void TFrmControl::EditInfo()
{
    if (!FormHasPowr(QStringLiteral("EditAcsDevice")))
        return;
    const int node = MVTV->FocusedNode();
    if (!FModel.IsNode(node))
        return;
    TFrmEditControl &dlg = EditDialog();
    dlg.ControlData = FModel.Record(node);
    // On acceptance only this row takes the dialog's data; the registry is not reloaded.
    if (dlg.exec() == QDialog::Accepted)
        FModel.SetRecord(node, dlg.ControlData);
}

void TFrmControl::DelInfo()
{
    if (!FormHasPowr(QStringLiteral("DelAcsDevice")))
        return;
    const int node = MVTV->FocusedNode();
    if (!FModel.IsNode(node))
        return;
    const RICControl c = FModel.Record(node);
    // The question names the controller; answering no leaves everything unchanged.
    if (!MsgLang().AskToDelete(LangStr(QStringLiteral("ControlName"), QStringLiteral("控制器")),
                               c.ControlName))
        return;
    AllControl().DeleteControl(c);
    RefreshInfo();
}
