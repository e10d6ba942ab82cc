/*
 * Parses an uncompressed bitmap held in memory into top-down RGB rows. ReadBmp checks the 14-byte
 * file header and an info header of at least 40 bytes, then limits the dimensions. For 1-, 4- and
 * 8-bit images it reads the colour table. It checks that every pixel row lies inside the data
 * before converting any pixel, and flips files stored bottom-up. Small little-endian readers take
 * the header fields straight from the bytes.
 */
#include "VantidBmp.h"

#include <cstdint>
#include <cstring>

namespace vantid {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderMinSize = 40;

std::uint32_t U32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

std::int32_t I32(const unsigned char *p)
{
    return static_cast<std::int32_t>(U32(p));
}

unsigned U16(const unsigned char *p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

} // namespace

bool ReadBmp(const unsigned char *data, std::size_t size, RRgbImage &image)
{
    image = RRgbImage {};
    if (data == nullptr || size < kFileHeaderSize + kInfoHeaderMinSize)
        return false;
    if (data[0] != 'B' || data[1] != 'M')
        return false;
    const std::uint32_t pixelOffset = U32(data + 10);
    const std::uint32_t infoSize = U32(data + 14);
    // Bounding infoSize by the bytes after the file header keeps the colour-table offset computed
    // below inside the data.
    if (infoSize < kInfoHeaderMinSize || infoSize > size - kFileHeaderSize)
        return false;
    const std::int32_t width = I32(data + 18);
    const std::int32_t rawHeight = I32(data + 22);
    const unsigned bitCount = U16(data + 28);
    const std::uint32_t compression = U32(data + 30);
    const std::uint32_t colorsUsed = U32(data + 46);
    if (compression != 0)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return false;
    // A negative height marks rows stored top-down.
    const bool topDown = rawHeight < 0;
    // Height is widened before negating, so a stored INT32_MIN does not overflow.
    const long long height = topDown ? -static_cast<long long>(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide
        || static_cast<long long>(width) * height > kBmpMaxPixels)
        return false;

    // Colour table: blue, green, red, reserved per entry; missing entries stay black.
    unsigned char palette[256][3] = {};
    if (bitCount <= 8) {
        const std::uint32_t maxColors = 1u << bitCount;
        // A colorsUsed of 0 means a full table: 2, 16 or 256 entries for 1, 4 or 8 bits.
        const std::uint32_t colors = colorsUsed == 0 ? maxColors : colorsUsed;
        if (colors > maxColors)
            return false;
        const std::size_t tableOffset = kFileHeaderSize + infoSize;
        if (tableOffset + std::size_t(colors) * 4 > size)
            return false;
        for (std::uint32_t i = 0; i < colors; ++i) {
            const unsigned char *entry = data + tableOffset + i * 4;
            palette[i][0] = entry[2];
            palette[i][1] = entry[1];
            palette[i][2] = entry[0];
        }
    }

    // Each row is padded to a multiple of 4 bytes. For example, width 102 at 24 bits gives (2448 +
    // 31) / 32 * 4 = 308 bytes: 306 of pixels and 2 of padding.
    const std::size_t stride = ((std::size_t(width) * bitCount + 31) / 32) * 4;
    // The check is written as a subtraction after pixelOffset <= size, so the sum of offset and
    // rows cannot wrap.
    if (pixelOffset > size || stride * std::size_t(height) > size - pixelOffset)
        return false;

    image.width = width;
    image.height = static_cast<int>(height);
    image.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    for (long long row = 0; row < height; ++row) {
        // Bottom-up files store the last image row first, so output row 0 comes from the final
        // file row.
        const long long fileRow = topDown ? row : height - 1 - row;
        const unsigned char *src = data + pixelOffset + std::size_t(fileRow) * stride;
        unsigned char *dst = image.rgb.data() + std::size_t(row) * std::size_t(width) * 3;
        for (std::int32_t x = 0; x < width; ++x, dst += 3) {
            if (bitCount == 24) {
                dst[0] = src[x * 3 + 2];
                dst[1] = src[x * 3 + 1];
                dst[2] = src[x * 3];
                continue;
            }
            unsigned index = 0;
            if (bitCount == 8)
                index = src[x];
            else if (bitCount == 4)
                index = (src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
            else
                index = (src[x / 8] >> (7 - x % 8)) & 0x01;
            std::memcpy(dst, palette[index], 3);
        }
    }
    return true;
}

} // namespace vantid
