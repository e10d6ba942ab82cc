/*
 * Keeps, for each 24-bit card number, the kind and time of the last blacklist or cancel-blacklist
 * card that carried it. Refresh loads this from the stored writes, and Record updates it after
 * each write that is stored. WriteCardOn guards the card on the encoder before writing it, then
 * hands success to Record, so DeliveredAt reflects the new card at once. States, LostState,
 * ToDeliver and NumbersToDeliver combine that map with employee data, the lost-card register and
 * the end dates AllCardWrite says each card carries. TBlackBatch spreads a list of numbers over
 * successive cards, five to a card, and moves past a group only once a card has been written.
 */
#include "UAllBlackWrite.h"

#include "UAllAccess.h"
#include "UAllConfig.h"
#include "UAllLog.h"
#include "UAllLostCard.h"
#include "UCardIssue.h"
#include "UMessages.h"
#include "UAllLanguage.h"
#include "UAllUser.h"
#include "UClock.h"
#include "UEmployee.h"

#include <algorithm>
#include <memory>

namespace {

// Holds the one TAllBlackWrite: AllBlackWrite creates it on first use and FreeAllBlackWrite
// destroys it.
std::unique_ptr<TAllBlackWrite> &Instance()
{
    static std::unique_ptr<TAllBlackWrite> instance;
    return instance;
}

} // namespace

// NoCard and any value not listed give an empty string; Delivered adds the delivery time,
// formatted to the minute.
QString BlackStateText(TBlackState state, const QDateTime &deliveredAt)
{
    switch (state) {
    case TBlackState::NotDelivered:
        return LangStr(QStringLiteral("BlackStateNotDelivered"), QStringLiteral("未写入"));
    case TBlackState::Expired:
        return LangStr(QStringLiteral("CardStateExpired"), QStringLiteral("已过期"));
    case TBlackState::Delivered:
        return LangStr(QStringLiteral("BlackStateDelivered"), QStringLiteral("已写入黑名单卡"))
            + QLatin1Char(' ') + deliveredAt.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    case TBlackState::CancelOwed:
        return LangStr(QStringLiteral("BlackStateCancelOwed"), QStringLiteral("已找回，待写取消黑名单卡"));
    case TBlackState::NoCard:
        break;
    }
    return QString();
}

std::optional<qint64> BlackCardValue(QStringView text)
{
    return Config().EncoderCardFromShown(text);
}

TAllBlackWrite::TAllBlackWrite()
{
    Refresh();
}

// Starts from an empty map and replays every stored write, so a missing dataset leaves nothing
// delivered. QHash::insert replaces, so each number keeps the row read last.
void TAllBlackWrite::Refresh()
{
    FLast.clear();
    TDataSetPtr ds = MDCard().GetBlackCardWrites();
    if (!ds)
        return;
    while (ds->Next())
        Remember(TMDCard::GetBlackCardWriteObj(*ds));
    ds->Close();
}

// Zero entries are unused slots of a card and are skipped; for example 0x1ABCDEF is kept under
// 0xABCDEF.
void TAllBlackWrite::Remember(const RBlackCardWrite &w)
{
    // Numbers as the encoder reads them: older records may hold bits beyond its 24.
    for (const qint64 card : w.Cards)
        if ((card & 0xFFFFFF) != 0)
            FLast.insert(card & 0xFFFFFF, RLast {quint8(w.Act), w.WriteTime});
}

// The write is logged whether or not it was stored, with the outcome. Only a stored write reaches
// memory and the lost-card register.
bool TAllBlackWrite::Record(quint8 Act, const TBlackNumbers &Cards)
{
    RBlackCardWrite w;
    w.Act = Act;
    w.Cards = Cards;
    w.WriteTime = Now();
    if (const TUser *user = LoginUser())
        w.UserCode = user->Data().UserCode;
    const bool ok = MDCard().AddBlackCardWrite(w) == RSI_M_OK;
    // Who told the controllers which card to refuse, or to accept again.
    QStringList numbers;
    // The log names only the non-zero numbers, in the shown card format.
    for (const qint64 n : Cards)
        if (n != 0)
            numbers << Config().ShownCardFromEncoder(int(n));
    AllLog().AddLog(Act == CardKindBlack ? LangStr(QStringLiteral("MakeCardBlack"), QStringLiteral("制作黑名单卡"))
                                         : LangStr(QStringLiteral("MakeCelCardBlack"), QStringLiteral("制作取消黑名单卡")),
                    numbers.join(QLatin1Char(' ')), ok);
    if (!ok)
        return false;
    // Updated only after storing succeeds, so memory never claims a delivery the table lacks.
    Remember(w);
    if (Act == CardKindCancelBlack)
        AllLostCard().CancelCardWritten(Cards);
    return true;
}

// If the encoder cannot read a card number, nothing is written and the result is Failed.
TBlackWriteResult TAllBlackWrite::WriteCard(quint8 Act, const TBlackNumbers &Cards)
{
    int card = 0;
    if (!ICWrite().USBReadCardno(card))
        return TBlackWriteResult::Failed;
    return WriteCardOn(card, Act, Cards);
}

