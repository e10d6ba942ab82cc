#pragma once
// The predefined permissions: the list of named permissions with, for the selected one,
// the door controllers, the elevator controllers and the floors it grants; add, edit and
// delete through the permission dialog.

#include "UAccess.h"
#include "UBFrmManager.h"
#include "UControlAcsTree.h"
#include "UListTree.h"

class QLabel;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QTimer;
class TFloorGrid;
class TFrmEditAcsItem;

// The list's rows: one predefined permission each.
class TAccessListModel : public TRecordTreeModel<RAcsItem> {
public:
    explicit TAccessListModel(QObject *parent = nullptr);

    QString CellText(int node, int column) const override;
    int CompareNodes(int a, int b, int column) const override;
};

class TFrmAccess : public TBFrmManager {
    Q_OBJECT

public:
    explicit TFrmAccess(QWidget *parent = nullptr);

    RAcsItem AccessData; // the permission selected in the list
    int AcsAddress = 0; // the elevator selected in the detail
    quint64 AcsSTLevel = 0; // its floors in AccessData

    QLabel *Label_Search;
    QLineEdit *EditSearch;
    QTimer *TimerQury;
    QSplitter *Splitter;
    QTabWidget *PageControl;
    QWidget *TabDoor;
    QWidget *TabST;
    TListTree *VTVDoor;
    TListTree *VTVST;
    TFloorGrid *FloorGrid;

    TAccessListModel &Model() { return FModel; }
    TControlAcsModel &DoorModel() { return FDoorModel; }
    TControlAcsModel &STModel() { return FSTModel; }
    // Created on first use and kept.
    TFrmEditAcsItem &EditDialog();

    void loadStype() override;
    void AddInfo() override;
    void EditInfo() override;
    void DelInfo() override;
    void RefreshInfo() override;
    void RefreshQury() override;

    void FormShow();
    void TimerQuryTimer();
    // The detail of the focused row.
    void RowSelected();
    void ElevatorSelected();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAccessListModel FModel;
    TControlAcsModel FDoorModel;
    TControlAcsModel FSTModel;
    TFrmEditAcsItem *FEdit = nullptr;
};
