#include "UCardIssue.h"

#include "UAllAccess.h"
#include "UAllCardWrite.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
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
    bool ok = false;
    const qint64 value = Emp.CardNo.trimmed().toLongLong(&ok, 10);
    return ok ? int(quint32(quint64(value))) : 0;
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
    const int expected = ExpectedCardNo(Emp);
    int read = 0;
    if (!ICWrite().USBReadCardno(read))
        return TWriteAcsResult::ReadFailed;
    if (read != expected) {
        Messages().Error(Lang("CardDiffer", "卡号不一致!"));
        return TWriteAcsResult::CardDiffers;
    }
    if (!Permission)
        return TWriteAcsResult::NoPermission;
    const bool ok = WriteCard(Emp, expected, *Permission);
    if (ok || ICWrite().CardIncomplete())
        RecordWrite(Emp, expected, *Permission, ok);
    return ok ? TWriteAcsResult::Written : TWriteAcsResult::WriteFailed;
}

bool TCardIssue::WriteCard(const REmployee &Emp, int CardNo, const RAcsData &Permission)
{
    const bool ok = ICWrite().USBWriteAcs(Emp.EmployeeID, CardNo, Permission);
    AllLog().AddLog(Lang("WriteAcs", "写权限"), Emp.CardNo + QLatin1Char(' ') + Emp.EmployeeCode, ok);
    return ok;
}

void TCardIssue::RecordWrite(const REmployee &Emp, int CardNo, const RAcsData &Permission, bool Complete)
{
    // What the card carries now: the permission written, or a mix the card must lose.
    REmployee written = Emp;
    if (Emp.AccessID < 0)
        written.AcsData = Permission;
    AllCardWrite().Record(Emp.EmployeeID, qint64(quint32(CardNo)), EffectiveAcsString(written), Complete);
}
