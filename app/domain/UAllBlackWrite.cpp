#include "UAllBlackWrite.h"

#include "UAllAccess.h"
#include "UAllConfig.h"
#include "UCardIssue.h"
#include "UMessages.h"
#include "UAllLanguage.h"
#include "UAllUser.h"
#include "UClock.h"
#include "UEmployee.h"

#include <algorithm>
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
    return Config().EncoderCardFromShown(text);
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
    if (w.USBReadRegSector(0, sector) && sector[7] == CardKindAccess
        && std::any_of(sector.begin(), sector.end(), [](quint8 b) { return b != 0; })) {
        const REmployee holder = AllEmployee().HolderOfEncoderCard(CardNo).Emp;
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
    const auto n = [&Cards](int i) { return int(quint32(quint64(Cards[std::size_t(i)]))); };
    if (w.USBWriteBlackCard(CardNo, Act, n(0), n(1), n(2), n(3), n(4))) {
        Record(Act, Cards);
        return TBlackWriteResult::Written;
    }
    return w.CardIncomplete() ? TBlackWriteResult::Incomplete : TBlackWriteResult::Failed;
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

QString TBlackBatch::SameCardText()
{
    return LangStr(QStringLiteral("LayAnotherCard"), QStringLiteral("请放下另一张卡片"));
}

TBlackWriteResult TBlackBatch::WriteNext()
{
    int card = 0;
    if (!ICWrite().USBReadCardno(card))
        return TBlackWriteResult::Failed;
    if (std::find(FCardsUsed.begin(), FCardsUsed.end(), card) != FCardsUsed.end())
        return TBlackWriteResult::SameCard;
    const TBlackWriteResult result = AllBlackWrite().WriteCardOn(card, FAct, NextNumbers());
    if (result == TBlackWriteResult::Written) {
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
        const TBlackNumbers card = NextNumbers();
        const TBlackWriteResult result = WriteNext();
        if (written)
            written(result, card);
    }
}
