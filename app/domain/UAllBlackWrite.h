#pragma once
// Which lost cards the controllers have been told about. A controller learns a card number
// only from a blacklist card presented to it, so every blacklist and cancel-blacklist card
// written is recorded (TBlackCardWrite); a number counts as delivered while the last card
// that carried it was a blacklist card. Also the writing of such cards, one or a batch of
// many five numbers at a time.

#include "UICWrite.h"
#include "UMDDataCard.h"

#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// A blacklisted person's card, ordered by how urgently it must travel.
enum class TBlackState : quint8 {
    NotDelivered, // on no blacklist card yet (or taken off again): the card still opens doors
    Expired, // not delivered, but its permission has ended: it opens nothing any more
    Delivered, // carried on a blacklist card
    NoCard, // no card number: nothing to deliver
    CancelOwed, // found again after it was delivered: a cancel-blacklist card must travel
};

// "未写入", "已过期", "已写入黑名单卡 <time>", "", "待写取消黑名单卡" from the language resources.
QString BlackStateText(TBlackState state, const QDateTime &deliveredAt);

constexpr int BlackCardNumbers = 5; // numbers one card carries
using TBlackNumbers = std::array<qint64, BlackCardNumbers>;

// The number a person's card-number text gives a blacklist card (the number the encoder
// reads from that card, in the site's card-number format): 0 when empty, none when the text
// is not a card number.
std::optional<qint64> BlackCardValue(QStringView text);

enum class TBlackWriteResult {
    Written, // written and read back equal
    Failed, // nothing written (the encoder's status tells why)
    Incomplete, // a part written, or not read back: the card must be written again
    Declined, // the card is someone's permission card and the operator kept it
    SameCard, // a batch: this card already carries numbers of the batch
};

class TAllBlackWrite {
public:
    TAllBlackWrite(); // reads every card written
    void Refresh();

    // Writes a blacklist (11) or cancel-blacklist (12) card with these numbers on the card on
    // the encoder and records it when written and read back. A card that carries a holder's
    // permission is written only when the operator says so to a question naming the holder;
    // that holder's card is then "待写卡". The status stays in the card writer.
    TBlackWriteResult WriteCard(quint8 Act, const TBlackNumbers &Cards);
    // The same on the card the encoder read as CardNo (nothing goes to another card).
    TBlackWriteResult WriteCardOn(int CardNo, quint8 Act, const TBlackNumbers &Cards);
    // Stores a card written now by the logged-in operator; false when it could not be stored.
    bool Record(quint8 Act, const TBlackNumbers &Cards);

    // When the number was last carried on a blacklist card; invalid while not delivered.
    QDateTime DeliveredAt(qint64 CardNo) const;
    // The states of the persons with these identities, in the same order, at now. Expired
    // only when the end date the card itself carries has passed.
    std::vector<TBlackState> States(const std::vector<int> &ids) const;
    TBlackState State(int EmployeeID) const;
    // The state of a number in the register of lost cards.
    TBlackState LostState(qint64 Number, const RLostCard &Entry) const;
    // The blacklisted people whose card must still travel, in list order.
    std::vector<int> ToDeliver() const;
    // Every number that must still travel: the blacklisted people's, then the register's.
    std::vector<qint64> NumbersToDeliver() const;

private:
    struct RLast {
        quint8 Act = 0;
        QDateTime WriteTime;
    };
    void Remember(const RBlackCardWrite &w);

    QHash<qint64, RLast> FLast; // the last card that carried each number
};

TAllBlackWrite &AllBlackWrite();
void FreeAllBlackWrite();

// A batch of blacklist or cancel-blacklist cards: the numbers go five to a card, in order. A
// card that fails keeps its numbers for the next card laid.
class TBlackBatch {
public:
    TBlackBatch(quint8 Act, std::vector<qint64> Numbers);

    int CardsNeeded() const; // still, for the numbers left
    int CardsWritten() const { return FWritten; }
    int NumbersLeft() const { return int(FNumbers.size() - FNext); }
    bool Done() const { return FNext >= FNumbers.size(); }
    TBlackNumbers NextNumbers() const; // the next card's, 0 for unused entries

    // Writes the next card on the encoder and records it. A card written already in this
    // batch is refused (SameCard): its numbers would otherwise travel on one card only.
    TBlackWriteResult WriteNext();
    // "请放下另一张卡片".
    static QString SameCardText();
    // Until done: layCard() waits for the operator to lay a card (false: stop), then the card
    // is written and written() told the outcome and the numbers the card was to carry.
    void Run(const std::function<bool()> &layCard,
             const std::function<void(TBlackWriteResult, const TBlackNumbers &)> &written);

private:
    quint8 FAct;
    std::vector<qint64> FNumbers;
    std::size_t FNext = 0;
    int FWritten = 0;
    std::vector<int> FCardsUsed; // the cards written in this batch, as the encoder reads them
};
