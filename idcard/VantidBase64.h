// Standard Base64 with "=" padding and no line breaks.
#pragma once

#include <cstddef>

namespace vantid {

// Characters of the text for `size` bytes: four for every three, rounded up.
constexpr std::size_t Base64Length(std::size_t size)
{
    return (size + 2) / 3 * 4;
}

// Writes Base64Length(size) characters and a NUL to `out`; returns the number of characters.
std::size_t Base64Encode(const unsigned char *data, std::size_t size, char *out);

} // namespace vantid
