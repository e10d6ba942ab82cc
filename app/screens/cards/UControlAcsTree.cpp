/*
 * Implements the controller permission model on TRecordTreeModel and the functions that write
 * ticked addresses back into an RAcsData. Each row is an RControlAcsNode shown as name, serial
 * number and address. Rows sharing an address are kept ticked alike by SyncSameAddress, and
 * CheckedAddresses reports each address once. RebuildDoors and RebuildSTSlots then rewrite the
 * door bitmap and the elevator slot arrays of a record from those addresses.
 */
#include "UControlAcsTree.h"

#include "UPublicFun.h"

TControlAcsModel::TControlAcsModel(QObject *parent)
    : TRecordTreeModel<RControlAcsNode>({}, {}, parent)
{
    SetColumns({{QStringLiteral("名称"), 150},
                {QStringLiteral("序列号"), 100},
                {QStringLiteral("机号"), 60, true, Qt::AlignRight | Qt::AlignVCenter}});
    SetAutoTristate(false);
}

void TControlAcsModel::SetRows(std::vector<RControlAcsNode> rows, bool editable)
{
    BeginUpdate();
    Clear();
    SetCheckable(editable);
    for (RControlAcsNode &r : rows) {
        // Checked is read before r is moved into the model on the next line.
        const bool granted = r.Checked;
        const int node = Append(std::move(r));
        if (granted)
            SetCheckState(node, Qt::Checked);
    }
    EndUpdate();
}

QString TControlAcsModel::CellText(int node, int column) const
{
    const RICControl &c = Record(node).Control;
    switch (column) {
    case 0:
        return c.ControlName;
    case 1:
        return c.SerialNo;
    case 2:
        return QString::number(c.Address);
    default:
        return QString();
    }
}

int TControlAcsModel::CompareNodes(int a, int b, int column) const
{
    const RICControl &x = Record(a).Control;
    const RICControl &y = Record(b).Control;
    switch (column) {
    case 0:
        return TPublicFun::CompareValue(x.ControlName, y.ControlName);
    case 1:
        return TPublicFun::CompareValue(x.SerialNo, y.SerialNo);
    case 2:
        return TPublicFun::CompareValue(x.Address, y.Address);
    default:
        return 0;
    }
}

QList<int> TControlAcsModel::CheckedAddresses() const
{
    QList<int> out;
    // Duplicates are dropped and first-seen order is kept: ticked rows with addresses 3, 5, 3 give
    // 3, 5.
    for (int node : CheckedNodes())
        if (!out.contains(Address(node)))
            out.append(Address(node));
    return out;
}

void TControlAcsModel::SyncSameAddress(int node)
{
    if (!IsNode(node))
        return;
    const Qt::CheckState state = CheckState(node);
    const int address = Address(node);
    // Only rows whose state differs are changed, so rows that already match fire no change.
    for (int other : AllNodes())
        if (other != node && Address(other) == address && CheckState(other) != state)
            SetCheckState(other, state);
}

void RebuildDoors(RAcsData &acs, const QList<int> &addresses)
{
    // Clearing first means unticked doors lose their bit.
    acs.AcsDoorAddr.fill(0);
    for (int a : addresses)
        TAllControl::MastDoorSelect(a, acs.AcsDoorAddr);
}

void RebuildSTSlots(RAcsData &acs, const QList<int> &addresses, QHash<int, quint64> &parked)
{
    // Masks by address as they stand, before the slots move.
    // The first slot of an address is the one that counts, as in every lookup.
    QHash<int, quint64> masks = parked;
    QList<int> seen;
    // When an address holds two slots, the first wins: slots 4, 4 with masks A, B record A for
    // address 4. A slotted mask also replaces a parked mask of the same address.
    for (int slot = 0; slot < int(acs.AcsSTAddr.size()); ++slot) {
        const int a = acs.AcsSTAddr[slot];
        if (a != 0 && !seen.contains(a)) {
            seen.append(a);
            masks.insert(a, acs.AcsSTLevel[slot]);
        }
    }
    // A slot holding 0 is empty, so only addresses 1..255 get one.
    QList<int> slotted;
    // Addresses outside 1..255 and repeats are dropped, and so is any address once every slot is
    // taken: with eight slots, a ninth ticked elevator gets none.
    for (int a : addresses)
        if (a > 0 && a <= 255 && !slotted.contains(a) && slotted.size() < int(acs.AcsSTAddr.size()))
            slotted.append(a);
    acs.AcsSTAddr.fill(0);
    acs.AcsSTLevel.fill(0);
    for (int slot = 0; slot < slotted.size(); ++slot) {
        acs.AcsSTAddr[slot] = quint8(slotted[slot]);
        // take removes each slotted mask from masks, so what remains is the masks to park; an
        // address with no known mask gets 0.
        acs.AcsSTLevel[slot] = masks.take(slotted[slot]);
    }
    parked = masks; // the elevators without a slot now
}

TListTree *MakeControlAcsTree(QWidget *parent, const char *name, TControlAcsModel *model)
{
    auto *t = new TListTree(parent);
    t->setObjectName(QLatin1String(name));
    t->SetListModel(model);
    return t;
}
