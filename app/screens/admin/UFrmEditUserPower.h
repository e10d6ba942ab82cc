#pragma once
// The rights of one operator: the power tree with tri-state ticks under one tab "常规". OK
// stores every ticked or partly ticked node as granted; for the logged-in user the new
// rights apply at once.

#include "UBFrmEdit.h"
#include "UListTree.h"
#include "UUserPower.h"

class QTabWidget;
class TUser;

// One row per power-tree node: roots at the top, the other nodes under the last root.
class TPowerTreeModel : public TRecordTreeModel<RPowerTree> {
public:
    explicit TPowerTreeModel(QObject *parent = nullptr);
    QString CellText(int node, int column) const override;
    // Rebuilds the rows with the ticks of power.
    void Fill(const TUserPower &power);
    // The tick of every node in display order.
    QVector<TPowerCheck> States() const;
};

class TFrmEditUserPower : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEditUserPower(QWidget *parent = nullptr);

    TUser *User = nullptr;

    QTabWidget *PageControl;
    QWidget *TabSheet_General;
    TListTree *VTV;

    TPowerTreeModel &Model() { return FModel; }
    void FormShow();

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TPowerTreeModel FModel;
};
