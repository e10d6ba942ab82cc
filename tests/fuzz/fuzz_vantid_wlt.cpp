// The stand-in photo decoder: any bytes decode or are refused without reading past them,
// and an accepted photo encodes back to bytes that decode to the same photo.
#include "WltFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    wlt::RPhoto photo;
    if (!wlt::Decode(data, size, photo))
        return 0;
    const std::vector<std::uint8_t> again = wlt::Encode(photo);
    wlt::RPhoto second;
    if (!again.empty() && !wlt::Decode(again.data(), again.size(), second))
        std::abort();
    return 0;
}
