/* The stand-in compressed-photo format (.wlt) shared by the simulated reader and the stand-in
 * decoder. 1024 bytes at most:
 *   0  "WLTS"                magic
 *   4  u16 LE width, u16 LE height of the decoded photo
 *   8  u8  bits per pixel of the BMP to write (1, 4, 8 or 24)
 *   9  u8  EWltFault: a deliberate defect of the BMP written, for tests of the reader's BMP code
 *  10  u8  palette size n (1..16), then n RGB triples
 *  ..  runs: (length - 1, palette index) pairs covering width * height pixels, top row first */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wlt {

constexpr std::size_t kMaxSize = 1024;
constexpr std::size_t kHeaderSize = 11;
constexpr int kMaxPalette = 16;

enum EWltFault : std::uint8_t {
    FaultNone = 0,
    FaultMagic = 1, // "BX" instead of "BM"
    FaultCompressed = 2, // compression field set
    FaultTruncated = 3, // the file stops half way
    FaultHuge = 4, // header claims an absurd size
    FaultTopDown = 5, // valid, rows stored top-down (negative height)
};

struct RPhoto {
    int width = 0;
    int height = 0;
    int bitCount = 24;
    EWltFault fault = FaultNone;
    std::vector<std::uint8_t> palette; // RGB triples
    std::vector<std::uint8_t> pixels; // one palette index per pixel, top row first
};

// Run-length encodes the photo; empty when it does not fit in kMaxSize bytes.
inline std::vector<std::uint8_t> Encode(const RPhoto &photo)
{
    std::vector<std::uint8_t> out = {'W', 'L', 'T', 'S'};
    out.push_back(static_cast<std::uint8_t>(photo.width));
    out.push_back(static_cast<std::uint8_t>(photo.width >> 8));
    out.push_back(static_cast<std::uint8_t>(photo.height));
    out.push_back(static_cast<std::uint8_t>(photo.height >> 8));
    out.push_back(static_cast<std::uint8_t>(photo.bitCount));
    out.push_back(photo.fault);
    out.push_back(static_cast<std::uint8_t>(photo.palette.size() / 3));
    out.insert(out.end(), photo.palette.begin(), photo.palette.end());
    std::size_t i = 0;
    while (i < photo.pixels.size()) {
        std::size_t run = 1;
        while (run < 256 && i + run < photo.pixels.size() && photo.pixels[i + run] == photo.pixels[i])
            ++run;
        out.push_back(static_cast<std::uint8_t>(run - 1));
        out.push_back(photo.pixels[i]);
        i += run;
    }
    if (out.size() > kMaxSize)
        out.clear();
    return out;
}

// False for anything that is not a complete, consistent stand-in photo.
inline bool Decode(const std::uint8_t *data, std::size_t size, RPhoto &photo)
{
    if (size < kHeaderSize || data[0] != 'W' || data[1] != 'L' || data[2] != 'T' || data[3] != 'S')
        return false;
    photo.width = data[4] | data[5] << 8;
    photo.height = data[6] | data[7] << 8;
    photo.bitCount = data[8];
    photo.fault = static_cast<EWltFault>(data[9]);
    const int colors = data[10];
    if (photo.width == 0 || photo.height == 0 || colors < 1 || colors > kMaxPalette)
        return false;
    if (photo.bitCount != 1 && photo.bitCount != 4 && photo.bitCount != 8 && photo.bitCount != 24)
        return false;
    std::size_t pos = kHeaderSize + std::size_t(colors) * 3;
    if (pos > size)
        return false;
    photo.palette.assign(data + kHeaderSize, data + pos);
    const std::size_t total = std::size_t(photo.width) * std::size_t(photo.height);
    // Each run pair covers at most 256 pixels: a size the remaining bytes cannot reach is a lie
    // of the header, refused before anything is allocated for it.
    const std::size_t maxRuns = (size - pos) / 2;
    if (total > maxRuns * 256)
        return false;
    photo.pixels.clear();
    photo.pixels.reserve(total);
    while (photo.pixels.size() < total) {
        if (pos + 2 > size || data[pos + 1] >= colors)
            return false;
        const std::size_t run = std::size_t(data[pos]) + 1;
        if (photo.pixels.size() + run > total)
            return false;
        photo.pixels.insert(photo.pixels.end(), run, data[pos + 1]);
        pos += 2;
    }
    return true;
}

} // namespace wlt
