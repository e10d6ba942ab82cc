// Stand-in of the kind-1 maker's library (CVR_* functions): a reader on USB port 1001; a read
// leaves wz.txt (UTF-16LE fields by count) and zp.bmp beside the library.
#include "ReaderStandin.h"

namespace {

// Only CVR_Authenticate sets this flag, CVR_Read_Content requires it, and CVR_CloseComm clears it.
bool gOpen = false;
bool gAuthenticated = false;

void PutField(std::u16string &out, const std::u16string &text, std::size_t chars)
{
    // Each field gets a fixed width: it is cut to chars code units and padded with spaces.
    std::u16string field = text.substr(0, chars);
    field.resize(chars, u' ');
    out += field;
}

std::u16string Utf16(const std::string &utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        // The sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2,
        // 1110xxxx gives 3, anything else 4.
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        if (len > 1)
            cp = c & (0x7F >> len);
        // A sequence cut short by the end of the string keeps only the bytes that are there.
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        // A code point above 0xFFFF is truncated to 16 bits, not split into a surrogate pair.
        out.push_back(static_cast<char16_t>(cp)); // the card's texts lie in the BMP
    }
    return out;
}

void WriteText(const standin::TScenario &s, const std::string &path)
{
    std::remove(path.c_str());
    const std::string mode = standin::Value(s, "text", "full");
    if (mode == "missing")
        return;
    // The widths add up to 15+1+2+8+35+18+15+16 = 110 code units, so a full file is 220 bytes.
    std::u16string text;
    PutField(text, Utf16(standin::Value(s, "name")), 15);
    PutField(text, Utf16(standin::Value(s, "gender")), 1);
    PutField(text, Utf16(standin::Value(s, "nation")), 2);
    PutField(text, Utf16(standin::Value(s, "birth")), 8);
    PutField(text, Utf16(standin::Value(s, "address")), 35);
    PutField(text, Utf16(standin::Value(s, "id")), 18);
    PutField(text, Utf16(standin::Value(s, "organ")), 15);
    // The start and end dates share one 16-unit field, for example 2020010120400101.
    PutField(text, Utf16(standin::Value(s, "begin") + standin::Value(s, "end")), 16);
    if (mode == "short")
        text.resize(20);
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    // Each unit is written low byte first, as UTF-16LE without a byte-order mark.
    for (char16_t c : text) {
        std::fputc(c & 0xFF, file);
        std::fputc(c >> 8, file);
    }
    std::fclose(file);
}

} // namespace

STANDIN_EXPORT int CVR_InitComm(int port)
{
    // Unlike the kind-0 library, this one returns 1 for success and 0 for failure.
    if (port != 1001 || !standin::Number(standin::LoadScenario(), "reader", 1))
        return 0;
    gOpen = true;
    standin::Tries() = 0;
    return 1;
}

STANDIN_EXPORT int CVR_CloseComm(void)
{
    gOpen = false;
    gAuthenticated = false;
    return 1;
}

STANDIN_EXPORT int GetManuID(char *buffer)
{
    if (buffer)
        std::strcpy(buffer, "STANDIN");
    return gOpen ? 1 : 0;
}

STANDIN_EXPORT int CVR_Authenticate(void)
{
    // A try is counted only while the port is open, because gOpen short-circuits CardThere.
    gAuthenticated = gOpen && standin::CardThere(standin::LoadScenario());
    return gAuthenticated ? 1 : 0;
}

STANDIN_EXPORT int CVR_Read_Content(int active)
{
    // Only active mode 1 reads, and only after a successful authentication.
    if (!gAuthenticated || active != 1)
        return 0;
    const standin::TScenario s = standin::LoadScenario();
    const std::string folder = standin::OwnFolder();
    WriteText(s, folder + "wz.txt");
    standin::WritePhoto(s, folder + "zp.bmp");
    return 1;
}
