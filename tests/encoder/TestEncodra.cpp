// The real libEncodra.so driven against the encoder simulator.
#include "EncoderSimulator.h"
#include "Encodra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

using namespace encodra::sim;

namespace {

// Status returned when the report cannot be sent (see the WriteFails fault below). The next
// constant is the status when no answer arrives (NoAnswer).
constexpr std::uint8_t kWriteFailed = 15;
constexpr std::uint8_t kReadFailed = 16;

// Site password as a key, used to register the site card and to authorise the device; xorOf builds
// MainCardReg's check byte from it.
const Key kPassword = passwordKey("530617");
const Key kKey = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Key kNewKey = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
const Serial kSerial = {0x12, 0x34, 0x56, 0x78};

// Counts up from `first`, wrapping at 256. For example, ramp<16>(0x10) gives 0x10..0x1F. Distinct
// ramps keep the copied bytes apart from the 0xEE priming.
template<std::size_t N> std::array<std::uint8_t, N> ramp(std::uint8_t first)
{
    std::array<std::uint8_t, N> bytes {};
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

const auto kData16 = ramp<16>(0x10);
const auto kData48 = ramp<48>(0x40);

// Every test starts from a reset simulator holding one matching device, with the channel to it
// already opened by a successful search.
class EncodraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator is a process-wide instance, so devices and faults left by an earlier test
        // must be cleared first.
        sim().reset();
        m_device = &sim().addDevice();
        ASSERT_EQ(FindTheDevice(), 1);
    }
    static EncoderSimulator &sim() { return EncoderSimulator::instance(); }
    SimDevice &device() { return *m_device; }

    // Fills report bytes 2..58 with `fill` (the longest command) and returns the report sent.
    Report primeOutput(std::uint8_t fill)
    {
        std::array<std::uint8_t, 48> data;
        data.fill(fill);
        const Key key = {fill, fill, fill, fill, fill, fill};
        WriteCardSetion(fill, key.data(), fill, data.data(), 48);
        Report report = device().lastReport();
        for (std::size_t i = 2; i <= 9; ++i)
            EXPECT_EQ(report.at(i), fill);
        return report;
    }

    // Points into the simulator's device list, which owns the device.
    SimDevice *m_device = nullptr;
};

// ---- report layout of every command ----

