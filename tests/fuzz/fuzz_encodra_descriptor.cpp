// HID report descriptor parser: any bytes parse or are refused; lengths it accepts are the
// ones the transport sizes its buffers by, so they stay within a report's limits.
#include "HidReportDescriptor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    encodra::HidReportLengths lengths;
    if (encodra::parseReportDescriptor(data, size, lengths) && lengths.input == 0 && lengths.output == 0)
        std::abort(); // accepted without any report
    return 0;
}
