// libVantid.so as a host uses it: loaded with dlopen, driven through its exports, over the
// simulated reader it carries (configured through VANTID_SIM_SCENARIO).
#include <algorithm>
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <jpeglib.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Vantid.h"

namespace fs = std::filesystem;

namespace {

// Return codes the exports give in the tests below: -1 for a null or refused argument, -2 when the
// install or a file or photo step fails, and 65 when no card has been read.
constexpr int kBadArgument = -1;
constexpr int kFileFailure = -2;
constexpr int kNoCard = 65;
// 38862 comes from a bottom-up 24-bit BMP. Each 102-pixel row is 306 bytes, padded to 308. 308 x
// 126 rows is 38808, and the 54-byte header brings it to 38862.
constexpr std::size_t kPhotoBmpSize = 38862; // 102 x 126 x 24 bit

// Turns readable UTF-8 test text into the GBK bytes the library is expected to return, so
// expectations can be written as characters. A conversion error fails the current test, and the
// bytes converted so far are still returned.
std::string Gbk(const std::string &utf8)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string in = utf8;
    // Twice the input is ample: an ASCII byte stays one byte, and a character that takes three
    // UTF-8 bytes takes at most two in GBK.
    std::string out(in.size() * 2 + 4, '\0');
    char *src = in.data();
    char *dst = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<std::size_t>(-1)) << utf8;
    // outLeft is the unused tail of the buffer, so this keeps only the bytes iconv wrote.
    out.resize(out.size() - outLeft);
    return out;
}

// Small Base64 decoder for checking the library's Base64 exports. It stops at the first '=',
// returns an empty vector for any character outside the alphabet, and drops leftover bits that do
// not fill a byte.
std::vector<unsigned char> Base64Decode(const std::string &text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const std::size_t index = alphabet.find(c);
        if (index == std::string::npos)
            return {};
        // value keeps growing and wraps as an unsigned int, but only its low bits are ever read,
        // after the shift and the cast below.
        value = value << 6 | static_cast<unsigned>(index);
        bits += 6;
        // Once eight bits are pending, the top eight become a byte. Worked: "TWFu" gives 19, 22,
        // 5, 46, which emits (1238 >> 4) = 77, then 97, then 110, that is "Man".
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>(value >> bits));
        }
    }
    return out;
}

// A decoded JPEG: its size, its channel count, and the pixels row by row with the channels
// interleaved.
struct RJpeg {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<unsigned char> pixels;
};

// Gives libjpeg's fatal-error callback a jump target. base must stay the first member, because
// JpegFail casts cinfo->err back to this type.
struct RJpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's error_exit, which must not return, with a longjmp back to the setjmp in
// DecodeJpeg.
void JpegFail(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<RJpegError *>(cinfo->err)->jump, 1);
}

// Decodes a JPEG held in memory into image. Returns false if libjpeg reports a fatal error at any
// stage.
bool DecodeJpeg(const std::vector<unsigned char> &data, RJpeg &image)
{
    jpeg_decompress_struct cinfo {};
    RJpegError error {};
    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = JpegFail;
    // setjmp returns nonzero when JpegFail jumps back here; the decompressor is then destroyed
    // before returning false. It has to be set before the first libjpeg call that can fail.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char *>(data.data()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    image.width = static_cast<int>(cinfo.output_width);
    image.height = static_cast<int>(cinfo.output_height);
    image.components = cinfo.output_components;
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height) * std::size_t(image.components));
    // Reads one scanline at a time straight into its place in pixels, at offset scanline x width x
    // components.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row
            = image.pixels.data() + std::size_t(cinfo.output_scanline) * image.width * image.components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Little-endian 32-bit read, the way BMP headers store their fields. The top byte is widened to
// unsigned first so that a value of 0x80 or more is not shifted into the sign bit of int.
int Le32(const unsigned char *p)
{
    return static_cast<int>(p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24);
}

using TScenario = std::map<std::string, std::string>;

// The library's exports, resolved by name from a private copy loaded for one test, so every test
// starts from a freshly loaded library with its own private directory.
class VantidTest : public ::testing::Test {
protected:
    using TNoArg = int (*)();
    using TText = int (*)(char *);

