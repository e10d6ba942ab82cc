// Report lengths of a HID device, learnt from its report descriptor.
#ifndef ENCODER_HID_REPORT_DESCRIPTOR_H
#define ENCODER_HID_REPORT_DESCRIPTOR_H

#include <cstddef>
#include <cstdint>

namespace encodra {

struct HidReportLengths {
    // Longest input / output report in bytes, counting the report-ID byte even when the device
    // numbers no reports; 0 when the device has no report of that kind.
    std::uint16_t input = 0;
    std::uint16_t output = 0;
    bool numberedReports = false; // the descriptor declares report IDs
};

// Lengths used when the descriptor cannot be read or parsed: 64 data bytes plus the report ID.
inline constexpr std::uint16_t kFallbackReportLength = 65;

// Parses a report descriptor. False when it is truncated or malformed or declares no input and no
// output report.
bool parseReportDescriptor(const std::uint8_t *descriptor, std::size_t size, HidReportLengths &lengths);

// Lengths of the hidraw device `devicePath` ("/dev/hidrawN") from
// <sysClassHidraw>/hidrawN/device/report_descriptor; the fallback lengths (no report IDs) when that
// cannot be read or parsed.
HidReportLengths reportLengthsForHidraw(const char *devicePath,
                                        const char *sysClassHidraw = "/sys/class/hidraw");

} // namespace encodra

#endif
