// The 14-digit date-time text: any text is handled, and whatever it accepts as a valid
// moment prints back to a text that reads to the same moment.
#include "UClock.h"
#include "UPublicFun.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool fixedClock = [] {
        SetClockForTest([] { return QDateTime(QDate(2024, 1, 31), QTime(12, 0)); });
        return true;
    }();
    (void)fixedClock;

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QDateTime unset(QDate(1999, 9, 9), QTime(9, 9, 9));
    QDateTime d = unset;
    if (!TPublicFun::MakeDateTimeCharStr(text, d)) {
        if (d != QDateTime(QDate(2034, 1, 31), QTime(12, 0)))
            std::abort();
        return 0;
    }
    if (d == unset)
        return 0;
    const QString printed = TPublicFun::GetDateTimeCharStr(d);
    QDateTime again = unset;
    if (printed.size() != 14 || !TPublicFun::MakeDateTimeCharStr(printed, again) || again != d)
        std::abort();
    return 0;
}
