// Simulated SAM reader SDK: the SDT_* functions over a reader and card described by a scenario.
//
// Control channel: the environment variable VANTID_SIM_SCENARIO names a UTF-8 text file of
// key=value lines ('#' starts a comment line), read again on every call, so a test rewrites the
// file to move the reader or change the card. Without the variable, or with one naming a missing
// file, there is no reader at all; testcard.scenario beside this file describes a reader on USB
// port 1001 with a fixed test card. Only this stand-in reads the variable. Keys (all optional):
//   port=1003            port the reader answers on (1001-1016 USB, 1-16 serial, 0 none)
//   card=1               1 a card lies on the reader, 0 none
//   name= gender= nation= birth= address= id= organ= begin= end=
//                        card texts, padded with blanks (or cut) to their field width
//   newaddress=...       the additional address; absent: the card has none
//   photo=portrait       portrait | none (all zero bytes) | broken (a run with a bad colour)
//   photo_bpp=24         1, 4, 8 or 24: the kind of BMP the stand-in decoder writes
//   photo_fault=none     none | magic | compressed | truncated | huge | topdown | wide (160 x 126)
//   photo_seed=0         varies the portrait's colours
//   sam_text=... sam_bytes=<32 hex digits>
//   rc_open=0x01 rc_sam=0x90 rc_find=0x80 rc_select=0x90 rc_read=0x90 rc_newapp=<0x90 or 0x91>
//                        codes the SDK answers (rc_find when no card, rc_open for silent ports)
//   trace=/path          appends one line "<function> <port>" per call
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../VantidSdk.h"
#include "ScenarioFile.h"
#include "WltFormat.h"

#define SDT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kFail = 0x01;
constexpr int kNoCard = 0x80;
constexpr int kPhotoWidth = 102;
constexpr int kPhotoHeight = 126;
constexpr int kWidePhotoWidth = 160;

int gOpenPort = 0;

TScenario LoadScenario()
{
    // Without a scenario there is no reader: a build without the vendor's libraries must never
    // hand out an identity nobody configured.
    TScenario scenario = {{"port", "0"}};
    ReadScenarioFile(std::getenv("VANTID_SIM_SCENARIO"), scenario);
    return scenario;
}

std::string Value(const TScenario &s, const char *key, const char *fallback = "")
{
    const auto it = s.find(key);
    return it == s.end() ? fallback : it->second;
}

int Number(const TScenario &s, const char *key, int fallback)
{
    const auto it = s.find(key);
    if (it == s.end() || it->second.empty())
        return fallback;
    return static_cast<int>(std::strtol(it->second.c_str(), nullptr, 0));
}

void Trace(const TScenario &s, const char *function, int port)
{
    const std::string path = Value(s, "trace");
    if (path.empty())
        return;
    if (std::FILE *file = std::fopen(path.c_str(), "ab")) {
        std::fprintf(file, "%s %d\n", function, port);
        std::fclose(file);
    }
}

