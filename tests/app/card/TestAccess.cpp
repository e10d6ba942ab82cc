// The access string: layout, the earlier 262-character form, bad input, round trips.

#include "UAccess.h"
#include "UAllLanguage.h"
#include "UClock.h"
#include "UICWrite.h"
#include "UProgramDir.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The fake clock's time. NowPlus120Months, ten years after it, is the end date DecCode sets
// whenever it resets a record.
const QDateTime FixedNow(QDate(2024, 1, 31), QTime(10, 20, 30));
const QDateTime NowPlus120Months(QDate(2034, 1, 31), QTime(10, 20, 30));

// The clock is pinned in every test so that the reset end date is one known value; TearDown
// restores the real clock.
class AccessString : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClockForTest([] { return FixedNow; });
    }
    void TearDown() override { ResetClock(); }
};

// All zeros except a valid end date, so each field case below differs from it in one field only.
RAcsData Base()
{
    RAcsData d;
    d.EndDate = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5));
    return d;
}

// A record whose every field differs from what DecCode resets to.
RAcsData Busy()
{
    RAcsData d;
    d.AcsDoorAddr.fill(0x5A);
    d.AcsSTAddr.fill(7);
    d.AcsSTLevel.fill(0x1234);
    d.UseTimes = true;
    d.Times = 77;
    d.EndDate = QDateTime(QDate(2001, 1, 1), QTime(1, 1, 1));
    d.AllST = true;
    d.CardLevel = 2;
    return d;
}

// The 264 characters are 96 hex digits for the 384 door bits, 16 for eight elevator addresses and
// 128 for eight 64-bit floor masks. Then come the use flag (2), the count (4), the end date as
// yyyyMMddhhmmss (14), the level (2) and the all-elevator flag (2).
TEST_F(AccessString, ZeroRecordLayout)
{
    const QString s = MakeAcsString(Base());
    EXPECT_EQ(s,
              QString(240, u'0')
                  + QStringLiteral("00"
                                   "0000"
                                   "20300102030405"
                                   "00"
                                   "00"));
    EXPECT_EQ(s.size(), AcsStringLength);
}

// One field case: set changes a Base() record, and text must then appear at pos.
struct RFieldCase {
    const char *name;
    std::function<void(RAcsData &)> set;
    int pos; // 1-based
    const char *text;
};

