#include "UClock.h"

#include <QMutex>

#include <array>
#include <limits>

namespace {

QMutex ClockLock;
std::function<QDateTime()> TestClock;
// The last second asked for and its local time: a local time costs a look at the zone
// files, and bulk work asks for the time many times a second.
qint64 CachedSecond = std::numeric_limits<qint64>::min();
QDateTime CachedNow;

} // namespace

QDateTime WholeSeconds(const QDateTime &moment)
{
    if (!moment.isValid())
        return moment;
    return moment.addMSecs(-moment.time().msec());
}

QDateTime Now()
{
    std::function<QDateTime()> clock;
    {
        QMutexLocker locker(&ClockLock);
        if (!TestClock) {
            const qint64 ms = QDateTime::currentMSecsSinceEpoch();
            const qint64 second = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
            if (second != CachedSecond) {
                CachedNow = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::LocalTime);
                CachedSecond = second;
            }
            return CachedNow;
        }
        clock = TestClock;
    }
    return WholeSeconds(clock());
}

void SetClockForTest(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&ClockLock);
    TestClock = std::move(clock);
}

void ResetClock()
{
    SetClockForTest({});
}

QDateTime WallDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime local(date, time, Qt::LocalTime);
    return local.isValid() ? local : QDateTime(date, time, Qt::UTC);
}

QDateTime AddMonths(const QDateTime &moment, int months)
{
    if (!moment.isValid())
        return moment;
    // Bulk work asks for the same few sums over and over; a local time costs a look at the
    // zone files, so the last ones are remembered (by wall-clock fields, which need none).
    struct RSum {
        QDate date;
        QTime time;
        int months = 0;
        QDateTime result;
    };
    thread_local std::array<RSum, 4> recent;
    thread_local std::size_t next = 0;
    const QDate date = moment.date();
    const QTime time = moment.time();
    for (const RSum &sum : recent)
        if (sum.months == months && sum.date == date && sum.time == time && sum.result.isValid())
            return sum.result;
    // QDate::addMonths already clamps the day to the end of a shorter month.
    const QDateTime result = WallDateTime(date.addMonths(months), time);
    recent[next] = {date, time, months, result};
    next = (next + 1) % recent.size();
    return result;
}

RDateRange TimePresetRange(TTimePreset preset, const QDate &today)
{
    // dayOfWeek: Monday 1 ... Sunday 7; this week's Sunday is on or before today.
    const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
    const QDate first(today.year(), today.month(), 1);
    const auto month = [](const QDate &start) { return RDateRange {start, start.addMonths(1).addDays(-1)}; };
    switch (preset) {
    case TTimePreset::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case TTimePreset::Today:
        return {today, today};
    case TTimePreset::LastWeek:
        return {sunday.addDays(-7), sunday.addDays(-1)};
    case TTimePreset::ThisWeek:
        return {sunday, sunday.addDays(6)};
    case TTimePreset::LastMonth:
        return month(first.addMonths(-1));
    case TTimePreset::ThisMonth:
        return month(first);
    case TTimePreset::NextMonth:
        return month(first.addMonths(1));
    }
    return {today, today};
}
