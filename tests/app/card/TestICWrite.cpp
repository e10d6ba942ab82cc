// The card writer service end to end: the real encoder library talking to the simulated encoder.

#include "UAllLanguage.h"
#include "UClock.h"
#include "UICWrite.h"
#include "UProgramDir.h"
#include "UResultLine.h"

#include "sim/EncoderSimulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace encodra::sim;

namespace {

// The sector the simulated cards are registered in and the encoder is authorised for; the master
// cards in the state test use it too.
constexpr int RegisterSector = 4;
const Serial CardSerial = {0x78, 0x56, 0x34, 0x12};
constexpr int CardNo = 0x345678; // the encoder's number of CardSerial
const Serial OtherSerial = {0x01, 0x02, 0x03, 0x04};

// Turns int literals into a byte vector, so expected card bytes read as one list.
std::vector<quint8> Bytes(std::initializer_list<int> values)
{
    std::vector<quint8> v;
    for (int x : values)
        v.push_back(quint8(x));
    return v;
}

// Copies count bytes starting at from, with no bounds check; callers stay within the array.
template<std::size_t N>
std::vector<quint8> Slice(const std::array<std::uint8_t, N> &a, std::size_t from, std::size_t count)
{
    return std::vector<quint8>(a.begin() + from, a.begin() + from + count);
}

// The permission of the worked example: door 1, elevator 5 with floors 1 and 2, every flag on.
RAcsData Example()
{
    RAcsData d;
    SetDoor(d, 1);
    d.AcsSTAddr[0] = 5;
    SetFloor(d, 0, 1);
    SetFloor(d, 0, 2);
    d.AllST = true;
    d.UseTimes = true;
    d.Times = 300;
    d.CardLevel = 1;
    d.EndDate = QDateTime(QDate(2031, 12, 31), QTime(23, 59));
    return d;
}

class CardWriter : public ::testing::Test {
protected:
    // A temporary program folder with freshly loaded languages gives every status text its
    // built-in default. The simulator gets one device holding a card registered with FSite and
    // authorised for it. The writer singleton is then rebuilt and must find that device.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        SetProgramDirForTest(FDir.path());
        ResetLanguagesForTest();
        auto &sim = EncoderSimulator::instance();
        sim.reset();
        FDevice = &sim.addDevice();
        FSite = passwordKey("530617");
        FDevice->placeCard(SimCard::registered(CardSerial, RegisterSector, FSite));
        FDevice->authorise(RegisterSector, FSite);
        ResetICWriteForTest();
        ASSERT_TRUE(ICWrite().FindUSBWrite());
    }
    // The clock is reset because some tests pin it, and the simulator reset drops the device
    // FDevice points to.
    void TearDown() override
    {
        ResetClock();
        EncoderSimulator::instance().reset();
        SetProgramDirForTest(QString());
        ResetLanguagesForTest();
    }

    // A copy of the card now on the device; tests call it only while a card lies there.
    SimCard Card() const { return FDevice->card().value(); }

    QTemporaryDir FDir;
    SimDevice *FDevice = nullptr;
    Key FSite {};
};

