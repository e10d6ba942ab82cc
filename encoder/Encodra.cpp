// The encoder's exports: module state, device search, the report exchange and one function per
// command. One encoder per process, one command at a time (the caller serialises).
#define ENCODRA_BUILDING
#include "Encodra.h"

#include "EncodraTransport.h"
#include "HidTransport.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <time.h>

namespace {

constexpr unsigned short kVendorId = 0x04D8;
constexpr unsigned short kProductId = 0x003F;

constexpr unsigned short kOutputBufferSize = 256;
constexpr unsigned short kInputBufferSize = 260;

constexpr unsigned char kWriteFailed = 15;
constexpr unsigned char kReadFailed = 16;

// Bound on the reports taken in one go, so a device flooding input reports cannot hold a command.
constexpr int kMaxExtraReads = 64;

// Never cleared between commands: a command writes only its own bytes (byte 0, the report ID, is
// never written).
unsigned char gOutput[kOutputBufferSize];
unsigned char gInput[kInputBufferSize];
unsigned char gScratch[kInputBufferSize];
unsigned short gInputLength;
unsigned short gOutputLength;
// Bytes of the answer now in gInput; the bytes after it are an earlier answer's.
int gInputReceived;

// The channel of the last successful search and the transport it belongs to.
const EncodraTransport *gTransport;
void *gChannel;
unsigned char gFound;

// A host that carries the simulator's transport gets it; everybody else gets hidapi.
const EncodraTransport *chooseTransport()
{
    using TransportFn = const EncodraTransport *(*)();
    if (void *symbol = dlsym(RTLD_DEFAULT, "EncodraSimTransport")) {
        const EncodraTransport *transport = reinterpret_cast<TransportFn>(symbol)();
        if (transport != nullptr && transport->version == ENCODRA_TRANSPORT_VERSION)
            return transport;
    }
    return encodra::hidTransport();
}

struct Search {
    const EncodraTransport *transport;
    void *channel;
};

int visitDevice(void *context, const EncodraDeviceInfo *info)
{
    if (info->vendorId != kVendorId || info->productId != kProductId || info->path == nullptr)
        return 0;
    auto *search = static_cast<Search *>(context);
    search->channel = search->transport->open(info->path);
    // A match that cannot be opened is passed over like any device that does not answer.
    return search->channel != nullptr ? 1 : 0;
}

void pause(unsigned milliseconds)
{
    timespec left {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) { }
}

// Sends the output report, waits `delay` ms and takes the answer that is there by then.
unsigned char exchangeReport(unsigned char delay)
{
    gInputReceived = 0;
    if (gChannel == nullptr || gOutputLength < 2)
        return kWriteFailed;

    // An answer that came too late for an earlier command must not pass for this one's.
    for (int i = 0; i < kMaxExtraReads; ++i) {
        if (gTransport->readNow(gChannel, gScratch, gInputLength ? gInputLength : kInputBufferSize) <= 0)
            break;
    }

    if (gTransport->write(gChannel, gOutput, gOutputLength) < 0)
        return kWriteFailed;

    pause(delay);

    if (gInputLength < 2)
        return kReadFailed;
    const int first = gTransport->readNow(gChannel, gInput, gInputLength);
    if (first < 2)
        return kReadFailed;
    gInputReceived = first;
    // When a late answer and this command's answer are both waiting, this one's is the later.
    for (int i = 0; i < kMaxExtraReads; ++i) {
        const int got = gTransport->readNow(gChannel, gScratch, gInputLength);
        if (got < 2)
            break;
        std::memcpy(gInput, gScratch, std::size_t(got));
        gInputReceived = got;
    }
    return gInput[1];
}

unsigned char lowByte(int value)
{
    return static_cast<unsigned char>(value & 0xFF);
}

// Copy n: the first min(length, limit) bytes of `data`; the length byte itself goes out unchanged.
void copyData(int offset, const unsigned char *data, int length, int limit)
{
    const int n = lowByte(length) <= limit ? lowByte(length) : limit;
    if (data != nullptr && n > 0)
        std::memcpy(gOutput + offset, data, std::size_t(n));
}

void copyKey(int offset, const unsigned char *key)
{
    if (key != nullptr)
        std::memcpy(gOutput + offset, key, 6);
}

unsigned char simpleCommand(unsigned char code, unsigned char delay)
{
    gOutput[1] = code;
    return exchangeReport(delay);
}

// A read command hands out the data of any answer the device gave, but nothing on 15 or 16. An
// answer too short to hold the data counts as none: its missing bytes would be an earlier answer's.
unsigned char readResult(unsigned char status, unsigned char *out, std::size_t count)
{
    if (status == kWriteFailed || status == kReadFailed)
        return status;
    if (std::size_t(gInputReceived) < 2 + count)
        return kReadFailed;
    if (out != nullptr)
        std::memcpy(out, gInput + 2, count);
    return status;
}

} // namespace