TEST_F(AccessString, FieldPositions)
{
    // Door n sets bit (n-1)%8 of byte (n-1)/8, and each byte is two hex digits. Door 9 is bit 0 of
    // byte 1, so "01" appears at 3; door 384 is bit 7 of byte 47, so "80" appears at 95. Floor
    // masks print their most significant digit first, so floor 64 leads with 8. The count is
    // clamped to 0..65535, an unset date prints as 1899-12-30, and the level keeps only its low
    // byte.
    const RFieldCase cases[] = {
        {"door 1", [](RAcsData &d) { SetDoor(d, 1); }, 1, "01"},
        {"door 9", [](RAcsData &d) { SetDoor(d, 9); }, 3, "01"},
        {"door 8", [](RAcsData &d) { SetDoor(d, 8); }, 1, "80"},
        {"door 384", [](RAcsData &d) { SetDoor(d, 384); }, 95, "80"},
        {"slot 0 address 5", [](RAcsData &d) { d.AcsSTAddr[0] = 5; }, 97, "05"},
        {"slot 7 address 255", [](RAcsData &d) { d.AcsSTAddr[7] = 255; }, 111, "FF"},
        {"floor 1", [](RAcsData &d) { SetFloor(d, 0, 1); }, 113, "0000000000000001"},
        {"floor 64", [](RAcsData &d) { SetFloor(d, 0, 64); }, 113, "8000000000000000"},
        {"slot 7 floor 2", [](RAcsData &d) { SetFloor(d, 7, 2); }, 225, "0000000000000002"},
        {"use count on", [](RAcsData &d) { d.UseTimes = true; }, 241, "01"},
        {"count 65535", [](RAcsData &d) { d.Times = 65535; }, 243, "FFFF"},
        {"count 300", [](RAcsData &d) { d.Times = 300; }, 243, "012C"},
        {"count above 16 bits clamped", [](RAcsData &d) { d.Times = 70000; }, 243, "FFFF"},
        {"negative count", [](RAcsData &d) { d.Times = -5; }, 243, "0000"},
        {"end date", [](RAcsData &d) { d.EndDate = QDateTime(QDate(2031, 12, 31), QTime(23, 59, 0)); }, 247,
         "20311231235900"},
        {"unset end date", [](RAcsData &d) { d.EndDate = QDateTime(); }, 247, "18991230000000"},
        {"level 2", [](RAcsData &d) { d.CardLevel = 2; }, 261, "02"},
        {"level -1 keeps the low byte", [](RAcsData &d) { d.CardLevel = -1; }, 261, "FF"},
        {"all elevators", [](RAcsData &d) { d.AllST = true; }, 263, "01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RAcsData d = Base();
        c.set(d);
        const QString s = MakeAcsString(d);
        ASSERT_EQ(s.size(), AcsStringLength);
        EXPECT_EQ(s.mid(c.pos - 1, int(strlen(c.text))), QLatin1String(c.text));
    }
}

// Strings shorter than 262 characters decode as success yet reset the record. Doors, addresses,
// floors, the use flag and the count become zero, and the end date becomes ten years from the
// clock.
TEST_F(AccessString, ShortStringsGiveTheResetRecord)
{
    for (int len : {0, 100, 261}) {
        SCOPED_TRACE(len);
        RAcsData d = Busy();
        // All 'F' characters are valid hex, so the reset comes from the length alone.
        EXPECT_TRUE(DecCode(d, QString(len, u'F')).ok());
        RAcsData expected;
        expected.EndDate = NowPlus120Months;
        expected.AllST = true; // kept
        expected.CardLevel = 2; // kept
        EXPECT_EQ(d, expected);
    }
}

// The 262-character form stops before the last field. Every other field decodes, and AllST keeps
// the record's earlier value, whether false or true.
TEST_F(AccessString, EarlierFormKeepsAllElevators)
{
    RAcsData src = Busy();
    src.AllST = false;
    const QString old = MakeAcsString(src).left(AcsStringOldLength);
    for (bool before : {false, true}) {
        RAcsData d;
        d.AllST = before;
        ASSERT_TRUE(DecCode(d, old).ok());
        RAcsData expected = src;
        expected.AllST = before;
        EXPECT_EQ(d, expected);
    }
}

// Lower-case hex digits decode, and characters past position 264 are ignored.
TEST_F(AccessString, DecodesLowerCaseAndIgnoresTrailingText)
{
    RAcsData src = Busy();
    const QString s = MakeAcsString(src).toLower() + u"tail";
    RAcsData d;
    ASSERT_TRUE(DecCode(d, s).ok());
    EXPECT_EQ(d, src);
}

TEST_F(AccessString, MinuteFiftyNineSecondZero)
{
    RAcsData src = Base();
    src.EndDate = QDateTime(QDate(2031, 12, 31), QTime(23, 59, 0));
    RAcsData d;
    ASSERT_TRUE(DecCode(d, MakeAcsString(src)).ok());
    EXPECT_EQ(d.EndDate, src.EndDate);
}

// A letter, 31 February, hour 24 with minute 60, year 0000, a dash and a space each make the date
// unusable. DecCode still succeeds: it sets the default end date and decodes the other fields.
TEST_F(AccessString, BadDateFieldsGiveTheDefaultEndDate)
{
    const RAcsData src = Busy();
    for (const char *date : {"2031A231235900", "20310231120000", "20311231246000", "00001231120000",
                             "2031-1-1120000", "20311231 35900"}) {
        SCOPED_TRACE(date);
        QString s = MakeAcsString(src);
        // Offset 246 is 0-based, so these are the 14 date characters at 1-based positions 247 to
        // 260.
        s.replace(246, 14, QLatin1String(date));
        RAcsData d;
        ASSERT_TRUE(DecCode(d, s).ok());
        EXPECT_EQ(d.EndDate, NowPlus120Months);
        EXPECT_EQ(d.Times, src.Times); // the other fields still decode
        EXPECT_EQ(d.CardLevel, src.CardLevel);
        EXPECT_EQ(d.AllST, src.AllST);
    }
}

// A non-hex character at the first or last position of any hex field fails the decode. The error
// names its 1-based position, and the record is left reset just as for a short string.
TEST_F(AccessString, NonHexCharacterIsAnErrorAndLeavesTheResetRecord)
{
    const RAcsData src = Busy();
    // 1-based positions in each hexadecimal field.
    for (int pos : {1, 96, 97, 112, 113, 128, 240, 241, 242, 243, 246, 261, 262, 263, 264}) {
        SCOPED_TRACE(pos);
        QString s = MakeAcsString(src);
        s[pos - 1] = u'G';
        RAcsData d = Busy();
        const TStatus st = DecCode(d, s);
        ASSERT_FALSE(st.ok());
        EXPECT_TRUE(st.error().contains(QString::number(pos))) << st.error().toStdString();
        RAcsData expected;
        expected.EndDate = NowPlus120Months;
        expected.AllST = true;
        expected.CardLevel = 2;
        EXPECT_EQ(d, expected);
    }
    RAcsData d;
    // A character outside ASCII also fails.
    EXPECT_FALSE(DecCode(d, MakeAcsString(src).replace(0, 1, QString(QChar(0xE9)))).ok());
}

// The fixed seed makes the 500 records repeatable. Each record has random values in every field,
// with whole-second dates within about a century from 2000, and must come back unchanged.
TEST_F(AccessString, RandomRecordsRoundTrip)
{
    QRandomGenerator rng(20240131);
    for (int n = 0; n < 500; ++n) {
        RAcsData src;
        for (auto &b : src.AcsDoorAddr)
            b = quint8(rng.bounded(256));
        for (auto &b : src.AcsSTAddr)
            b = quint8(rng.bounded(256));
        for (auto &m : src.AcsSTLevel)
            m = rng.generate64();
        src.UseTimes = rng.bounded(2);
        src.Times = int(rng.bounded(65536));
        src.EndDate = QDateTime(QDate(2000, 1, 1).addDays(rng.bounded(36500)),
                                QTime(0, 0).addSecs(int(rng.bounded(86400))));
        src.AllST = rng.bounded(2);
        src.CardLevel = int(rng.bounded(3));
        const QString s = MakeAcsString(src);
        ASSERT_EQ(s.size(), AcsStringLength);
        RAcsData d;
        ASSERT_TRUE(DecCode(d, s).ok());
        ASSERT_EQ(d, src) << s.toStdString();
    }
}

// Europe/Berlin skips 02:00 to 03:00 on 2031-03-30: end dates in that hour must neither be lost
// nor moved, by the access string, the card header or the month arithmetic.
class InADaylightSavingGap : public AccessString {
protected:
    // TZ is set before tzset() so that local time follows Berlin, and the old value is saved
    // first. The assert stops the test if the zone data lacks the gap, in which case 02:30 that
    // day would be a valid local time.
    void SetUp() override
    {
        FOldTz = qgetenv("TZ");
        FHadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        AccessString::SetUp();
        ASSERT_FALSE(QDateTime(QDate(2031, 3, 30), QTime(2, 30)).isValid()) << "no gap in this zone data";
    }
    // The clock is restored first, then TZ: it is unset again if it was unset before, rather than
    // left empty.
    void TearDown() override
    {
        AccessString::TearDown();
        if (FHadTz)
            qputenv("TZ", FOldTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    QByteArray FOldTz;
    bool FHadTz = false;
};

// 02:30 on the gap day must decode to a valid date-time with unchanged wall time and re-encode to
// the same string.
TEST_F(InADaylightSavingGap, EndDateSurvivesStringCardAndMonths)
{
    QString s = MakeAcsString(Base());
    s.replace(246, 14, QStringLiteral("20310330023000"));
    RAcsData d;
    ASSERT_TRUE(DecCode(d, s).ok());
    ASSERT_TRUE(d.EndDate.isValid());
    EXPECT_EQ(d.EndDate.date(), QDate(2031, 3, 30));
    EXPECT_EQ(d.EndDate.time(), QTime(2, 30));
    EXPECT_EQ(MakeAcsString(d), s);

    // The first five header bytes are the BCD of the year within the century, month, day, hour and
    // minute.
    const RAcsImage img = TICWrite::MakeAcsImage(1, d, 0);
    EXPECT_EQ(std::vector<quint8>(img.Sector0.begin(), img.Sector0.begin() + 5),
              (std::vector<quint8> {0x31, 0x03, 0x30, 0x02, 0x30}));
    RAcsData back;
    ASSERT_TRUE(TICWrite::ReadAcsImage(img, back));
    EXPECT_EQ(back.EndDate.date(), QDate(2031, 3, 30));
    // The card holds no seconds; the read gives second 1, as in the writer tests.
    EXPECT_EQ(back.EndDate.time(), QTime(2, 30, 1));

    // 2021-03-30 02:30 exists in Berlin, and 120 months later the wall time is still 02:30 inside
    // the gap.
    const QDateTime moved = AddMonths(QDateTime(QDate(2021, 3, 30), QTime(2, 30)), 120);
    EXPECT_EQ(moved.date(), QDate(2031, 3, 30));
    EXPECT_EQ(moved.time(), QTime(2, 30));
    // Outside the gap the program keeps local time.
    EXPECT_EQ(WallDateTime(QDate(2031, 3, 30), QTime(3, 30)).timeSpec(), Qt::LocalTime);
}

// CheckCardEndDate accepts 2000-01-01 00:00 through 2099-12-31. It rejects dates on either side
// and an invalid date-time, all with one message.
TEST(CardEndDate, OnlyYears2000To2099FitTheCard)
{
    // The message is a language text: a throwaway program folder holds the language file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetProgramDirForTest(dir.path());
    ResetLanguagesForTest();
    const struct {
        QDateTime date;
        bool fits;
    } cases[] = {
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59)), false},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), true},
        {QDateTime(QDate(2099, 12, 31), QTime(23, 59)), true},
        {QDateTime(QDate(2100, 1, 1), QTime(0, 0)), false},
        {QDateTime(), false},
    };
    for (const auto &c : cases) {
        const TStatus st = CheckCardEndDate(c.date);
        EXPECT_EQ(st.ok(), c.fits) << c.date.toString(Qt::ISODate).toStdString();
        if (!c.fits) {
            EXPECT_EQ(st.error(), QStringLiteral("有效期必须在 2000 年到 2099 年之间"));
        }
    }
    // Clearing both stops later tests from reading the language file in this folder, which is
    // deleted at the end of scope.
    SetProgramDirForTest(QString());
    ResetLanguagesForTest();
}

// SetDoor takes doors 1 to 384, and SetFloor takes slots 0 to 7 and floors 1 to 64. The four
// out-of-range calls leave a default record. Door 130 is bit 1 of byte 16, giving 0x02, and floor
// 64 is bit 63.
TEST(AcsAddressing, DoorsAndFloors)
{
    RAcsData d;
    SetDoor(d, 0);
    SetDoor(d, 385);
    SetFloor(d, 8, 1);
    SetFloor(d, 0, 65);
    EXPECT_EQ(d, RAcsData {}); // no bit for out-of-range addresses
    SetDoor(d, 130);
    EXPECT_EQ(d.AcsDoorAddr[16], 0x02);
    EXPECT_TRUE(HasDoor(d, 130));
    SetDoor(d, 130, false);
    EXPECT_FALSE(HasDoor(d, 130));
    SetFloor(d, 3, 64);
    EXPECT_EQ(d.AcsSTLevel[3], quint64(1) << 63);
    EXPECT_TRUE(HasFloor(d, 3, 64));
    EXPECT_FALSE(HasFloor(d, 2, 64));
}

} // namespace
