#pragma once
// The hardware data module: offline controllers (TControl) and predefined permissions
// (TACCESS). Results are TRSI codes (3: the row is not there, 5: serial number taken);
// database errors are logged and become 8 or no data set. One instance through MDHardware().

#include "UAccess.h"
#include "UControlRecord.h"
#include "UDataConn.h"

class TMDHardware {
public:
    // Opens the shared connection when it is not open yet.
    explicit TMDHardware(TDataSystem &system);

    TRSI AddControl(RICControl &AData); // fills ControlID and TimeTamp; 5 (logged "Serial is same!") for a taken serial
    // 5: serial of another controller; 9: changed by another workstation since AData.TimeTamp
    // was read (AData.TimeTamp becomes the new stamp on success). Enable, Type, NetID, ByIP kept.
    TRSI EditControl(RICControl &AData);
    TRSI DelControl(int ControlID);
    TDataSetPtr GetControlDataSet(); // every TControl row by ControlID; nullptr on error (not logged)
    TDataSetPtr GetControlDataSetOf(int ControlID); // that row only (none when it is gone)

    TRSI AddAccess(RAcsItem &AData); // fills AccessID, StoredName and StoredSrting
    // 9: the stored name or access string is no longer StoredName / StoredSrting.
    TRSI EditAccess(const RAcsItem &AData);
    TRSI DelelteAccess(const RAcsItem &AData);
    TDataSetPtr GetAccessDataSet(); // every TACCESS row by AccessID; nullptr on error (logged)
    TDataSetPtr GetAccessDataSetOf(int AccessID); // that row only (none when it is gone)

private:
    void Log(const QString &error, const QString &funName);
    // An update of a guarded row that touched nothing: 9 when the row is there, 3 when not.
    TRSI Missing(const QString &table, const QString &key, int id);

    TDataSystem &FSystem;
};

TMDHardware &MDHardware();
void ResetMDHardwareForTest();
