#include "UAllBlackWrite.h"

#include "UAllAccess.h"
#include "UAllLanguage.h"
#include "UAllUser.h"
#include "UClock.h"
#include "UEmployee.h"

#include <memory>

namespace {

std::unique_ptr<TAllBlackWrite> &Instance()
{
    static std::unique_ptr<TAllBlackWrite> instance;
    return instance;
}

} // namespace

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
    case TBlackState::NoCard:
        break;
    }
    return QString();
}

std::optional<qint64> BlackCardValue(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok, 10);
    if (!ok || value < 0)
        return std::nullopt;
    return qint64(quint32(quint64(value))); // as the encoder's 32 bits, like a permission card
}

TAllBlackWrite::TAllBlackWrite()
{
    Refresh();
}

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

void TAllBlackWrite::Remember(const RBlackCardWrite &w)
{
    for (const qint64 card : w.Cards)
        if (card != 0)
            FLast.insert(card, RLast {quint8(w.Act), w.WriteTime});
}

bool TAllBlackWrite::Record(quint8 Act, const TBlackNumbers &Cards)
{
    RBlackCardWrite w;
    w.Act = Act;
    w.Cards = Cards;
    w.WriteTime = Now();
    if (const TUser *user = LoginUser())
        w.UserCode = user->Data().UserCode;
    if (MDCard().AddBlackCardWrite(w) != RSI_M_OK)
        return false;
    Remember(w);
    return true;
}

TBlackWriteResult TAllBlackWrite::WriteCard(quint8 Act, const TBlackNumbers &Cards)
{
    const auto n = [&Cards](int i) { return int(quint32(quint64(Cards[std::size_t(i)]))); };
    if (ICWrite().USBWriteBlackCard(Act, n(0), n(1), n(2), n(3), n(4))) {
        Record(Act, Cards);
        return TBlackWriteResult::Written;
    }
    return ICWrite().CardIncomplete() ? TBlackWriteResult::Incomplete : TBlackWriteResult::Failed;
}

QDateTime TAllBlackWrite::DeliveredAt(qint64 CardNo) const
{
    const auto last = FLast.constFind(CardNo);
    return last != FLast.constEnd() && last->Act == CardKindBlack ? last->WriteTime : QDateTime();
}

std::vector<TBlackState> TAllBlackWrite::States(const std::vector<int> &ids) const
{
    QHash<int, QDateTime> predefinedEnd;
    for (const RAcsItem &item : AllAccess().Items())
        predefinedEnd.insert(item.AccessID, item.AcsData.EndDate);
    const QDateTime now = Now();
    const TAllEmployee &emps = AllEmployee();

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
        // The card's own end date: the effective permission's.
        QDateTime end;
        const int accessID = emps.AccessIDAt(slot);
        if (accessID > 0)
            end = predefinedEnd.value(accessID);
        else if (const TAllEmployee::RAcsShared *own = accessID < 0 ? emps.AcsAt(slot) : nullptr)
            end = own->AcsData.EndDate;
        states.push_back(end.isValid() && end < now ? TBlackState::Expired : TBlackState::NotDelivered);
    }
    return states;
}

TBlackState TAllBlackWrite::State(int EmployeeID) const
{
    return States({EmployeeID}).front();
}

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

int TBlackBatch::CardsNeeded() const
{
    return (NumbersLeft() + BlackCardNumbers - 1) / BlackCardNumbers;
}

TBlackNumbers TBlackBatch::NextNumbers() const
{
    TBlackNumbers numbers {};
    for (std::size_t i = 0; i < numbers.size() && FNext + i < FNumbers.size(); ++i)
        numbers[i] = FNumbers[FNext + i];
    return numbers;
}

TBlackWriteResult TBlackBatch::WriteNext()
{
    const TBlackWriteResult result = AllBlackWrite().WriteCard(FAct, NextNumbers());
    if (result == TBlackWriteResult::Written) {
        FNext = std::min(FNumbers.size(), FNext + BlackCardNumbers);
        ++FWritten;
    }
    return result;
}

void TBlackBatch::Run(const std::function<bool()> &layCard,
                      const std::function<void(TBlackWriteResult, const TBlackNumbers &)> &written)
{
    while (!Done()) {
        if (!layCard())
            return;
        const TBlackNumbers card = NextNumbers();
        const TBlackWriteResult result = WriteNext();
        if (written)
            written(result, card);
    }
}
