/*
 * Carries out the hardware data module's statements on TControl and TACCESS through the shared
 * TDataSystem, which the constructor opens. AddControl checks for a row with the same serial and
 * still treats a duplicate-key insert as a taken serial. Edits are guarded by the controller's
 * loaded TimeTamp or the permission's stored name and string. An update that touches no row is
 * resolved by Missing into 9 (changed elsewhere) or 3 (gone). Database errors are logged under
 * ClassName and become RSI_M_Other; MDHardware builds the single instance on first use and
 * ResetMDHardwareForTest drops it.
 */
#include "UMDDataDiv.h"

#include "UClock.h"

#include <memory>

namespace {

// Passed with every log entry and data-set open, so messages from this module name it.
const QString ClassName = QStringLiteral("TMDHardware");

// The one pointer shared by MDHardware and ResetMDHardwareForTest; empty until the first
// MDHardware call.
std::unique_ptr<TMDHardware> &Instance()
{
    static std::unique_ptr<TMDHardware> instance;
    return instance;
}

// Table and column names here are ASCII literals, so a Latin-1 conversion is enough.
QString Id(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

TMDHardware::TMDHardware(TDataSystem &system)
    : FSystem(system)
{
    FSystem.EnsureOpen();
}

void TMDHardware::Log(const QString &error, const QString &funName)
{
    FSystem.LogSoftInfo(error, ClassName, funName);
}

TRSI TMDHardware::AddControl(RICControl &AData)
{
    const QString fun = QStringLiteral("AddControl");
    // As used here, a nonzero value is the ControlID of a row already holding this serial, 0 when
    // there is none.
    const auto same = FSystem.LookDataExist(Id("Serial"), Id("ControlID"), Id("TControl"), AData.SerialNo);
    if (!same) {
        Log(same.error(), fun);
        return RSI_M_Other;
    }
    if (same.value() != 0) {
        Log(QStringLiteral("Serial is same!"), fun);
        return RSI_M_Exist;
    }
    // The same stamp is stored and copied back into AData, so a later EditControl guards against
    // exactly the stored value.
    const QDateTime stamp = Now();
    // NetID 1, Type 0 and ByIP false are fixed for a new controller; EditControl never changes
    // them.
    const auto key = FSystem.InsertReturningKey(Id("TControl"), Id("ControlID"),
                                                {{Id("NetID"), 1},
                                                 {Id("Name"), AData.ControlName},
                                                 {Id("Serial"), AData.SerialNo},
                                                 {Id("Enable"), AData.Enabled},
                                                 {Id("Type"), 0},
                                                 {Id("ByIP"), false},
                                                 {Id("TimeTamp"), stamp},
                                                 {Id("ICisST"), AData.isST},
                                                 {Id("ICAddress"), AData.Address}});
    if (!key) {
        // Another workstation stored the serial since the check: refused the same way.
        Log(key.errorKind() == TErrorKind::Duplicate ? QStringLiteral("Serial is same!") : key.error(), fun);
        return key.errorKind() == TErrorKind::Duplicate ? RSI_M_Exist : RSI_M_Other;
    }
    AData.ControlID = key.value();
    AData.TimeTamp = stamp;
    return RSI_M_OK;
}

TRSI TMDHardware::EditControl(RICControl &AData)
{
    const QString fun = QStringLiteral("EditControl");
    const auto same = FSystem.LookDataExist(Id("Serial"), Id("ControlID"), Id("TControl"), AData.SerialNo);
    if (!same) {
        Log(same.error(), fun);
        return RSI_M_Other;
    }
    // A match on this controller's own ControlID is its unchanged serial, not a conflict; a taken
    // serial returns 5 without a log entry.
    if (same.value() != 0 && same.value() != AData.ControlID)
        return RSI_M_Exist;
    // When the row was read without a stamp, no LoadedStamp is bound and SameMoment builds the
    // condition for a null stamp instead.
    const QDateTime stamp = NextStamp(AData.TimeTamp);
    const bool wasNull = !AData.TimeTamp.isValid();
    TBinds binds {{Id("Name"), AData.ControlName},   {Id("Serial"), AData.SerialNo},
                  {Id("TimeTamp"), stamp},           {Id("ICisST"), AData.isST},
                  {Id("ICAddress"), AData.Address},  {Id("ControlID"), AData.ControlID}};
    if (!wasNull)
        binds.append({Id("LoadedStamp"), AData.TimeTamp});
    const auto n = FSystem.ExecCount(
        QStringLiteral("update TControl set Name = :Name, Serial = :Serial, TimeTamp = :TimeTamp, "
                       "ICisST = :ICisST, ICAddress = :ICAddress where ControlID = :ControlID and ")
            + FSystem.Dialect().SameMoment(Id("TimeTamp"), Id("LoadedStamp"), wasNull),
        binds);
    // A serial stored by another workstation since the check fails on the unique rule and is
    // reported as 5, like the check.
    if (!n) {
        if (n.errorKind() == TErrorKind::Duplicate)
            return RSI_M_Exist;
        Log(n.error(), fun);
        return RSI_M_Other;
    }
    // No row touched: the ControlID is gone or its stamp no longer matches; Missing tells the two
    // apart.
    if (n.value() == 0)
        return Missing(Id("TControl"), Id("ControlID"), AData.ControlID);
    // AData takes the new stamp only after a successful update, so a refused edit keeps the old
    // guard value.
    AData.TimeTamp = stamp;
    return RSI_M_OK;
}

TRSI TMDHardware::Missing(const QString &table, const QString &key, int id)
{
    // A failed lookup also gives 3, since only a found row turns the result into 9.
    const auto there = FSystem.LookDataExist(key, key, table, id);
    return there && there.value() != 0 ? RSI_M_Changed : RSI_M_NotExist;
}

TRSI TMDHardware::DelControl(int ControlID)
{
    const auto n = FSystem.ExecCount(QStringLiteral("delete from TControl where ControlID = :ControlID"),
                                     {{Id("ControlID"), ControlID}});
    if (!n) {
        Log(n.error(), QStringLiteral("DelControl"));
        return RSI_M_Other;
    }
    // Deletion has no guard; zero deleted rows means the controller was already gone.
    return n.value() > 0 ? RSI_M_OK : RSI_M_NotExist;
}

TDataSetPtr TMDHardware::GetControlDataSet()
{
    return FSystem.OpenDataSet(QStringLiteral("select * from TControl order by ControlID"), {}, ClassName,
                               QStringLiteral("GetControlDataSet"), false);
}

TDataSetPtr TMDHardware::GetControlDataSetOf(int ControlID)
{
    return FSystem.OpenDataSet(QStringLiteral("select * from TControl where ControlID = :ControlID"),
                               {{Id("ControlID"), ControlID}}, ClassName, QStringLiteral("GetControlDataSetOf"));
}

TDataSetPtr TMDHardware::GetAccessDataSetOf(int AccessID)
{
    return FSystem.OpenDataSet(QStringLiteral("select * from TACCESS where AccessID = :AccessID"),
                               {{Id("AccessID"), AccessID}}, ClassName, QStringLiteral("GetAccessDataSetOf"));
}

TRSI TMDHardware::AddAccess(RAcsItem &AData)
{
    const auto key = FSystem.InsertReturningKey(
        Id("TACCESS"), Id("AccessID"),
        {{Id("AccessName"), AData.AccessName}, {Id("AcsSrting"), AData.AcsSrting}});
    if (!key) {
        Log(key.error(), QStringLiteral("AddAccess"));
        return RSI_M_Other;
    }
    AData.AccessID = key.value();
    // These copies are the guard of the next EditAccess, which matches them against the stored
    // values.
    AData.StoredName = AData.AccessName;
    AData.StoredSrting = AData.AcsSrting;
    return RSI_M_OK;
}

TRSI TMDHardware::EditAccess(const RAcsItem &AData)
{
    // The stored values are the guard: a row another workstation changed is not overwritten.
    const auto n = FSystem.ExecCount(
        QStringLiteral("update TACCESS set AccessName = :AccessName, AcsSrting = :AcsSrting "
                       "where AccessID = :AccessID and coalesce(AccessName, '') = :StoredName "
                       "and coalesce(AcsSrting, '') = :StoredSrting"),
        {{Id("AccessName"), AData.AccessName},
         {Id("AcsSrting"), AData.AcsSrting},
         {Id("AccessID"), AData.AccessID},
         {Id("StoredName"), AData.StoredName},
         {Id("StoredSrting"), AData.StoredSrting}});
    if (!n) {
        Log(n.error(), QStringLiteral("EditAccessDelete"));
        return RSI_M_Other;
    }
    // The coalesce in the condition lets a null stored value match an empty StoredName or
    // StoredSrting; zero rows then means changed elsewhere (9) or deleted (3).
    return n.value() > 0 ? RSI_M_OK : Missing(Id("TACCESS"), Id("AccessID"), AData.AccessID);
}

TRSI TMDHardware::DelelteAccess(const RAcsItem &AData)
{
    const auto n = FSystem.ExecCount(QStringLiteral("delete from TACCESS where AccessID = :AccessID"),
                                     {{Id("AccessID"), AData.AccessID}});
    if (!n) {
        Log(n.error(), QStringLiteral("DelAccess"));
        return RSI_M_Other;
    }
    return n.value() > 0 ? RSI_M_OK : RSI_M_NotExist;
}

TDataSetPtr TMDHardware::GetAccessDataSet()
{
    return FSystem.OpenDataSet(QStringLiteral("select * from TACCESS order by AccessID"), {}, ClassName,
                               QStringLiteral("GetAccessDataSet"));
}

TMDHardware &MDHardware()
{
    auto &instance = Instance();
    // The first call builds the instance on DataSystem(), whose constructor opens the connection.
    if (!instance)
        instance = std::make_unique<TMDHardware>(DataSystem());
    return *instance;
}

void ResetMDHardwareForTest()
{
    // The next MDHardware call builds a fresh instance bound to whatever DataSystem() then
    // returns.
    Instance().reset();
}