    // Each test gets a fresh root from mkdtemp, a tmp folder for the library's private directory,
    // and VANTID_SIM_SCENARIO pointing at scenario.txt. All of this is set before any load.
    void SetUp() override
    {
        char pattern[] = "/tmp/vantid-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FRoot = pattern;
        FTmp = FRoot / "tmp";
        fs::create_directory(FTmp);
        FScenario = FRoot / "scenario.txt";
        FTrace = FRoot / "trace.txt";
        setenv("VANTID_SIM_SCENARIO", FScenario.c_str(), 1);
    }

    void TearDown() override
    {
        // Unloading comes first: as the first test shows, unloading is what removes the library's
        // private directory under the root. Errors from removing the root are ignored so teardown
        // itself never fails.
        Unload();
        unsetenv("VANTID_SIM_SCENARIO");
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }

    // Loads a private copy of the library with TMPDIR pointing at `tmpDir`.
    void Load(const fs::path &tmpDir)
    {
        // Each load copies the library under a new name (libVantid-0.so, libVantid-1.so, ...).
        // dlopen on a path it already has open would return the existing instance instead of a
        // freshly initialised one.
        const fs::path copy = FRoot / ("libVantid-" + std::to_string(FLoads++) + ".so");
        fs::copy_file(VANTID_LIBRARY_PATH, copy);
        // TMPDIR is set only around dlopen. The library builds its private directory while
        // loading, under whatever TMPDIR is in effect at that moment.
        setenv("TMPDIR", tmpDir.c_str(), 1);
        FHandle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        unsetenv("TMPDIR");
        ASSERT_NE(FHandle, nullptr) << dlerror();
        Resolve("ReaderOpen", ReaderOpen);
        Resolve("ReaderClose", ReaderClose);
        Resolve("GetSAMStatus", GetSAMStatus);
        Resolve("GetSAMID", GetSAMID);
        Resolve("GetSAMIDToStr", GetSAMIDToStr);
        Resolve("ReadIDCard", ReadIDCard);
        Resolve("ReadIDCardWithFP", ReadIDCardWithFP);
        // The fourteen exports that fill one char buffer are kept by name in Text, so tests can
        // loop over all of them.
        for (const char *name :
             {"QueryName", "QueryGender", "QueryGenderID", "QueryNation", "QueryNationID", "QueryBirthDate",
              "QueryAddress", "QueryIDNumber", "QuerySignOrgan", "QueryBeginTerm", "QueryValidTerm",
              "QueryNewAddress", "QueryPhotoBase64", "QueryPhotoJpgBase64"})
            Resolve(name, Text[name]);
        Resolve("QueryPhotoFile", QueryPhotoFile);
        Resolve("QueryPhotoBuffer", QueryPhotoBuffer);
    }

    void Load() { Load(FTmp); }

    void Unload()
    {
        if (FHandle != nullptr)
            dlclose(FHandle);
        // Clearing the handle lets TearDown call Unload again after a test has already unloaded.
        FHandle = nullptr;
    }

    template<class T> void Resolve(const char *name, T &function)
    {
        // A missing export fails the test and names the symbol.
        function = reinterpret_cast<T>(dlsym(FHandle, name));
        ASSERT_NE(function, nullptr) << name;
    }

    void SetScenario(const TScenario &values)
    {
        // Rewrites the whole file each time. The first line always sends the simulator's trace to
        // this test's trace file, then one key=value line follows per entry, in map order.
        std::ofstream out(FScenario, std::ios::binary | std::ios::trunc);
        out << "trace=" << FTrace.string() << "\n";
        for (const auto &[key, value] : values)
            out << key << "=" << value << "\n";
    }

