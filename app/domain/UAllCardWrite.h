#pragma once
// What each holder's card carries: the last permission written to it (TCardWrite), and the
// card state that compares it with what the database says the card should carry now.
//
// Only the last write of each person is kept in memory (the access string shared among
// equal ones); the history of a card is read from the table when asked for.

#include "UMDDataCard.h"

#include <QHash>
#include <QString>

#include <vector>

struct REmployee;

// Ordered by how urgently the operator must act on the card.
enum class TCardState : quint8 {
    NotWritten, // never written
    ToWrite, // the card no longer carries the effective permission or the card number, or its
             // last write failed half-way
    Expired, // the effective permission's end date has passed (written or not: nothing to write)
    Normal,
    NoCard, // the person holds no card number: there is no card to write
};
constexpr int CardStateCount = int(TCardState::NoCard) + 1;

// What a card carries about its validity, from the last permission written to it.
struct RCarriedEnd {
    bool Known = false; // the card was written for this number
    bool Complete = true; // the last write reached the card whole (else what it carries is unknown)
    QDateTime End;
    int Level = 0; // 2: no end date
    // Whether the card has stopped opening doors by itself at `now`: only what is known to be
    // on it counts; a date within the first 100 days of the stored formats means none.
    bool Expired(const QDateTime &now) const;
};

// "未写卡", "待写卡", "已过期", "正常", "无卡" from the language resources.
QString CardStateText(TCardState state);

class TAllCardWrite {
public:
    TAllCardWrite(); // loads the last write of every person
    void Refresh();

    // Stores one write of AcsString to the person's card numbered CardNo (decimal), by the
    // logged-in operator, now. False when it could not be stored (the error is logged).
    bool Record(int EmployeeID, qint64 CardNo, const QString &AcsString, bool Complete);

    // A deleted person's row is taken over by the next new person, whose card was never
    // written: a record without a card number closes the deleted person's history.
    bool Forget(int EmployeeID);

    // The states of the persons with these identities, in the same order; one pass over
    // the predefined permissions, then a constant amount of work per person. A person
    // without a card number has NoCard; then an ended permission (level 2 has no end date)
    // is Expired whether or not the card was written; then the write decides. The card
    // numbers recorded are the encoder's; they are compared through the site's card format.
    std::vector<TCardState> States(const std::vector<int> &ids) const;
    TCardState State(int EmployeeID) const;

    // Whether the person's card has been written at least once (and not forgotten since).
    bool EverWritten(int EmployeeID) const { return Last(EmployeeID) != nullptr; }

    // Every write of one person, the newest first (read from the table).
    std::vector<RCardWrite> History(int EmployeeID) const;
    // The last write of a person; false when the card was never written.
    bool LastWrite(int EmployeeID, RCardWrite &Value) const;
    // What the person's card numbered CardNo (as the encoder reads it) carries about its
    // end, from the last write; not Known when that card was never written.
    RCarriedEnd CarriedEnd(int EmployeeID, qint64 CardNo) const;

private:
    struct RLast {
        QString AcsString;
        qint64 CardNo = -1; // -1: no write
        QDateTime WriteTime;
        bool Complete = true;
    };
    void Remember(int EmployeeID, const QString &AcsString, qint64 CardNo, const QDateTime &WriteTime,
                  bool Complete);
    const RLast *Last(int EmployeeID) const; // nullptr when never written

    // The last writes by identity: identities are dense in practice, so a vector read in
    // the list's (ascending) order; identities far beyond the rows go to the hash.
    std::vector<RLast> FDense;
    QHash<int, RLast> FSparse;
    int FDenseLimit = 65536;
    QHash<QString, QString> FStrings; // one copy of each access string written
    mutable QHash<QString, RCarriedEnd> FEnds; // decoded end of each access string
};

TAllCardWrite &AllCardWrite();
void FreeAllCardWrite();
