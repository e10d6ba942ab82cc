/*
 * Keeps the controllers of type 0 from the hardware table in table order. Edits and deletes that
 * the table accepts are applied to this list, while an add is only stored; every change is logged
 * with its outcome. Door permissions are a 48-byte bit mask indexed by address minus one. Elevator
 * permissions are eight address slots, each with its own level mask. The static helpers read and
 * set these, and ShowInVTV and PermissionRows filter the list for display.
 */
#include "UAllControl.h"

#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UMDDataDiv.h"
#include "UMessages.h"
#include "ULiveChanges.h"

#include <memory>
#include <optional>

namespace {

// 48 bytes of 8 bits give door addresses 1 to 384.
constexpr int DoorBytes = 48;
constexpr int ElevatorSlots = 8;

std::unique_ptr<TAllControl> &Instance()
{
    static std::unique_ptr<TAllControl> instance;
    return instance;
}

// "<name> <serial> ST:-1" for an elevator controller, "... ST:0" for a door controller.
QString Description(const RICControl &c)
{
    // Gives the controller's name, its serial and whether it is an elevator controller, as the log
    // text of a change.
    return c.ControlName + QLatin1Char(' ') + c.SerialNo + QStringLiteral(" ST:")
        + (c.isST ? QStringLiteral("-1") : QStringLiteral("0"));
}

void LogChange(const char *key, const char *def, const RICControl &c, bool ok)
{
    AllLog().AddLog(LangStr(QString::fromLatin1(key), QString::fromUtf8(def)), Description(c), ok);
}

// Looks up each column's index once per dataset, so rows are then read by position.
struct TControlColumns {
    explicit TControlColumns(const TDataSet &ds)
        : id(ds.FieldIndex(QStringLiteral("ControlID")))
        , type(ds.FieldIndex(QStringLiteral("Type")))
        , name(ds.FieldIndex(QStringLiteral("Name")))
        , serial(ds.FieldIndex(QStringLiteral("Serial")))
        , enable(ds.FieldIndex(QStringLiteral("Enable")))
        , address(ds.FieldIndex(QStringLiteral("ICAddress")))
        , st(ds.FieldIndex(QStringLiteral("ICisST")))
        , stamp(ds.FieldIndex(QStringLiteral("TimeTamp")))
    {
    }
    int id, type, name, serial, enable, address, st, stamp;
};

RICControl ReadControl(const TDataSet &ds, const TControlColumns &c)
{
    RICControl r;
    r.ControlID = ds.Int(c.id);
    r.ControlType = ds.Int(c.type);
    r.ControlName = ds.String(c.name);
    r.SerialNo = ds.String(c.serial);
    r.Enabled = ds.Bool(c.enable);
    r.Address = ds.Int(c.address);
    r.isST = ds.Bool(c.st);
    r.TimeTamp = ds.DateTime(c.stamp);
    return r;
}

} // namespace

TAllControl::TAllControl()
{
    InitAllData();
}

// Rebuilds the list from scratch; if the dataset cannot be opened, the list stays empty.
void TAllControl::InitAllData()
{
    FItems.clear();
    TDataSetPtr ds = MDHardware().GetControlDataSet();
    if (!ds)
        return;
    const TControlColumns columns(*ds);
    while (ds->Next()) {
        const RICControl c = ReadControl(*ds, columns);
        if (c.ControlType != 0)
            continue; // rows of other kinds of controllers share the table
        FItems.append(c);
    }
    ds->Close();
}

// Returns false only when the query fails. A row that is missing or of another type removes the
// controller from the list.
bool TAllControl::RefreshControl(int ID)
{
    TDataSetPtr ds = MDHardware().GetControlDataSetOf(ID);
    if (!ds)
        return false;
    std::optional<RICControl> row;
    if (ds->Next())
        row = ReadControl(*ds, TControlColumns(*ds));
    ds->Close();
    const int i = IndexOf(ID);
    if (!row || row->ControlType != 0) {
        if (i >= 0)
            FItems.removeAt(i);
    } else if (i >= 0) {
        FItems[i] = *row;
    } else {
        // In table order, as a load would place it.
        int at = 0;
        // Inserts before the first larger ID: with IDs 3, 7 and 9, ID 8 goes to index 2.
        while (at < FItems.size() && FItems.at(at).ControlID < ID)
            ++at;
        FItems.insert(at, *row);
    }
    return true;
}

int TAllControl::IndexOf(int ID) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i).ControlID == ID)
            return i;
    return -1;
}

bool TAllControl::AddControl(RICControl &Data)
{
    // The status of the last add or edit is kept in FLastRSI for callers.
    FLastRSI = MDHardware().AddControl(Data);
    const bool ok = FLastRSI == RSI_M_OK;
    LogChange("AddController", "增加控制器", Data, ok);
    return ok;
}

bool TAllControl::EditControl(RICControl &Data)
{
    FLastRSI = MDHardware().EditControl(Data);
    const bool ok = FLastRSI == RSI_M_OK;
    if (ok) {
        const int i = IndexOf(Data.ControlID);
        if (i >= 0)
            FItems[i] = Data;
    }
    LogChange("EditController", "修改控制器", Data, ok);
    // RSI_M_Changed is not RSI_M_OK, so the result is false. The list entry and the caller's Data
    // are reloaded from the table.
    if (FLastRSI == RSI_M_Changed) {
        // Another workstation changed it since it was read: its version is shown, not overwritten.
        RefreshControl(Data.ControlID);
        const int i = IndexOf(Data.ControlID);
        if (i >= 0)
            Data = FItems.at(i);
        Messages().Error(RecordChangedText());
    }
    return ok;
}