    std::vector<std::string> TraceLines()
    {
        // The calls the simulated SDK logged, in order. A missing trace file gives an empty list.
        std::vector<std::string> lines;
        std::ifstream in(FTrace);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string Query(const char *name)
    {
        // The buffer is filled with 'x' first, so a text with no terminator shows up as extra 'x'
        // characters rather than passing on leftover zeros. A nonzero code returns "<failed>" so
        // later comparisons fail visibly.
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        const int rc = Text[name](buffer);
        EXPECT_EQ(rc, 0) << name;
        return rc == 0 ? std::string(buffer) : std::string("<failed>");
    }

    // The private directories the loaded library made under the test's temporary folder.
    std::vector<fs::path> PrivateDirs()
    {
        std::vector<fs::path> dirs;
        for (const auto &entry : fs::directory_iterator(FTmp))
            dirs.push_back(entry.path());
        return dirs;
    }

    // Every text and photo query needs a successful open and read first; before that they answer
    // 65.
    void OpenAndRead(const TScenario &scenario)
    {
        SetScenario(scenario);
        ASSERT_EQ(ReaderOpen(), 0);
        ASSERT_EQ(ReadIDCard(), 0);
    }

    std::vector<unsigned char> PhotoBuffer()
    {
        // 256 KiB is far above the 38862-byte photo. length starts at -7, so an export that leaves
        // it untouched yields an empty vector rather than a stale size.
        std::vector<unsigned char> bmp(256 * 1024);
        int length = -7;
        EXPECT_EQ(QueryPhotoBuffer(bmp.data(), &length), 0);
        bmp.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
        return bmp;
    }

    // Fetches the JPEG as Base64, trims at the terminator, and expects whole four-character groups
    // that decode as a JPEG. A nonzero code is returned with image left untouched.
    int PhotoJpeg(RJpeg &image)
    {
        std::string text(64 * 1024, '\0');
        const int rc = Text["QueryPhotoJpgBase64"](text.data());
        if (rc != 0)
            return rc;
        text.resize(std::strlen(text.c_str()));
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_TRUE(DecodeJpeg(Base64Decode(text), image));
        return rc;
    }

    // FTmp is the TMPDIR handed to the library, FScenario the simulator's settings, and FTrace its
    // call log. FLoads numbers the copies of the library.
    fs::path FRoot, FTmp, FScenario, FTrace;
    void *FHandle = nullptr;
    int FLoads = 0;

    TNoArg ReaderOpen = nullptr, ReaderClose = nullptr, GetSAMStatus = nullptr, ReadIDCard = nullptr,
           ReadIDCardWithFP = nullptr;
    int (*GetSAMID)(unsigned char *) = nullptr;
    int (*GetSAMIDToStr)(char *) = nullptr;
    int (*QueryPhotoFile)(const char *) = nullptr;
    int (*QueryPhotoBuffer)(unsigned char *, int *) = nullptr;
    std::map<std::string, TText> Text; // the queries that fill one text buffer
};

// A complete card read on port 1003. The name starts with spaces to test trimming, and gender "2"
// and nation "05" are codes the library turns into text.
const TScenario kCard = {
    {"port", "1003"},
    {"name", "  张小明"},
    {"gender", "2"},
    {"nation", "05"},
    {"birth", "19851231"},
    {"address", "广东省深圳市南山区科技园路8号"},
    {"id", "44030519851231002X"},
    {"organ", "深圳市公安局南山分局"},
    {"begin", "20150601"},
    {"end", "20350601"},
};

TEST_F(VantidTest, InstallsIntoAPrivateDirectoryAndRemovesItOnUnload)
{
    Load();
    const auto dirs = PrivateDirs();
    ASSERT_EQ(dirs.size(), 1u);
    // rfind with position 0 only checks that the name starts with "vantid-".
    EXPECT_EQ(dirs[0].filename().string().rfind("vantid-", 0), 0u);
    struct stat st { };
    ASSERT_EQ(stat(dirs[0].c_str(), &st), 0);
    // Only the permission bits are compared: full access for the owner, none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(dirs[0] / "libsdtapi.so"));
    EXPECT_TRUE(fs::exists(dirs[0] / "libwltrs.so"));

    // A forked child that exits normally leaves the parent's directory alone.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through std::exit, so any exit-time cleanup the library registered runs in
    // the child. The check after waitpid shows that cleanup does not reach the parent's files.
    if (child == 0)
        std::exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(fs::exists(dirs[0] / "libsdtapi.so"));

    OpenAndRead(kCard);
    // Reading the photo after the fork shows the installed libraries still work in the parent.
    EXPECT_EQ(PhotoBuffer().size(), kPhotoBmpSize);
    Unload();
    EXPECT_TRUE(PrivateDirs().empty());
}

TEST_F(VantidTest, FailedInstallationAnswersFailureCodes)
{
    // A plain file given as TMPDIR means no private directory can be made. Every reader call then
    // answers -2, every text query 65, and no call reaches the simulated SDK.
    const fs::path notADirectory = FRoot / "plain-file";
    std::ofstream(notADirectory) << "x";
    Load(notADirectory);
    SetScenario(kCard);
    unsigned char sam[64];
    char text[256];
    EXPECT_EQ(ReaderOpen(), kFileFailure);
    EXPECT_EQ(ReaderClose(), kFileFailure);
    EXPECT_EQ(GetSAMStatus(), kFileFailure);
    EXPECT_EQ(GetSAMID(sam), kFileFailure);
    EXPECT_EQ(GetSAMIDToStr(text), kFileFailure);
    EXPECT_EQ(ReadIDCard(), kFileFailure);
    EXPECT_EQ(ReadIDCardWithFP(), kFileFailure);
    for (const auto &[name, query] : Text)
        EXPECT_EQ(query(text), kNoCard) << name;
    EXPECT_TRUE(TraceLines().empty());
}

// Argument checks come before the card check: null buffers give -1 even with no card read, while
// valid buffers give 65.
TEST_F(VantidTest, QueriesBeforeAnyReadAnswer65AndMissingBuffersMinus1)
{
    Load();
    char text[256];
    unsigned char bmp[16];
    int length = 0;
    for (const auto &[name, query] : Text) {
        EXPECT_EQ(query(nullptr), kBadArgument) << name;
        EXPECT_EQ(query(text), kNoCard) << name;
    }
    EXPECT_EQ(QueryPhotoBuffer(nullptr, &length), kBadArgument);
    EXPECT_EQ(QueryPhotoBuffer(bmp, nullptr), kBadArgument);
    EXPECT_EQ(QueryPhotoBuffer(bmp, &length), kNoCard);
    EXPECT_EQ(QueryPhotoFile(nullptr), kBadArgument);
    EXPECT_EQ(QueryPhotoFile((FRoot / "photo.bmp").c_str()), kNoCard);
    EXPECT_EQ(GetSAMID(nullptr), kBadArgument);
    EXPECT_EQ(GetSAMIDToStr(nullptr), kBadArgument);
}

TEST_F(VantidTest, ReaderOpenSearchesUsbPortsBeforeSerialPorts)
{
    Load();
    SetScenario({{"port", "1003"}});
    EXPECT_EQ(ReaderOpen(), 0);
    // The search tries USB ports 1001 to 1016 first, then serial ports 1 to 16.
    EXPECT_EQ(TraceLines(),
              (std::vector<std::string> {"SDT_OpenPort 1001", "SDT_OpenPort 1002", "SDT_OpenPort 1003"}));

    fs::remove(FTrace);
    SetScenario({{"port", "2"}});
    EXPECT_EQ(ReaderOpen(), 0);
    auto lines = TraceLines();
    // With the reader on serial port 2: 16 USB tries plus 2 serial tries makes 18 lines, and
    // lines[15] is the last USB port.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[15], "SDT_OpenPort 1016");
    EXPECT_EQ(lines[16], "SDT_OpenPort 1");
    EXPECT_EQ(lines[17], "SDT_OpenPort 2");
    EXPECT_EQ(GetSAMStatus(), 0);
    // The status query goes to the port the search found.
    EXPECT_EQ(TraceLines().back(), "SDT_GetSAMStatus 2");

    // No reader anywhere: the code of the last port tried, serial port 16.
    fs::remove(FTrace);
    SetScenario({{"port", "0"}, {"rc_open", "0x05"}});
    // All 32 ports fail, and ReaderOpen returns rc_open as given, 0x05 giving 5.
    EXPECT_EQ(ReaderOpen(), 5);
    lines = TraceLines();
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.back(), "SDT_OpenPort 16");
}

