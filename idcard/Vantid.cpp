// The exported functions: one process-wide card state filled by a read and answered by queries.
#include "Vantid.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "VantidBase64.h"
#include "VantidBmp.h"
#include "VantidJpeg.h"
#include "VantidLoader.h"
#include "VantidMessage.h"

extern "C" {
// Each pair bounds one embedded library image, and the loader writes end minus begin bytes of it.
extern const unsigned char vantid_embed_sdtapi_begin[];
extern const unsigned char vantid_embed_sdtapi_end[];
extern const unsigned char vantid_embed_wltrs_begin[];
extern const unsigned char vantid_embed_wltrs_end[];
}

namespace {

using namespace vantid;

// These are returned to C callers alongside SDK codes that pass through unchanged. kNoCard is what
// every query gives until a read has stored a card.
constexpr int kOk = 0;
constexpr int kBadArgument = -1;
constexpr int kFileFailure = -2;
constexpr int kNoCard = 65;

// The SDK fills these buffers. ReadCard clamps each reported length to its size, so a stored
// length never exceeds its array.
constexpr std::size_t kMessageSize = 2048;
constexpr std::size_t kPhotoSize = 2048;
constexpr std::size_t kNewAddressSize = 128;
constexpr std::size_t kFingerprintSize = 2048;
constexpr std::size_t kWltSize = 1024; // the compressed photo at the start of the photo buffer
constexpr std::size_t kBmpBufferSize = VANTID_PHOTO_BUFFER_SIZE;
constexpr std::size_t kJpegBufferSize = 10240;
constexpr std::size_t kBmpReadLimit = 1024 * 1024; // far above any photo the decoder writes
// PhotoJpgBase64 refuses any decoded bitmap that is not exactly 102 by 126 pixels.
constexpr int kPhotoWidth = 102;
constexpr int kPhotoHeight = 126;
constexpr int kJpegQuality = 60;
constexpr int kDecoderInterface = 2;

// Inclusive port ranges that ReaderOpen tries in order: 1001 through 1016 first, then 1 through
// 16.
constexpr int kUsbPorts[] = {1001, 1016};
constexpr int kSerialPorts[] = {1, 16};

// The record survives between calls. port is kept across ClearCard, so later calls use the reader
// that ReaderOpen chose. read turns true only once the base message is stored.
struct RCardState {
    int port = 0;
    bool read = false;
    unsigned char message[kMessageSize];
    unsigned int messageLength;
    unsigned char photo[kPhotoSize];
    unsigned int photoLength;
    unsigned char newAddress[kNewAddressSize];
    unsigned int newAddressLength;
    unsigned char fingerprint[kFingerprintSize];
    unsigned int fingerprintLength;
};

// Installed when the library is loaded, removed when it is unloaded.
TVantidLoader gLoader({"libsdtapi.so", vantid_embed_sdtapi_begin, vantid_embed_sdtapi_end},
                      {"libwltrs.so", vantid_embed_wltrs_begin, vantid_embed_wltrs_end});
// This state is shared by every exported function without locking, so calls must not overlap.
RCardState gCard;
// Each photo query reuses these buffers: gBmpBuffer for PhotoBase64 and gJpegBuffer for
// PhotoJpgBase64.
unsigned char gBmpBuffer[kBmpBufferSize];
unsigned char gJpegBuffer[kJpegBufferSize];

// No exception may cross the C interface.
template<class F> int Guarded(F &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        // Any exception from the body, such as std::bad_alloc from building a string or vector,
        // becomes -2.
        return kFileFailure;
    }
}

int SdkResult(int code)
{
    // Only SDT_OK is mapped, to 0. Any other SDK code is returned as the SDK gave it.
    return code == SDT_OK ? kOk : code;
}

// Resets everything except port, so a failed read never leaves stale text or photo data for the
// queries.
void ClearCard()
{
    gCard.read = false;
    std::memset(gCard.message, 0, sizeof gCard.message);
    std::memset(gCard.photo, 0, sizeof gCard.photo);
    std::memset(gCard.newAddress, 0, sizeof gCard.newAddress);
    std::memset(gCard.fingerprint, 0, sizeof gCard.fingerprint);
    gCard.messageLength = gCard.photoLength = gCard.newAddressLength = gCard.fingerprintLength = 0;
}

