#pragma once
// The dialog that edits one predefined permission: name, card level, validity, all
// elevators, use count, the door and elevator controllers it grants and the floors of each
// elevator.

#include "UAccess.h"
#include "UBFrmEdit.h"
#include "UControlAcsTree.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class TFloorGrid;
class TListTree;

class TFrmEditAcsItem : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEditAcsItem(QWidget *parent = nullptr);

    // The permission being edited; AccessID 0 is a new one.
    RAcsItem AccessData;

    QLabel *Label_Name;
    QLineEdit *Edit_Name;
    QLabel *Label_Level;
    QComboBox *CBox_Level;
    QLabel *Label_EndDate;
    QDateEdit *DateEdit_End;
    QTimeEdit *TimeEdit_End;
    QCheckBox *CheckBox_AllST;
    QCheckBox *CheckBox_UseTimes;
    QLabel *Label_Times;
    QLineEdit *Edit_Times;
    QTabWidget *PageControl;
    QWidget *TabDoor;
    QWidget *TabST;
    TListTree *VTVDoor;
    TListTree *VTVST;
    TFloorGrid *FloorGrid;
    QPushButton *Btn_FloorAll;
    QPushButton *Btn_FloorNone;
    QPushButton *BitBtn_SelAll;
    QPushButton *BitBtn_SelNone;

    TControlAcsModel &DoorModel() { return FDoorModel; }
    TControlAcsModel &STModel() { return FSTModel; }

    // The showing step (also run by showEvent).
    void FormShow();
    // Enables the floor grid for exactly one selected, ticked elevator and shows its floors.
    void ElevatorSelected();
    // Ticks or unticks every row of the tree on the active tab.
    void SelectAllOfTab(bool on);

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RowTicked(TControlAcsModel &model, TListTree *tree, int node);
    void RebuildSlots();
    // The one selected, ticked elevator row whose floors the grid shows and edits; NoNode when
    // the grid is off.
    int GridElevator() const;
    // Stores a mask edited in the grid as the floors of the focused elevator's slot.
    void StoreFloors(quint64 mask);

    TControlAcsModel FDoorModel;
    TControlAcsModel FSTModel;
    QHash<int, quint64> FParkedFloors; // floors of elevators unticked during this showing
    bool FSyncing = false;
};

// Now plus 120 months: the validity of a new permission and of one without a real date.
QDateTime DefaultEndDate();
// Dates before the tenth day of the zero date count as "no date".
bool EndDateUnset(const QDateTime &date);
