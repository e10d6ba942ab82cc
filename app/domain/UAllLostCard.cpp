/*
 * Holds the lost-card register in memory as REntry items: each stored RLostCard paired with its
 * number as the encoder reads it. Alongside them sits FLost, the set of numbers not yet restored.
 * Index rebuilds FLost after every change that removes entries or sets Restored, and IsLost
 * answers from that set. Register, Restore and Remove first change the table through MDCard and
 * touch memory only when that succeeds, and each logs its outcome through AllLog.
 * CancelCardWritten removes the restored entries whose numbers a written cancel card carried.
 */
#include "UAllLostCard.h"

#include "UAllCardWrite.h"
#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UClock.h"
#include "UDataSet.h"

#include <algorithm>
#include <memory>

namespace {

// The single register, made on first use by AllLostCard.
std::unique_ptr<TAllLostCard> &Instance()
{
    static std::unique_ptr<TAllLostCard> instance;
    return instance;
}

// Looks up the translated text for key, with def as the fallback.
QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

// The encoder's number of a number in its stored form.
qint64 NumberOfStored(const QString &stored)
{
    // Stored form goes to shown form, and the stored text is used when that conversion fails. The
    // result then goes to the encoder's number; 0 when it cannot be converted, which counts as no
    // number.
    const TResult<QString> shown = Config().MastInputCard(stored);
    return Config().EncoderCardFromShown(shown ? shown.value() : stored).value_or(0);
}

QString EntryText(const RLostCard &c)
{
    // Log text is the shown card number, employee code and name, separated by spaces.
    const TResult<QString> shown = Config().MastInputCard(c.CardNo);
    return (shown ? shown.value() : c.CardNo) + QLatin1Char(' ') + c.EmployeeCode + QLatin1Char(' ')
        + c.EmployeeName;
}

} // namespace

TAllLostCard::TAllLostCard()
{
    Refresh();
}

void TAllLostCard::Refresh()
{
    // Entries are cleared first, so an unreadable table leaves no entries.
    FEntries.clear();
    TDataSetPtr ds = MDCard().GetLostCards();
    if (!ds)
        return;
    while (ds->Next()) {
        REntry e;
        e.Data = TMDCard::GetLostCardObj(*ds);
        e.Number = NumberOfStored(e.Data.CardNo);
        FEntries.push_back(std::move(e));
    }
    ds->Close();
    Index();
}

void TAllLostCard::Index()
{
    FLost.clear();
    // Restored entries are left out, so a delivered number that was found again is no longer
    // refused while it waits for its cancel card.
    for (const REntry &e : FEntries)
        if (!e.Data.Restored)
            FLost.insert(e.Number);
}

const TAllLostCard::REntry *TAllLostCard::Find(int LostID) const
{
    // The first entry with this LostID. The pointer is only valid until FEntries changes.
    const auto it = std::find_if(FEntries.begin(), FEntries.end(),
                                 [LostID](const REntry &e) { return e.Data.LostID == LostID; });
    return it == FEntries.end() ? nullptr : &*it;
}

bool TAllLostCard::IsLost(qint64 EncoderCardNo) const
{
    // In the site's format (format 2 keeps 16 bits of the encoder's number).
    const qint64 number = Config().EncoderCardFromShown(Config().ShownCardFromEncoder(int(EncoderCardNo))).value_or(0);
    // A number that converts to 0 is never reported lost.
    return number != 0 && FLost.contains(number);
}

RCarriedEnd TAllLostCard::CarriedEnd(const REmployee &Emp)
{
    return AllCardWrite().CarriedEnd(Emp.EmployeeID, Config().EncoderCardFromShown(Emp.CardNo).value_or(0));
}

bool TAllLostCard::CardWritten(const REmployee &Emp)
{
    if (CarriedEnd(Emp).Known)
        return true;
    // Another workstation (the update station) may have written it since this one loaded
    // the writes: the table decides.
    const qint64 number = Config().EncoderCardFromShown(Emp.CardNo).value_or(0);
    if (number == 0 || Emp.EmployeeID <= 0)
        return false;
    // Each stored write number is compared by its low 24 bits, and text that is not numeric never
    // matches. Example: "16777217" is 0x1000001, which masks to 1.
    for (const RCardWrite &w : AllCardWrite().History(Emp.EmployeeID)) {
        bool ok = false;
        if ((w.CardNo.toLongLong(&ok) & 0xFFFFFF) == number && ok)
            return true;
    }
    return false;
}