// Steps run in order: find the card, select it, read the base record (with the fingerprint when
// asked), then read the new address. Each step needs the one before it to succeed.
int ReadCard(bool withFingerprint)
{
    ClearCard();
    if (!gLoader.Installed())
        return kFileFailure;
    const RSdk &sdk = gLoader.Sdk();
    // A zeroed 64-byte scratch block is handed to both the find and the select calls.
    unsigned char manage[64] = {};
    int rc = sdk.StartFindIDCard(gCard.port, manage, 0);
    // Finding reports success with SDT_CARD_FOUND, not SDT_OK. Any other result is returned
    // unmapped.
    if (rc != SDT_CARD_FOUND)
        return rc;
    rc = sdk.SelectIDCard(gCard.port, manage, 0);
    if (rc != SDT_OK)
        return rc;
    // Lengths come back in locals rather than in gCard, so a failed read leaves every stored
    // length at zero.
    unsigned int messageLength = 0;
    unsigned int photoLength = 0;
    unsigned int fingerprintLength = 0;
    rc = withFingerprint
        ? sdk.ReadBaseFPMsg(gCard.port, gCard.message, &messageLength, gCard.photo, &photoLength,
                            gCard.fingerprint, &fingerprintLength, 0)
        : sdk.ReadBaseMsg(gCard.port, gCard.message, &messageLength, gCard.photo, &photoLength, 0);
    if (rc != SDT_OK) {
        // Clearing again drops whatever the SDK wrote into the buffers before failing.
        ClearCard();
        return rc;
    }
    // For example, a reported photo length of 3000 is stored as 2048.
    gCard.messageLength = std::min<unsigned int>(messageLength, kMessageSize);
    gCard.photoLength = std::min<unsigned int>(photoLength, kPhotoSize);
    gCard.fingerprintLength = std::min<unsigned int>(fingerprintLength, kFingerprintSize);
    gCard.read = true;

    // read is already true here, so a failure in this step does not undo the base record. An error
    // code is returned, yet the queries still answer from the card.
    unsigned int newAddressLength = 0;
    rc = sdk.ReadNewAppMsg(gCard.port, gCard.newAddress, &newAddressLength, 0);
    if (rc == SDT_OK) {
        gCard.newAddressLength = std::min<unsigned int>(newAddressLength, kNewAddressSize);
        return kOk;
    }
    // Whatever the SDK left there is no address.
    std::memset(gCard.newAddress, 0, sizeof gCard.newAddress);
    // A card with no new address counts as a full success.
    return rc == SDT_NO_NEW_ADDRESS ? kOk : rc;
}

int CopyText(char *out, const std::string &text)
{
    // The NUL is copied along, so out must hold text.size() + 1 bytes.
    std::memcpy(out, text.c_str(), text.size() + 1);
    return kOk;
}

int QueryField(char *text, EField field)
{
    // The checks run in order: a null buffer gives -1, then no card gives 65, before the message
    // is touched.
    if (text == nullptr)
        return kBadArgument;
    if (!gCard.read)
        return kNoCard;
    return Guarded([&] { return CopyText(text, FieldText(gCard.message, field)); });
}

// Writes every byte, retrying on EINTR and continuing after short writes. A zero-byte write counts
// as failure. O_TRUNC replaces earlier content, and mode applies only when the file is created.
// The result is false if any write or the close fails.
bool WriteFile(const std::string &path, const unsigned char *data, std::size_t size, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = true;
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return close(fd) == 0 && ok;
}

// Reads the whole regular file at path when it has at most `capacity` bytes.
bool ReadFile(const std::string &path, unsigned char *buffer, std::size_t capacity, std::size_t &length)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st { };
    // Only a regular file no larger than capacity passes. For example, a 60000-byte file with
    // capacity 51200 is refused before any read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0
        && static_cast<unsigned long long>(st.st_size) <= capacity;
    std::size_t done = 0;
    const std::size_t size = ok ? static_cast<std::size_t>(st.st_size) : 0;
    while (ok && done < size) {
        const ssize_t n = read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // The size comes from fstat. If the file ends early, read returns 0 and the loop stops
        // with ok false.
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    close(fd);
    // length is set even on failure, to the bytes actually read.
    length = done;
    return ok;
}

// Writes the compressed photo to wltPath and has the decoder turn it into the .bmp beside it.
int DecodePhoto(const std::string &wltPath, mode_t mode)
{
    if (!gLoader.Installed())
        return kFileFailure;
    // The first kWltSize (1024) bytes of the photo buffer are always written, whatever photoLength
    // the SDK reported.
    if (!WriteFile(wltPath, gCard.photo, kWltSize, mode)) {
        unlink(wltPath.c_str());
        return kFileFailure;
    }
    // The decoder reports success with 1. Any other value removes the .wlt file. After success the
    // .wlt file is left in place.
    if (gLoader.Sdk().GetBmp(wltPath.c_str(), kDecoderInterface) != 1) {
        unlink(wltPath.c_str());
        return kFileFailure;
    }
    return kOk;
}