struct Field {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

// One command: a name for the test title, the call that sends it, the command code expected in
// byte 1, and the argument fields expected at fixed offsets.
struct LayoutCase {
    const char *name;
    std::function<void()> call;
    std::uint8_t code;
    std::vector<Field> fields;
};

std::vector<std::uint8_t> bytesOf(const std::uint8_t *data, std::size_t count)
{
    return {data, data + count};
}

// Sector XORed with each of the six password bytes. MainCardReg sends this as its check byte, in
// report byte 17.
std::uint8_t xorOf(std::uint8_t sector, const Key &password)
{
    std::uint8_t check = sector;
    for (const auto b : password)
        check ^= b;
    return check;
}

// googletest prints parameters through this overload, so failures name the command.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncodraLayout : public EncodraTest, public ::testing::WithParamInterface<LayoutCase> { };

TEST_P(EncodraLayout, FieldsByteByByte)
{
    const LayoutCase &c = GetParam();
    // The priming report is cleared before the call, so exactly one report (the command's) is
    // counted. It is 65 bytes: a report ID of 0 plus 64 bytes.
    primeOutput(0xEE);
    device().clearReceivedReports();
    c.call();
    const auto reports = device().receivedReports();
    ASSERT_EQ(reports.size(), 1u);
    const Report &report = reports.front();
    ASSERT_EQ(report.size(), 65u);
    EXPECT_EQ(report[0], 0) << "report ID";
    EXPECT_EQ(report[1], c.code);
    for (const Field &field : c.fields) {
        for (std::size_t i = 0; i < field.bytes.size(); ++i)
            EXPECT_EQ(report[field.offset + i], field.bytes[i]) << "byte " << field.offset + i;
    }
}

// Shared output buffer for the read calls. At 48 bytes it holds the largest read.
std::array<std::uint8_t, 48> gOut48;

INSTANTIATE_TEST_SUITE_P(
    AllCommands, EncodraLayout,
    ::testing::Values(
        LayoutCase {"ReadCardSNR", [] { ReadCardSNR(gOut48.data()); }, 0x60, {}},
        LayoutCase {"MainCardReg",
                    [] { MainCardReg(0x104, kPassword.data()); },
                    0x61,
                    {{2, {0, 0, 4}},
                     {5, bytesOf(kPassword.data(), 6)},
                     {11, {0, 0, 0, 0, 0, 0, xorOf(4, kPassword)}}}},
        LayoutCase {"MainCardCan", [] { MainCardCan(); }, 0x62, {}},
        LayoutCase {"ReaderAuth", [] { ReaderAuth(); }, 0x63, {}},
        LayoutCase {"ReaderReAuth", [] { ReaderReAuth(); }, 0x64, {}},
        LayoutCase {"CardRegister", [] { CardRegister(); }, 0x67, {}},
        LayoutCase {"CardCancell", [] { CardCancell(); }, 0x68, {}},
        LayoutCase {"WriteRegCardBlock",
                    [] { WriteRegCardBlock(1, 2, kData16.data(), 16); },
                    0x69,
                    {{2, {1, 2, 16}}, {5, bytesOf(kData16.data(), 16)}}},
        LayoutCase {
            "ReadRegCardBlock", [] { ReadRegCardBlock(1, 0x102, gOut48.data()); }, 0x6A, {{2, {1, 2}}}},
        LayoutCase {"WriteRegCardSetion",
                    [] { WriteRegCardSetion(1, kData48.data(), 48); },
                    0x6B,
                    {{2, {1, 48}}, {4, bytesOf(kData48.data(), 48)}}},
        LayoutCase {"ReadRegCardSetion", [] { ReadRegCardSetion(1, gOut48.data()); }, 0x6C, {{2, {1}}}},
        LayoutCase {
            "WriteCardBlock",
            [] { WriteCardBlock(0x60, kKey.data(), 7, 1, kData16.data(), 16); },
            0x80,
            {{2, {0x60}}, {3, bytesOf(kKey.data(), 6)}, {9, {7, 1, 16}}, {12, bytesOf(kData16.data(), 16)}}},
        LayoutCase {"ReadCardBlock",
                    [] { ReadCardBlock(0x61, kKey.data(), 7, 2, gOut48.data()); },
                    0x81,
                    {{2, {0x61}}, {3, bytesOf(kKey.data(), 6)}, {9, {7, 2}}}},
        LayoutCase {
            "WriteCardSetion",
            [] { WriteCardSetion(0x60, kKey.data(), 9, kData48.data(), 48); },
            0x82,
            {{2, {0x60}}, {3, bytesOf(kKey.data(), 6)}, {9, {9, 48}}, {11, bytesOf(kData48.data(), 48)}}},
        LayoutCase {"ReadCardSetion",
                    [] { ReadCardSetion(0x60, kKey.data(), 9, gOut48.data()); },
                    0x83,
                    {{2, {0x60}}, {3, bytesOf(kKey.data(), 6)}, {9, {9}}}},
        LayoutCase {
            "SetCardSetionKey",
            [] { SetCardSetionKey(0x60, kKey.data(), 9, 0x7F, kNewKey.data()); },
            0x84,
            {{2, {0x60}}, {3, bytesOf(kKey.data(), 6)}, {9, {9, 0x7F}}, {11, bytesOf(kNewKey.data(), 6)}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the shared output buffer ----

TEST_F(EncodraTest, UnnamedBytesKeepWhatEarlierCommandsLeft)
{
    Report before = primeOutput(0xEE);
    // ReadCardSNR changes only the command byte, so the report equals the primed one with byte 1
    // set to 0x60.
    ReadCardSNR(nullptr);
    Report after = device().lastReport();
    before[1] = 0x60;
    EXPECT_EQ(after, before);

    // MainCardReg clears 2, 3 and 11..16 whatever was there; its check byte covers only sector and
    // password; 18 onward keep the earlier bytes.
    MainCardReg(4, kPassword.data());
    after = device().lastReport();
    EXPECT_EQ(after[2], 0);
    EXPECT_EQ(after[3], 0);
    for (std::size_t i = 11; i <= 16; ++i)
        EXPECT_EQ(after[i], 0) << i;
    EXPECT_EQ(after[17], xorOf(4, kPassword));
    for (std::size_t i = 18; i <= 58; ++i)
        EXPECT_EQ(after[i], 0xEE) << i;
    EXPECT_EQ(after[59], 0) << "never written";
}

struct CopyCase {
    // copied is how many data bytes the command should place in the report.
    bool sector; // WriteRegCardSetion, else WriteRegCardBlock
    int length;
    std::size_t copied;
};

void PrintTo(const CopyCase &c, std::ostream *os)
{
    *os << (c.sector ? "sector" : "block") << " length " << c.length;
}

class EncodraCopyN : public EncodraTest, public ::testing::WithParamInterface<CopyCase> { };

TEST_P(EncodraCopyN, CopiesAtMostTheLimitAndSendsTheLengthByte)
{
    const CopyCase &c = GetParam();
    const Report before = primeOutput(0xEE);
    // 64 source bytes, so a length above the command's limit never reads past the array.
    std::array<std::uint8_t, 64> data = ramp<64>(0x80);
    std::size_t start = 0;
    std::size_t limit = 0;
    std::size_t lengthByte = 0;
    if (c.sector) {
        WriteRegCardSetion(0, data.data(), c.length);
        // Sector data starts at byte 4, holds at most 48 bytes, and its length byte is byte 3. For
        // a block it is byte 5, 16 bytes and byte 4.
        start = 4, limit = 48, lengthByte = 3;
    } else {
        WriteRegCardBlock(0, 0, data.data(), c.length);
        start = 5, limit = 16, lengthByte = 4;
    }
    const Report after = device().lastReport();
    // The length byte carries the caller's length even when the copy is clipped. A block of length
    // 20 sends 20 but copies 16, and 0x130 sends its low byte 0x30.
    EXPECT_EQ(after[lengthByte], std::uint8_t(c.length));
    for (std::size_t i = start; i < start + limit; ++i) {
        // Bytes past the copied count keep what the priming left, 0xEE.
        const std::uint8_t expected = i < start + c.copied ? data[i - start] : before[i];
        EXPECT_EQ(after[i], expected) << "byte " << i;
    }
    for (std::size_t i = start + limit; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "byte " << i;
}

// Blocks clip at 16 and sectors at 48. A sector length of 0x130 copies 48 because only its low
// byte, 48, is used.
INSTANTIATE_TEST_SUITE_P(Lengths, EncodraCopyN,
                         ::testing::Values(CopyCase {false, 0, 0}, CopyCase {false, 16, 16},
                                           CopyCase {false, 20, 16}, CopyCase {false, 48, 16},
                                           CopyCase {true, 0, 0}, CopyCase {true, 16, 16},
                                           CopyCase {true, 20, 20}, CopyCase {true, 48, 48},
                                           CopyCase {true, 0x130, 48} /* only the low byte counts */));

TEST_F(EncodraTest, NullDataPointersCopyNothing)
{
    const Report before = primeOutput(0xEE);
    // A null data pointer still sends the command, and the simulator answers 13, its
    // not-authorised status. Bytes 4..51 stay as primed.
    EXPECT_EQ(WriteRegCardSetion(0, nullptr, 48), 13);
    Report after = device().lastReport();
    EXPECT_TRUE(std::equal(before.begin() + 4, before.begin() + 52, after.begin() + 4));
    MainCardReg(4, nullptr);
    WriteCardBlock(0, nullptr, 1, 0, nullptr, 16);
    SetCardSetionKey(0, nullptr, 1, 0, nullptr);
    // Five reports: the priming one plus the four commands above, so none of the null-pointer
    // calls is dropped.
    EXPECT_EQ(device().receivedReports().size(), 5u);
    // Reads with a null buffer still send and pass on the device's status: 1 for no card, 13 for
    // not authorised.
    EXPECT_EQ(ReadCardSNR(nullptr), 1);
    EXPECT_EQ(ReadRegCardBlock(0, 0, nullptr), 13);
    EXPECT_EQ(ReadCardSetion(0, nullptr, 0, nullptr), 1);
}

// ---- read commands and their buffers ----

using ReadCall = std::uint8_t (*)(std::uint8_t *);

struct ReadCase {
    const char *name;
    // size is how many bytes the command writes to the caller's buffer.
    ReadCall call;
    std::size_t size;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncodraRead : public EncodraTest, public ::testing::WithParamInterface<ReadCase> { };

TEST_P(EncodraRead, TransportFailuresLeaveTheBufferAndDeviceErrorsFillIt)
{
    const ReadCase &c = GetParam();
    std::array<std::uint8_t, 64> buffer;

    // 0xCC marks bytes the command must not touch.
    buffer.fill(0xCC);
    // A send failure returns 15 and a missing answer returns 16; in both cases the buffer stays
    // untouched.
    device().injectFault(Fault::WriteFails);
    EXPECT_EQ(c.call(buffer.data()), kWriteFailed);
    device().injectFault(Fault::NoAnswer);
    EXPECT_EQ(c.call(buffer.data()), kReadFailed);
    for (const auto b : buffer)
        ASSERT_EQ(b, 0xCC);

    // A device error still hands out the answer's data bytes (zeros from the simulator); nothing
    // beyond the command's size is touched.
    device().injectStatus(5);
    EXPECT_EQ(c.call(buffer.data()), 5);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], i < c.size ? 0 : 0xCC) << i;
}

INSTANTIATE_TEST_SUITE_P(
    AllReads, EncodraRead,
    ::testing::Values(
        ReadCase {"ReadCardSNR", [](std::uint8_t *b) { return ReadCardSNR(b); }, 4},
        ReadCase {"ReadRegCardBlock", [](std::uint8_t *b) { return ReadRegCardBlock(0, 1, b); }, 16},
        ReadCase {"ReadRegCardSetion", [](std::uint8_t *b) { return ReadRegCardSetion(1, b); }, 48},
        ReadCase {"ReadCardBlock", [](std::uint8_t *b) { return ReadCardBlock(0, kKey.data(), 1, 0, b); },
                  16},
        ReadCase {"ReadCardSetion", [](std::uint8_t *b) { return ReadCardSetion(0, kKey.data(), 1, b); },
                  48}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- device search and channels ----

TEST_F(EncodraTest, NoDeviceFindsNothingAndCommandsCannotWrite)
{
    // The reset leaves no device, so the search finds none and the command fails at the send (15)
    // without touching the serial.
    sim().reset();
    EXPECT_EQ(FindTheDevice(), 0);
    Serial serial = {9, 9, 9, 9};
    EXPECT_EQ(ReadCardSNR(serial.data()), kWriteFailed);
    EXPECT_EQ(serial, (Serial {9, 9, 9, 9}));
}

TEST_F(EncodraTest, FirstMatchingDeviceWins)
{
    sim().reset();
    SimDevice &first = sim().addDevice();
    SimDevice &second = sim().addDevice();
    first.placeCard(SimCard::blank({1, 1, 1, 1}));
    second.placeCard(SimCard::blank({2, 2, 2, 2}));
    // The search reports one device: only the first encoder gets a channel, and the second never
    // sees a report.
    ASSERT_EQ(FindTheDevice(), 1);
    Serial serial {};
    EXPECT_EQ(ReadCardSNR(serial.data()), 0);
    EXPECT_EQ(serial, (Serial {1, 1, 1, 1}));
    EXPECT_EQ(first.openChannels(), 1);
    EXPECT_EQ(second.openChannels(), 0);
    EXPECT_TRUE(second.receivedReports().empty());
}

TEST_F(EncodraTest, OtherProductsAndVendorsAreSkipped)
{
    sim().reset();
    // The pair passed to addDevice is vendor and product id. Only a device matching both is
    // opened.
    SimDevice &otherProduct = sim().addDevice({kEncoderVendorId, 0x0040});
    SimDevice &otherVendor = sim().addDevice({0x04D9, kEncoderProductId});
    SimDevice &encoder = sim().addDevice();
    ASSERT_EQ(FindTheDevice(), 1);
    EXPECT_EQ(ReadCardSNR(nullptr), 1) << "the encoder answers: no card";
    EXPECT_EQ(otherProduct.openChannels(), 0);
    EXPECT_EQ(otherVendor.openChannels(), 0);
    EXPECT_EQ(encoder.openChannels(), 1);

    sim().reset();
    sim().addDevice({kEncoderVendorId, 0x0040});
    // With only a non-matching device, nothing is found.
    EXPECT_EQ(FindTheDevice(), 0);
}

TEST_F(EncodraTest, SearchingAgainReplacesTheChannel)
{
    device().placeCard(SimCard::blank(kSerial));
    // SetUp has already searched once, so the count staying at 1 means the earlier channel was
    // closed, not kept alongside.
    ASSERT_EQ(FindTheDevice(), 1);
    EXPECT_EQ(device().openChannels(), 1) << "the earlier channel is closed";
    Serial serial {};
    EXPECT_EQ(ReadCardSNR(serial.data()), 0);
    EXPECT_EQ(serial, kSerial);
}

TEST_F(EncodraTest, FailedSearchKeepsTheEarlierChannel)
{
    device().placeCard(SimCard::blank(kSerial));
    device().unplug();
    // The failed search keeps the old channel open, but it leads to an unplugged device, so sends
    // fail with 15.
    EXPECT_EQ(FindTheDevice(), 0);
    EXPECT_EQ(device().openChannels(), 1);
    EXPECT_EQ(ReadCardSNR(nullptr), kWriteFailed);

    // Plugging back in does not revive the old channel; only a new search gives a working one.
    device().plug(); // a replugged device needs a new search
    EXPECT_EQ(ReadCardSNR(nullptr), kWriteFailed);
    ASSERT_EQ(FindTheDevice(), 1);
    EXPECT_EQ(device().openChannels(), 1);
    EXPECT_EQ(ReadCardSNR(nullptr), 0);
}

TEST_F(EncodraTest, OversizedReportsNeverOverrunTheBuffers)
{
    sim().reset();
    // The last two numbers are the input and output report sizes (compare 701). At 300 they exceed
    // what the library sends.
    SimDevice &big = sim().addDevice({kEncoderVendorId, kEncoderProductId, 300, 300});
    ASSERT_EQ(FindTheDevice(), 1);
    EXPECT_EQ(ReadCardSNR(nullptr), kWriteFailed) << "256 bytes sent, the device wants 300";
    EXPECT_TRUE(big.receivedReports().empty());
}

TEST_F(EncodraTest, ShortAnswerIsNoAnswerForTheBytesItLacks)
{
    // A full answer first, so that the input buffer holds sector data.
    device().authorise(4, kPassword);
    // A card registered for sector 4 with the site password, after the device is authorised with
    // the same pair, so the register commands succeed.
    device().placeCard(SimCard::registered({1, 2, 3, 4}, 4, kPassword));
    ASSERT_EQ(WriteRegCardSetion(1, kData48.data(), 48), 0);
    std::array<std::uint8_t, 48> sector {};
    ASSERT_EQ(ReadRegCardSetion(1, sector.data()), 0);
    // The card is copied out, so it can be placed on a new device after the simulator reset.
    const SimCard card = *device().card();

    // 20-byte input reports hold a block (2 + 16) but not a sector (2 + 48).
    sim().reset();
    SimDevice &shortReports = sim().addDevice({kEncoderVendorId, kEncoderProductId, 20, 65});
    ASSERT_EQ(FindTheDevice(), 1);
    shortReports.authorise(4, kPassword);
    shortReports.placeCard(card);
    std::array<std::uint8_t, 16> block {};
    // A block answer needs 2 + 16 = 18 bytes, which fits in 20. A sector needs 2 + 48 = 50, so it
    // fails with 16 and leaves the buffer as it was.
    EXPECT_EQ(ReadRegCardBlock(1, 0, block.data()), 0);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), kData48.begin()));
    sector.fill(0xCC);
    EXPECT_EQ(ReadRegCardSetion(1, sector.data()), kReadFailed);
    for (const auto b : sector)
        ASSERT_EQ(b, 0xCC);
    EXPECT_EQ(ReadRegCardSetion(1, nullptr), kReadFailed);
    EXPECT_EQ(CardCancell(), 0) << "commands that read no data still take the short answer";
}

// ---- answers that come late ----

TEST_F(EncodraTest, LateAnswerIsNeverTakenForTheNextCommand)
{
    device().placeCard(SimCard::blank(kSerial));
    Serial serial = {0, 0, 0, 0};
    // The answer comes after the library stops waiting, so this call fails with 16.
    device().injectFault(Fault::LateAnswer);
    EXPECT_EQ(ReadCardSNR(serial.data()), kReadFailed);

    // The next command gets no answer of its own: the late one must not pass for it.
    device().removeCard();
    device().injectFault(Fault::NoAnswer);
    // With no answer of its own, the next read must fail rather than take the late answer, which
    // carried a serial; the zeros stay.
    EXPECT_EQ(ReadCardSNR(serial.data()), kReadFailed);
    EXPECT_EQ(serial, (Serial {0, 0, 0, 0}));

    // With no fault injected, the device answers normally: no card, status 1.
    EXPECT_EQ(ReadCardSNR(serial.data()), 1);
}

TEST_F(EncodraTest, AnswerArrivingDuringTheNextCommandLosesToThatCommandsAnswer)
{
    device().placeCard(SimCard::blank(kSerial));
    // This answer arrives while the next command waits. That command must take its own answer (no
    // card, 1) and not the delayed one with the serial.
    device().injectFault(Fault::VeryLateAnswer);
    EXPECT_EQ(ReadCardSNR(nullptr), kReadFailed);
    device().removeCard();
    Serial serial = {0, 0, 0, 0};
    EXPECT_EQ(ReadCardSNR(serial.data()), 1);
    EXPECT_EQ(ReadCardSNR(serial.data()), 1);
}

// ---- the simulated encoder's status codes as the library passes them on ----

TEST_F(EncodraTest, SiteCardLifecycle)
{
    // Before authorisation the simulator returns 13, and with no card present it returns 1.
    EXPECT_EQ(CardRegister(), 13) << "not authorised";
    EXPECT_EQ(ReaderAuth(), 1) << "no card";

    device().placeCard(SimCard::blank(kSerial));
    // The site card is registered for sector 4 with the site password, which then lets ReaderAuth
    // authorise the device.
    ASSERT_EQ(MainCardReg(4, kPassword.data()), 0);
    ASSERT_EQ(ReaderAuth(), 0);

    device().placeCard(SimCard::blank({1, 2, 3, 4}));
    // A blank card is registered, then written through relative sector 1 and relative block (0,
    // 2), and read back.
    ASSERT_EQ(CardRegister(), 0);
    ASSERT_EQ(WriteRegCardSetion(1, kData48.data(), 48), 0);
    ASSERT_EQ(WriteRegCardBlock(0, 2, kData16.data(), 16), 0);
    std::array<std::uint8_t, 48> sector {};
    ASSERT_EQ(ReadRegCardSetion(1, sector.data()), 0);
    EXPECT_EQ(sector, kData48);
    const SimCard card = *device().card();
    EXPECT_EQ(card.regBlock(0, 2), kData16);
    EXPECT_EQ(card.sectors[5], kData48) << "relative sector 1 is the sector after the register sector";
    // A caller key of all 0xFF bytes gets status 4 on a registered sector.
    EXPECT_EQ(ReadCardSetion(0x60, std::array<std::uint8_t, 6> {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}.data(), 4,
                             sector.data()),
              4)
        << "no caller key opens a registered sector";

    device().placeCard(SimCard::registered({5, 5, 5, 5}, 4, passwordKey("111111")));
    // A card registered with another password also gets 4.
    EXPECT_EQ(ReadRegCardSetion(0, sector.data()), 4) << "another site's card";

    device().powerCycle();
    // After power loss the channel must be found again, and the device has lost its authorisation,
    // so it answers 13.
    ASSERT_EQ(FindTheDevice(), 1);
    EXPECT_EQ(CardCancell(), 13) << "authorisation is lost with power";
}

} // namespace
