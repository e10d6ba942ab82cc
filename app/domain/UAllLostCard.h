#pragma once
// The register of lost card numbers. A card that was ever written keeps opening doors until
// the controllers have seen a blacklist card carrying its number, whatever happens to its
// holder afterwards: reported lost, deleted without the card coming back, or given another
// card. The register keeps such numbers (TLostCard) until they were delivered and, when a
// number is found again, until its cancel-blacklist card was written.

#include "UAllCardWrite.h"
#include "UEmpRecord.h"
#include "UMDDataCard.h"

#include <QDateTime>
#include <QSet>

#include <optional>
#include <vector>

class TAllLostCard {
public:
    struct REntry {
        RLostCard Data;
        qint64 Number = 0; // as the encoder reads it (what a blacklist card carries)
    };

    TAllLostCard(); // reads the register
    void Refresh();

    const std::vector<REntry> &Entries() const { return FEntries; }
    const REntry *Find(int LostID) const;
    // Whether the card the encoder reads as this number is registered as lost (and not
    // found again): it is never written with a permission.
    bool IsLost(qint64 EncoderCardNo) const;

    // What the person's card carries now, from the last write to its current number.
    static RCarriedEnd CarriedEnd(const REmployee &Emp);
    // Whether the person's current card number was ever written to a card.
    static bool CardWritten(const REmployee &Emp);

    // Puts the person's current card number into the register with what the card carries,
    // and logs it. Nothing for a person without a number or one already registered.
    bool Register(const REmployee &Emp, TLostReason Reason);
    // A number found again. Not yet delivered: it leaves the register. Delivered: it stays
    // until its cancel-blacklist card is written. Logged.
    bool Restore(int LostID, bool Delivered);
    // A blacklist person restored whose number was delivered: the cancel card is owed.
    bool OweCancelCard(const REmployee &Emp);
    // A cancel-blacklist card carrying these numbers was written: restored entries go.
    void CancelCardWritten(const std::array<qint64, 5> &Numbers);
    // Removes the entry (e.g. its number needs no delivery after all).
    bool Remove(int LostID);

    static QString ReasonText(TLostReason Reason);

private:
    void Index(); // FLost from FEntries

    std::vector<REntry> FEntries;
    QSet<qint64> FLost; // the numbers of the entries not restored
};

TAllLostCard &AllLostCard();
void FreeAllLostCard();