std::string PrivateFile(const char *name)
{
    // Every temporary photo file lives in the loader's private directory, which the loader deletes
    // with everything in it.
    return gLoader.Dir() + "/" + name;
}

// Decodes into the private directory and reads id.bmp into `buffer`; id.bmp is removed after.
int DecodePrivateBmp(unsigned char *buffer, std::size_t capacity, std::size_t &length)
{
    const std::string bmpPath = PrivateFile("id.bmp");
    unlink(bmpPath.c_str()); // never mistake an earlier photo for this one
    const int rc = DecodePhoto(PrivateFile("id.wlt"), 0600);
    if (rc != kOk)
        return rc;
    // id.bmp is removed whether or not the read worked. A bitmap larger than capacity gives -2
    // with nothing copied.
    const bool ok = ReadFile(bmpPath, buffer, capacity, length);
    unlink(bmpPath.c_str());
    return ok ? kOk : kFileFailure;
}

bool AcceptablePhotoPath(const std::string &path)
{
    const std::string ending = ".bmp";
    // For example, "/a/x.bmp" has 8 characters and passes, while "/x.bmp" has 6 and fails. The
    // length check also keeps the compare within the string.
    return path.size() >= 8 && path[0] == '/'
        && path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

int PhotoFile(const char *path)
{
    const std::string bmpPath = path;
    if (!AcceptablePhotoPath(bmpPath))
        return kBadArgument;
    if (!gCard.read)
        return kNoCard;
    // The folder is everything before the last "/": "/data/id/p.bmp" gives "/data/id", and
    // "/p.bmp" gives an empty folder, so nothing is made. mkdir creates only that last level, with
    // 0777 before the umask.
    const std::string folder = bmpPath.substr(0, bmpPath.rfind('/'));
    struct stat st { };
    if (!folder.empty() && stat(folder.c_str(), &st) != 0 && mkdir(folder.c_str(), 0777) != 0)
        return kFileFailure;
    // Swaps the final "bmp" for "wlt", so "/data/id/p.bmp" decodes from "/data/id/p.wlt".
    const std::string wltPath = bmpPath.substr(0, bmpPath.size() - 3) + "wlt";
    return DecodePhoto(wltPath, 0666);
}

int PhotoBuffer(unsigned char *bmp, int *length)
{
    std::size_t size = 0;
    // ReadFile refuses any bitmap over 51200 bytes before reading, so bmp is untouched and *length
    // is set only on success.
    const int rc = DecodePrivateBmp(bmp, VANTID_PHOTO_BUFFER_SIZE, size);
    if (rc == kOk)
        *length = static_cast<int>(size);
    return rc;
}

int PhotoBase64(char *text)
{
    std::size_t size = 0;
    const int rc = DecodePrivateBmp(gBmpBuffer, sizeof gBmpBuffer, size);
    if (rc != kOk)
        return rc;
    // text must hold Base64Length(size) + 1 bytes; a 51200-byte bitmap needs 68268 + 1.
    Base64Encode(gBmpBuffer, size, text);
    return kOk;
}

int PhotoJpgBase64(char *text)
{
    // A 1 MiB heap buffer stands in for the fixed bitmap buffer, since the dimension check below
    // follows the read.
    std::vector<unsigned char> file(kBmpReadLimit);
    std::size_t size = 0;
    const int rc = DecodePrivateBmp(file.data(), file.size(), size);
    if (rc != kOk)
        return rc;
    RRgbImage image;
    if (!ReadBmp(file.data(), size, image) || image.width != kPhotoWidth || image.height != kPhotoHeight)
        return kFileFailure;
    // EncodeJpeg returns 0 when the result does not fit in 10240 bytes, giving -2. Output text is
    // at most 13656 characters plus the NUL.
    const std::size_t jpegSize = EncodeJpeg(image, kJpegQuality, gJpegBuffer, sizeof gJpegBuffer);
    if (jpegSize == 0)
        return kFileFailure;
    Base64Encode(gJpegBuffer, jpegSize, text);
    return kOk;
}

} // namespace

