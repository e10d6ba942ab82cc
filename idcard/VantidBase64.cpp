/*
 * Encodes bytes as standard Base64 with "=" padding. Each whole group of three input bytes becomes
 * four characters. A one- or two-byte tail is then padded out to four characters, and the text
 * ends with a NUL.
 */
#include "VantidBase64.h"

namespace vantid {

std::size_t Base64Encode(const unsigned char *data, std::size_t size, char *out)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char *p = out;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = unsigned(data[i]) << 16 | unsigned(data[i + 1]) << 8 | data[i + 2];
        *p++ = kAlphabet[v >> 18 & 63];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = kAlphabet[v >> 6 & 63];
        *p++ = kAlphabet[v & 63];
    }
    // One leftover byte gives two characters and "==". Two leftover bytes give three and "="; for
    // example 5 bytes give one group and then a 2-byte tail, 8 characters in all.
    if (size - i == 1) {
        const unsigned v = unsigned(data[i]) << 16;
        *p++ = kAlphabet[v >> 18 & 63];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = '=';
        *p++ = '=';
    } else if (size - i == 2) {
        const unsigned v = unsigned(data[i]) << 16 | unsigned(data[i + 1]) << 8;
        *p++ = kAlphabet[v >> 18 & 63];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = kAlphabet[v >> 6 & 63];
        *p++ = '=';
    }
    *p = '\0';
    // The count excludes the NUL, so it equals Base64Length(size).
    return static_cast<std::size_t>(p - out);
}

} // namespace vantid
