#pragma once
// The operation log: every change an operator makes and every database error becomes one
// TLog row written through this registry, which also holds the entries the log screen shows
// (those of the last query plus the ones written since).

#include "UDataConn.h"
#include "ULogRecord.h"

#include <QString>
#include <QVector>

class TDebug;

class TAllLog {
public:
    // The default query covers the current day, 00:00:00 to 23:59:59. Takes over the data
    // modules' error report (DataSystem's log sink).
    TAllLog();
    ~TAllLog();
    TAllLog(const TAllLog &) = delete;
    TAllLog &operator=(const TAllLog &) = delete;

    // Entries stamped now with the logged-in user's code (empty before the login).
    bool AddLog(const QString &Title, const QString &Msg);
    bool AddLog(const QString &Title, const QString &Msg, bool Return);
    // With a given user code ("System" for database errors), success flag set.
    bool AddLog(const QString &UseCode, const QString &Title, const QString &Msg);
    // Stores the entry; on success appends it to the list. A refused write is lost.
    bool DoAddLog(const RLog &AData);
    // Deletes the row AData.LogID; on success the equal entry leaves the list.
    bool DeleteLog(const RLog &AData);
    // Replaces the list by the entries of the query, in the order the table gives them.
    bool QLog(const RLogSQL &AQData);
    // True when the log holds a successful entry with this title (false when it cannot be read).
    static bool HasSucceeded(const QString &Title);

    // The default query (the day the registry was made); only RecNum changes.
    const RLogSQL &QData() const { return FQData; }
    // Rows of the log screen, in list order.
    const QVector<RLog> &Items() const { return FItems; }
    std::vector<RLog> ShowInVTV() const { return {FItems.begin(), FItems.end()}; }

private:
    QVector<RLog> FItems;
    RLogSQL FQData;
};

TAllLog &AllLog();
// Frees the registry (shut-down; tests start afresh with it). Log writes after that go to
// the database directly.
void FreeAllLog();

// Lets the debug queue save its marked records as log entries, stamped with the logged-in
// user's code.
void WireDebugLog(TDebug &debug);