std::u16string Utf8ToUtf16(const std::string &text)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1 && i + len <= text.size()) {
            cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k)
                cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        } else if (len > 1) {
            len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Writes the text as UTF-16LE, padded with blanks to `chars` code units.
void PutText(unsigned char *dst, std::size_t chars, const std::string &utf8)
{
    std::u16string text = Utf8ToUtf16(utf8);
    text.resize(chars, u' ');
    for (std::size_t i = 0; i < chars; ++i) {
        dst[2 * i] = static_cast<unsigned char>(text[i]);
        dst[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
}

void BuildBaseMessage(const TScenario &s, unsigned char *message)
{
    std::memset(message, 0, 256);
    PutText(message + 0, 15, Value(s, "name"));
    PutText(message + 30, 1, Value(s, "gender"));
    PutText(message + 32, 2, Value(s, "nation"));
    PutText(message + 36, 8, Value(s, "birth"));
    PutText(message + 52, 35, Value(s, "address"));
    PutText(message + 122, 18, Value(s, "id"));
    PutText(message + 158, 15, Value(s, "organ"));
    PutText(message + 188, 8, Value(s, "begin"));
    PutText(message + 204, 8, Value(s, "end"));
    PutText(message + 220, 18, "");
}

// A simple head-and-shoulders picture: background, hair, face, eyes, mouth, clothes.
wlt::RPhoto Portrait(int width, int height, int seed)
{
    wlt::RPhoto photo;
    photo.width = width;
    photo.height = height;
    const std::uint8_t shade = static_cast<std::uint8_t>(seed * 37);
    photo.palette = {
        0xE8,
        0xF0,
        0xFF, // background
        0x30,
        0x20,
        0x18, // hair
        0xF0,
        0xC8,
        0xA8, // face
        0x10,
        0x10,
        0x10, // eyes
        0xC0,
        0x40,
        0x40, // mouth
        static_cast<std::uint8_t>(0x20 + shade),
        0x40,
        0x90, // clothes
    };
    photo.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    const double cx = width / 2.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5 - cx) / (width * 0.30);
            const double dyHair = (y + 0.5 - height * 0.36) / (height * 0.28);
            const double dyFace = (y + 0.5 - height * 0.40) / (height * 0.24);
            const double dxFace = (x + 0.5 - cx) / (width * 0.25);
            std::uint8_t index = 0;
            if (y > height * 0.72 && std::abs(x + 0.5 - cx) < width * 0.45 - (height - y) * 0.4)
                index = 5;
            else if (y > height * 0.60 && y <= height * 0.72 && std::abs(x + 0.5 - cx) < width * 0.08)
                index = 2;
            else if (dxFace * dxFace + dyFace * dyFace <= 1.0 && y > height * 0.26)
                index = 2;
            else if (dx * dx + dyHair * dyHair <= 1.0)
                index = 1;
            if (index == 2 && y >= int(height * 0.36) && y < int(height * 0.40)
                && std::abs(std::abs(x + 0.5 - cx) - width * 0.11) < width * 0.04)
                index = 3;
            if (index == 2 && y >= int(height * 0.52) && y < int(height * 0.55)
                && std::abs(x + 0.5 - cx) < width * 0.08)
                index = 4;
            photo.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = index;
        }
    }
    return photo;
}

void BuildPhoto(const TScenario &s, unsigned char *photo)
{
    std::memset(photo, 0, wlt::kMaxSize);
    const std::string kind = Value(s, "photo", "portrait");
    if (kind == "none")
        return;
    const std::string fault = Value(s, "photo_fault", "none");
    const int width = fault == "wide" ? kWidePhotoWidth : kPhotoWidth;
    wlt::RPhoto picture = Portrait(width, kPhotoHeight, Number(s, "photo_seed", 0));
    picture.bitCount = Number(s, "photo_bpp", 24);
    const std::map<std::string, wlt::EWltFault> faults = {
        {"magic", wlt::FaultMagic}, {"compressed", wlt::FaultCompressed}, {"truncated", wlt::FaultTruncated},
        {"huge", wlt::FaultHuge},   {"topdown", wlt::FaultTopDown},
    };
    const auto it = faults.find(fault);
    picture.fault = it == faults.end() ? wlt::FaultNone : it->second;
    std::vector<std::uint8_t> encoded = wlt::Encode(picture);
    if (kind == "broken" && !encoded.empty())
        encoded.back() = 0xFF; // the last run names a colour the palette lacks
    std::memcpy(photo, encoded.data(), encoded.size());
}

bool IsOpen(int port)
{
    return port != 0 && port == gOpenPort;
}

} // namespace

SDT_EXPORT int SDT_OpenPort(int port)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_OpenPort", port);
    const int readerPort = Number(s, "port", 0);
    if (readerPort == 0 || port != readerPort)
        return Number(s, "rc_open", kFail);
    gOpenPort = port;
    return SDT_OK;
}

SDT_EXPORT int SDT_ClosePort(int port)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_ClosePort", port);
    if (!IsOpen(port))
        return kFail;
    gOpenPort = 0;
    return SDT_OK;
}

SDT_EXPORT int SDT_GetSAMStatus(int port, int)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_GetSAMStatus", port);
    return IsOpen(port) ? Number(s, "rc_sam", SDT_OK) : kFail;
}

