// Stand-in photo decoder: turns a stand-in .wlt file into a BMP of the same name.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "WltFormat.h"

namespace {

// Writes v little-endian into two bytes that must already exist in out; it never grows the vector.
void Put16(std::vector<std::uint8_t> &out, std::size_t at, unsigned v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Lays out a 14-byte file header, a 40-byte info header, an optional colour table and the pixel
// rows, then applies the photo's fault to that layout.
std::vector<std::uint8_t> MakeBmp(const wlt::RPhoto &photo)
{
    const int bits = photo.bitCount;
    // 24-bit BMPs carry no colour table, 1-bit ones always carry two entries, and 4- or 8-bit ones
    // carry one entry per palette triple.
    const std::size_t colors = bits == 24 ? 0 : bits == 1 ? 2 : photo.palette.size() / 3;
    // Rows are padded to whole 4-byte words; for a width of 102 at 24 bits this gives (2448 + 31)
    // / 32 * 4 = 308 bytes, and at 1 bit it gives 16.
    const std::size_t stride = (std::size_t(photo.width) * bits + 31) / 32 * 4;
    const std::size_t offset = 14 + 40 + colors * 4;
    const std::size_t size = offset + stride * std::size_t(photo.height);
    std::vector<std::uint8_t> out(size, 0);
    out[0] = 'B';
    out[1] = photo.fault == wlt::FaultMagic ? 'X' : 'M';
    Put32(out, 2, static_cast<std::uint32_t>(size));
    Put32(out, 10, static_cast<std::uint32_t>(offset));
    Put32(out, 14, 40);
    const bool topDown = photo.fault == wlt::FaultTopDown;
    Put32(out, 18, static_cast<std::uint32_t>(photo.width));
    // A negative height tells readers that the rows are stored top row first.
    Put32(out, 22, static_cast<std::uint32_t>(topDown ? -photo.height : photo.height));
    // Only the header claims the absurd size; the file keeps the real size and pixel data.
    if (photo.fault == wlt::FaultHuge) {
        Put32(out, 18, 0x7FFFFFF0u);
        Put32(out, 22, 0x7FFFFFF0u);
    }
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<unsigned>(bits));
    Put32(out, 30, photo.fault == wlt::FaultCompressed ? 1 : 0);
    Put32(out, 34, static_cast<std::uint32_t>(stride * std::size_t(photo.height)));
    Put32(out, 38, 3780); // 96 dpi
    Put32(out, 42, 3780);
    Put32(out, 46, static_cast<std::uint32_t>(colors));
    for (std::size_t i = 0; i < colors; ++i) {
        // With two entries forced for 1 bit and a single palette triple, entry 1 falls back to
        // triple 0.
        const std::size_t p = i * 3 < photo.palette.size() ? i * 3 : 0;
        // BMP colour entries are stored blue, green, red, with the fourth byte left zero.
        out[54 + i * 4] = photo.palette[p + 2];
        out[54 + i * 4 + 1] = photo.palette[p + 1];
        out[54 + i * 4 + 2] = photo.palette[p];
    }
    for (int y = 0; y < photo.height; ++y) {
        const int fileRow = topDown ? y : photo.height - 1 - y;
        std::uint8_t *row = out.data() + offset + std::size_t(fileRow) * stride;
        for (int x = 0; x < photo.width; ++x) {
            const std::uint8_t index
                = photo.pixels[std::size_t(y) * std::size_t(photo.width) + std::size_t(x)];
            if (bits == 24) {
                row[x * 3] = photo.palette[index * 3 + 2];
                row[x * 3 + 1] = photo.palette[index * 3 + 1];
                row[x * 3 + 2] = photo.palette[index * 3];
            } else if (bits == 8) {
                row[x] = index;
            } else if (bits == 4) {
                // An even x fills the high nibble and an odd x fills the low one.
                row[x / 2] |= static_cast<std::uint8_t>((index & 0x0F) << (x % 2 == 0 ? 4 : 0));
            } else if (index != 0) {
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    if (photo.fault == wlt::FaultTruncated)
        out.resize(out.size() / 2);
    return out;
}

// Only a dot after the last slash counts as an extension, so "a.b/photo" becomes "a.b/photo.bmp".
std::string BmpPathFor(const std::string &wltPath)
{
    const std::size_t slash = wltPath.rfind('/');
    const std::size_t dot = wltPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return wltPath + ".bmp";
    return wltPath.substr(0, dot) + ".bmp";
}

} // namespace

extern "C" __attribute__((visibility("default"))) int GetBmp(const char *wltPath, int interfaceKind)
{
    (void)interfaceKind;
    if (wltPath == nullptr)
        return -1;
    // Catching every exception keeps allocation failures from crossing the C interface.
    try {
        std::FILE *in = std::fopen(wltPath, "rb");
        if (in == nullptr)
            return -1;
        std::vector<std::uint8_t> data(wlt::kMaxSize);
        // Bytes beyond kMaxSize are never read, so a longer file decodes from its first 1024
        // bytes.
        data.resize(std::fread(data.data(), 1, data.size(), in));
        std::fclose(in);
        wlt::RPhoto photo;
        if (!wlt::Decode(data.data(), data.size(), photo))
            return 0;
        const std::vector<std::uint8_t> bmp = MakeBmp(photo);
        std::FILE *out = std::fopen(BmpPathFor(wltPath).c_str(), "wb");
        if (out == nullptr)
            return -1;
        const bool written = std::fwrite(bmp.data(), 1, bmp.size(), out) == bmp.size();
        // A write error can first show up when fclose flushes the buffer, so its result counts
        // too.
        return std::fclose(out) == 0 && written ? 1 : -1;
    } catch (...) {
        return -1;
    }
}
