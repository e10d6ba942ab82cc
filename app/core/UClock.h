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

// Calendar months: 31 January plus one month is the last day of February (28 or 29).
QDateTime AddMonths(const QDateTime &moment, int months);
