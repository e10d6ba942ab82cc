/*
 * Keeps in memory the last card write of every person: its access string, card number, time and
 * whether it completed. Refresh loads these from the stored last writes, and Record and Forget
 * update them only after storing to the table. States derives each person's card state by
 * comparing that write with the employee's card number and effective permission. Equal access
 * strings share one copy in FStrings, so most equality checks reduce to comparing pointers.
 * CarriedEnd decodes and caches the end an access string carries, for expiry judgements elsewhere.
 * Identities up to FDenseLimit are indexed in FDense, and all others are kept in FSparse.
 */
#include "UAllCardWrite.h"

#include "UAllAccess.h"
#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllUser.h"
#include "UAccess.h"
#include "UClock.h"
#include "UDataConn.h"
#include "UEmployee.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Holds the one TAllCardWrite, created by AllCardWrite and destroyed by FreeAllCardWrite.
std::unique_ptr<TAllCardWrite> &Instance()
{
    static std::unique_ptr<TAllCardWrite> instance;
    return instance;
}

// A recorded write keeps the number in the encoder's form already (older records may hold
// bits beyond the encoder's 24).
qint64 RecordedValue(const QString &text)
{
    // Text that is not decimal gives -1, which RLast treats as no write. For example "16777217"
    // gives 1.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value & 0xFFFFFF : -1;
}

} // namespace

// Normal and any value not listed give the normal text.
QString CardStateText(TCardState state)
{
    switch (state) {
    case TCardState::NotWritten:
        return LangStr(QStringLiteral("CardStateNotWritten"), QStringLiteral("未写卡"));
    case TCardState::ToWrite:
        return LangStr(QStringLiteral("CardStateToWrite"), QStringLiteral("待写卡"));
    case TCardState::Expired:
        return LangStr(QStringLiteral("CardStateExpired"), QStringLiteral("已过期"));
    case TCardState::NoCard:
        return LangStr(QStringLiteral("CardStateNoCard"), QStringLiteral("无卡"));
    case TCardState::Normal:
        break;
    }
    return LangStr(QStringLiteral("CardStateNormal"), QStringLiteral("正常"));
}

TAllCardWrite::TAllCardWrite()
{
    Refresh();
}

void TAllCardWrite::Refresh()
{
    // Swapping with an empty vector releases FDense's memory, which clear would keep.
    std::vector<RLast>().swap(FDense);
    FSparse.clear();
    FStrings.clear();
    FEnds.clear();
    // Sized before the rows are read: the connection runs one statement at a time.
    FDenseLimit = 65536;
    if (auto q = DataSystem().Run(QStringLiteral("select count(*) from TCardWrite"))) {
        if (q.value().next())
            FDenseLimit = int(std::min<qint64>(std::numeric_limits<int>::max() / 2,
                                               65536 + 4 * q.value().value(0).toLongLong()));
        // The count query is finished before the next statement, since only one runs at a time.
        q.value().finish();
    }
    TDataSetPtr ds = MDCard().GetLastCardWrites();
    if (!ds)
        return;
    while (ds->Next()) {
        const RCardWrite w = TMDCard::GetCardWriteObj(*ds);
        if (w.CardNo.isEmpty())
            continue; // closed by a deletion
        Remember(w.EmployeeID, w.AcsString, RecordedValue(w.CardNo), w.WriteTime, w.Complete);
    }
    ds->Close();
}

void TAllCardWrite::Remember(int EmployeeID, const QString &AcsString, qint64 CardNo, const QDateTime &WriteTime,
                             bool Complete)
{
    // Equal strings are interned, so RLast entries hold the same QString data and States can
    // compare by pointer.
    auto shared = FStrings.constFind(AcsString);
    if (shared == FStrings.constEnd())
        shared = FStrings.insert(AcsString, AcsString);
    RLast last {shared.value(), CardNo, WriteTime, Complete};
    // Identities from 1 to FDenseLimit are indexed directly. When one falls past the end, the
    // vector grows to at least 1.5 times its size to amortise growth: at size 100, identity 120
    // gives 150 slots. New slots keep CardNo -1.
    if (EmployeeID > 0 && EmployeeID <= FDenseLimit) {
        if (std::size_t(EmployeeID) >= FDense.size())
            FDense.resize(std::max<std::size_t>(std::size_t(EmployeeID) + 1, FDense.size() * 3 / 2));
        FDense[std::size_t(EmployeeID)] = std::move(last);
    } else {
        // Zero, negative and very large identities go to the hash.
        FSparse.insert(EmployeeID, std::move(last));
    }
}

