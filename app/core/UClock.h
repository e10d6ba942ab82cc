#pragma once
// The program's one representation of a moment: QDateTime in local time, exact to the
// second. Everything stored or written to a card (log times, access strings, card images,
// dates in the database) is a local wall-clock time without time zone and whole seconds,
// so the clock drops milliseconds at the source and every comparison stays exact.

#include <QDateTime>

#include <functional>

// The present moment, local time, milliseconds dropped.
QDateTime Now();

// Replaces the clock (tests); the function's results are also cut to whole seconds.
void SetClockForTest(std::function<QDateTime()> clock);
void ResetClock();

// The same moment without its milliseconds.
QDateTime WholeSeconds(const QDateTime &moment);

// A wall-clock date and time as stored and written to cards. Local time, except for a time the
// local zone skips (a daylight-saving gap), which local time cannot hold: that one keeps its
// fields in UTC form instead of becoming invalid. Invalid only for an invalid date or time.
QDateTime WallDateTime(const QDate &date, const QTime &time);

// Calendar months: 31 January plus one month is the last day of February (28 or 29). The
// time of day stays, also when the day reached lies in a daylight-saving gap.
QDateTime AddMonths(const QDateTime &moment, int months);

// The date ranges of the time-range dialogs' presets (weeks begin on Sunday).
enum class TTimePreset { Yesterday, Today, LastWeek, ThisWeek, LastMonth, ThisMonth, NextMonth };
struct RDateRange {
    QDate From;
    QDate To;
};
RDateRange TimePresetRange(TTimePreset preset, const QDate &today);