// The stand-in reader is there only when a scenario says so; the shipped test card is one.
TEST_F(VantidTest, StandInReaderAnswersOnlyWithAScenario)
{
    Load();
    // Clearing the variable after loading shows the scenario is looked up at call time, not at
    // load time.
    unsetenv("VANTID_SIM_SCENARIO");
    EXPECT_NE(ReaderOpen(), 0);
    EXPECT_NE(ReadIDCard(), 0);
    char text[256];
    EXPECT_EQ(Text["QueryName"](text), kNoCard);

    // VANTID_TESTCARD_SCENARIO names the shipped test card's scenario, which the library reads
    // just as it reads a test's own.
    setenv("VANTID_SIM_SCENARIO", VANTID_TESTCARD_SCENARIO, 1);
    ASSERT_EQ(ReaderOpen(), 0);
    ASSERT_EQ(ReadIDCard(), 0);
    EXPECT_EQ(Query("QueryName"), Gbk("测试甲"));
    EXPECT_EQ(Query("QueryIDNumber"), "110101198001010019");
    EXPECT_EQ(PhotoBuffer().size(), kPhotoBmpSize);
}

TEST_F(VantidTest, SamQueriesAndCloseReturnZeroOrTheSdkCode)
{
    Load();
    // The SAM is given as text and as 16 raw bytes in hex.
    SetScenario({{"port", "1001"},
                 {"sam_text", "05.01-20240101-0000000001-0305441997"},
                 {"sam_bytes", "0102030405060708090A0B0C0D0E0F10"}});
    ASSERT_EQ(ReaderOpen(), 0);
    unsigned char sam[16] = {};
    EXPECT_EQ(GetSAMID(sam), 0);
    // GetSAMID copies the bytes in order, from 0x01 first to 0x10 last.
    EXPECT_EQ(sam[0], 0x01);
    EXPECT_EQ(sam[15], 0x10);
    char text[64] = {};
    EXPECT_EQ(GetSAMIDToStr(text), 0);
    EXPECT_STREQ(text, "05.01-20240101-0000000001-0305441997");
    // The new scenario takes effect without reopening. rc_sam makes the status call fail, and its
    // code comes back unchanged.
    SetScenario({{"port", "1001"}, {"rc_sam", "0x60"}});
    EXPECT_EQ(GetSAMStatus(), 0x60);
    EXPECT_EQ(ReaderClose(), 0);
    EXPECT_EQ(ReaderClose(), 0x01); // already closed: the simulated SDK's code
}

