/*
 * Checks the replaceable clock, month arithmetic and the program folder lookup. Each test that
 * installs an override removes it again before returning, because Now and ProgramDir are shared by
 * later tests.
 */
#include "UClock.h"
#include "UProgramDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace {

TEST(ClockTest, NowIsLocalTimeInWholeSecondsAndReplaceable)
{
    const QDateTime real = Now();
    EXPECT_EQ(real.time().msec(), 0);
    EXPECT_EQ(real.timeSpec(), Qt::LocalTime);

    const QDateTime fixed(QDate(2031, 3, 5), QTime(7, 8, 9, 765));
    // Milliseconds in the override are dropped as well: 07:08:09.765 comes back as 07:08:09.
    SetClockForTest([&] { return fixed; });
    EXPECT_EQ(Now(), QDateTime(QDate(2031, 3, 5), QTime(7, 8, 9)));
    ResetClock();
    EXPECT_LE(std::abs(Now().secsTo(QDateTime::currentDateTime())), 2);
}

TEST(ClockTest, AddMonthsClampsToTheEndOfShorterMonths)
{
    struct Case {
        QDate from;
        int months;
        QDate to;
    };
    // A day past the target month's end is clamped to its last day. For example, 2024-02-29 plus
    // 120 months lands in 2034, not a leap year, so it becomes the 28th, while plus 240 lands in
    // leap year 2044 and keeps the 29th.
    const Case cases[] = {
        {{2023, 1, 31}, 1, {2023, 2, 28}},   {{2024, 1, 31}, 1, {2024, 2, 29}},
        {{2024, 2, 29}, 120, {2034, 2, 28}}, {{2024, 2, 29}, 240, {2044, 2, 29}},
        {{2024, 3, 31}, -1, {2024, 2, 29}},  {{2024, 12, 15}, 1, {2025, 1, 15}},
    };
    for (const Case &c : cases) {
        const QDateTime r = AddMonths(QDateTime(c.from, QTime(12, 0, 1)), c.months);
        EXPECT_EQ(r.date(), c.to) << qPrintable(c.from.toString(Qt::ISODate)) << " + " << c.months;
        EXPECT_EQ(r.time(), QTime(12, 0, 1));
    }
}

TEST(ProgramDirTest, IsTheExecutableFolderWithATrailingSlashUnlessOverridden)
{
    const QString dir = ProgramDir();
    EXPECT_TRUE(dir.endsWith(QLatin1Char('/')));
    EXPECT_EQ(dir,
              QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), 0, -2)
                  + u"/"_qs);
    SetProgramDirForTest(u"/tmp/somewhere"_qs);
    EXPECT_EQ(ProgramDir(), u"/tmp/somewhere/"_qs);
    SetProgramDirForTest(QString());
    EXPECT_EQ(ProgramDir(), dir);
}

} // namespace
