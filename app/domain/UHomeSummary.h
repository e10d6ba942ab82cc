#pragma once
// What the home screen shows, counted from the registries: the encoder's state, how many
// controllers, persons and cards the site has, whose permissions end soon, and which of the
// site's first steps are done.

#include "UICWrite.h"

#include <QDateTime>

struct RHomeSummary {
    TEncoderState Encoder = esNotFound;
    int Controllers = 0;
    int Persons = 0; // not deleted
    int IssuedCards = 0; // persons with a card number whose card was written at least once
    int EndingSoon = 0; // cards not on the blacklist whose permission ends within EndingSoonDays
    int BlackCards = 0; // persons on the blacklist
    // Cards of persons not on the blacklist never written or behind the database.
    int CardsToWrite = 0;
    // Blacklisted cards that still open doors: carried on no blacklist card yet, not expired.
    int BlackCardsToWrite = 0;

    // The first steps of a new site.
    bool MasterCardMade = false; // a successful "注册母卡" is in the log
    bool EncoderAuthorised = false; // since the last search
    bool ControllersDefined = false;
    bool PermissionDefined = false; // a predefined permission that opens something
};

constexpr int EndingSoonDays = 30;

// Counts from the controller, permission and personnel registries as they are loaded, the
// log and the card writer, at the moment now.
RHomeSummary HomeSummary(const QDateTime &now);
