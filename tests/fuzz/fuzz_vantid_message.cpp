// Random 256-byte base messages (and new-address records): every field decodes to GBK text no
// longer than two bytes per character, and the gender and nation look-ups accept anything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VantidMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char message[vantid::kBaseMessageUsed] = {};
    if (size > 0)
        std::memcpy(message, data, size < sizeof message ? size : sizeof message);
    using vantid::EField;
    for (EField field : {EField::Name, EField::Gender, EField::Nation, EField::BirthDate, EField::Address,
                         EField::IDNumber, EField::SignOrgan, EField::BeginTerm, EField::ValidTerm}) {
        const std::string text = vantid::FieldText(message, field);
        if (text.size() > 2 * vantid::FieldSpec(field).chars || text.find('\0') != std::string::npos)
            std::abort();
    }
    const std::string gender = vantid::GenderText(vantid::FieldText(message, EField::Gender));
    const std::string nation = vantid::NationText(vantid::FieldText(message, EField::Nation));
    if (gender.empty() || nation.size() > 10)
        std::abort();
    const std::string address = vantid::Utf16LeToGbkTrimmed(message, vantid::kNewAddressChars);
    if (address.size() > 2 * vantid::kNewAddressChars)
        std::abort();
    return 0;
}