TEST_F(VantidTest, ReadsEveryTextFieldAsTrimmedGbk)
{
    Load();
    // Both the name and the new address start with spaces in the scenario. Codes come back as
    // digits, and gender and nation are also turned into text through the tables.
    TScenario card = kCard;
    card["newaddress"] = "  广东省深圳市福田区新址路9号";
    OpenAndRead(card);
    const std::vector<std::pair<const char *, std::string>> expected = {
        {"QueryName", Gbk("张小明")},
        {"QueryGender", Gbk("女")},
        {"QueryGenderID", "2"},
        {"QueryNation", Gbk("维吾尔族")},
        {"QueryNationID", "05"},
        {"QueryBirthDate", "19851231"},
        {"QueryAddress", Gbk("广东省深圳市南山区科技园路8号")},
        {"QueryIDNumber", "44030519851231002X"},
        {"QuerySignOrgan", Gbk("深圳市公安局南山分局")},
        {"QueryBeginTerm", "20150601"},
        {"QueryValidTerm", "20350601"},
        {"QueryNewAddress", Gbk("广东省深圳市福田区新址路9号")},
    };
    for (const auto &[name, text] : expected)
        EXPECT_EQ(Query(name), text) << name;
    EXPECT_EQ(Query("QueryGender"), "\xC5\xAE"); // 女, byte for byte

    // The same through the fingerprint read.
    EXPECT_EQ(ReadIDCardWithFP(), 0);
    EXPECT_EQ(Query("QueryName"), Gbk("张小明"));
    // The fingerprint read also fetches the additional address; this is the last call the SDK
    // logged.
    EXPECT_EQ(TraceLines().back(), "SDT_ReadNewAppMsg 1003");
}

TEST_F(VantidTest, LongAndUnconvertibleTexts)
{
    Load();
    TScenario card = kCard;
    // A full 35-character address is 70 GBK bytes; a character GBK lacks becomes '?'.
    card["address"] = "";
    for (int i = 0; i < 35; ++i)
        card["address"] += "省";
    card["name"] = "王\xF0\x9F\x98\x80五"; // an emoji between two names
    card["organ"] = "";
    OpenAndRead(card);
    const std::string address = Query("QueryAddress");
    // 35 characters at two GBK bytes each is 70 bytes, so the field is neither cut short nor
    // padded.
    EXPECT_EQ(address.size(), 70u);
    EXPECT_EQ(Query("QueryName"), Gbk("王") + "?" + Gbk("五"));
    // An empty field answers 0 with an empty string.
    EXPECT_EQ(Query("QuerySignOrgan"), "");
}

