// The library's internal pieces where the C interface cannot reach their limits: the JPEG
// buffer bound, Base64 and malformed BMP headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "VantidBase64.h"
#include "VantidBmp.h"
#include "VantidJpeg.h"

namespace {

// The 16-byte output is filled with 'x' first and read back as a C string, so each vector passes
// only if Base64Encode writes the text followed by a NUL; the longest text here is eight
// characters.
TEST(VantidCore, Base64MatchesTheStandardVectors)
{
    // The last vector uses bytes with the high bit set, so it only matches if the encoder treats
    // its input as unsigned; it also produces the '/' character.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFF\xFE\xFD", "//79"},
    };
    for (const auto &[bytes, text] : vectors) {
        char out[16];
        std::memset(out, 'x', sizeof out);
        const std::size_t n
            = vantid::Base64Encode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), out);
        // The count the encoder returns must agree with Base64Length for the same input size,
        // including the empty input.
        EXPECT_EQ(n, vantid::Base64Length(bytes.size()));
        EXPECT_EQ(std::string(out), text);
    }
}

TEST(VantidCore, JpegThatDoesNotFitIsRefusedWithoutOverflow)
{
    // Even noise at the photo's size stays under 10,240 bytes at quality 60: take a larger picture.
    vantid::RRgbImage noise;
    // The fixed seed makes the random picture, and so the size of its JPEG, the same on every run.
    noise.width = 240;
    noise.height = 240;
    noise.rgb.resize(240 * 240 * 3);
    std::mt19937 random(7);
    for (auto &byte : noise.rgb)
        byte = static_cast<unsigned char>(random());

    // The 200 KiB buffer holds the full encoding. The assertion on the size shows that the picture
    // really does not fit 10,240 bytes, and the first two bytes must be the JPEG start marker FF
    // D8.
    std::vector<unsigned char> big(200 * 1024);
    const std::size_t needed = vantid::EncodeJpeg(noise, 60, big.data(), big.size());
    ASSERT_GT(needed, 10240u);
    EXPECT_EQ(big[0], 0xFF);
    EXPECT_EQ(big[1], 0xD8);

    // Guard bytes after the 10,240-byte buffer stay untouched.
    std::vector<unsigned char> fixed(10240 + 64, 0xA5);
    // Only 10,240 bytes are offered as capacity, so the encoder must give up with 0 and leave the
    // 64 trailing 0xA5 bytes untouched.
    EXPECT_EQ(vantid::EncodeJpeg(noise, 60, fixed.data(), 10240), 0u);
    for (std::size_t i = 10240; i < fixed.size(); ++i)
        ASSERT_EQ(fixed[i], 0xA5) << i;

    vantid::RRgbImage empty;
    // A picture with no pixels is refused with 0.
    EXPECT_EQ(vantid::EncodeJpeg(empty, 60, fixed.data(), 10240), 0u);
}

// A valid 2 x 2, 8-bit BMP with a two-colour table; each case below breaks one thing.
std::vector<unsigned char> SmallBmp()
{
    // The layout is a 14-byte file header and a 40-byte info header, then two 4-byte colour
    // entries, then two pixel rows of 2 bytes, each padded to 4.
    std::vector<unsigned char> b(54 + 8 + 8, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // The fields are the file size at offset 2, the pixel offset 62 (54 + 8) at 10, the header
    // size at 14, width and height at 18 and 22, planes at 26, bits per pixel at 28, and colours
    // used at 46.
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, 62);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    b[26] = 1;
    b[28] = 8;
    put32(46, 2);
    const unsigned char table[8] = {0, 0, 255, 0, 255, 0, 0, 0}; // red, blue
    std::memcpy(b.data() + 54, table, 8);
    const unsigned char pixels[8] = {0, 1, 0, 0, 1, 0, 0, 0}; // bottom row: red blue; top: blue red
    std::memcpy(b.data() + 62, pixels, 8);
    return b;
}

TEST(VantidCore, BmpReaderAcceptsAValidFileAndRefusesBrokenHeaders)
{
    vantid::RRgbImage image;
    const auto good = SmallBmp();
    ASSERT_TRUE(vantid::ReadBmp(good.data(), good.size(), image));
    ASSERT_EQ(image.rgb.size(), 12u);
    // The reader must turn the bottom-up BGR file into top-down RGB: top row blue (0,0,255) then
    // red, and bottom row red then blue.
    const std::vector<unsigned char> expected = {0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 255};
    EXPECT_EQ(image.rgb, expected);

    struct RCase {
        const char *what;
        std::size_t at;
        std::uint32_t value;
    };
    // Each case overwrites four little-endian bytes at its offset. Read as a signed value, the
    // height 0x80000001 is a huge negative number.
    const RCase cases[] = {
        {"wrong magic", 0, 'X'},
        {"compression", 30, 1},
        {"32 bits", 28, 32},
        {"zero width", 18, 0},
        {"absurd width", 18, 0x7FFFFFF0},
        {"absurd height", 22, 0x80000001},
        {"pixels beyond the file", 10, 0xFFFFFFF0},
        {"more colours than 8 bits allow", 46, 257},
        {"info header beyond the file", 14, 0x10000},
        {"short info header", 14, 12},
    };
    for (const auto &c : cases) {
        auto bad = good;
        // The bound check keeps a write near the end of the file inside the buffer.
        for (int i = 0; i < 4 && c.at + i < bad.size(); ++i)
            bad[c.at + i] = static_cast<unsigned char>(c.value >> (8 * i));
        // Writing 'X' as a 32-bit value also zeroes byte 1, so 'M' is put back and only the first
        // magic byte is wrong.
        if (c.at == 0)
            bad[0] = 'X', bad[1] = 'M';
        EXPECT_FALSE(vantid::ReadBmp(bad.data(), bad.size(), image)) << c.what;
        // The image still holds the good read from above, so this requires ReadBmp to empty its
        // output when it refuses a file.
        EXPECT_TRUE(image.rgb.empty()) << c.what;
    }
    // The truncated lengths are: nothing at all, a cut inside the info header, and a file one byte
    // short of the last pixel row.
    for (std::size_t size : {std::size_t(0), std::size_t(20), good.size() - 1})
        EXPECT_FALSE(vantid::ReadBmp(good.data(), size, image)) << "truncated to " << size;
}

} // namespace
