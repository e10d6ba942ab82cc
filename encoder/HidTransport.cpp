/*
 * Adapts hidapi to the EncodraTransport function table. Each opened device becomes a heap
 * HidChannel holding the hid_device and its report lengths, and that pointer is the opaque handle
 * the other calls cast back. A handle from openHid must be released by closeHid only.
 */
#include "HidTransport.h"

#include "HidReportDescriptor.h"

#include <cstdlib>
#include <hidapi.h>

namespace encodra {

namespace {

struct HidChannel {
    hid_device *device;
    HidReportLengths lengths;
};

void enumerateHid(void *context, EncodraVisitFn visit)
{
    // Vendor and product id 0 list every HID device. A nonzero return from visit ends the walk
    // early, and the list is freed either way.
    hid_device_info *devices = hid_enumerate(0, 0);
    for (const hid_device_info *info = devices; info != nullptr; info = info->next) {
        const EncodraDeviceInfo entry {info->vendor_id, info->product_id, info->path};
        if (visit(context, &entry) != 0)
            break;
    }
    hid_free_enumeration(devices);
}

void *openHid(const char *path)
{
    hid_device *device = hid_open_path(path);
    if (device == nullptr)
        return nullptr;
    // closeHid releases this with free, so it must come from malloc. If allocation fails, the
    // device just opened is closed again.
    auto *channel = static_cast<HidChannel *>(std::malloc(sizeof(HidChannel)));
    if (channel == nullptr) {
        hid_close(device);
        return nullptr;
    }
    channel->device = device;
    channel->lengths = reportLengthsForHidraw(path);
    return channel;
}

void hidReportLengths(void *handle, unsigned short *inputLength, unsigned short *outputLength)
{
    const auto *channel = static_cast<const HidChannel *>(handle);
    *inputLength = channel->lengths.input;
    *outputLength = channel->lengths.output;
}

int writeHid(void *handle, const unsigned char *report, size_t length)
{
    return hid_write(static_cast<HidChannel *>(handle)->device, report, length);
}

int readHidNow(void *handle, unsigned char *report, size_t length)
{
    auto *channel = static_cast<HidChannel *>(handle);
    // A timeout of 0 makes every read a poll that returns at once.
    if (channel->lengths.numberedReports)
        return hid_read_timeout(channel->device, report, length, 0);
    // hidraw hands unnumbered reports over without the ID byte; put the 0 back in front so that
    // byte 1 is the status byte as on every other platform.
    if (length < 1)
        return 0;
    // Reads into report+1, so at most length-1 bytes come from the device: with a 65-byte buffer
    // and 64 bytes read, 65 is returned. Zero (nothing waiting) or an error returns before byte 0
    // is written.
    const int got = hid_read_timeout(channel->device, report + 1, length - 1, 0);
    if (got <= 0)
        return got;
    report[0] = 0;
    return got + 1;
}

void closeHid(void *handle)
{
    auto *channel = static_cast<HidChannel *>(handle);
    hid_close(channel->device);
    std::free(channel);
}

// This is a positional initialiser, so the function order must match the EncodraTransport member
// order.
const EncodraTransport kHidTransport = {
    ENCODRA_TRANSPORT_VERSION, enumerateHid, openHid, hidReportLengths, writeHid, readHidNow, closeHid,
};

} // namespace

const EncodraTransport *hidTransport()
{
    return &kHidTransport;
}

} // namespace encodra
