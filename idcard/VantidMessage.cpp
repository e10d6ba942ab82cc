#include "VantidMessage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace vantid {

namespace {

// Indexed by the numeric nation code; GBK, NUL-padded to 11 bytes.
constexpr char kNationNames[100][11] = {
    "", // 00
    "\xBA\xBA\xD7\xE5", // 01 汉族
    "\xC3\xC9\xB9\xC5\xD7\xE5", // 02 蒙古族
    "\xBB\xD8\xD7\xE5", // 03 回族
    "\xB2\xD8\xD7\xE5", // 04 藏族
    "\xCE\xAC\xCE\xE1\xB6\xFB\xD7\xE5", // 05 维吾尔族
    "\xC3\xE7\xD7\xE5", // 06 苗族
    "\xD2\xCD\xD7\xE5", // 07 彝族
    "\xD7\xB3\xD7\xE5", // 08 壮族
    "\xB2\xBC\xD2\xC0\xD7\xE5", // 09 布依族
    "\xB3\xAF\xCF\xCA\xD7\xE5", // 10 朝鲜族
    "\xC2\xFA\xD7\xE5", // 11 满族
    "\xB6\xB1\xD7\xE5", // 12 侗族
    "\xD1\xFE\xD7\xE5", // 13 瑶族
    "\xB0\xD7\xD7\xE5", // 14 白族
    "\xCD\xC1\xBC\xD2\xD7\xE5", // 15 土家族
    "\xB9\xFE\xC4\xE1\xD7\xE5", // 16 哈尼族
    "\xB9\xFE\xC8\xF8\xBF\xCB\xD7\xE5", // 17 哈萨克族
    "\xB4\xF6\xD7\xE5", // 18 傣族
    "\xC0\xE8\xD7\xE5", // 19 黎族
    "\xC0\xFC\xCB\xDB\xD7\xE5", // 20 傈僳族
    "\xD8\xF4\xD7\xE5", // 21 佤族
    "\xEE\xB4\xD7\xE5", // 22 畲族
    "\xB8\xDF\xC9\xBD\xD7\xE5", // 23 高山族
    "\xC0\xAD\xEC\xEF\xD7\xE5", // 24 拉祜族
    "\xCB\xAE\xD7\xE5", // 25 水族
    "\xB6\xAB\xCF\xE7\xD7\xE5", // 26 东乡族
    "\xC4\xC9\xCE\xF7\xD7\xE5", // 27 纳西族
    "\xBE\xB0\xC6\xC4\xD7\xE5", // 28 景颇族
    "\xBF\xC2\xB6\xFB\xBF\xCB\xD7\xCE\xD7\xE5", // 29 柯尔克孜族
    "\xCD\xC1\xD7\xE5", // 30 土族
    "\xB4\xEF\xCE\xD3\xB6\xFB\xD7\xE5", // 31 达斡尔族
    "\xD8\xEF\xC0\xD0\xD7\xE5", // 32 仫佬族
    "\xC7\xBC\xD7\xE5", // 33 羌族
    "\xB2\xBC\xC0\xCA\xD7\xE5", // 34 布朗族
    "\xC8\xF6\xC0\xAD\xD7\xE5", // 35 撒拉族
    "\xC3\xAB\xC4\xCF\xD7\xE5", // 36 毛南族
    "\xD8\xEE\xC0\xD0\xD7\xE5", // 37 仡佬族
    "\xCE\xFD\xB2\xAE\xD7\xE5", // 38 锡伯族
    "\xB0\xA2\xB2\xFD\xD7\xE5", // 39 阿昌族
    "\xC6\xD5\xC3\xD7\xD7\xE5", // 40 普米族
    "\xCB\xFE\xBC\xAA\xBF\xCB\xD7\xE5", // 41 塔吉克族
    "\xC5\xAD\xD7\xE5", // 42 怒族
    "\xCE\xDA\xD7\xCE\xB1\xF0\xBF\xCB\xD7\xE5", // 43 乌孜别克族
    "\xB6\xED\xC2\xDE\xCB\xB9\xD7\xE5", // 44 俄罗斯族
    "\xB6\xF5\xCE\xC2\xBF\xCB\xD7\xE5", // 45 鄂温克族
    "\xB5\xC2\xB0\xBA\xD7\xE5", // 46 德昂族
    "\xB1\xA3\xB0\xB2\xD7\xE5", // 47 保安族
    "\xD4\xA3\xB9\xCC\xD7\xE5", // 48 裕固族
    "\xBE\xA9\xD7\xE5", // 49 京族
    "\xCB\xFE\xCB\xFE\xB6\xFB\xD7\xE5", // 50 塔塔尔族
    "\xB6\xC0\xC1\xFA\xD7\xE5", // 51 独龙族
    "\xB6\xF5\xC2\xD7\xB4\xBA\xD7\xE5", // 52 鄂伦春族
    "\xBA\xD5\xD5\xDC\xD7\xE5", // 53 赫哲族
    "\xC3\xC5\xB0\xCD\xD7\xE5", // 54 门巴族
    "\xE7\xF3\xB0\xCD\xD7\xE5", // 55 珞巴族
    "\xBB\xF9\xC5\xB5\xD7\xE5", // 56 基诺族
    "",
    "", // 57-58
    "\xB4\xA9\xC7\xE0\xC8\xCB", // 59 穿青人
    "\xF8\xDC\xBC\xD2\xC8\xCB", // 60 user-defined F8DC + 家人
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "", // 61-72
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "", // 73-84
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "", // 85-96
    "\xC6\xE4\xCB\xFB", // 97 其他
    "\xCD\xE2\xB9\xFA\xD1\xAA\xCD\xB3", // 98 外国血统
    "", // 99
};

constexpr RFieldSpec kFields[] = {
    {0, 15}, // name
    {30, 1}, // gender code
    {32, 2}, // nation code
    {36, 8}, // date of birth
    {52, 35}, // address
    {122, 18}, // identity number
    {158, 15}, // issuing authority
    {188, 8}, // validity start
    {204, 8}, // validity end
};

bool IsBlank(unsigned char c)
{
    return c <= 0x20;
}

std::string Trimmed(std::string text)
{
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool IsHighSurrogate(const unsigned char *p)
{
    return p[1] >= 0xD8 && p[1] <= 0xDB;
}

bool IsLowSurrogate(const unsigned char *p)
{
    return p[1] >= 0xDC && p[1] <= 0xDF;
}

} // namespace

RFieldSpec FieldSpec(EField field)
{
    return kFields[static_cast<int>(field)];
}

std::string Utf16LeToGbkTrimmed(const unsigned char *text, std::size_t chars)
{
    std::string out;
    if (text == nullptr || chars == 0)
        return out;
    iconv_t cd = iconv_open("GBK", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    out.resize(2 * chars);
    char *in = const_cast<char *>(reinterpret_cast<const char *>(text));
    std::size_t inLeft = 2 * chars;
    char *dst = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG || outLeft == 0)
            break; // cannot happen: GBK needs at most two bytes per code unit
        // A character GBK lacks, or a broken surrogate: one '?' for it, as the Windows conversion does.
        const auto *p = reinterpret_cast<const unsigned char *>(in);
        std::size_t skip = 2;
        if (inLeft >= 4 && IsHighSurrogate(p) && IsLowSurrogate(p + 2))
            skip = 4;
        if (skip > inLeft)
            skip = inLeft;
        *dst++ = '?';
        --outLeft;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return Trimmed(std::move(out));
}

std::string FieldText(const unsigned char *baseMessage, EField field)
{
    const RFieldSpec spec = FieldSpec(field);
    return Utf16LeToGbkTrimmed(baseMessage + spec.offset, spec.chars);
}

std::string GenderText(const std::string &code)
{
    if (code == "0")
        return "\xCE\xB4\xD6\xAA"; // 未知
    if (code == "1")
        return "\xC4\xD0"; // 男
    if (code == "2")
        return "\xC5\xAE"; // 女
    return "\xCE\xB4\xCB\xB5\xC3\xF7"; // 未说明
}

std::string NationText(const std::string &code)
{
    if (code.empty() || code.size() > 2)
        return {};
    int value = 0;
    for (char c : code) {
        if (c < '0' || c > '9')
            return {};
        value = value * 10 + (c - '0');
    }
    const char *name = kNationNames[value];
    return std::string(name, strnlen(name, sizeof kNationNames[0]));
}

} // namespace vantid
