#include "UCardIssue.h"

#include "UAllAccess.h"
#include "UAllCardWrite.h"
#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllLostCard.h"
#include "UEmployee.h"
#include "UICWrite.h"
#include "UMessages.h"

namespace {

QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

} // namespace

int TCardIssue::ExpectedCardNo(const REmployee &Emp)
{
    return int(Config().EncoderCardFromShown(Emp.CardNo).value_or(0));
}

QString TCardIssue::CardDiffersText(int EncoderCardNo, const REmployee &Emp)
{
    return Lang("CardDiffer", "卡号不一致!") + QLatin1Char(' ')
        + Lang("CardDifferNumbers", "卡上 %1，人员 %2")
              .arg(Config().ShownCardFromEncoder(EncoderCardNo), Emp.CardNo.trimmed());
}

std::optional<RAcsData> TCardIssue::EffectivePermission(const REmployee &Emp)
{
    if (Emp.AccessID < 0)
        return Emp.AcsData;
    RAcsItem item;
    if (Emp.AccessID > 0 && AllAccess().GetAccessByID(Emp.AccessID, item))
        return item.AcsData;
    return std::nullopt;
}

QString TCardIssue::EffectiveAcsString(const REmployee &Emp)
{
    if (Emp.AccessID > 0)
        return AllAccess().GetAccessAcsStr(Emp.AccessID);
    if (Emp.AccessID < 0) {
        // The stored string when it still says what the record says (it is what the list
        // compares with); otherwise the record's own.
        RAcsData stored;
        if (!Emp.AcsString.isEmpty() && DecCode(stored, Emp.AcsString).ok() && stored == Emp.AcsData)
            return Emp.AcsString;
        return MakeAcsString(Emp.AcsData);
    }
    return QString();
}

TWriteAcsResult TCardIssue::WritePermission(const REmployee &Emp)
{
    return WritePermission(Emp, EffectivePermission(Emp));
}

TWriteAcsResult TCardIssue::WritePermission(const REmployee &Emp, const std::optional<RAcsData> &Permission)
{
    if (Emp.EmployeeID == 0)
        return TWriteAcsResult::NoPerson;
    int read = 0;
    if (!ICWrite().USBReadCardno(read))
        return TWriteAcsResult::ReadFailed;
    if (AllLostCard().IsLost(read)) {
        // A lost card found again is not given a permission back.
        Messages().Error(Lang("CardIsLost", "该卡已挂失，禁止写卡"));
        return TWriteAcsResult::CardDiffers;
    }
    // The holder as the database has it now: another workstation may have blacklisted,
    // deleted or renumbered the person since this one read it.
    TAllEmployee &emps = AllEmployee();
    if (!emps.RefreshPerson(Emp.EmployeeID)) {
        Messages().Error(Lang("StationNoDatabase", "无法读取持卡人的数据，未写卡"));
        return TWriteAcsResult::CardDiffers;
    }
    const REmployee stored = emps.GeREmpDataByID(Emp.EmployeeID).Emp;
    if (stored.EmployeeID == 0 || stored.Deleted) {
        Messages().Error(Lang("RowDeletedElsewhere", "该记录已被其他工作站删除"));
        return TWriteAcsResult::CardDiffers;
    }
    if (stored.isBlackCard) {
        Messages().Error(Lang("StationBlackCardText", "黑名单卡，禁止写卡"));
        return TWriteAcsResult::CardDiffers;
    }
    if (!Config().EncoderCardMatches(read, stored.CardNo)) {
        Messages().Error(CardDiffersText(read, stored));
        return TWriteAcsResult::CardDiffers;
    }
    if (!Permission)
        return TWriteAcsResult::NoPermission;
    TICWrite &w = ICWrite();
    const bool written = w.USBWriteAcs(Emp.EmployeeID, read, *Permission);
    const bool whole = written && w.USBVerifyAcs(read);
    AllLog().AddLog(Lang("WriteAcs", "写权限"), Emp.CardNo + QLatin1Char(' ') + Emp.EmployeeCode, whole);
    // A card that got anything must be written again unless it was read back equal.
    if (whole || written || w.CardIncomplete())
        RecordWrite(Emp, *Permission, whole);
    return whole ? TWriteAcsResult::Written : TWriteAcsResult::WriteFailed;
}

bool TCardIssue::WriteCard(const REmployee &Emp, int CardNo, const RAcsData &Permission)
{
    const bool ok = ICWrite().USBWriteAcs(Emp.EmployeeID, CardNo, Permission);
    AllLog().AddLog(Lang("WriteAcs", "写权限"), Emp.CardNo + QLatin1Char(' ') + Emp.EmployeeCode, ok);
    return ok;
}

void TCardIssue::RecordWrite(const REmployee &Emp, const RAcsData &Permission, bool Complete)
{
    // What the card carries now: the permission written, or a mix the card must lose.
    REmployee written = Emp;
    if (Emp.AccessID < 0)
        written.AcsData = Permission;
    AllCardWrite().Record(Emp.EmployeeID, ExpectedCardNo(Emp), EffectiveAcsString(written), Complete);
}
