// Decoding of the card's base message: UTF-16LE fields to trimmed GBK, gender and nation tables.
#pragma once

#include <cstddef>
#include <string>

namespace vantid {

constexpr std::size_t kBaseMessageUsed = 256; // bytes of the base message that carry fields
constexpr std::size_t kNewAddressChars = 35; // one additional address at the start of its record

enum class EField { Name, Gender, Nation, BirthDate, Address, IDNumber, SignOrgan, BeginTerm, ValidTerm };

struct RFieldSpec {
    std::size_t offset; // bytes into the base message
    std::size_t chars; // UTF-16 code units
};

RFieldSpec FieldSpec(EField field);

// Converts `chars` UTF-16LE code units to GBK, cut at the first NUL and without surrounding
// blanks. Characters GBK lacks become '?'. The result is at most 2 * chars bytes.
std::string Utf16LeToGbkTrimmed(const unsigned char *text, std::size_t chars);

// The field of a base message of at least kBaseMessageUsed bytes, as GBK.
std::string FieldText(const unsigned char *baseMessage, EField field);

// "未知", "男", "女" for the codes "0", "1", "2", "未说明" for any other code (GBK).
std::string GenderText(const std::string &code);

// The nation name for a decimal code 0..99 (GBK); empty for unlisted or unreadable codes.
std::string NationText(const std::string &code);

} // namespace vantid
