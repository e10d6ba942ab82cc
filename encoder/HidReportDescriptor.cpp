/*
 * Works out the longest input and output report of a hidraw device from its report descriptor.
 * reportLengthsForHidraw turns the device path into the sysfs descriptor file, reads at most 4096
 * bytes of it and hands them to parseReportDescriptor; any failure along the way yields the
 * 65-byte fallback. The parser walks the items once, keeping the current report size, count and
 * ID, with a push/pop stack for them. At each Input or Output item it adds size × count bits to
 * that ID's tally of that kind. The largest tally of each kind becomes a byte count with one byte
 * added for the report ID.
 */
#include "HidReportDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace encodra {

namespace {

// Item prefixes (tag and type bits, size bits masked off).
constexpr std::uint8_t kInput = 0x80;
constexpr std::uint8_t kOutput = 0x90;
constexpr std::uint8_t kReportSize = 0x74;
constexpr std::uint8_t kReportId = 0x84;
constexpr std::uint8_t kReportCount = 0x94;
constexpr std::uint8_t kPush = 0xA4;
constexpr std::uint8_t kPop = 0xB4;
constexpr std::uint8_t kLongItem = 0xFE;

// Push nesting deeper than this is treated as malformed instead of writing past the stack array.
constexpr int kMaxPushDepth = 16;
constexpr std::size_t kMaxDescriptorSize = 4096; // the kernel's limit for one device

struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// Rounds up to whole bytes and adds the report-ID byte, capped to fit 16 bits: 512 bits gives 64 +
// 1 = 65, and 0 bits gives 1.
std::uint16_t bytesWithId(std::uint64_t bits)
{
    const std::uint64_t bytes = (bits + 7) / 8 + 1;
    return bytes > 0xFFFF ? std::uint16_t(0xFFFF) : std::uint16_t(bytes);
}

} // namespace

bool parseReportDescriptor(const std::uint8_t *descriptor, std::size_t size, HidReportLengths &lengths)
{
    if (descriptor == nullptr || size == 0)
        return false;
    // Bits per report ID; reports without an ID use slot 0.
    std::uint64_t inputBits[256] = {};
    std::uint64_t outputBits[256] = {};
    bool anyInput = false;
    bool anyOutput = false;
    bool numbered = false;
    Globals globals;
    Globals stack[kMaxPushDepth];
    int depth = 0;

    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t prefix = descriptor[pos];
        // A long item carries its data size in byte 1 and its tag in byte 2, so it spans 3 + size
        // bytes and is skipped whole.
        if (prefix == kLongItem) {
            if (pos + 3 > size)
                return false;
            const std::size_t dataSize = descriptor[pos + 1];
            if (pos + 3 + dataSize > size)
                return false;
            pos += 3 + dataSize;
            continue;
        }
        // Size code 3 stands for four data bytes, so short items carry 0, 1, 2 or 4 bytes, read
        // little-endian below.
        const std::size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (pos + 1 + dataSize > size)
            return false;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < dataSize; ++i)
            value |= std::uint32_t(descriptor[pos + 1 + i]) << (8 * i);
        pos += 1 + dataSize;

        // Taken from the globals in force before this item; only Input and Output use it, and they
        // leave the globals alone. Report size 8 with count 64 adds 512 bits.
        const std::uint64_t fieldBits = std::uint64_t(globals.reportSize) * globals.reportCount;
        switch (prefix & 0xFC) {
        case kInput:
            inputBits[globals.reportId] += fieldBits;
            anyInput = true;
            break;
        case kOutput:
            outputBits[globals.reportId] += fieldBits;
            anyOutput = true;
            break;
        case kReportSize:
            globals.reportSize = value;
            break;
        case kReportCount:
            globals.reportCount = value;
            break;
        case kReportId:
            // The ID indexes the 256-slot tallies, so larger values are rejected; slot 0 is kept
            // for unnumbered reports.
            if (value == 0 || value > 255)
                return false;
            globals.reportId = value;
            numbered = true;
            break;
        case kPush:
            if (depth == kMaxPushDepth)
                return false;
            stack[depth++] = globals;
            break;
        case kPop:
            if (depth == 0)
                return false;
            globals = stack[--depth];
            break;
        default:
            break; // usages, logical ranges, collections and the like do not change lengths
        }
    }
    if (!anyInput && !anyOutput)
        return false;

    std::uint64_t maxInput = 0;
    std::uint64_t maxOutput = 0;
    // Each length is the longest single report of that kind, not a sum across IDs.
    for (int id = 0; id < 256; ++id) {
        if (inputBits[id] > maxInput)
            maxInput = inputBits[id];
        if (outputBits[id] > maxOutput)
            maxOutput = outputBits[id];
    }
    lengths.input = anyInput ? bytesWithId(maxInput) : 0;
    lengths.output = anyOutput ? bytesWithId(maxOutput) : 0;
    lengths.numberedReports = numbered;
    return true;
}

HidReportLengths reportLengthsForHidraw(const char *devicePath, const char *sysClassHidraw)
{
    HidReportLengths fallback;
    fallback.input = kFallbackReportLength;
    fallback.output = kFallbackReportLength;
    if (devicePath == nullptr || sysClassHidraw == nullptr)
        return fallback;

    const char *slash = std::strrchr(devicePath, '/');
    const char *node = slash ? slash + 1 : devicePath;
    // Only "hidraw" followed by digits is accepted, so nothing else from the path is spliced into
    // the sysfs path.
    if (std::strncmp(node, "hidraw", 6) != 0 || node[6] == '\0')
        return fallback;
    for (const char *c = node + 6; *c; ++c) {
        if (*c < '0' || *c > '9')
            return fallback;
    }

    char path[512];
    const int written
        = std::snprintf(path, sizeof path, "%s/%s/device/report_descriptor", sysClassHidraw, node);
    if (written < 0 || std::size_t(written) >= sizeof path)
        return fallback;

    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fallback;
    std::uint8_t descriptor[kMaxDescriptorSize];
    std::size_t size = 0;
    // Reads until end of file, an error or a full buffer; an interrupted read is retried.
    while (size < sizeof descriptor) {
        const ssize_t got = ::read(fd, descriptor + size, sizeof descriptor - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += std::size_t(got);
    }
    ::close(fd);

    HidReportLengths lengths;
    if (!parseReportDescriptor(descriptor, size, lengths))
        return fallback;
    return lengths;
}

} // namespace encodra