bool TAllControl::DeleteControl(const RICControl &Obj)
{
    const bool ok = MDHardware().DelControl(Obj.ControlID) == RSI_M_OK;
    if (ok) {
        const int i = IndexOf(Obj.ControlID);
        if (i >= 0)
            FItems.removeAt(i);
    }
    LogChange("DeleteController", "删除控制器", Obj, ok);
    return ok;
}

bool TAllControl::isExist(int ID) const
{
    return IndexOf(ID) >= 0;
}

RICControl TAllControl::GetControlByID(int index) const
{
    const int i = IndexOf(index);
    // A missing controller gives a default RICControl, as does a serial that is not found below.
    return i >= 0 ? FItems.at(i) : RICControl {};
}

RICControl TAllControl::GetControlBySerial(const QString &index) const
{
    for (const RICControl &c : FItems)
        if (c.SerialNo == index)
            return c;
    return RICControl {};
}

bool TAllControl::CheckDoorSelect(int Address, const TChar48 &AcsDoorAddr)
{
    // Address 1 is byte 0, bit 0 and address 10 is byte 1, bit 1. Addresses of 0 or below, or
    // above 384, are not selected.
    if (Address <= 0)
        return false;
    const int i = Address - 1;
    if (i / 8 >= DoorBytes)
        return false;
    return (AcsDoorAddr[std::size_t(i / 8)] >> (i % 8)) & 1;
}

void TAllControl::MastDoorSelect(int Address, TChar48 &AcsDoorAddr)
{
    // The same mapping as CheckDoorSelect; an address out of range leaves the mask unchanged.
    if (Address <= 0)
        return;
    const int i = Address - 1;
    if (i / 8 >= DoorBytes)
        return;
    AcsDoorAddr[std::size_t(i / 8)] |= quint8(1u << (i % 8));
}

bool TAllControl::CheckSTSelect(int Address, const TChar8 &AcsSTAddr)
{
    // Address 0 is refused before the scan, since a zero slot byte would otherwise match it.
    if (Address == 0)
        return false;
    for (const quint8 a : AcsSTAddr)
        if (a == Address)
            return true;
    return false;
}

int TAllControl::GetSTSelIndex(int Address, const RAcsData &Acs)
{
    // An address outside 0..255 never equals a slot byte.
    for (int k = 0; k < ElevatorSlots; ++k)
        if (Acs.AcsSTAddr[std::size_t(k)] == Address)
            return k;
    // The slot count, 8, means no slot holds the address.
    return ElevatorSlots;
}

quint64 TAllControl::GetSTSelect(int Address, const RAcsData &Acs)
{
    const int k = GetSTSelIndex(Address, Acs);
    // An address in no slot gives level mask 0.
    return k < ElevatorSlots ? Acs.AcsSTLevel[std::size_t(k)] : 0;
}

std::vector<RICControl> TAllControl::ShowInVTV(const QString &QureyStr, int Range) const
{
    std::vector<RICControl> rows;
    for (const RICControl &c : FItems) {
        // Range 1 keeps door controllers only and Range 2 elevator controllers only; any other
        // value keeps all. A non-empty query must occur, case-sensitively, in the name or serial.
        if (Range == 1 && c.isST)
            continue;
        if (Range == 2 && !c.isST)
            continue;
        if (!QureyStr.isEmpty() && !c.ControlName.contains(QureyStr) && !c.SerialNo.contains(QureyStr))
            continue;
        rows.push_back(c);
    }
    return rows;
}

std::vector<RControlAcsNode> TAllControl::PermissionRows(const RAcsData &Acs, bool BeEdit,
                                                         bool elevators) const
{
    std::vector<RControlAcsNode> rows;
    for (const RICControl &c : FItems) {
        if (c.isST != elevators)
            continue;
        const bool selected = elevators ? CheckSTSelect(c.Address, Acs.AcsSTAddr)
                                        : CheckDoorSelect(c.Address, Acs.AcsDoorAddr);
        // When editing, every controller of the kind is listed with its selected flag; otherwise
        // only the selected ones are listed.
        if (!selected && !BeEdit)
            continue;
        rows.push_back({c, Acs, BeEdit, selected});
    }
    return rows;
}

std::vector<RControlAcsNode> TAllControl::ShowDoorAscInVTV(const RAcsData &Acs, bool BeEdit) const
{
    return PermissionRows(Acs, BeEdit, false);
}

std::vector<RControlAcsNode> TAllControl::ShowSTAscInVTV(const RAcsData &Acs, bool BeEdit) const
{
    return PermissionRows(Acs, BeEdit, true);
}

TAllControl &AllControl()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TAllControl>();
    return *instance;
}

TAllControl *LoadedAllControl()
{
    // Gives nullptr when nothing is loaded yet, without creating the list.
    return Instance().get();
}

void FreeAllControl()
{
    Instance().reset();
}
