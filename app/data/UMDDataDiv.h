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

    TRSI AddControl(RICControl &AData); // fills ControlID; 5 (logged "Serial is same!") for a taken serial
    TRSI
    EditControl(const RICControl &AData); // 5: serial of another controller; Enable, Type, NetID, ByIP kept
    TRSI DelControl(int ControlID);
    TDataSetPtr GetControlDataSet(); // every TControl row by ControlID; nullptr on error (not logged)

    TRSI AddAccess(RAcsItem &AData); // fills AccessID
    TRSI EditAccess(const RAcsItem &AData);
    TRSI DelelteAccess(const RAcsItem &AData);
    TDataSetPtr GetAccessDataSet(); // every TACCESS row by AccessID; nullptr on error (logged)

private:
    void Log(const QString &error, const QString &funName);

    TDataSystem &FSystem;
};

TMDHardware &MDHardware();
void ResetMDHardwareForTest();
