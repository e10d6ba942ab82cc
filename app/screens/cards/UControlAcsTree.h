#pragma once
// The permission trees of the permission screens (door controllers or elevator controllers
// with the columns name, serial number and address, ticked where the permission grants
// them) and the rebuilding of a permission record from the ticked rows.

#include "UAllControl.h"
#include "UListTree.h"

#include <QHash>
#include <QList>

#include <vector>

class TControlAcsModel : public TRecordTreeModel<RControlAcsNode> {
public:
    explicit TControlAcsModel(QObject *parent = nullptr);

    // Replaces the rows; editable rows get check boxes, every granted row is ticked, and
    // read-only rows (all granted) show no check box.
    void SetRows(std::vector<RControlAcsNode> rows, bool editable);

    QString CellText(int node, int column) const override;
    int CompareNodes(int a, int b, int column) const override;

    int Address(int node) const { return Record(node).Control.Address; }
    // Addresses of the ticked rows in display order, each once.
    QList<int> CheckedAddresses() const;
    // Ticks or unticks every other row with the address of node like node.
    void SyncSameAddress(int node);
};

// A list tree named `name` showing `model`.
TListTree *MakeControlAcsTree(QWidget *parent, const char *name, TControlAcsModel *model);

// Door bitmap from scratch: the bit of every address given.
void RebuildDoors(RAcsData &acs, const QList<int> &addresses);

// Elevator slots from the ticked elevators: their addresses in order, at most eight, the
// rest 0. Floor masks follow their elevators to their new slots; the mask of an elevator
// that loses its slot is kept in `parked`, and comes back when it is ticked again.
void RebuildSTSlots(RAcsData &acs, const QList<int> &addresses, QHash<int, quint64> &parked);