extern "C" {

unsigned char FindTheDevice(void)
{
    gFound = 0;
    const EncodraTransport *transport = chooseTransport();
    Search search {transport, nullptr};
    transport->enumerate(&search, visitDevice);
    if (search.channel == nullptr)
        return 0; // the channels of an earlier search stay in place

    if (gChannel != nullptr)
        gTransport->close(gChannel);
    gTransport = transport;
    gChannel = search.channel;
    unsigned short input = 0;
    unsigned short output = 0;
    transport->reportLengths(gChannel, &input, &output);
    // Longer reports than the buffers are not expected from this device; send and take what fits.
    gInputLength = input < kInputBufferSize ? input : kInputBufferSize;
    gOutputLength = output < kOutputBufferSize ? output : kOutputBufferSize;
    gFound = 1;
    return gFound;
}

unsigned char ReadCardSNR(unsigned char *serial)
{
    return readResult(simpleCommand(0x60, 50), serial, 4);
}

unsigned char MainCardReg(int sector, const unsigned char *password)
{
    gOutput[1] = 0x61;
    gOutput[2] = 0;
    gOutput[3] = 0;
    gOutput[4] = lowByte(sector);
    copyKey(5, password);
    std::memset(gOutput + 11, 0, 7);
    unsigned char check = 0;
    for (int i = 2; i <= 16; ++i)
        check ^= gOutput[i];
    gOutput[17] = check;
    return exchangeReport(100);
}

unsigned char MainCardCan(void)
{
    return simpleCommand(0x62, 100);
}

unsigned char ReaderAuth(void)
{
    return simpleCommand(0x63, 70);
}

unsigned char ReaderReAuth(void)
{
    return simpleCommand(0x64, 70);
}

unsigned char CardRegister(void)
{
    return simpleCommand(0x67, 100);
}

unsigned char CardCancell(void)
{
    return simpleCommand(0x68, 100);
}

unsigned char WriteRegCardBlock(int sector, int block, const unsigned char *data, int length)
{
    gOutput[1] = 0x69;
    gOutput[2] = lowByte(sector);
    gOutput[3] = lowByte(block);
    gOutput[4] = lowByte(length);
    copyData(5, data, length, 16);
    return exchangeReport(60);
}

unsigned char ReadRegCardBlock(int sector, int block, unsigned char *data)
{
    gOutput[1] = 0x6A;
    gOutput[2] = lowByte(sector);
    gOutput[3] = lowByte(block);
    return readResult(exchangeReport(60), data, 16);
}

unsigned char WriteRegCardSetion(int sector, const unsigned char *data, int length)
{
    gOutput[1] = 0x6B;
    gOutput[2] = lowByte(sector);
    gOutput[3] = lowByte(length);
    copyData(4, data, length, 48);
    return exchangeReport(80);
}

unsigned char ReadRegCardSetion(int sector, unsigned char *data)
{
    gOutput[1] = 0x6C;
    gOutput[2] = lowByte(sector);
    return readResult(exchangeReport(80), data, 48);
}

unsigned char WriteCardBlock(int mode, const unsigned char *key, int sector, int block,
                             const unsigned char *data, int length)
{
    gOutput[1] = 0x80;
    gOutput[2] = lowByte(mode);
    copyKey(3, key);
    gOutput[9] = lowByte(sector);
    gOutput[10] = lowByte(block);
    gOutput[11] = lowByte(length);
    copyData(12, data, length, 16);
    return exchangeReport(50);
}

unsigned char ReadCardBlock(int mode, const unsigned char *key, int sector, int block, unsigned char *data)
{
    gOutput[1] = 0x81;
    gOutput[2] = lowByte(mode);
    copyKey(3, key);
    gOutput[9] = lowByte(sector);
    gOutput[10] = lowByte(block);
    return readResult(exchangeReport(50), data, 16);
}

unsigned char WriteCardSetion(int mode, const unsigned char *key, int sector, const unsigned char *data,
                              int length)
{
    gOutput[1] = 0x82;
    gOutput[2] = lowByte(mode);
    copyKey(3, key);
    gOutput[9] = lowByte(sector);
    gOutput[10] = lowByte(length);
    copyData(11, data, length, 48);
    return exchangeReport(70);
}

unsigned char ReadCardSetion(int mode, const unsigned char *key, int sector, unsigned char *data)
{
    gOutput[1] = 0x83;
    gOutput[2] = lowByte(mode);
    copyKey(3, key);
    gOutput[9] = lowByte(sector);
    return readResult(exchangeReport(70), data, 48);
}

unsigned char SetCardSetionKey(int mode, const unsigned char *key, int sector, int option,
                               const unsigned char *newKey)
{
    gOutput[1] = 0x84;
    gOutput[2] = lowByte(mode);
    copyKey(3, key);
    gOutput[9] = lowByte(sector);
    gOutput[10] = lowByte(option);
    copyKey(11, newKey);
    return exchangeReport(50);
}

} // extern "C"
