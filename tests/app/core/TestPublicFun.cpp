/*
 * Tests the TPublicFun helpers: three-way comparisons of values, times and card numbers, text
 * ordering by a settable collation locale, fixed-format date texts, and the conversion between
 * date-times and 14-digit texts or byte fields. Date parsing falls back to a time derived from the
 * injectable clock, so that clock is set for one test and reset after it. The text locale and
 * QLocale default are global, so tests that change them restore them.
 */
#include "UPublicFun.h"

#include "UClock.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each comparison returns -1, 0 or 1. Strings compare without case, and false sorts before true.
TEST(PublicFunTest, Comparisons)
{
    EXPECT_EQ(TPublicFun::CompareValue(false, true), -1);
    EXPECT_EQ(TPublicFun::CompareValue(true, true), 0);
    // Equal without regard to case.
    EXPECT_EQ(TPublicFun::CompareValue(u"abc"_qs, u"ABC"_qs), 0);
    EXPECT_EQ(TPublicFun::CompareValue(u"b"_qs, u"A"_qs), 1);
    EXPECT_EQ(TPublicFun::CompareValue(-5, 3), -1);
    const QDateTime t(QDate(2024, 1, 1), QTime(0, 0));
    EXPECT_EQ(TPublicFun::CompareTime(t, t.addSecs(1)), -1);
    EXPECT_EQ(TPublicFun::CompareTime(t, t), 0);

    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    // Card numbers are parsed and only their low 32 bits, read as signed, are compared.
    // "4294967295" is 0xFFFFFFFF, i.e. -1, so it is less than 1. "4294967296" keeps 0 in its low
    // bits and equals "0". "2147483648" becomes INT_MIN, below 2147483647. Empty and non-numeric
    // texts count as 0.
    const Case cards[] = {
        {"", "0", 0},           {"4294967295", "1", -1}, // low 32 bits as signed: -1
        {"4294967296", "0", 0}, {"2147483648", "2147483647", -1}, {"10", "9", 1}, {"12", "", 1},
        {"abc", "0", 0}, // not a number: counts as 0
    };
    // The streamed pair names the failing case.
    for (const Case &c : cards)
        EXPECT_EQ(TPublicFun::CompareCardValue(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
                  c.expected)
            << c.a << " vs " << c.b;
}

// Names sort by pinyin, as Chinese readers expect, also on a machine without any system
// locale but C (the collator carries its own locale data).
TEST(PublicFunTest, TextsSortByPinyin)
{
    // Chinese (China) is the text locale unless a test sets another.
    ASSERT_EQ(TPublicFun::TextLocale(), QLocale(QLocale::Chinese, QLocale::China));
    // Pinyin initials a, l, w, zh and zh give the expected order: a before l before w, and zhang
    // before zhao.
    QStringList names = {u"张三"_qs, u"李四"_qs, u"王五"_qs, u"阿明"_qs, u"赵六"_qs};
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return TPublicFun::CompareValue(a, b) < 0; });
    EXPECT_EQ(names, QStringList({u"阿明"_qs, u"李四"_qs, u"王五"_qs, u"张三"_qs, u"赵六"_qs}));

    struct Case {
        QString a, b;
        int expected;
    };
    const Case cases[] = {
        {u"admin"_qs, u"Bob"_qs, -1}, // letters without regard to case
        {u"Admin"_qs, u"admin"_qs, 0},
        {u"大门"_qs, u"侧门"_qs, 1}, // da after ce
        {QString(), u"a"_qs, -1},
    };
    // A null string sorts before "a".
    for (const Case &c : cases)
        EXPECT_EQ(TPublicFun::CompareValue(c.a, c.b), c.expected) << c.a.toStdString() << " vs " << c.b.toStdString();

    // In English the same texts still compare; Chinese keeps a stable order among itself.
    TPublicFun::SetTextLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TPublicFun::CompareValue(u"admin"_qs, u"Bob"_qs), -1);
    EXPECT_EQ(TPublicFun::CompareValue(u"Admin"_qs, u"admin"_qs), 0);
    TPublicFun::SetTextLocale(QLocale(QLocale::Chinese, QLocale::China));
}

// Screens show one date-time form whatever language the program or the system has.
TEST(PublicFunTest, DateTextsIgnoreTheLocale)
{
    // The output is always yyyy-MM-dd, with HH:mm:ss for date-times, zero-padded: 8:05:09 becomes
    // "08:05:09".
    const QDateTime t(QDate(2026, 12, 12), QTime(8, 5, 9));
    for (const QLocale &l : {QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::Chinese, QLocale::China), QLocale::c()}) {
        // Changes the default locale, which the date texts must ignore.
        QLocale::setDefault(l);
        EXPECT_EQ(TPublicFun::DateTimeText(t), u"2026-12-12 08:05:09"_qs);
        EXPECT_EQ(TPublicFun::DateText(t.date()), u"2026-12-12"_qs);
    }
    // Restores the C default so other tests are not affected.
    QLocale::setDefault(QLocale::c());
}

