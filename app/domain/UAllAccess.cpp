#include "UAllAccess.h"

#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UMDDataDiv.h"
#include "ULiveChanges.h"
#include "UMessages.h"
#include "UPublicObject.h"

#include <memory>
#include <optional>

namespace {

constexpr int ProtectedAccessID = 1; // the default permission of new persons

std::unique_ptr<TAllAccess> &Instance()
{
    static std::unique_ptr<TAllAccess> instance;
    return instance;
}

void LogChange(const char *key, const char *def, const RAcsItem &item, bool ok)
{
    AllLog().AddLog(LangStr(QString::fromLatin1(key), QString::fromUtf8(def)),
                    item.AccessName + QLatin1Char(' '), ok);
}

} // namespace

TAllAccess::TAllAccess()
{
    InitAllData();
}

void TAllAccess::InitAllData()
{
    FItems.clear();
    TDataSetPtr ds = MDHardware().GetAccessDataSet();
    if (!ds)
        return;
    QStringList unreadable;
    while (ds->Next())
        FItems.append(ReadRow(*ds, unreadable));
    ds->Close();
    LogUnreadable(unreadable);
}

RAcsItem TAllAccess::ReadRow(const TDataSet &ds, QStringList &unreadable)
{
    RAcsItem item;
    item.AccessID = ds.Int(ds.FieldIndex(QStringLiteral("AccessID")));
    item.AccessName = ds.String(ds.FieldIndex(QStringLiteral("AccessName")));
    item.AcsSrting = ds.String(ds.FieldIndex(QStringLiteral("AcsSrting")));
    item.StoredName = item.AccessName;
    item.StoredSrting = item.AcsSrting;
    const TStatus decoded = DecCode(item.AcsData, item.AcsSrting);
    if (!decoded) {
        // One unreadable row must not empty the whole list.
        item.AcsSrting.clear();
        unreadable << QStringLiteral("TACCESS AccessID=%1 %2: %3")
                          .arg(item.AccessID)
                          .arg(item.AccessName, decoded.error());
    }
    return item;
}

void TAllAccess::LogUnreadable(const QStringList &unreadable)
{
    // Logged once the rows are read: the connection runs one statement at a time.
    for (const QString &row : unreadable)
        AllLog().AddLog(LangStr(QStringLiteral("AcsStringError"), QStringLiteral("权限数据错误")), row,
                        false);
}

bool TAllAccess::RefreshAccess(int AcsID)
{
    TDataSetPtr ds = MDHardware().GetAccessDataSetOf(AcsID);
    if (!ds)
        return false;
    QStringList unreadable;
    std::optional<RAcsItem> row;
    if (ds->Next())
        row = ReadRow(*ds, unreadable);
    ds->Close();
    LogUnreadable(unreadable);
    const int i = IndexOf(AcsID);
    if (!row) {
        if (i >= 0)
            FItems.removeAt(i);
    } else if (i >= 0) {
        FItems[i] = *row;
    } else {
        int at = 0;
        while (at < FItems.size() && FItems.at(at).AccessID < AcsID)
            ++at;
        FItems.insert(at, *row);
    }
    return true;
}

int TAllAccess::IndexOf(int AcsID) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i).AccessID == AcsID)
            return i;
    return -1;
}

bool TAllAccess::AddAcs(RAcsItem &AData)
{
    AData.AcsSrting = MakeAcsString(AData.AcsData);
    const bool ok = MDHardware().AddAccess(AData) == RSI_M_OK;
    LogChange("AddAccess", "增加预定义权限", AData, ok);
    if (ok)
        FItems.append(AData);
    return ok;
}

bool TAllAccess::EditAcs(RAcsItem &AData)
{
    RAcsItem item = AData;
    item.AcsSrting = MakeAcsString(item.AcsData);
    const TRSI code = MDHardware().EditAccess(item);
    const bool ok = code == RSI_M_OK;
    LogChange("EditAccess", "修改预定义权限", item, ok);
    if (ok) {
        item.StoredName = item.AccessName;
        item.StoredSrting = item.AcsSrting;
        const int i = IndexOf(item.AccessID);
        if (i >= 0)
            FItems[i] = item;
        AData = item;
    } else if (code == RSI_M_Changed) {
        // Another workstation changed it since it was read: its version is kept and shown.
        RefreshAccess(item.AccessID);
        GetAccessByID(item.AccessID, AData);
        Messages().Error(RecordChangedText());
    }
    return ok;
}

bool TAllAccess::DeleteAcs(const RAcsItem &AData)
{
    if (AData.AccessID == ProtectedAccessID)
        return false;
    if (!MsgLang().AskToDelete(LangStr(QStringLiteral("DeleteOneAcs"), QStringLiteral("权限")),
                               AData.AccessName))
        return false;
    const bool ok = MDHardware().DelelteAccess(AData) == RSI_M_OK;
    if (ok) {
        const int i = IndexOf(AData.AccessID);
        if (i >= 0)
            FItems.removeAt(i);
    }
    LogChange("DeleteAccess", "删除预定义权限", AData, ok);
    return ok;
}

QString TAllAccess::GetAccessName(int AcsID) const
{
    if (AcsID == -1)
        return LangStr(QStringLiteral("SetPowerSelf"), QStringLiteral("单独设置"));
    const int i = IndexOf(AcsID);
    return i >= 0 ? FItems.at(i).AccessName : QString();
}

QString TAllAccess::GetAccessAcsStr(int AcsID) const
{
    const int i = IndexOf(AcsID);
    return i >= 0 ? FItems.at(i).AcsSrting : QString();
}

bool TAllAccess::GetAccessByID(int AcsID, RAcsItem &Value) const
{
    const int i = IndexOf(AcsID);
    if (i < 0)
        return false;
    Value = FItems.at(i);
    return true;
}

QList<RDevInt> TAllAccess::ShowInCBox(bool ShowAll) const
{
    QList<RDevInt> entries;
    if (ShowAll)
        entries.append({PublicObject().AllStr(), -1});
    for (const RAcsItem &item : FItems)
        entries.append({item.AccessName, item.AccessID});
    return entries;
}

std::vector<RAcsItem> TAllAccess::ShowInVTV(const QString &Qury) const
{
    std::vector<RAcsItem> rows;
    for (const RAcsItem &item : FItems)
        if (Qury.isEmpty() || item.AccessName.contains(Qury))
            rows.push_back(item);
    return rows;
}

TAllAccess &AllAccess()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TAllAccess>();
    return *instance;
}

TAllAccess *LoadedAllAccess()
{
    return Instance().get();
}

void FreeAllAccess()
{
    Instance().reset();
}
