#pragma once
// The offline controllers of the installation (type 0 rows of TControl), their changes with
// log entries, and the one place that maps a controller to its place in a permission
// record: a door controller to one bit of the door bitmap, an elevator controller to one
// of the eight elevator slots.

#include "UAccess.h"
#include "UControlRecord.h"
#include "UTRSI.h"

#include <QString>
#include <QVector>

#include <vector>

// A row of a permission tree: the controller and the permission the tree was built from.
struct RControlAcsNode {
    RICControl Control;
    RAcsData Acs;
    bool CheckBox = false; // editable trees only
    bool Checked = false; // the permission grants this controller
};

class TAllControl {
public:
    TAllControl(); // loads the list

    // Reloads every type-0 controller in table order; empty when the table cannot be read.
    void InitAllData();

    // Each change is logged, success or not; the registry shows no message of its own.
    // A new controller enters the list at the next InitAllData.
    bool AddControl(RICControl &Data); // Data.ControlID receives the new key
    // Refused (LastRSI 9, with a message) when another workstation changed the controller
    // since Data was read; Data then holds the stored controller.
    bool EditControl(RICControl &Data);
    // The data module's code of the last add or edit (5: the serial number is taken), so
    // that a refusal can be explained.
    TRSI LastRSI() const { return FLastRSI; }
    bool DeleteControl(const RICControl &Obj);
    // Reads one controller again (another workstation changed it): replaced, added in table
    // order, or taken out when it is gone. False when the table cannot be read.
    bool RefreshControl(int ID);

    bool isExist(int ID) const;
    bool isExist(const RICControl &AData) const { return isExist(AData.ControlID); }
    // Copies of the first match; an empty record (ControlID 0) when there is none.
    RICControl GetControlByID(int index) const;
    RICControl GetControlBySerial(const QString &index) const;

    const QVector<RICControl> &Items() const { return FItems; }

    // Door address A (1..384) owns bit mod 8 of byte div 8; other addresses none.
    static bool CheckDoorSelect(int Address, const TChar48 &AcsDoorAddr);
    static void MastDoorSelect(int Address, TChar48 &AcsDoorAddr);
    // True when Address is not 0 and one of the eight slots holds it.
    static bool CheckSTSelect(int Address, const TChar8 &AcsSTAddr);
    // Floor mask of the first slot holding Address; 0 when none.
    static quint64 GetSTSelect(int Address, const RAcsData &Acs);
    // Slot 0..7 holding Address; 8 when none.
    static int GetSTSelIndex(int Address, const RAcsData &Acs);

    // Rows of the controller list: Range 1 door controllers only, 2 elevator controllers
    // only, 0 all; a non-empty query must occur (case-sensitive) in the name or serial.
    // The first row is the one to select.
    std::vector<RICControl> ShowInVTV(const QString &QureyStr, int Range) const;
    // Rows of the permission trees: every door (elevator) controller when BeEdit, each with
    // a check box; otherwise only those the permission grants, without check boxes.
    std::vector<RControlAcsNode> ShowDoorAscInVTV(const RAcsData &Acs, bool BeEdit) const;
    std::vector<RControlAcsNode> ShowSTAscInVTV(const RAcsData &Acs, bool BeEdit) const;

private:
    TRSI FLastRSI = RSI_M_OK;
    std::vector<RControlAcsNode> PermissionRows(const RAcsData &Acs, bool BeEdit, bool elevators) const;
    int IndexOf(int ID) const;

    QVector<RICControl> FItems;
};

TAllControl &AllControl();
// Frees the registry (shut-down; tests start afresh with it).
void FreeAllControl();
// The registry when it has been loaded; nullptr otherwise.
TAllControl *LoadedAllControl();