TEST_F(VantidTest, GenderAndNationTables)
{
    Load();
    // Gender codes with no entry of their own share the fourth entry's text.
    const std::vector<std::pair<std::string, std::string>> genders = {
        {"0", "\xCE\xB4\xD6\xAA"}, // 未知
        {"1", "\xC4\xD0"}, // 男
        {"2", "\xC5\xAE"}, // 女
        {"9", "\xCE\xB4\xCB\xB5\xC3\xF7"}, // 未说明
        {"X", "\xCE\xB4\xCB\xB5\xC3\xF7"},
        {" ", "\xCE\xB4\xCB\xB5\xC3\xF7"},
    };
    for (const auto &[code, text] : genders) {
        TScenario card = kCard;
        card["gender"] = code;
        // Each code needs a full read, because gender and nation come from the card, not from an
        // argument.
        OpenAndRead(card);
        EXPECT_EQ(Query("QueryGender"), text) << code;
    }
    // "1" and "01" give the same nation, so one digit is accepted. Codes with no entry, codes out
    // of range, and codes that are not digits all read as empty.
    const std::vector<std::pair<std::string, std::string>> nations = {
        {"01", Gbk("汉族")},
        {"1", Gbk("汉族")},
        {"29", Gbk("柯尔克孜族")},
        {"56", Gbk("基诺族")},
        {"57", ""},
        {"58", ""},
        {"59", Gbk("穿青人")},
        {"60", "\xF8\xDC" + Gbk("家人")},
        {"61", ""},
        {"97", Gbk("其他")},
        {"98", Gbk("外国血统")},
        {"99", ""},
        {"00", ""},
        {"AB", ""},
        {"-1", ""},
    };
    for (const auto &[code, text] : nations) {
        TScenario card = kCard;
        card["nation"] = code;
        OpenAndRead(card);
        EXPECT_EQ(Query("QueryNation"), text) << code;
    }
}

TEST_F(VantidTest, CardWithoutAdditionalAddressReadsWithEmptyNewAddress)
{
    Load();
    OpenAndRead(kCard);
    // A card with no additional address still reads, and that query answers 0 with an empty
    // string.
    EXPECT_EQ(Query("QueryNewAddress"), "");
    EXPECT_EQ(Query("QueryName"), Gbk("张小明"));
}

TEST_F(VantidTest, FailedSearchForgetsThePreviousCard)
{
    Load();
    OpenAndRead(kCard);
    ASSERT_EQ(Query("QueryName"), Gbk("张小明"));
    TScenario noCard = kCard;
    // "card" set to "0" makes the simulated search find nothing. Its code, 0x80, is returned, and
    // the earlier card is discarded so every query answers 65.
    noCard["card"] = "0";
    SetScenario(noCard);
    EXPECT_EQ(ReadIDCard(), 0x80);
    char text[256];
    for (const auto &[name, query] : Text)
        EXPECT_EQ(query(text), kNoCard) << name;
    unsigned char bmp[16];
    int length = 0;
    EXPECT_EQ(QueryPhotoBuffer(bmp, &length), kNoCard);
}

TEST_F(VantidTest, ReadFailuresPassTheSdkCodeThrough)
{
    Load();
    OpenAndRead(kCard);
    char text[256];

    TScenario card = kCard;
    // rc_select and rc_read each fail one SDK step. Their codes are returned unchanged and the
    // card is cleared.
    card["rc_select"] = "0x81";
    SetScenario(card);
    EXPECT_EQ(ReadIDCard(), 0x81);
    EXPECT_EQ(Text["QueryName"](text), kNoCard);

    card = kCard;
    card["rc_read"] = "0x41";
    SetScenario(card);
    EXPECT_EQ(ReadIDCardWithFP(), 0x41);
    EXPECT_EQ(Text["QueryName"](text), kNoCard);

    // The additional address failing still leaves the card readable.
    card = kCard;
    card["rc_newapp"] = "0x42";
    SetScenario(card);
    // A failure on the additional address returns its code but keeps the fields already read.
    EXPECT_EQ(ReadIDCard(), 0x42);
    EXPECT_EQ(Query("QueryName"), Gbk("张小明"));
    EXPECT_EQ(Query("QueryNewAddress"), "");
}