TBlackWriteResult TAllBlackWrite::WriteCardOn(int CardNo, quint8 Act, const TBlackNumbers &Cards)
{
    TICWrite &w = ICWrite();
    // A resident's valid card is never overwritten without the operator knowing whose it is.
    TUSBSector sector {};
    // Sector 0 is checked for an access-card kind byte at offset 7 and at least one non-zero byte.
    // If the read fails, the zero-initialised sector is used.
    if (w.USBReadRegSector(0, sector) && sector[7] == CardKindAccess
        && std::any_of(sector.begin(), sector.end(), [](quint8 b) { return b != 0; })) {
        const REmployee holder = AllEmployee().HolderOfEncoderCard(CardNo).Emp;
        // An EmployeeID of 0 means no holder was found, and the card is overwritten without
        // asking.
        if (holder.EmployeeID != 0) {
            const QString whose = holder.EmployeeName + QStringLiteral(" (") + holder.EmployeeCode + QLatin1Char(')');
            if (!Messages().Ask(LangStr(QStringLiteral("BlackOverPermission"), QStringLiteral("该卡是 %1 的权限卡"))
                                    .arg(whose)
                                + QLatin1Char('\n')
                                + LangStr(QStringLiteral("AskBlackOverPermission"),
                                          QStringLiteral("写入后这张卡将不能再开门，持卡人需要重新写卡。是否覆盖？"))))
                return TBlackWriteResult::Declined;
            // From now on the holder's card no longer carries the permission.
            TCardIssue::RecordWrite(holder, TCardIssue::EffectivePermission(holder).value_or(RAcsData {}), false);
        }
    }
    // Uses the same sector read above, so a blacklist card is recognised by its kind byte as well.
    if (sector[7] == CardKindBlack) {
        // A blacklist card not yet shown to every controller would take its numbers along.
        TUSBBlock block1 {};
        // Bytes 16 to 31 of the sector form its second 16-byte block, which ReadBlackBlock decodes
        // into the act and five numbers.
        std::copy_n(sector.begin() + 16, 16, block1.begin());
        quint8 act = 0;
        std::array<int, 5> carried {};
        QStringList still;
        // Only carried numbers whose last write was a blacklist card are named. When there are
        // none, the card is overwritten without a question.
        if (TICWrite::ReadBlackBlock(block1, act, carried))
            for (const int n : carried)
                if (n != 0 && DeliveredAt(n).isValid())
                    still << Config().ShownCardFromEncoder(n);
        if (!still.isEmpty()
            && !Messages().Ask(LangStr(QStringLiteral("BlackOverBlack"),
                                       QStringLiteral("这张卡是黑名单卡，带有卡号 %1。它已经在所有控制器上刷过了吗？"))
                                   .arg(still.join(QStringLiteral(", ")))))
            return TBlackWriteResult::Declined;
    }
    // Each number is passed as its low 32 bits reinterpreted as int, the form the writer takes.
    const auto n = [&Cards](int i) { return int(quint32(quint64(Cards[std::size_t(i)]))); };
    if (w.USBWriteBlackCard(CardNo, Act, n(0), n(1), n(2), n(3), n(4))) {
        // A failure to store in Record does not change the result: the physical card is written.
        Record(Act, Cards);
        return TBlackWriteResult::Written;
    }
    // The writer tells a partial or unverified write (Incomplete) apart from no write at all
    // (Failed).
    return w.CardIncomplete() ? TBlackWriteResult::Incomplete : TBlackWriteResult::Failed;
}

// The lookup masks to 24 bits, like Remember. A number whose last card was a cancel-blacklist card
// gives an invalid time.
QDateTime TAllBlackWrite::DeliveredAt(qint64 CardNo) const
{
    const auto last = FLast.constFind(CardNo & 0xFFFFFF);
    return last != FLast.constEnd() && last->Act == CardKindBlack ? last->WriteTime : QDateTime();
}

// The checks run in this order: no card number, then delivered, then the card's carried end. A
// delivered card therefore stays Delivered even after its end has passed.
std::vector<TBlackState> TAllBlackWrite::States(const std::vector<int> &ids) const
{
    const QDateTime now = Now();
    const TAllEmployee &emps = AllEmployee();
    const TAllCardWrite &writes = AllCardWrite();

    std::vector<TBlackState> states;
    states.reserve(ids.size());
    for (const int id : ids) {
        const int slot = emps.IndexOfID(id);
        const std::optional<qint64> card = BlackCardValue(emps.Text(slot, TEmpText::CardNo));
        if (!card || *card == 0) {
            states.push_back(TBlackState::NoCard);
            continue;
        }
        if (DeliveredAt(*card).isValid()) {
            states.push_back(TBlackState::Delivered);
            continue;
        }
        // What the card itself carries decides: the person's end date may have moved since.
        const bool expired = writes.CarriedEnd(id, *card).Expired(now);
        states.push_back(expired ? TBlackState::Expired : TBlackState::NotDelivered);
    }
    return states;
}

