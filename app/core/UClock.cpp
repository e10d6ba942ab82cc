#include "UClock.h"

#include <QMutex>

namespace {

QMutex ClockLock;
std::function<QDateTime()> TestClock;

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
        clock = TestClock;
    }
    return WholeSeconds(clock ? clock() : QDateTime::currentDateTime());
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

QDateTime AddMonths(const QDateTime &moment, int months)
{
    // QDate::addMonths already clamps the day to the end of a shorter month.
    return moment.addMonths(months);
}
