/*
 * Checks the HID report descriptor parser and the sysfs lookup built on it. parseReportDescriptor
 * reads raw descriptor bytes, returns false on malformed input or when no report is found, and
 * otherwise fills HidReportLengths with input and output lengths in bytes. These lengths always
 * include one byte for the report ID, even when the device uses none, plus a flag for whether
 * report IDs are used. reportLengthsForHidraw takes a /dev/hidrawN path and a root directory,
 * reads <root>/hidrawN/device/report_descriptor and parses it. When that fails, it falls back to
 * 65-byte input and output reports without IDs.
 */
#include "HidReportDescriptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using encodra::HidReportLengths;
using encodra::parseReportDescriptor;
using encodra::reportLengthsForHidraw;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Vendor-defined 64-byte input and output reports without report IDs (a typical
// microcontroller HID device, as the encoder is).
const Bytes kGeneric64
    = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x01, 0x29, 0x40, 0x15, 0x00, 0x26, 0xFF,
       0x00, 0x75, 0x08, 0x95, 0x40, 0x81, 0x00, 0x19, 0x01, 0x29, 0x40, 0x91, 0x00, 0xC0};

// Boot keyboard: 8-byte input (modifiers, reserved, six keys), 5 LED bits + 3 padding bits out.
const Bytes kBootKeyboard
    = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
       0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
       0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
       0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};

// Numbered reports: ID 1 has 8 input bytes, ID 2 has 32 input and 16 output bytes (spread over two
// output items), plus a 2-byte field size kept in a long item and a Push/Pop pair.
const Bytes kNumbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75,
                         0x08, 0x95, 0x08, 0x81, 0x02, // ID 1: 8 bytes in
                         0x85, 0x02, 0xA4, 0x75, 0x10, 0x95, 0x10, 0x81, 0x02, 0xB4, // ID 2: 32 bytes in
                         0xFE, 0x02, 0x10, 0xAA, 0xBB, // long item, skipped
                         0x95, 0x0A, 0x91, 0x02, 0x95, 0x06, 0x91, 0x02, // ID 2: 16 bytes out
                         0xC0};

// A 4-byte Report Count item (size bits 3).
const Bytes kWideCount = {0x75, 0x08, 0x97, 0x20, 0x00, 0x00, 0x00, 0x81, 0x02, 0x95, 0x3F, 0x91, 0x02};

// Expected outcome for one descriptor. input, output and numbered are checked only when ok is
// true.
struct ParseCase {
    const char *name;
    Bytes descriptor;
    bool ok;
    std::uint16_t input;
    std::uint16_t output;
    bool numbered;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncodraDescriptor : public ::testing::TestWithParam<ParseCase> { };

TEST_P(EncodraDescriptor, LengthsCountTheReportIdByte)
{
    const ParseCase &c = GetParam();
    HidReportLengths lengths;
    // On a refused descriptor only the return value is checked; the contents of lengths are not.
    ASSERT_EQ(parseReportDescriptor(c.descriptor.data(), c.descriptor.size(), lengths), c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(lengths.input, c.input);
    EXPECT_EQ(lengths.output, c.output);
    EXPECT_EQ(lengths.numberedReports, c.numbered);
}

// Each length is data plus one ID byte. The 64-byte reports give 65. The keyboard's 8 bytes in
// give 9, and its 5 + 3 bits out make one byte, giving 2. Numbered ID 2 gives 32 + 1 and 16 + 1.
// The inputOnly prefix has the input report but no output item, so its output length is 0.
INSTANTIATE_TEST_SUITE_P(
    Recorded, EncodraDescriptor,
    ::testing::Values(
        ParseCase {"generic64", kGeneric64, true, 65, 65, false},
        ParseCase {"bootKeyboard", kBootKeyboard, true, 9, 2, false},
        ParseCase {"numbered", kNumbered, true, 33, 17, true},
        ParseCase {"wideCount", kWideCount, true, 33, 64, false},
        ParseCase {"inputOnly", Bytes(kGeneric64.begin(), kGeneric64.begin() + 22), true, 65, 0, false},
        ParseCase {"truncatedItem", Bytes(kGeneric64.begin(), kGeneric64.begin() + 14), false, 0, 0, false},
        ParseCase {"truncatedLongItem", Bytes {0x81, 0x02, 0xFE, 0x05, 0x10, 0x01}, false, 0, 0, false},
        ParseCase {"noReports", Bytes {0x06, 0x00, 0xFF, 0xA1, 0x01, 0xC0}, false, 0, 0, false},
        ParseCase {"popWithoutPush", Bytes {0xB4, 0x81, 0x02}, false, 0, 0, false},
        ParseCase {"reportIdZero", Bytes {0x85, 0x00, 0x81, 0x02}, false, 0, 0, false},
        ParseCase {"empty", Bytes {}, false, 0, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EncodraDescriptor, DeepPushNestingIsRefused)
{
    // 64 nested Push items ahead of an otherwise valid report make the parse fail, so this depth
    // is more than the parser accepts.
    Bytes pushes(64, 0xA4);
    for (const std::uint8_t b : {0x75, 0x08, 0x95, 0x04, 0x81, 0x02})
        pushes.push_back(b);
    HidReportLengths lengths;
    EXPECT_FALSE(parseReportDescriptor(pushes.data(), pushes.size(), lengths));
}

// A throwaway tree shaped like /sys/class/hidraw.
class EncodraSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the Xs in place, so pattern then holds the new directory's name.
        char pattern[] = "/tmp/encodra-sysfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    void writeDescriptor(const std::string &node, const Bytes &bytes)
    {
        // Lays out <root>/<node>/device/report_descriptor, the path the lookup builds from the
        // node name.
        const auto dir = std::filesystem::path(m_root) / node / "device";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string m_root;
};

TEST_F(EncodraSysfs, ReadsTheNodesDescriptor)
{
    writeDescriptor("hidraw3", kBootKeyboard);
    // /dev/hidraw3 resolves to the hidraw3 entry under the test root, giving the keyboard's 9 and
    // 2.
    const HidReportLengths lengths = reportLengthsForHidraw("/dev/hidraw3", m_root.c_str());
    EXPECT_EQ(lengths.input, 9);
    EXPECT_EQ(lengths.output, 2);
}

TEST_F(EncodraSysfs, FallsBackTo65WhenMissingOrUnparsable)
{
    writeDescriptor("hidraw1", Bytes {0x81}); // truncated
    // hidraw2 holds a valid descriptor, so a lookup that fell through to the wrong node would show
    // 9/2 instead of the 65/65 fallback.
    writeDescriptor("hidraw2", kBootKeyboard);
    // Covers a truncated descriptor, a node with no entry, a non-numeric node, a path outside
    // /dev/hidraw and an empty path.
    for (const char *path : {"/dev/hidraw1", "/dev/hidraw9", "/dev/hidrawX", "/dev/usb/hiddev0", ""}) {
        SCOPED_TRACE(path);
        const HidReportLengths lengths = reportLengthsForHidraw(path, m_root.c_str());
        EXPECT_EQ(lengths.input, 65);
        EXPECT_EQ(lengths.output, 65);
        EXPECT_FALSE(lengths.numberedReports);
    }
}

} // namespace