SDT_EXPORT int SDT_GetSAMID(int port, unsigned char *samId, int)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_GetSAMID", port);
    if (!IsOpen(port) || samId == nullptr)
        return kFail;
    const std::string hex = Value(s, "sam_bytes", "0501000020240101000000011234ABCD");
    for (std::size_t i = 0; i < 16; ++i)
        samId[i] = 2 * i + 1 < hex.size()
            ? static_cast<unsigned char>(std::strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16))
            : 0;
    return SDT_OK;
}

SDT_EXPORT int SDT_GetSAMIDToStr(int port, char *samId, int)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_GetSAMIDToStr", port);
    if (!IsOpen(port) || samId == nullptr)
        return kFail;
    const std::string text = Value(s, "sam_text", "05.01-20240101-0000000001-0305441997");
    std::memcpy(samId, text.c_str(), text.size() + 1);
    return SDT_OK;
}

SDT_EXPORT int SDT_StartFindIDCard(int port, unsigned char *manageInfo, int)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_StartFindIDCard", port);
    if (!IsOpen(port))
        return kFail;
    if (Number(s, "card", 1) == 0)
        return Number(s, "rc_find", kNoCard);
    if (manageInfo != nullptr)
        std::memset(manageInfo, 0, 4);
    return SDT_CARD_FOUND;
}

SDT_EXPORT int SDT_SelectIDCard(int port, unsigned char *manageInfo, int)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_SelectIDCard", port);
    if (!IsOpen(port) || Number(s, "card", 1) == 0)
        return kFail;
    if (manageInfo != nullptr)
        std::memset(manageInfo, 0, 8);
    return Number(s, "rc_select", SDT_OK);
}

namespace {

int ReadBase(const TScenario &s, int port, unsigned char *text, unsigned int *textLength,
             unsigned char *photo, unsigned int *photoLength)
{
    if (!IsOpen(port) || Number(s, "card", 1) == 0 || text == nullptr || photo == nullptr)
        return kFail;
    const int rc = Number(s, "rc_read", SDT_OK);
    if (rc != SDT_OK)
        return rc;
    BuildBaseMessage(s, text);
    BuildPhoto(s, photo);
    if (textLength != nullptr)
        *textLength = 256;
    if (photoLength != nullptr)
        *photoLength = wlt::kMaxSize;
    return SDT_OK;
}

} // namespace

SDT_EXPORT int SDT_ReadBaseMsg(int port, unsigned char *text, unsigned int *textLength, unsigned char *photo,
                               unsigned int *photoLength, int)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_ReadBaseMsg", port);
    return ReadBase(s, port, text, textLength, photo, photoLength);
}

SDT_EXPORT int SDT_ReadBaseFPMsg(int port, unsigned char *text, unsigned int *textLength,
                                 unsigned char *photo, unsigned int *photoLength, unsigned char *fingerprint,
                                 unsigned int *fingerprintLength, int)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_ReadBaseFPMsg", port);
    const int rc = ReadBase(s, port, text, textLength, photo, photoLength);
    if (rc != SDT_OK || fingerprint == nullptr)
        return rc == SDT_OK ? kFail : rc;
    for (int i = 0; i < 1024; ++i)
        fingerprint[i] = static_cast<unsigned char>(i * 7);
    if (fingerprintLength != nullptr)
        *fingerprintLength = 1024;
    return SDT_OK;
}

SDT_EXPORT int SDT_ReadNewAppMsg(int port, unsigned char *message, unsigned int *length, int)
{
    const TScenario s = LoadScenario();
    Trace(s, "SDT_ReadNewAppMsg", port);
    if (!IsOpen(port) || Number(s, "card", 1) == 0 || message == nullptr)
        return kFail;
    const bool hasAddress = s.count("newaddress") != 0;
    const int rc = Number(s, "rc_newapp", hasAddress ? SDT_OK : SDT_NO_NEW_ADDRESS);
    if (rc == SDT_OK && hasAddress) {
        PutText(message, 35, Value(s, "newaddress"));
        if (length != nullptr)
            *length = 70;
    } else if (length != nullptr) {
        *length = 0;
    }
    return rc;
}