TEST_F(VantidTest, PhotoAsBufferBase64AndJpeg)
{
    Load();
    OpenAndRead(kCard);
    const std::vector<unsigned char> bmp = PhotoBuffer();
    ASSERT_EQ(bmp.size(), kPhotoBmpSize);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // A BMP stores its width at byte 18 and its height at byte 22, both little-endian.
    EXPECT_EQ(Le32(bmp.data() + 18), 102);
    EXPECT_EQ(Le32(bmp.data() + 22), 126);

    std::string text(64 * 1024, '\0');
    ASSERT_EQ(Text["QueryPhotoBase64"](text.data()), 0);
    EXPECT_EQ(std::strlen(text.c_str()), 51816u); // four characters for every three bytes
    // 38862 / 3 = 12954 groups, times 4 = 51816 characters. The size divides evenly, so there is
    // no '=' padding.
    text.resize(51816);
    // The decoded text equals the buffer, so both queries give out the same bitmap.
    EXPECT_EQ(Base64Decode(text), bmp);

    RJpeg jpeg;
    ASSERT_EQ(PhotoJpeg(jpeg), 0);
    EXPECT_EQ(jpeg.width, 102);
    EXPECT_EQ(jpeg.height, 126);
    EXPECT_EQ(jpeg.components, 3);
    // Top-left pixel is the portrait's light background, not mirrored or swapped to BGR.
    EXPECT_NEAR(jpeg.pixels[0], 0xE8, 12);
    EXPECT_NEAR(jpeg.pixels[1], 0xF0, 12);
    EXPECT_NEAR(jpeg.pixels[2], 0xFF, 12);
    // Bottom centre is the clothes (blue).
    const std::size_t bottom = (std::size_t(125) * 102 + 51) * 3;
    // bottom is row 125 (the last), column 51, with three bytes per pixel: red is low and blue is
    // high.
    EXPECT_LT(jpeg.pixels[bottom], 0x60);
    EXPECT_GT(jpeg.pixels[bottom + 2], 0x70);

    // The temporary BMP is removed after each query; the compressed photo stays.
    const fs::path dir = PrivateDirs().at(0);
    EXPECT_FALSE(fs::exists(dir / "id.bmp"));
    EXPECT_TRUE(fs::exists(dir / "id.wlt"));
    // The compressed photo kept in the private directory is 1024 bytes.
    EXPECT_EQ(fs::file_size(dir / "id.wlt"), 1024u);
}

TEST_F(VantidTest, JpegFromPalettedAndTopDownBitmaps)
{
    Load();
    // Bitmaps with 1, 4 and 8 bits per pixel and a top-down bitmap must all give the same 102 x
    // 126 RGB JPEG with the background at the top-left.
    for (const char *kind : {"1", "4", "8", "topdown"}) {
        TScenario card = kCard;
        if (std::strcmp(kind, "topdown") == 0)
            card["photo_fault"] = "topdown";
        else
            card["photo_bpp"] = kind;
        OpenAndRead(card);
        RJpeg jpeg;
        ASSERT_EQ(PhotoJpeg(jpeg), 0) << kind;
        EXPECT_EQ(jpeg.width, 102) << kind;
        EXPECT_EQ(jpeg.height, 126) << kind;
        EXPECT_NEAR(jpeg.pixels[0], 0xE8, 12) << kind;
        EXPECT_NEAR(jpeg.pixels[2], 0xFF, 12) << kind;
        // Face (skin) in the middle of the upper half; in 1-bit it is the second colour (hair).
        const std::size_t face = (std::size_t(50) * 102 + 51) * 3;
        // face is row 50, column 51: (50 x 102 + 51) x 3 = 15453.
        const int expectedRed = std::strcmp(kind, "1") == 0 ? 0x30 : 0xF0;
        EXPECT_NEAR(jpeg.pixels[face], expectedRed, 20) << kind;
    }
}