const TAllCardWrite::RLast *TAllCardWrite::Last(int EmployeeID) const
{
    // A dense slot with CardNo -1 means no write and gives nullptr. Identities past the vector's
    // size are looked up in the hash.
    if (EmployeeID > 0 && std::size_t(EmployeeID) < FDense.size()) {
        const RLast &last = FDense[std::size_t(EmployeeID)];
        return last.CardNo >= 0 ? &last : nullptr;
    }
    const auto sparse = FSparse.constFind(EmployeeID);
    return sparse != FSparse.constEnd() ? &sparse.value() : nullptr;
}

namespace {

// Stores a write now, by the logged-in operator.
bool StoreWrite(RCardWrite &w)
{
    // Fills in the time and the logged-in operator, if any, before storing.
    w.WriteTime = Now();
    if (const TUser *user = LoginUser())
        w.UserCode = user->Data().UserCode;
    return MDCard().AddCardWrite(w) == RSI_M_OK;
}

} // namespace

// The card number is stored as decimal text. Memory changes only after the table accepted the row.
bool TAllCardWrite::Record(int EmployeeID, qint64 CardNo, const QString &AcsString, bool Complete)
{
    RCardWrite w;
    w.EmployeeID = EmployeeID;
    w.CardNo = QString::number(CardNo);
    w.AcsString = AcsString;
    w.Complete = Complete;
    if (!StoreWrite(w))
        return false;
    Remember(EmployeeID, AcsString, CardNo, w.WriteTime, Complete);
    return true;
}

bool TAllCardWrite::Forget(int EmployeeID)
{
    // A person with no last write needs no closing row, so this succeeds without storing.
    if (!Last(EmployeeID))
        return true;
    RCardWrite w;
    w.EmployeeID = EmployeeID;
    // The stored row has an empty CardNo, which Refresh skips, so after a reload the person again
    // has no entry.
    if (!StoreWrite(w))
        return false;
    if (EmployeeID > 0 && std::size_t(EmployeeID) < FDense.size())
        FDense[std::size_t(EmployeeID)] = RLast {};
    FSparse.remove(EmployeeID);
    return true;
}

std::vector<TCardState> TAllCardWrite::States(const std::vector<int> &ids) const
{
    // End dates are wall-clock moments: compared by date and time, which needs no time-zone
    // conversion per person.
    const QDateTime now = Now();
    const QDate today = now.date();
    const QTime timeNow = now.time();
    // Dates up to day 100 of the stored formats mean none, as the card list shows them.
    const QDate noDateUntil = ZeroDateTime().date().addDays(100);
    const auto ended = [&](const RAcsData &acs) {
        if (acs.CardLevel == 2 || !acs.EndDate.isValid())
            return false; // the level without an end date
        const QDate day = acs.EndDate.date();
        if (day <= noDateUntil)
            return false;
        // For example, an end of today at 18:00 has not ended at 17:59.
        return day < today || (day == today && acs.EndDate.time() < timeNow);
    };
    // The predefined permissions once: their strings and whether they have ended.
    struct RPredefined {
        QString AcsString;
        bool Ended = false;
    };
    QHash<int, RPredefined> predefined;
    for (const RAcsItem &item : AllAccess().Items()) {
        // The written copy of an equal string, so that most comparisons below are one of
        // two pointers.
        const auto written = FStrings.constFind(item.AcsSrting);
        predefined.insert(
            item.AccessID,
            {written != FStrings.constEnd() ? written.value() : item.AcsSrting, ended(item.AcsData)});
    }
    const TAllEmployee &emps = AllEmployee();
    const TConfig &config = Config();

    const QString none;
    std::vector<TCardState> states;
    states.reserve(ids.size());
    for (const int id : ids) {
        const int slot = emps.IndexOfID(id);
        // A blank or "0" card number means no card, whatever was written before.
        const QStringView card = emps.Text(slot, TEmpText::CardNo).trimmed();
        if (card.isEmpty() || card == u"0") {
            states.push_back(TCardState::NoCard);
            continue;
        }
        // A positive id uses a predefined permission, and a negative id the person's own. With 0,
        // or an unknown predefined id, the expected string is empty.
        const int accessID = emps.AccessIDAt(slot);
        const QString *acs = &none;
        bool passed = false;
        if (accessID > 0) {
            const auto p = predefined.constFind(accessID);
            if (p != predefined.constEnd()) {
                acs = &p->AcsString;
                passed = p->Ended;
            }
        } else if (accessID < 0) {
            if (const TAllEmployee::RAcsShared *own = emps.AcsAt(slot)) {
                acs = &own->AcsString;
                passed = ended(own->AcsData);
            }
        }
        // An ended permission is Expired before any write is looked at, so an unwritten card can
        // also be Expired.
        if (passed) {
            states.push_back(TCardState::Expired);
            continue;
        }
        const RLast *last = Last(id);
        if (!last) {
            states.push_back(TCardState::NotWritten);
            continue;
        }
        // Equal pointer and size settle it without comparing characters; otherwise the strings are
        // compared in full.
        const bool sameAcs = (last->AcsString.constData() == acs->constData()
                              && last->AcsString.size() == acs->size())
            || last->AcsString == *acs;
        // The recorded encoder number is passed as its low 32 bits and matched against the text
        // through the site's card format.
        const bool sameCard = config.EncoderCardMatches(int(quint32(last->CardNo)), card);
        // Normal needs all three: a complete last write, the same permission and the same card.
        states.push_back(last->Complete && sameAcs && sameCard ? TCardState::Normal : TCardState::ToWrite);
    }
    return states;
}

