#pragma once
// The card update station: cards laid on the encoder one after another are brought up to
// date with their holders' permissions without the operator looking anyone up. Also what
// the station and the card list ask of a single card: what it is, and how its permission
// differs from what the database says it should carry.
//
// The station runs in short steps (one or two encoder commands each) that the screen's
// timer calls on the user-interface thread, so no command overlaps another and the window
// stays responsive; tests call Step() directly.

#include "UAllCardWrite.h"
#include "UEmpRecord.h"
#include "UICWrite.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

enum class TStationOutcome : quint8 {
    Done, // written, read back equal, recorded "正常"
    UpToDate, // the card already carried the permission: verified, not rewritten
    Refused, // nobody's card, a deleted person's, another site's, or no permission to write
    Blacklisted, // a blacklisted person's card: refused, logged as a security event
    Failed, // the encoder failed or the card was lifted: the card must be written again
};

// One card the station handled.
struct RStationCard {
    int CardNo = 0; // as the encoder reads it (shown unsigned)
    int EmployeeID = 0; // 0: no holder
    QString EmployeeCode;
    QString EmployeeName;
    TStationOutcome Outcome = TStationOutcome::Refused;
    QString Text; // the outcome or its reason, for the operator
    QDateTime At;
};

struct RStationCounts {
    int Done = 0;
    int UpToDate = 0;
    int Refused = 0; // blacklisted cards included
    int Failed = 0;
};

// What lies on the encoder, as far as the encoder's answers tell.
enum class TCardNature : quint8 {
    NoCard,
    EncoderFailed, // the encoder did not answer as expected (Status says how)
    NotAuthorised, // the encoder has no authorisation: registered cards cannot be read
    Foreign, // blank, master card, or a card registered for another site: all refuse the site's key
    Empty, // registered for this site, nothing written yet
    Permission,
    Time,
    Black,
    CancelBlack,
    Unknown, // registered for this site, with data of no known kind
};

struct RCardIdentity {
    TCardNature Nature = TCardNature::NoCard;
    int Status = 0; // the encoder's status of the last command
    int CardNo = 0;
    REmployee Holder; // the living person holding this card number; EmployeeID 0 when none
    TCardState HolderState = TCardState::NotWritten;
    int CardHolderID = 0; // a permission card: the person identity written on it
    RAcsData Permission; // a permission card
    RCardTime Time; // a time card
    std::array<int, 5> Numbers {}; // a blacklist or cancel-blacklist card
};

// The floors of one elevator that differ between a card and the database.
struct RElevatorDiff {
    int Address = 0;
    bool OnlyOnCard = false; // the card carries the elevator, the database does not
    bool OnlyInDatabase = false;
    QList<int> FloorsOnlyOnCard;
    QList<int> FloorsOnlyInDatabase;
};

struct RAcsDiff {
    QList<int> DoorsOnlyOnCard; // the card opens more than it should
    QList<int> DoorsOnlyInDatabase;
    QList<RElevatorDiff> Elevators;
    bool EndDate = false, CardLevel = false, Times = false, AllST = false;

    bool Same() const
    {
        return DoorsOnlyOnCard.isEmpty() && DoorsOnlyInDatabase.isEmpty() && Elevators.isEmpty() && !EndDate
            && !CardLevel && !Times && !AllST;
    }
};

struct RCardVerify {
    bool Read = false; // the card's permission could be read
    int Status = 0;
    int CardNo = 0;
    REmployee Holder; // the living person holding the card number; EmployeeID 0 when none
    bool HasExpected = false; // the holder has a permission in the database
    RAcsData OnCard;
    RAcsData Expected; // as a card can carry it
    RAcsDiff Diff;
};

class TCardStation {
public:
    enum TPhase : quint8 {
        Stopped,
        Idle, // polling the card number
        Seen, // a new card: find its holder and read what it carries
        Identified, // the card needs the holder's permission: write it
        Written, // read it back
        Verified, // record the outcome
    };

    // The pause between two polls while no card is being handled.
    static constexpr int PollInterval = 150;

    TPhase Phase() const { return FPhase; }
    bool Running() const { return FPhase != Stopped; }
    // Starts a session: counters and the list of cards are cleared. A card already lying on
    // the encoder counts as laid.
    void Start();
    // Ends the session at once; a card half handled stays as the last command left it.
    void Stop();
    // One step of the work; the screen's timer calls it again after NextDelay() ms.
    void Step();
    int NextDelay() const { return FPhase == Idle ? PollInterval : 0; }

    const RStationCounts &Counts() const { return FCounts; }
    const std::vector<RStationCard> &Cards() const { return FCards; }
    // The card being handled (from Seen until its outcome).
    const std::optional<RStationCard> &Current() const { return FCurrent; }

    std::function<void(const RStationCard &)> OnCardSeen;
    std::function<void(const RStationCard &)> OnCardDone;

    // The holders whose cards wait for the station: not blacklisted, with a card number, in
    // state "待写卡" or "未写卡"; AccessID 0 and DeptID -1 take any.
    static std::vector<int> Pending(int AccessID, int DeptID);

    // Reads what lies on the encoder; never writes.
    static RCardIdentity Identify();
    static QString Describe(const RCardIdentity &Card);

    // Reads the permission on the card and compares it with its holder's in the database.
    static RCardVerify Verify();
    // What a card can carry of a permission: doors beyond the card, slots 6 and 7 and the
    // seconds of the end date fall away.
    static RAcsData AsOnCard(const RAcsData &Value);
    static RAcsDiff Compare(const RAcsData &OnCard, const RAcsData &Expected);

    static QString OutcomeText(TStationOutcome Outcome);

private:
    void Poll();
    void IdentifyCurrent();
    void WriteCurrent();
    void VerifyCurrent();
    void RecordCurrent();
    void Finish(TStationOutcome Outcome, const QString &Text);

    TPhase FPhase = Stopped;
    std::optional<int> FLastCard; // the card lying on the encoder, handled already
    std::optional<RStationCard> FCurrent;
    REmployee FHolder;
    RAcsData FPermission;
    bool FVerified = false;
    int FVerifyStatus = 0;
    RStationCounts FCounts;
    std::vector<RStationCard> FCards;
};
