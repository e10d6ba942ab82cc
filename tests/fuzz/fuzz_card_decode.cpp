// Random sectors and access strings through the card and access-string decoders.

#include "UAccess.h"
#include "UClock.h"
#include "UICWrite.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool clockSet = [] {
        SetClockForTest([] { return QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)); });
        return true;
    }();
    (void)clockSet;
    if (size == 0)
        data = reinterpret_cast<const uint8_t *>(""); // memcpy wants a pointer even for no bytes

    RAcsImage image;
    std::memcpy(image.Sector0.data(), data, std::min(size, image.Sector0.size()));
    if (size > 48)
        std::memcpy(image.Sector1.data(), data + 48, std::min(size - 48, image.Sector1.size()));
    RAcsData fromCard;
    TICWrite::ReadAcsImage(image, fromCard);
    TUSBBlock block {};
    std::memcpy(block.data(), data, std::min(size, block.size()));
    quint8 act = 0;
    std::array<int, 5> cards {};
    TICWrite::ReadBlackBlock(block, act, cards);
    RCardTime time;
    TICWrite::ReadTimeBlock(block, time);

    // The same bytes as an access string, both as text and one character per byte.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
        RAcsData decoded;
        if (!DecCode(decoded, text).ok())
            continue;
        // Whatever decodes must survive another encode and decode unchanged.
        RAcsData again;
        if (!DecCode(again, MakeAcsString(decoded)).ok() || !(again == decoded))
            std::abort();
    }
    return 0;
}
