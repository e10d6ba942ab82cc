// Reads an uncompressed BMP (1-, 4-, 8- or 24-bit) into top-down rows of RGB bytes.
#pragma once

#include <cstddef>
#include <vector>

namespace vantid {

struct RRgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // height rows of width * 3 bytes, top row first
};

// Largest image accepted, so that a lying header cannot ask for a huge allocation.
constexpr int kBmpMaxSide = 10000;
constexpr long long kBmpMaxPixels = 4LL * 1024 * 1024;

// False for anything that is not a complete BMP of that kind; `image` is then left empty.
bool ReadBmp(const unsigned char *data, std::size_t size, RRgbImage &image);

} // namespace vantid