// The header holds the BCD end date at 0 to 4, the kind at 7, a random byte at 9 and the count 300
// = 0x012C at 11 and 12. Block 1 holds door bits (door 1 is 0x01), block 2 holds elevator
// addresses, and sector 1 holds floor masks, where floors 1 and 2 give 0x03.
TEST_F(CardWriter, PermissionCardImageAndReadBack)
{
    TICWrite &w = ICWrite();
    ASSERT_TRUE(w.USBWriteAcs(1, CardNo, Example()));
    EXPECT_EQ(w.USBResult(), 0);

    const SimCard card = Card();
    const SectorData &s0 = card.regSector(0);
    const SectorData &s1 = card.regSector(1);
    std::vector<quint8> header = Slice(s0, 0, 16);
    EXPECT_LE(header[9], 254);
    // Zeroed so the list comparison covers the other fifteen bytes, while the check above keeps it
    // at most 254.
    header[9] = 0; // the random byte
    EXPECT_EQ(header, Bytes({0x31, 0x12, 0x31, 0x23, 0x59, 0, 0, 0, 0x01, 0, 0x03, 0x01, 0x2C, 0, 0, 0}));
    EXPECT_EQ(Slice(s0, 16, 16), Bytes({0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(s0, 32, 16), Bytes({0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(s1, 0, 16), Bytes({0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(s1, 16, 32), std::vector<quint8>(32, 0));

    // Fields the card does not carry come back as the caller passed them.
    RAcsData back;
    back.AcsDoorAddr[16] = 0x02; // door 130
    back.AcsDoorAddr[40] = 0x10;
    back.AcsSTAddr[6] = 9;
    back.AcsSTLevel[7] = 0xABC;
    int cardno = 77;
    ASSERT_TRUE(w.USBReadAcs(cardno, back));
    // The read leaves the card number output untouched.
    EXPECT_EQ(cardno, 77);
    RAcsData expected = Example();
    // Minutes are stored but seconds are not, so the read sets second 1.
    expected.EndDate = QDateTime(QDate(2031, 12, 31), QTime(23, 59, 1));
    expected.AcsDoorAddr[16] = 0x02;
    expected.AcsDoorAddr[40] = 0x10;
    expected.AcsSTAddr[6] = 9;
    expected.AcsSTLevel[7] = 0xABC;
    EXPECT_EQ(back, expected);

    // Read as a time card: not one (kind 0), yet the outputs come from the header.
    quint8 y = 0, mo = 0, d = 0, wk = 0, h = 0, mi = 0, s = 0;
    EXPECT_FALSE(w.USBReadGetCardTime(y, mo, d, wk, h, mi, s));
    EXPECT_EQ(w.USBResult(), 0);
    // Each header byte is read as a time-card field and decoded from BCD, so the permission hour
    // 0x23 lands in wk and the minute 0x59 in h.
    EXPECT_EQ(std::vector<int>({y, mo, d, wk, h, mi, s}), std::vector<int>({31, 12, 31, 23, 59, 0, 0}));
}

// Of eight elevator slots only 0 to 5 are written: addresses go to block 2 and masks go to sector
// 1 at 8 bytes each. Door bits come back only for the door numbers that have a place on the card.
TEST_F(CardWriter, OnlySixElevatorsAndTheDoorsWithAPlaceReachTheCard)
{
    RAcsData d;
    for (int slot = 0; slot < 8; ++slot) {
        d.AcsSTAddr[slot] = quint8(10 + slot);
        d.AcsSTLevel[slot] = 0x0102030405060708ull * quint64(slot + 1);
    }
    for (int door : {128, 129, 130, 176, 177, 256, 257, 384})
        SetDoor(d, door);
    d.EndDate = QDateTime(QDate(2030, 6, 15), QTime(8, 30, 45));
    TICWrite &w = ICWrite();
    ASSERT_TRUE(w.USBWriteAcs(70001, CardNo, d));

    const SimCard card = Card();
    // 70001 is written as 70000 = 0x011170, big-endian.
    EXPECT_EQ(Slice(card.regSector(0), 13, 3), Bytes({0x01, 0x11, 0x70})); // holder 70001 - 1
    EXPECT_EQ(Slice(card.regSector(0), 32, 6), Bytes({10, 11, 12, 13, 14, 15}));
    // Mask (slot+1) * 0x0102030405060708 has low byte 8*(slot+1), and the card stores that byte
    // first.
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(card.regSector(1)[slot * 8], quint8(8 * (slot + 1))) << slot; // least significant first

    RAcsData back;
    int cardno = 0;
    ASSERT_TRUE(w.USBReadAcs(cardno, back));
    // The written 45 seconds come back as 1.
    EXPECT_EQ(back.EndDate, QDateTime(QDate(2030, 6, 15), QTime(8, 30, 1)));
    EXPECT_EQ(back.AcsSTAddr[6], 0);
    EXPECT_EQ(back.AcsSTAddr[7], 0);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(back.AcsSTLevel[slot], d.AcsSTLevel[slot]) << slot;
    EXPECT_EQ(back.AcsSTLevel[6], 0u);
    for (int door : {128, 177, 256})
        EXPECT_TRUE(HasDoor(back, door)) << door;
    for (int door : {129, 130, 176, 257, 384})
        EXPECT_FALSE(HasDoor(back, door)) << door;
}

// A blacklist card puts its kind, 11, at header byte 7 and at block 1 byte 0, followed by 24-bit
// big-endian numbers: 100 is 00 00 64 and 70000 is 01 11 70.
TEST_F(CardWriter, BlacklistAndTimeCards)
{
    TICWrite &w = ICWrite();
    ASSERT_TRUE(w.USBWriteBlackCard(CardNo, 11, 100, 70000, 0, 0, 0));
    EXPECT_EQ(Slice(Card().regSector(0), 0, 16), Bytes({0, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(Card().regSector(0), 16, 16),
              Bytes({0x0B, 0x00, 0x00, 0x64, 0x01, 0x11, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A time card writes the pinned clock into the header as BCD, and the read returns the same
    // seven values.
    SetClockForTest([] { return QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)); }); // a Wednesday
    ASSERT_TRUE(w.USBWiteTime(CardNo));
    EXPECT_EQ(Slice(Card().regSector(0), 0, 16),
              Bytes({0x31, 0x12, 0x31, 0x04, 0x23, 0x59, 0x58, 0x03, 0x00, 0xEA, 0, 0, 0, 0, 0, 0}));

    quint8 y = 0, mo = 0, d = 0, wk = 0, h = 0, mi = 0, s = 0;
    ASSERT_TRUE(w.USBReadGetCardTime(y, mo, d, wk, h, mi, s));
    EXPECT_EQ(std::vector<int>({y, mo, d, wk, h, mi, s}), std::vector<int>({31, 12, 31, 4, 23, 59, 58}));

    // A time card leaves block 1 as it was: read as a blacklist card it still shows the old list.
    quint8 act = 0;
    int c[5] = {-1, -1, -1, -1, -1};
    ASSERT_TRUE(w.USBReadBlackCard(act, c[0], c[1], c[2], c[3], c[4]));
    EXPECT_EQ(act, 11);
    EXPECT_EQ(std::vector<int>(c, c + 5), std::vector<int>({100, 70000, 0, 0, 0}));

    // Not a permission card: false, the record untouched, yet the status says success.
    RAcsData untouched = Example();
    int cardno = 0;
    EXPECT_FALSE(w.USBReadAcs(cardno, untouched));
    EXPECT_EQ(w.USBResult(), 0);
    EXPECT_EQ(untouched, Example());
}

// Block 1 kind 5 makes the read return false with status 0 and the success text. Even so, act and
// the first number are filled, and 01 00 00 reads as 0x010000.
TEST_F(CardWriter, BlockOneOfAnotherKindIsNoBlacklistCard)
{
    SimCard card = SimCard::registered(CardSerial, RegisterSector, FSite);
    card.regSector(0)[16] = 0x05;
    card.regSector(0)[17] = 0x01;
    FDevice->placeCard(card);
    quint8 act = 0;
    int c[5] = {};
    EXPECT_FALSE(ICWrite().USBReadBlackCard(act, c[0], c[1], c[2], c[3], c[4]));
    EXPECT_EQ(ICWrite().USBResult(), 0);
    EXPECT_EQ(ICWrite().GetLastErrorString(), QStringLiteral("操作成功"));
    EXPECT_EQ(act, 5);
    EXPECT_EQ(c[0], 0x010000);
}

// Once `reports` output reports have arrived, inject() runs (the simulator is thread-safe).
// Returns what the operation returned.
template<class I, class F> bool AfterReports(SimDevice &device, std::size_t reports, I inject, F write)
{
    // Clearing first means the count starts with this operation's reports.
    device.clearReceivedReports();
    // The watcher polls every millisecond for at most ten seconds and then injects anyway, so a
    // missing report delays the fault but cannot hang the test. inject is copied into the thread,
    // while the device is shared.
    std::thread watcher([&device, reports, inject] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (device.receivedReports().size() < reports && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inject();
    });
    // The write runs on this thread while the watcher waits; joining before returning ensures
    // inject has run before the caller checks anything.
    const bool written = write();
    watcher.join();
    return written;
}

// The report of the second write is refused: its serial check and the first write (and the
// serial check before it) have arrived.
template<class F> bool FailSecondWrite(SimDevice &device, F write)
{
    return AfterReports(device, 3, [&device] { device.injectFault(Fault::WriteFails); }, write);
}

// Status 8 is injected once the serial check has arrived, so the first sector write is refused.
// The writer stops there, sends nothing more and leaves sector 0 as it was.
TEST_F(CardWriter, FailureAtTheFirstSectorWriteChangesNothing)
{
    const SimCard before = Card();
    TICWrite &w = ICWrite();
    EXPECT_FALSE(AfterReports(*FDevice, 1, [this] { FDevice->injectStatus(8); },
                              [&] { return w.USBWriteAcs(1, CardNo, Example()); }));
    EXPECT_EQ(w.USBResult(), 8);
    EXPECT_EQ(w.GetLastErrorString(), QStringLiteral("写扇区失败"));
    EXPECT_EQ(FDevice->receivedReports().size(), 2u); // the serial check and the refused write
    EXPECT_EQ(Card().regSector(0), before.regSector(0));
}

// Every write goes to the card meant: another card on the field gets nothing, one swapped
// between the two parts leaves the first incomplete, a swap before the read-back is no proof.
TEST_F(CardWriter, WritesOnlyToTheCardMeant)
{
    // Each case places a fresh first card, and swapCardAfter puts other on the field after the
    // given number of output reports. removedCard then returns the card taken off.
    TICWrite &w = ICWrite();
    const SimCard other = SimCard::registered(OtherSerial, RegisterSector, FSite);
    struct RCase {
        const char *name;
        int swapAfter; // output reports before the other card lies there
        bool firstIncomplete; // the first card got a part
    };
    const RCase cases[] = {
        {"other card from the start", 0, false},
        {"swapped before the second part", 2, true},
    };
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.name);
        FDevice->placeCard(SimCard::registered(CardSerial, RegisterSector, FSite));
        FDevice->swapCardAfter(c.swapAfter, other);
        // A different card on the field stops the write with CardSwapped. CardIncomplete is set
        // only when the first part had already reached the first card.
        EXPECT_FALSE(w.USBWriteAcs(1, CardNo, Example()));
        EXPECT_EQ(w.USBResult(), TICWrite::CardSwapped);
        EXPECT_EQ(w.CardIncomplete(), c.firstIncomplete);
        EXPECT_TRUE(w.GetLastErrorString().startsWith(QStringLiteral("卡片已更换，未写入")));
        EXPECT_EQ(Card().regSector(0), other.regSector(0)); // the other card got nothing
        EXPECT_EQ(Card().regSector(1), other.regSector(1));
        const SimCard first = FDevice->removedCard().value();
        // The first part reached the first card exactly when its header shows the access kind and
        // byte 8 as Example() writes it.
        EXPECT_EQ(first.regSector(0)[7] == CardKindAccess && first.regSector(0)[8] == 1, c.firstIncomplete);
    }

    // Blacklist and time cards likewise.
    FDevice->placeCard(other);
    EXPECT_FALSE(w.USBWriteBlackCard(CardNo, CardKindBlack, 100, 0, 0, 0, 0));
    EXPECT_EQ(w.USBResult(), TICWrite::CardSwapped);
    EXPECT_FALSE(w.USBWiteTime(CardNo));
    EXPECT_EQ(w.USBResult(), TICWrite::CardSwapped);
    EXPECT_EQ(Card().regSector(0), other.regSector(0));

    // Written whole, then swapped before the read-back: not proven.
    FDevice->placeCard(SimCard::registered(CardSerial, RegisterSector, FSite));
    ASSERT_TRUE(w.USBWriteAcs(1, CardNo, Example()));
    // USBVerifyAcs reads the card back; with the card swapped it reports CardSwapped instead of a
    // match.
    EXPECT_TRUE(w.USBVerifyAcs(CardNo));
    FDevice->placeCard(other);
    EXPECT_FALSE(w.USBVerifyAcs(CardNo));
    EXPECT_EQ(w.USBResult(), TICWrite::CardSwapped);

    // A blacklist card counts only when read back: swapped after both writes, it is not.
    FDevice->placeCard(SimCard::registered(CardSerial, RegisterSector, FSite));
    // Four reports cover both writes, so the swap lands just before the read-back.
    FDevice->swapCardAfter(4, other);
    EXPECT_FALSE(w.USBWriteBlackCard(CardNo, CardKindBlack, 100, 0, 0, 0, 0));
    EXPECT_EQ(w.USBResult(), TICWrite::CardSwapped);
    EXPECT_TRUE(w.CardIncomplete());
}

// A card whose second part failed mixes new and old data: the writer says to write it again.
TEST_F(CardWriter, FailureAtTheSecondWriteLeavesTheCardIncomplete)
{
    TICWrite &w = ICWrite();
    // Changing the count and adding floor 40 makes the old and new data differ in both sectors.
    RAcsData old = Example();
    old.Times = 1;
    SetFloor(old, 0, 40);
    ASSERT_TRUE(w.USBWriteAcs(1, CardNo, old));
    const SectorData oldFloors = Card().regSector(1);

    // The second write fails with status 15. CardIncomplete is set, and its text replaces the
    // status text.
    EXPECT_FALSE(FailSecondWrite(*FDevice, [&] { return w.USBWriteAcs(1, CardNo, Example()); }));
    EXPECT_EQ(w.USBResult(), 15);
    EXPECT_TRUE(w.CardIncomplete());
    EXPECT_EQ(w.GetLastErrorString(), QStringLiteral("卡片未写完整，请重新写卡"));
    // 0x2C is the low byte of 300, so the header is new, while sector 1 still carries floor 40
    // from the old data.
    EXPECT_EQ(Card().regSector(0)[12], 0x2C); // the new count, 300
    EXPECT_EQ(Card().regSector(1), oldFloors);

    // The next operation describes itself again.
    int cardno = 0;
    // Any following operation clears the flag and sets its own text.
    ASSERT_TRUE(w.USBReadCardno(cardno));
    EXPECT_FALSE(w.CardIncomplete());
    EXPECT_EQ(w.GetLastErrorString(), QStringLiteral("操作成功"));

    // A blacklist card: the new kind in block 0 over the old list in block 1.
    ASSERT_TRUE(w.USBWriteBlackCard(CardNo, CardKindBlack, 100, 0, 0, 0, 0));
    EXPECT_FALSE(FailSecondWrite(*FDevice, [&] { return w.USBWriteBlackCard(CardNo, CardKindCancelBlack, 7, 0, 0, 0, 0); }));
    EXPECT_TRUE(w.CardIncomplete());
    EXPECT_EQ(w.GetLastErrorString(), QStringLiteral("卡片未写完整，请重新写卡"));
    EXPECT_EQ(Card().regBlock(0, 0)[7], CardKindCancelBlack);
    EXPECT_EQ(Card().regBlock(0, 1)[0], CardKindBlack);

    // A failure at the first part leaves the card as it was: an ordinary failure.
    FDevice->injectFault(Fault::WriteFails);
    // With the fault in place from the start, the first part fails, nothing partial is left, and
    // the text is the plain status 15 text.
    EXPECT_FALSE(w.USBWriteBlackCard(CardNo, CardKindBlack, 100, 0, 0, 0, 0));
    EXPECT_FALSE(w.CardIncomplete());
    EXPECT_EQ(w.GetLastErrorString(), QStringLiteral("WriteFile()失败"));
}

// A card registered under another password fails authentication with status 4, and the caller's
// record is not touched.
TEST_F(CardWriter, CardOfAnotherSite)
{
    FDevice->placeCard(SimCard::registered(CardSerial, RegisterSector, passwordKey("111111")));
    RAcsData v = Example();
    int cardno = 0;
    TICWrite &w = ICWrite();
    EXPECT_FALSE(w.USBReadAcs(cardno, v));
    EXPECT_EQ(w.USBResult(), 4);
    EXPECT_EQ(w.GetLastErrorString(), QStringLiteral("验证密码失败"));
    EXPECT_EQ(v, Example());
}

// After a power cycle the search still succeeds, but writes fail with status 13 until the encoder
// is authorised again.
TEST_F(CardWriter, EncoderThatLostItsAuthorisation)
{
    FDevice->powerCycle();
    TICWrite &w = ICWrite();
    ASSERT_TRUE(w.FindUSBWrite());
    EXPECT_FALSE(w.USBWriteBlackCard(CardNo, 12, 1, 2, 3, 4, 5));
    EXPECT_EQ(w.USBResult(), 13);
    EXPECT_EQ(w.GetLastErrorString(), QStringLiteral("发卡器未授权"));
}

// The number comes from the serial as in TCOMTool. With no card the read gives status 1, and
// cardno keeps its last value.
TEST_F(CardWriter, CardNumberFromTheSerial)
{
    TICWrite &w = ICWrite();
    int cardno = -1;
    ASSERT_TRUE(w.USBReadCardno(cardno));
    EXPECT_EQ(cardno, 3430008);
    FDevice->removeCard();
    EXPECT_FALSE(w.USBReadCardno(cardno));
    EXPECT_EQ(w.USBResult(), 1);
    EXPECT_EQ(cardno, 3430008);
}

// A five-character password is refused with status -1 before any report reaches the encoder. Next,
// a blank card becomes the master card, which authorises the encoder. Another blank card is then
// registered and unregistered. After USBUnAuthWriter, registration fails with 13.
TEST_F(CardWriter, MasterCardAndRegistration)
{
    TICWrite &w = ICWrite();
    FDevice->clearReceivedReports();
    EXPECT_FALSE(w.USBRegistMainCard(RegisterSector, QStringLiteral("53061")));
    EXPECT_EQ(w.USBResult(), -1);
    EXPECT_EQ(w.GetLastErrorString(), QStringLiteral("操作失败"));
    EXPECT_TRUE(FDevice->receivedReports().empty());

    FDevice->deauthorise();
    FDevice->placeCard(SimCard::blank({1, 2, 3, 4}));
    ASSERT_TRUE(w.USBRegistMainCard(RegisterSector, QStringLiteral("530617")));
    EXPECT_EQ(Card().state, CardState::Master);
    ASSERT_TRUE(w.USBAuthWriter());
    EXPECT_TRUE(FDevice->authorised());

    FDevice->placeCard(SimCard::blank({5, 6, 7, 8}));
    ASSERT_TRUE(w.USBRegistICCard());
    EXPECT_EQ(Card().state, CardState::Registered);
    ASSERT_TRUE(w.USBUnRegistICCard());
    EXPECT_EQ(Card().state, CardState::Blank);

    ASSERT_TRUE(w.USBUnAuthWriter());
    EXPECT_FALSE(w.USBRegistICCard());
    EXPECT_EQ(w.USBResult(), 13);
}

// After the reset there is no device, so the search and BeUSB fail and an operation fails with
// status 15; later searches keep that status.
TEST_F(CardWriter, NoEncoder)
{
    EncoderSimulator::instance().reset();
    TICWrite &w = ICWrite();
    EXPECT_FALSE(w.FindUSBWrite());
    EXPECT_FALSE(w.BeUSB());
    EXPECT_FALSE(w.USBAuthWriter());
    EXPECT_EQ(w.USBResult(), 15);
    EXPECT_EQ(w.GetLastErrorString(), QStringLiteral("WriteFile()失败"));
    EXPECT_FALSE(w.FindUSBWrite());
    EXPECT_EQ(w.USBResult(), 15); // a search leaves the status alone
}

// Codes -1 to 16 have texts except 14, and CardSwapped and VerifyDiffers have their own. Every
// other code gives an empty string.
TEST_F(CardWriter, StatusTexts)
{
    const struct {
        int code;
        const char16_t *text;
    } cases[] = {
        {-1, u"操作失败"},
        {0, u"操作成功"},
        {1, u"寻卡失败"},
        {2, u"防碰撞失败"},
        {3, u"选卡失败"},
        {4, u"验证密码失败"},
        {5, u"读块失败"},
        {6, u"写块失败"},
        {7, u"读扇区失败"},
        {8, u"写扇区失败"},
        {9, u"修改扇区密码失败"},
        {10, u"参数设置错误"},
        {11, u"注册错误"},
        {12, u"注销错误"},
        {13, u"发卡器未授权"},
        {14, u""},
        {15, u"WriteFile()失败"},
        {16, u"ReadFile()失败"},
        {17, u""},
        {TICWrite::CardSwapped, u"卡片已更换，未写入"},
        {TICWrite::VerifyDiffers, u"读回校验不一致"},
        {-4, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TICWrite::USBResultText(c.code), QString::fromUtf16(c.text)) << c.code;
}

// The language file lies in LanguagePath() with section Quillon and keys USBCmdResult followed by
// the code. ResetLanguagesForTest makes the program read it again, and a key present in the file
// wins over the default.
TEST_F(CardWriter, StatusTextsComeFromTheLanguageFile)
{
    const QString folder = LangTypes().LanguagePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/Quillon.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Quillon]\nUSBCmdResult8=Sector write failed\n");
    file.close();
    ResetLanguagesForTest();
    EXPECT_EQ(TICWrite::USBResultText(8), QStringLiteral("Sector write failed"));
    EXPECT_EQ(TICWrite::USBResultText(13), QStringLiteral("发卡器未授权"));
    // A missing key is written back with its default.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("USBCmdResult13=发卡器未授权")));
}

// Bytes 11 and 12 hold the count big-endian, clamped to 0..65535: 70000 gives FF FF and -1 gives
// 00 00. Bytes 13 to 15 hold the holder number in 24 bits: index 1 gives 00 00 00 and index -5
// gives FF FF FB.
TEST(CardImage, HolderNumberAndCount)
{
    const struct {
        int index, times;
        std::vector<quint8> bytes11to15;
    } cases[] = {
        {1, 0, Bytes({0, 0, 0, 0, 0})},
        {0, 65535, Bytes({0xFF, 0xFF, 0, 0, 0})},
        {-5, 70000, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFB})}, // counts above 16 bits keep the largest
        {16777217, -1, Bytes({0, 0, 0, 0, 0})}, // the 24 low bits of 16777216
    };
    for (const auto &c : cases) {
        RAcsData d;
        d.Times = c.times;
        const RAcsImage img = TICWrite::MakeAcsImage(c.index, d, 0);
        EXPECT_EQ(Slice(img.Sector0, 11, 5), c.bytes11to15) << c.index;
    }
}

// 0x02 at byte 1 makes the BCD date 31 February. ReadAcsImage still returns true and decodes the
// count, but it keeps the caller's end date.
TEST(CardImage, ImpossibleDateOnTheCardKeepsTheCallersEndDate)
{
    RAcsImage img = TICWrite::MakeAcsImage(1, Example(), 0);
    img.Sector0[1] = 0x02; // 31 February
    RAcsData v;
    v.EndDate = QDateTime(QDate(2029, 5, 6), QTime(7, 8, 9));
    ASSERT_TRUE(TICWrite::ReadAcsImage(img, v));
    EXPECT_EQ(v.EndDate, QDateTime(QDate(2029, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(v.Times, 300);
}

} // namespace

namespace {

// ResultLineText drops the (&O) marker and leaves out the operation prefix when the operation is
// empty. On failure it puts a nonzero status's text before 操作失败！ with two spaces, and statuses 1,
// 11 and 16 add a hint after two more spaces.
TEST(ResultLine, NamesTheOperationAndExplainsPuzzlingStatuses)
{
    QTemporaryDir dir;
    SetProgramDirForTest(dir.path());
    ResetLanguagesForTest();
    struct RCase {
        const char *Operation;
        bool Ok;
        int Status;
        const char *Text;
    };
    const RCase cases[] = {
        {"制作母卡", true, 0, "制作母卡：操作成功！"},
        {"确定(&O)", true, 0, "确定：操作成功！"},
        {"", true, 0, "操作成功！"},
        {"写入权限", false, 0, "写入权限：操作失败！"},
        {"写入权限", false, 6, "写入权限：写块失败  操作失败！"},
        {"空白卡片注册", false, 11, "空白卡片注册：注册错误  操作失败！  卡片不是空白卡？"},
        {"发卡器授权", false, 16, "发卡器授权：ReadFile()失败  操作失败！  发卡器无应答，请检查连接"},
        {"读时间卡", false, 1, "读时间卡：寻卡失败  操作失败！  发卡器上没有卡片？"},
    };
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ResultLineText(QString::fromUtf8(c.Operation), c.Ok, c.Status), QString::fromUtf8(c.Text));
    }
    // The hints are language texts.
    EXPECT_EQ(
        MsgLang().ReadStr(QStringLiteral("Quillon"), QStringLiteral("USBCmdHint11")).value_or(QString()),
        QString::fromUtf8("卡片不是空白卡？"));
    SetProgramDirForTest(QString());
    ResetLanguagesForTest();
}

// Serial of the master cards placed in the state test.
const Serial MasterSerialForState = {0x01, 0x02, 0x03, 0x04};

// EncoderState tracks only what the program saw. A search gives esFound and a successful
// authorisation gives esAuthorised. A later search or a status 13 drops back to esFound, and a
// failed search gives esNotFound.
TEST_F(CardWriter, EncoderStateAsFarAsTheProgramKnows)
{
    EXPECT_EQ(ICWrite().EncoderState(), esFound); // authorised or not, a search cannot tell
    FDevice->placeCard(SimCard::master(MasterSerialForState, RegisterSector, FSite));
    ASSERT_TRUE(ICWrite().USBAuthWriter());
    EXPECT_EQ(ICWrite().EncoderState(), esAuthorised);
    FDevice->powerCycle(); // the encoder forgets its authorisation
    ASSERT_TRUE(ICWrite().FindUSBWrite());
    EXPECT_EQ(ICWrite().EncoderState(), esFound);
    FDevice->placeCard(SimCard::master(MasterSerialForState, RegisterSector, FSite));
    ASSERT_TRUE(ICWrite().USBAuthWriter());
    FDevice->deauthorise(); // lost behind the program's back
    FDevice->placeCard(SimCard::blank(CardSerial));
    EXPECT_FALSE(ICWrite().USBRegistICCard());
    EXPECT_EQ(ICWrite().USBResult(), 13);
    EXPECT_EQ(ICWrite().EncoderState(), esFound);
    EncoderSimulator::instance().reset();
    EXPECT_FALSE(ICWrite().FindUSBWrite());
    EXPECT_EQ(ICWrite().EncoderState(), esNotFound);
    EXPECT_EQ(EncoderStateText(esNotFound), QString::fromUtf8("发卡器：未找到"));
}

} // namespace
