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
    // QDate::addMonths already clamps the day to the end of a shorter month.
    return WallDateTime(moment.date().addMonths(months), moment.time());
}