// A restored entry is CancelOwed only while its number is still delivered; otherwise it needs
// nothing. For an unrestored entry the end date and level come from the register, not the card
// write, and Complete keeps its default of true.
TBlackState TAllBlackWrite::LostState(qint64 Number, const RLostCard &Entry) const
{
    const bool delivered = DeliveredAt(Number).isValid();
    if (Entry.Restored)
        return delivered ? TBlackState::CancelOwed : TBlackState::NoCard;
    if (delivered)
        return TBlackState::Delivered;
    RCarriedEnd carried;
    carried.Known = Entry.CardEnd.isValid();
    carried.End = Entry.CardEnd;
    carried.Level = Entry.CardLevel;
    return carried.Expired(Now()) ? TBlackState::Expired : TBlackState::NotDelivered;
}

TBlackState TAllBlackWrite::State(int EmployeeID) const
{
    return States({EmployeeID}).front();
}

// Keeps only NotDelivered ids, in list order; Expired cards already open nothing and are left out.
std::vector<int> TAllBlackWrite::ToDeliver() const
{
    const std::vector<int> black = AllEmployee().ShowInVTVX(QString(), true);
    const std::vector<TBlackState> states = States(black);
    std::vector<int> ids;
    for (std::size_t i = 0; i < black.size(); ++i)
        if (states[i] == TBlackState::NotDelivered)
            ids.push_back(black[i]);
    return ids;
}

std::vector<qint64> TAllBlackWrite::NumbersToDeliver() const
{
    std::vector<qint64> numbers;
    const TAllEmployee &emps = AllEmployee();
    // Every id from ToDeliver has a non-zero card value, because NotDelivered requires one, so
    // value_or(0) does not add zeros here.
    for (const int id : ToDeliver())
        numbers.push_back(BlackCardValue(emps.Text(emps.IndexOfID(id), TEmpText::CardNo)).value_or(0));
    // A register number is added only if the same value is not already in the list, so a number
    // appears once.
    for (const TAllLostCard::REntry &e : AllLostCard().Entries())
        if (LostState(e.Number, e.Data) == TBlackState::NotDelivered
            && std::find(numbers.begin(), numbers.end(), e.Number) == numbers.end())
            numbers.push_back(e.Number);
    return numbers;
}

// Created lazily; the constructor loads all stored writes.
TAllBlackWrite &AllBlackWrite()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TAllBlackWrite>();
    return *instance;
}

void FreeAllBlackWrite()
{
    Instance().reset();
}

// --- a batch of cards -----------------------------------------------------------------------

TBlackBatch::TBlackBatch(quint8 Act, std::vector<qint64> Numbers)
    : FAct(Act)
    , FNumbers(std::move(Numbers))
{
}

// Ceiling division: for example 12 numbers left gives (12 + 4) / 5 = 3 cards, and 0 left gives 0.
int TBlackBatch::CardsNeeded() const
{
    return (NumbersLeft() + BlackCardNumbers - 1) / BlackCardNumbers;
}

TBlackNumbers TBlackBatch::NextNumbers() const
{
    TBlackNumbers numbers {};
    // Unused entries past the end stay 0. For example, with 12 numbers and FNext at 10, entries 0
    // and 1 are filled and 2 to 4 are 0.
    for (std::size_t i = 0; i < numbers.size() && FNext + i < FNumbers.size(); ++i)
        numbers[i] = FNumbers[FNext + i];
    return numbers;
}

QString TBlackBatch::SameCardText()
{
    return LangStr(QStringLiteral("LayAnotherCard"), QStringLiteral("请放下另一张卡片"));
}

TBlackWriteResult TBlackBatch::WriteNext()
{
    int card = 0;
    if (!ICWrite().USBReadCardno(card))
        return TBlackWriteResult::Failed;
    // The card number check comes before any write, so laying the same card twice changes nothing.
    if (std::find(FCardsUsed.begin(), FCardsUsed.end(), card) != FCardsUsed.end())
        return TBlackWriteResult::SameCard;
    const TBlackWriteResult result = AllBlackWrite().WriteCardOn(card, FAct, NextNumbers());
    if (result == TBlackWriteResult::Written) {
        // FNext moves only on Written, and min stops it at the end. After Failed, Incomplete or
        // Declined the same numbers go to the next card.
        FNext = std::min(FNumbers.size(), FNext + BlackCardNumbers);
        ++FWritten;
        FCardsUsed.push_back(card);
    }
    return result;
}

void TBlackBatch::Run(const std::function<bool()> &layCard,
                      const std::function<void(TBlackWriteResult, const TBlackNumbers &)> &written)
{
    while (!Done()) {
        if (!layCard())
            return;
        // The numbers are taken before WriteNext, because a successful write advances FNext and
        // NextNumbers would then return the next group.
        const TBlackNumbers card = NextNumbers();
        const TBlackWriteResult result = WriteNext();
        if (written)
            written(result, card);
    }
}
