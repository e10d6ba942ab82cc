/*
 * Keeps the predefined permissions in memory (FItems) and in step with the stored table. Adds,
 * edits and deletions are stored first and change the list only on success, and each is logged.
 * Rows whose access string fails to decode stay in the list with an empty string and are logged
 * after the data set is closed. Deleting a held permission first moves its holders, in one stored
 * group with the deletion. AllAccess creates the single instance on first use, and FreeAllAccess
 * destroys it.
 */
#include "UAllAccess.h"

#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UEmployee.h"
#include "ULiveChanges.h"
#include "UMDDataCard.h"
#include "UMDDataDiv.h"
#include "UMessages.h"
#include "UPublicObject.h"

#include <memory>
#include <optional>

namespace {

// DeleteAcs and DeleteAcsMovingHolders refuse this ID outright.
constexpr int ProtectedAccessID = 1; // the default permission of new persons

std::unique_ptr<TAllAccess> &Instance()
{
    static std::unique_ptr<TAllAccess> instance;
    return instance;
}

QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

void LogChange(const char *key, const char *def, const RAcsItem &item, bool ok,
               const QString &more = QString())
{
    AllLog().AddLog(LangStr(QString::fromLatin1(key), QString::fromUtf8(def)),
                    item.AccessName + QLatin1Char(' ') + more, ok);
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
    // The values as read are kept beside the editable ones; EditAcs treats them as the baseline of
    // the stored row.
    item.StoredName = item.AccessName;
    item.StoredSrting = item.AcsSrting;
    const TStatus decoded = DecCode(item.AcsData, item.AcsSrting);
    if (!decoded) {
        // One unreadable row must not empty the whole list.
        item.AcsSrting.clear();
        // The row stays listed with its ID and name, and the reason is collected for the log.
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
        // The list is ordered by AccessID: with IDs 1, 3, 7 and new ID 5, at ends at 2, giving 1,
        // 3, 5, 7.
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
    // Works on a copy, so a failed store leaves AData as it was, except in the changed-elsewhere
    // case below.
    RAcsItem item = AData;
    item.AcsSrting = MakeAcsString(item.AcsData);
    const TRSI code = MDHardware().EditAccess(item);
    const bool ok = code == RSI_M_OK;
    LogChange("EditAccess", "修改预定义权限", item, ok);
    if (ok) {
        // The stored values become the baseline for the next edit.
        item.StoredName = item.AccessName;
        item.StoredSrting = item.AcsSrting;
        const int i = IndexOf(item.AccessID);
        if (i >= 0)
            FItems[i] = item;
        AData = item;
    } else if (code == RSI_M_Changed) {
        // Another workstation changed it since it was read: its version is kept and shown.
        RefreshAccess(item.AccessID);
        // When the permission is gone, GetAccessByID leaves AData unchanged.
        GetAccessByID(item.AccessID, AData);
        Messages().Error(RecordChangedText());
    }
    return ok;
}

bool TAllAccess::DeleteAcs(const RAcsItem &AData)
{
    if (AData.AccessID == ProtectedAccessID)
        return false;
    const std::size_t holders = AllEmployee().HoldersOf(AData.AccessID).size();
    if (holders > 0) {
        // Nobody may keep a permission that is gone: the holders move first.
        std::vector<int> targets;
        QStringList names;
        for (const RAcsItem &item : FItems) {
            if (item.AccessID == AData.AccessID)
                continue;
            targets.push_back(item.AccessID);
            names << item.AccessName;
        }
        // targets and names are built in the same order, without the permission being deleted, so
        // the chosen index maps straight to an AccessID.
        const int chosen = Messages().Choose(
            Lang("DeleteAcsInUse",
                 "权限 %1 有 %2 人正在使用。删除前须把他们转到另一个权限（他们的卡将变为待写卡），请选择：")
                .arg(AData.AccessName, QString::number(holders)), // at once: a name may hold "%2"
            names);
        // A negative index or one past the list cancels without deleting.
        if (chosen < 0 || std::size_t(chosen) >= targets.size())
            return false;
        return DeleteAcsMovingHolders(AData, targets[std::size_t(chosen)]);
    }
    if (!MsgLang().AskToDelete(LangStr(QStringLiteral("DeleteOneAcs"), QStringLiteral("权限")),
                               AData.AccessName))
        return false;
    // An empty target (AccessID 0) suffices because nobody holds this permission.
    return StoreDeletion(AData, RAcsItem {});
}

bool TAllAccess::DeleteAcsMovingHolders(const RAcsItem &AData, int MoveTo)
{
    RAcsItem target;
    if (AData.AccessID == ProtectedAccessID || MoveTo == AData.AccessID || !GetAccessByID(MoveTo, target))
        return false;
    return StoreDeletion(AData, target);
}

bool TAllAccess::StoreDeletion(const RAcsItem &AData, const RAcsItem &target)
{
    // Holders are counted again here. With any holder, a target without a positive AccessID is
    // refused, so the deletion never leaves persons without a permission.
    const std::size_t holders = AllEmployee().HoldersOf(AData.AccessID).size();
    if (holders > 0 && target.AccessID <= 0)
        return false;
    bool othersHold = false;
    // Runs inside MoveAccessHolders's stored group; an error from it keeps both the moves and the
    // deletion from being stored.
    const TStatus done = AllEmployee().MoveAccessHolders(AData.AccessID, target, [&]() -> TStatus {
        // A person given the permission on another workstation since the list was read
        // would keep a permission that is gone.
        const int left = MDCard().CountAccessHolders(AData.AccessID);
        // A positive count means stored cards still hold the permission, which is reported as a
        // changed record. A negative count gets the general failure text.
        if (left != 0) {
            othersHold = left > 0;
            return RError {othersHold ? RecordChangedText() : Lang("DothingErr", "操作失败！")};
        }
        if (MDHardware().DelelteAccess(AData) != RSI_M_OK)
            return RError {Lang("DothingErr", "操作失败！")};
        // Written with the group.
        LogChange("DeleteAccess", "删除预定义权限", AData, true,
                  holders == 0 ? QString()
                               : Lang("AcsHoldersMoved", "人员转到 %1，数量：%2")
                                     .arg(target.AccessName, QString::number(holders)));
        return {};
    });
    if (!done) {
        LogChange("DeleteAccess", "删除预定义权限", AData, false);
        if (othersHold)
            AllEmployee().Refresh(); // the holders added elsewhere are seen next time
        Messages().Error(Lang("DeleteAcsRefused", "权限没有删除：") + done.error());
        return false;
    }
    // The list loses the item only after the whole group was stored.
    const int i = IndexOf(AData.AccessID);
    if (i >= 0)
        FItems.removeAt(i);
    return true;
}

QString TAllAccess::GetAccessName(int AcsID) const
{
    // -1 stands for a permission set for one person alone.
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
    // The "all" entry comes first with ID -1, so index 0 selects it.
    if (ShowAll)
        entries.append({PublicObject().AllStr(), -1});
    for (const RAcsItem &item : FItems)
        entries.append({item.AccessName, item.AccessID});
    return entries;
}

std::vector<RAcsItem> TAllAccess::ShowInVTV(const QString &Qury) const
{
    std::vector<RAcsItem> rows;
    // contains is case-sensitive; an empty query returns every item.
    for (const RAcsItem &item : FItems)
        if (Qury.isEmpty() || item.AccessName.contains(Qury))
            rows.push_back(item);
    return rows;
}

TAllAccess &AllAccess()
{
    auto &instance = Instance();
    // Created on first use; LoadedAllAccess never creates it.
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