// StrInOther is a case-sensitive substring test that is false for empty texts. TSelect turns its
// items into a query filter and a display text.
TEST(PublicFunTest, TextsAndSelections)
{
    EXPECT_TRUE(TPublicFun::StrInOther(u"abc"_qs, u"b"_qs));
    EXPECT_FALSE(TPublicFun::StrInOther(QString(), QString()));
    // "B" is not found in "abc" because case matters.
    EXPECT_FALSE(TPublicFun::StrInOther(u"abc"_qs, u"B"_qs));
    EXPECT_EQ(TPublicFun::Bool2Str(true), u"1"_qs);

    // With no items, both texts are empty rather than "()".
    TSelect sel;
    EXPECT_EQ(sel.GetQueryStr(u"UserID"_qs), QString());
    EXPECT_EQ(sel.GetShowStr(), QString());
    // Each item pairs a display name with an id.
    sel.Items = {{u"张三"_qs, 3}, {u"李四"_qs, 7}};
    // One "field=id" per item, joined by " or " and wrapped in parentheses.
    EXPECT_EQ(sel.GetQueryStr(u"UserID"_qs), u"(UserID=3 or UserID=7)"_qs);
    EXPECT_EQ(sel.GetShowStr(), u"张三|李四"_qs);
}

// The text form is yyyyMMddhhmmss, fourteen digits, and parses back to the same date-time.
TEST(PublicFunTest, DateTimeTextRoundTrip)
{
    const QDateTime t(QDate(2031, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(TPublicFun::GetDateTimeCharStr(t), u"20310305070809"_qs);
    QDateTime back;
    EXPECT_TRUE(TPublicFun::MakeDateTimeCharStr(u"20310305070809"_qs, back));
    EXPECT_EQ(back, t);
}

// A text that is not 14 digits returns false and sets the date to the clock's now plus 120 months.
// Fourteen digits that give no valid date return true and leave the date untouched. Characters
// after the 14th are ignored.
TEST(PublicFunTest, DateTimeTextThatDoesNotParse)
{
    const QDateTime now(QDate(2024, 1, 31), QTime(10, 0, 0));
    // Fixed now of 2024-01-31 10:00, so the fallback is 2034-01-31 10:00.
    SetClockForTest([&] { return now; });
    const QDateTime kept(QDate(2020, 6, 1), QTime(1, 2, 3));
    struct Case {
        const char *text;
        bool result;
        bool changed;
    };
    const Case cases[] = {
        {"2031M305070809", false, true}, // letter in the month: 120 months ahead
        {"203103050708", false, true}, // too short: no second at all
        {"", false, true},
        {"20310305 70809", false, true},
        {"20311305070809", true, false}, // month 13: no such date, left as it was
        {"20310230070809", true, false},
        {"20310305250809", true, false},
        {"00000101000000", true, false},
        {"20310305070809999", true, true}, // extra characters are ignored
    };
    // Each case starts from the same kept value, so a change can be told apart from leaving it
    // alone.
    for (const Case &c : cases) {
        QDateTime d = kept;
        EXPECT_EQ(TPublicFun::MakeDateTimeCharStr(QString::fromLatin1(c.text), d), c.result) << c.text;
        if (!c.result)
            EXPECT_EQ(d, QDateTime(QDate(2034, 1, 31), QTime(10, 0, 0))) << c.text;
        else if (!c.changed)
            EXPECT_EQ(d, kept) << c.text;
        else
            EXPECT_EQ(d, QDateTime(QDate(2031, 3, 5), QTime(7, 8, 9))) << c.text;
    }
    // Puts the real clock back for the tests that follow.
    ResetClock();
}

// GetDateTime splits a date-time into bytes: year minus 2000, month, day, ISO week, hour, minute,
// second. GetDateTimeX builds one from such bytes, adding 2000 to the year.
TEST(PublicFunTest, DateTimeBytes)
{
    std::uint8_t y, mo, d, w, h, mi, s;
    // 2031-12-31 is in ISO week 1 of 2032, so w is 1, not 53.
    TPublicFun::GetDateTime(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)), y, mo, d, w, h, mi, s);
    EXPECT_EQ((std::array<int, 7> {y, mo, d, w, h, mi, s}), (std::array<int, 7> {31, 12, 31, 1, 23, 59, 58}));
    TPublicFun::GetDateTime(QDateTime(QDate(2031, 1, 1), QTime(0, 0)), y, mo, d, w, h, mi, s);
    EXPECT_EQ(y, 31);
    EXPECT_EQ(w, 1);
    // 2027-01-01 is a Friday, which falls in ISO week 53 of 2026.
    TPublicFun::GetDateTime(QDateTime(QDate(2027, 1, 1), QTime(0, 0)), y, mo, d, w, h, mi, s);
    EXPECT_EQ(w, 53); // ISO week of the previous year

    QDateTime t(QDate(2020, 1, 1), QTime(0, 0));
    // Year 24 becomes 2024, a leap year, so 29 February is valid.
    EXPECT_TRUE(TPublicFun::GetDateTimeX(t, 24, 2, 29, 13, 14, 15));
    EXPECT_EQ(t, QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    // 2023 has no 29 February, and hour 24 is out of range; both calls return false.
    EXPECT_FALSE(TPublicFun::GetDateTimeX(t, 23, 2, 29, 0, 0, 0));
    EXPECT_FALSE(TPublicFun::GetDateTimeX(t, 23, 1, 1, 24, 0, 0));
    // The failed calls left t as the last successful call set it.
    EXPECT_EQ(t, QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
}

} // namespace
