// Rights strings: any text decodes; encoding the decoded rights gives 60 upper-case hex
// digits that decode to the same rights.
#include "UUserPower.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const TUserPower power(text);
    const QString encoded = power.Encode();
    Check(encoded.size() == 60);
    for (const QChar c : encoded)
        Check((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
    Check(TUserPower(encoded).Encode() == encoded);
    return 0;
}