bool TAllLostCard::Register(const REmployee &Emp, TLostReason Reason)
{
    const qint64 number = Config().EncoderCardFromShown(Emp.CardNo).value_or(0);
    // True without a change when there is nothing to register: no number, or the number is already
    // lost.
    if (number == 0 || IsLost(number))
        return true;
    RLostCard c;
    // Stored in the table's form, falling back to the trimmed typed number.
    const TResult<QString> stored = Config().SaveInputCard(Emp.CardNo.trimmed());
    c.CardNo = stored ? stored.value() : Emp.CardNo.trimmed();
    c.EmployeeID = Emp.EmployeeID;
    c.EmployeeCode = Emp.EmployeeCode;
    c.EmployeeName = Emp.EmployeeName;
    c.Reason = Reason;
    c.LostTime = Now();
    if (const TUser *user = LoginUser())
        c.UserCode = user->Data().UserCode;
    const RCarriedEnd carried = CarriedEnd(Emp);
    c.CardEnd = carried.End;
    c.CardLevel = carried.Level;
    const bool ok = MDCard().AddLostCard(c) == RSI_M_OK;
    // Logged under the reason's text whether the insert succeeded or not.
    AllLog().AddLog(ReasonText(Reason), EntryText(c), ok);
    if (ok) {
        // Appended at the end, which OweCancelCard relies on when it takes FEntries.back() right
        // after Register.
        FEntries.push_back({c, number});
        FLost.insert(number);
    }
    return ok;
}

bool TAllLostCard::Restore(int LostID, bool Delivered)
{
    const REntry *entry = Find(LostID);
    // An unknown LostID returns false and logs nothing.
    if (!entry)
        return false;
    // A copy, because Remove erases the entry that Find pointed into.
    const RLostCard c = entry->Data;
    if (!Delivered)
        return Remove(LostID) && AllLog().AddLog(Lang("LostCardFound", "挂失卡恢复"), EntryText(c), true);
    const bool ok = MDCard().SetLostCardRestored(LostID, true) == RSI_M_OK;
    AllLog().AddLog(Lang("LostCardFound", "挂失卡恢复"), EntryText(c), ok);
    if (ok) {
        // Every entry with this LostID is marked. Index then drops the number from FLost, so
        // IsLost turns false for it.
        for (REntry &e : FEntries)
            if (e.Data.LostID == LostID)
                e.Data.Restored = true;
        Index();
    }
    return ok;
}

bool TAllLostCard::OweCancelCard(const REmployee &Emp)
{
    const qint64 number = Config().EncoderCardFromShown(Emp.CardNo).value_or(0);
    if (number == 0)
        return true;
    // The first entry with the same number decides. One already restored needs nothing more;
    // otherwise it is restored as delivered.
    for (const REntry &e : FEntries)
        if (e.Number == number)
            return e.Data.Restored || Restore(e.Data.LostID, true);
    // No entry yet: the number is registered as lost and at once restored as delivered. This
    // leaves a restored entry that waits for the cancel card.
    if (!Register(Emp, TLostReason::Lost))
        return false;
    return Restore(FEntries.back().Data.LostID, true);
}

void TAllLostCard::CancelCardWritten(const std::array<qint64, 5> &Numbers)
{
    // IDs are collected first, because Remove erases from FEntries and would invalidate this loop.
    std::vector<int> done;
    for (const REntry &e : FEntries)
        if (e.Data.Restored && std::find(Numbers.begin(), Numbers.end(), e.Number) != Numbers.end())
            done.push_back(e.Data.LostID);
    // A failed delete is skipped silently, and that entry stays.
    for (const int id : done)
        Remove(id);
}

bool TAllLostCard::Remove(int LostID)
{
    if (MDCard().DelLostCard(LostID) != RSI_M_OK)
        return false;
    std::erase_if(FEntries, [LostID](const REntry &e) { return e.Data.LostID == LostID; });
    Index();
    return true;
}

QString TAllLostCard::ReasonText(TLostReason Reason)
{
    // Lost, and any value outside the listed cases, falls through to the plain lost text.
    switch (Reason) {
    case TLostReason::Lost:
        break;
    case TLostReason::Deleted:
        return Lang("LostReasonDeleted", "人员已删除，卡未收回");
    case TLostReason::Replaced:
        return Lang("LostReasonReplaced", "已换卡，旧卡未收回");
    }
    return Lang("LostReasonLost", "挂失");
}

TAllLostCard &AllLostCard()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TAllLostCard>();
    return *instance;
}

void FreeAllLostCard()
{
    Instance().reset();
}