extern "C" {

int ReaderOpen(void)
{
    if (!gLoader.Installed())
        return kFileFailure;
    int rc = kFileFailure;
    // The first port that opens with SDT_OK is kept in gCard.port. If none opens, the code from
    // the last port tried, serial port 16, is returned.
    for (const auto &range : {kUsbPorts, kSerialPorts}) {
        for (int port = range[0]; port <= range[1]; ++port) {
            rc = gLoader.Sdk().OpenPort(port);
            if (rc == SDT_OK) {
                gCard.port = port;
                return kOk;
            }
        }
    }
    return rc;
}

int ReaderClose(void)
{
    if (!gLoader.Installed())
        return kFileFailure;
    // This closes gCard.port, which is 0 until ReaderOpen succeeds and keeps its value afterwards.
    return SdkResult(gLoader.Sdk().ClosePort(gCard.port));
}

int GetSAMStatus(void)
{
    if (!gLoader.Installed())
        return kFileFailure;
    return SdkResult(gLoader.Sdk().GetSAMStatus(gCard.port, 0));
}

int GetSAMID(unsigned char *samId)
{
    if (samId == nullptr)
        return kBadArgument;
    if (!gLoader.Installed())
        return kFileFailure;
    // samId must hold 16 bytes.
    return SdkResult(gLoader.Sdk().GetSAMID(gCard.port, samId, 0));
}

int GetSAMIDToStr(char *samId)
{
    if (samId == nullptr)
        return kBadArgument;
    if (!gLoader.Installed())
        return kFileFailure;
    return SdkResult(gLoader.Sdk().GetSAMIDToStr(gCard.port, samId, 0));
}

int ReadIDCard(void)
{
    return ReadCard(false);
}

int ReadIDCardWithFP(void)
{
    return ReadCard(true);
}

int QueryName(char *text)
{
    return QueryField(text, EField::Name);
}

int QueryGender(char *text)
{
    if (text == nullptr)
        return kBadArgument;
    if (!gCard.read)
        return kNoCard;
    // Turns the stored gender code into text through GenderText, while QueryGenderID returns the
    // raw field.
    return Guarded([&] { return CopyText(text, GenderText(FieldText(gCard.message, EField::Gender))); });
}

int QueryGenderID(char *text)
{
    return QueryField(text, EField::Gender);
}

int QueryNation(char *text)
{
    if (text == nullptr)
        return kBadArgument;
    if (!gCard.read)
        return kNoCard;
    // Turns the nation code into text through NationText, while QueryNationID returns the raw
    // field.
    return Guarded([&] { return CopyText(text, NationText(FieldText(gCard.message, EField::Nation))); });
}

int QueryNationID(char *text)
{
    return QueryField(text, EField::Nation);
}

int QueryBirthDate(char *text)
{
    return QueryField(text, EField::BirthDate);
}

int QueryAddress(char *text)
{
    return QueryField(text, EField::Address);
}

int QueryIDNumber(char *text)
{
    return QueryField(text, EField::IDNumber);
}

int QuerySignOrgan(char *text)
{
    return QueryField(text, EField::SignOrgan);
}

int QueryBeginTerm(char *text)
{
    return QueryField(text, EField::BeginTerm);
}

int QueryValidTerm(char *text)
{
    return QueryField(text, EField::ValidTerm);
}

int QueryNewAddress(char *text)
{
    if (text == nullptr)
        return kBadArgument;
    if (!gCard.read)
        return kNoCard;
    // Decodes kNewAddressChars characters from the whole buffer rather than from newAddressLength.
    // After a read with no new address the buffer holds only zeros.
    return Guarded([&] { return CopyText(text, Utf16LeToGbkTrimmed(gCard.newAddress, kNewAddressChars)); });
}

int QueryPhotoFile(const char *path)
{
    if (path == nullptr)
        return kBadArgument;
    // PhotoFile checks the path before the card, so a bad path gives -1 even when no card has been
    // read.
    return Guarded([&] { return PhotoFile(path); });
}

int QueryPhotoBuffer(unsigned char *bmp, int *length)
{
    if (bmp == nullptr || length == nullptr)
        return kBadArgument;
    if (!gCard.read)
        return kNoCard;
    return Guarded([&] { return PhotoBuffer(bmp, length); });
}

int QueryPhotoBase64(char *text)
{
    if (text == nullptr)
        return kBadArgument;
    if (!gCard.read)
        return kNoCard;
    return Guarded([&] { return PhotoBase64(text); });
}

int QueryPhotoJpgBase64(char *text)
{
    if (text == nullptr)
        return kBadArgument;
    if (!gCard.read)
        return kNoCard;
    return Guarded([&] { return PhotoJpgBase64(text); });
}

} // extern "C"