TCardState TAllCardWrite::State(int EmployeeID) const
{
    return States({EmployeeID}).front();
}

// Reads the table on every call; nothing is cached.
std::vector<RCardWrite> TAllCardWrite::History(int EmployeeID) const
{
    std::vector<RCardWrite> writes;
    TDataSetPtr ds = MDCard().GetCardWriteHistory(EmployeeID);
    if (!ds)
        return writes;
    while (ds->Next())
        writes.push_back(TMDCard::GetCardWriteObj(*ds));
    ds->Close();
    return writes;
}

bool TAllCardWrite::LastWrite(int EmployeeID, RCardWrite &Value) const
{
    const RLast *last = Last(EmployeeID);
    if (!last)
        return false;
    // Rebuilt from memory, so fields RLast does not keep, such as UserCode, stay at their
    // defaults.
    Value = RCardWrite {};
    Value.EmployeeID = EmployeeID;
    Value.CardNo = QString::number(last->CardNo);
    Value.AcsString = last->AcsString;
    Value.WriteTime = last->WriteTime;
    Value.Complete = last->Complete;
    return true;
}

bool RCarriedEnd::Expired(const QDateTime &now) const
{
    // Expiry is only claimed for a complete, known write with a real end date; level 2 never
    // expires.
    if (!Known || !Complete || Level == 2 || !End.isValid())
        return false;
    return End.date() > ZeroDateTime().date().addDays(100) && End < now;
}

// Returns an unknown end when there is no write, when the number is 0, or when the last write was
// for another card number.
RCarriedEnd TAllCardWrite::CarriedEnd(int EmployeeID, qint64 CardNo) const
{
    const RLast *last = Last(EmployeeID);
    if (!last || CardNo == 0 || last->CardNo != CardNo)
        return {};
    auto found = FEnds.constFind(last->AcsString);
    if (found == FEnds.constEnd()) {
        RCarriedEnd end;
        RAcsData acs;
        // A string that does not decode is cached with an invalid End, so it is never Expired.
        if (DecCode(acs, last->AcsString).ok()) {
            end.End = acs.EndDate;
            end.Level = acs.CardLevel;
        }
        found = FEnds.insert(last->AcsString, end);
    }
    // The cache is shared by every person with this string, so Known and Complete are set on a
    // copy for each call.
    RCarriedEnd end = *found;
    end.Known = true;
    end.Complete = last->Complete;
    return end;
}

TAllCardWrite &AllCardWrite()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TAllCardWrite>();
    return *instance;
}

void FreeAllCardWrite()
{
    Instance().reset();
}
