// The idle lock against a clock the test moves.
#include "UClock.h"
#include "UIdleLock.h"

#include <gtest/gtest.h>

namespace {

class IdleLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads At on every call, so Pass moves the time that every Now() returns.
        SetClockForTest([this] { return At; });
    }
    void TearDown() override { ResetClock(); }
    void Pass(int seconds) { At = At.addSecs(seconds); }

    QDateTime At {QDate(2031, 3, 5), QTime(8, 0)};
};

TEST_F(IdleLock, DueAfterTheMinutesWithoutInputAndNeverWhenOff)
{
    struct RCase {
        const char *Name;
        int Minutes;
        int IdleSeconds;
        bool Due;
    };
    // Zero or negative minutes disable the lock; five minutes is due at exactly 300 idle seconds,
    // and a clock moved backwards is never due.
    const RCase cases[] = {
        {"off", 0, 100000, false},           {"negative is off", -5, 100000, false},
        {"one second short", 5, 299, false}, {"exactly", 5, 300, true},
        {"long after", 1, 3600, true},       {"clock set back", 1, -3600, false},
    };
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TIdleLock idle(c.Minutes);
        Pass(c.IdleSeconds);
        EXPECT_EQ(idle.Due(), c.Due);
    }
}

TEST_F(IdleLock, InputStartsTheIdleTimeAgain)
{
    // Two minutes is 120 seconds counted from the last Activity, so 100 seconds after it is not
    // due and 120 is, until SetMinutes(0) turns the lock off.
    TIdleLock idle(2);
    Pass(100);
    idle.Activity();
    Pass(100);
    EXPECT_FALSE(idle.Due());
    Pass(20);
    EXPECT_TRUE(idle.Due());
    idle.SetMinutes(0);
    EXPECT_FALSE(idle.Due());
}

} // namespace