TEST_F(VantidTest, BadPhotosGiveMinus2)
{
    Load();
    std::string text(128 * 1024, '\0');
    // Each fault makes the JPEG query answer -2 rather than return a partial image.
    for (const char *fault : {"magic", "compressed", "truncated", "huge"}) {
        TScenario card = kCard;
        card["photo_fault"] = fault;
        OpenAndRead(card);
        EXPECT_EQ(Text["QueryPhotoJpgBase64"](text.data()), kFileFailure) << fault;
    }

    // Wider than the photo (54 + 126 x 480 bytes): larger than the bitmap buffer the interface
    // promises, so refused everywhere, and the caller's buffer is not written at all.
    TScenario wide = kCard;
    wide["photo_fault"] = "wide";
    OpenAndRead(wide);
    EXPECT_EQ(Text["QueryPhotoBase64"](text.data()), kFileFailure);
    EXPECT_EQ(Text["QueryPhotoJpgBase64"](text.data()), kFileFailure);
    std::vector<unsigned char> big(256 * 1024, 0xCC);
    int bigLength = -7;
    EXPECT_EQ(QueryPhotoBuffer(big.data(), &bigLength), kFileFailure);
    // length still -7 and every byte still 0xCC show the refusal comes before anything is copied.
    EXPECT_EQ(bigLength, -7);
    EXPECT_EQ(std::count(big.begin(), big.end(), 0xCC), std::ptrdiff_t(big.size()));

    // Photos the decoder refuses: -2 everywhere, and the .wlt file is removed.
    for (const char *photo : {"none", "broken"}) {
        TScenario card = kCard;
        // "none" and "broken" give a photo the decoder cannot read. Every photo query answers -2,
        // and no .wlt file is kept, neither beside the requested BMP nor in the private directory.
        card["photo"] = photo;
        OpenAndRead(card);
        std::vector<unsigned char> bmp(64 * 1024);
        int length = 0;
        EXPECT_EQ(QueryPhotoBuffer(bmp.data(), &length), kFileFailure) << photo;
        EXPECT_EQ(Text["QueryPhotoBase64"](text.data()), kFileFailure) << photo;
        EXPECT_EQ(Text["QueryPhotoJpgBase64"](text.data()), kFileFailure) << photo;
        const fs::path bmpPath = FRoot / "out" / "refused.bmp";
        EXPECT_EQ(QueryPhotoFile(bmpPath.c_str()), kFileFailure) << photo;
        EXPECT_FALSE(fs::exists(FRoot / "out" / "refused.wlt")) << photo;
        EXPECT_FALSE(fs::exists(PrivateDirs().at(0) / "id.wlt")) << photo;
    }
}

TEST_F(VantidTest, PhotoFilePathRules)
{
    Load();
    // Checked before the card: an acceptable path without a card gives 65, a bad one -1.
    const std::vector<std::pair<std::string, int>> paths = {
        {"photos/abc.bmp", kBadArgument}, // relative
        {"C:photos\\a.bmp", kBadArgument}, // drive letter without a root
        {"C:\\photos\\a.bmp", kBadArgument}, // not a path here
        {"/tmp/photo.BMP", kBadArgument}, // upper-case ending
        {"/tmp/photo.jpg", kBadArgument},
        {"/a.bmp", kBadArgument}, // 6 characters
        {"/ab.bmp", kBadArgument}, // 7 characters
        {"", kBadArgument},
        {"/abc.bmp", kNoCard}, // 8 characters
        {"/tmp/photo.bmp", kNoCard},
    };
    for (const auto &[path, rc] : paths)
        EXPECT_EQ(QueryPhotoFile(path.c_str()), rc) << path;

    OpenAndRead(kCard);
    // A missing folder is created (one level); the .wlt stays beside the BMP.
    const fs::path bmpPath = FRoot / "new-folder" / "person.bmp";
    ASSERT_EQ(QueryPhotoFile(bmpPath.c_str()), 0);
    // The file holds the full bitmap, and a 1024-byte .wlt with the same base name sits beside it.
    EXPECT_EQ(fs::file_size(bmpPath), kPhotoBmpSize);
    EXPECT_EQ(fs::file_size(FRoot / "new-folder" / "person.wlt"), 1024u);
    // The same bytes as the buffer query.
    std::ifstream in(bmpPath, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // The file and the buffer query come from the same stored photo byte for byte.
    EXPECT_EQ(file, PhotoBuffer());

    // Two missing levels are not created, and no folder can be made under a plain file; both
    // answer -2.
    EXPECT_EQ(QueryPhotoFile((FRoot / "two" / "levels" / "person.bmp").c_str()), kFileFailure);
    std::ofstream(FRoot / "a-file") << "x";
    EXPECT_EQ(QueryPhotoFile((FRoot / "a-file" / "person.bmp").c_str()), kFileFailure);
}

} // namespace
