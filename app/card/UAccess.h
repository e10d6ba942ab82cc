#pragma once
// The permission record, the predefined permission and the access string that stores them.

#include "UResult.h"

#include <QDateTime>
#include <QString>
#include <array>

using TChar48 = std::array<quint8, 48>;
using TChar8 = std::array<quint8, 8>;

// The zero date-time of the stored formats (1899-12-30 00:00:00): what an unset end date is.
QDateTime ZeroDateTime();

// The largest use count a card and an access string hold (16 bits).
constexpr int MaxAcsTimes = 65535;

// Which doors, elevators and floors a card opens, until when, how often and at which level.
struct RAcsData {
    TChar48 AcsDoorAddr {}; // door A: bit mod 8 of byte div 8
    TChar8 AcsSTAddr {}; // elevator address per slot, 0 = empty
    std::array<quint64, 8> AcsSTLevel {}; // floor n of the slot's elevator: bit n-1
    bool UseTimes = false;
    qint32 Times = 0; // 0..MaxAcsTimes are representable
    QDateTime EndDate = ZeroDateTime();
    bool AllST = false;
    qint32 CardLevel = 0; // 0 normal, 1 pass card, 2 no end date

    bool operator==(const RAcsData &) const = default;
};

// A named permission an operator defines once and assigns to many persons.
struct RAcsItem {
    qint32 AccessID = 0; // 0 until stored
    QString AccessName;
    QString AcsSrting; // access string of AcsData
    RAcsData AcsData;
    // Name and access string as read from the table: an edit is refused when another
    // workstation changed the row since (the table has no time stamp).
    QString StoredName;
    QString StoredSrting;
};

// Length of the access string; the earlier form lacks the last field (AllST).
constexpr int AcsStringLength = 264;
constexpr int AcsStringOldLength = 262;

// Door addresses 1..384; 0 and other values have no bit.
bool HasDoor(const RAcsData &AData, int addr);
void SetDoor(RAcsData &AData, int addr, bool on = true);
// Floors 1..64 of the elevator in a slot 0..7.
bool HasFloor(const RAcsData &AData, int slot, int floor);
void SetFloor(RAcsData &AData, int slot, int floor, bool on = true);

// A card keeps the end date's year as two BCD digits: only 2000 to 2099 can be written.
constexpr int FirstCardYear = 2000;
constexpr int LastCardYear = 2099;
// An error with the operator's message when EndDate cannot be written to a card.
TStatus CheckCardEndDate(const QDateTime &EndDate);

// The 264-character access string of a record. Times is written as four digits and
// CardLevel as two, so out-of-range values are clamped to 0..65535 and reduced to the low
// byte rather than shifting every later field.
QString MakeAcsString(const RAcsData &AData);

// Fills AData from an access string. EndDate is first set to now + 120 months and the
// doors, elevators, floors and count are cleared; AllST and CardLevel keep their values.
// A string shorter than 262 characters leaves it at that. A 262-character string keeps
// AllST. A bad date field gives now + 120 months (or the reset value for impossible dates).
// A character that is not a hexadecimal digit in a hexadecimal field is an error; the
// record is then left in its reset state, never half decoded.
TStatus DecCode(RAcsData &AData, const QString &Value);
