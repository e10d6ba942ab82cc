#pragma once
// The permission panel of the permission dialogs: card level, validity, all elevators, use
// count, the door and elevator controllers a permission grants and the floors of each
// elevator. Editable, the trees list every controller with the granted ones ticked and edit
// the record they were given at once (elevator slots and floors); read-only, they list only
// the granted controllers and the floor grid only displays.

#include "UAccess.h"
#include "UControlAcsTree.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class TFloorGrid;
class TListTree;

class TAcsPanel : public QWidget {
    Q_OBJECT

public:
    explicit TAcsPanel(QWidget *parent = nullptr);

    // The fields' grid; row 0 is left free for the dialog's own fields.
    QGridLayout *HeadGrid;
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
    QLabel *Label_FloorHint;
    QPushButton *Btn_FloorAll;
    QPushButton *Btn_FloorNone;
    // "全选" and "全不选" for the rows of the active tab, in the dialog's button row.
    QPushButton *BitBtn_SelAll = nullptr;
    QPushButton *BitBtn_SelNone = nullptr;

    TControlAcsModel &DoorModel() { return FDoorModel; }
    TControlAcsModel &STModel() { return FSTModel; }

    // Puts the tab's "全选" and "全不选" at the left of a dialog's button row.
    void AddTabButtons(QWidget *parent, QHBoxLayout *row);

    // Shows acs in the fields and the trees and edits it from now on (slots and floors; the
    // fields and the doors reach it through Collect). acs must outlive the showing.
    void ShowAcs(RAcsData *acs, bool editable);
    // Empty read-only trees; the fields keep what they show.
    void ShowNothing();
    bool Editable() const { return FEditable; }

    // The count text must be a number up to MaxAcsTimes (an empty one counts as 0); else the
    // shared message.
    bool CheckCount() const;
    // The fields into acs, the door bitmap and the elevator slots from the ticked rows;
    // false (with the message) when the count is not a number or the date does not fit a
    // card. acs is normally a copy of the record being edited.
    bool Collect(RAcsData &acs) const;

    // Enables the floor grid for exactly one selected, ticked elevator and shows its floors.
    void ElevatorSelected();
    // Ticks or unticks every row of the tree on the active tab.
    void SelectAllOfTab(bool on);

signals:
    // The operator changed a field, a tick or a floor of an editable permission.
    void Changed();

private:
    void SetEditable(bool on);
    void FieldEdited();
    void RowTicked(TControlAcsModel &model, TListTree *tree, int node);
    void RebuildSlots();
    // The one selected, ticked elevator row whose floors the grid shows and edits; NoNode when
    // the grid is off.
    int GridElevator() const;
    // Stores a mask edited in the grid as the floors of the shown elevator's slot.
    void StoreFloors(quint64 mask);

    TControlAcsModel FDoorModel;
    TControlAcsModel FSTModel;
    RAcsData *FAcs = nullptr;
    RAcsData FNone; // what an empty panel shows
    QHash<int, quint64> FParkedFloors; // floors of elevators unticked during this showing
    bool FEditable = true;
    bool FSyncing = false;
    bool FLoading = false;
};

// Now plus 120 months: the validity of a new permission and of one without a real date.
QDateTime DefaultEndDate();
// Dates before the tenth day of the zero date count as "no date".
bool EndDateUnset(const QDateTime &date);
