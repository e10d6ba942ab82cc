/*
 * Encodes and decodes the permission record. It provides bit helpers for doors and elevator
 * floors, an end-date check for cards, and the conversion between RAcsData and its fixed-width
 * upper-case hexadecimal access string. MakeAcsString and DecCode share one field layout: doors at
 * 0, elevator addresses at 96, floor masks at 112, use flag at 240, count at 242, end date at 246,
 * level at 260 and AllST at 262.
 */
#include "UAccess.h"

#include "UAllLanguage.h"
#include "UClock.h"
#include "UPublicFun.h"

#include <algorithm>
#include <optional>

namespace {

// Months added to the current time to give the end date that DecCode starts from.
constexpr int EndDateMonths = 120;

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Pads with zeros on the left to width. A value that needs more digits is not cut, so callers keep
// values in range first, as MakeAcsString does for Times and CardLevel.
QString Hex(quint64 v, int width)
{
    return QString::number(v, 16).toUpper().rightJustified(width, u'0');
}

} // namespace

QDateTime ZeroDateTime()
{
    // Made once: every permission record starts with it, and a local time costs a look at
    // the zone files.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

bool HasDoor(const RAcsData &AData, int addr)
{
    if (addr < 1 || addr > 384)
        return false;
    // Example: door 10 is bit 1 of byte 1; door 384 is bit 7 of byte 47.
    return (AData.AcsDoorAddr[(addr - 1) / 8] >> ((addr - 1) % 8)) & 1;
}

void SetDoor(RAcsData &AData, int addr, bool on)
{
    if (addr < 1 || addr > 384)
        return;
    quint8 &b = AData.AcsDoorAddr[(addr - 1) / 8];
    const quint8 bit = quint8(1u << ((addr - 1) % 8));
    b = on ? quint8(b | bit) : quint8(b & ~bit);
}

bool HasFloor(const RAcsData &AData, int slot, int floor)
{
    if (slot < 0 || slot > 7 || floor < 1 || floor > 64)
        return false;
    // Floor 1 is bit 0 and floor 64 is bit 63 of the slot's 64-bit mask.
    return (AData.AcsSTLevel[slot] >> (floor - 1)) & 1;
}

void SetFloor(RAcsData &AData, int slot, int floor, bool on)
{
    if (slot < 0 || slot > 7 || floor < 1 || floor > 64)
        return;
    const quint64 bit = quint64(1) << (floor - 1);
    quint64 &m = AData.AcsSTLevel[slot];
    m = on ? (m | bit) : (m & ~bit);
}

TStatus CheckCardEndDate(const QDateTime &EndDate)
{
    const int year = EndDate.date().year();
    // The validity test comes first in the condition, so an invalid date fails whatever year()
    // returned.
    if (EndDate.isValid() && year >= FirstCardYear && year <= LastCardYear)
        return {};
    return RError {LangStr(QStringLiteral("EndDateOutOfRange"), QStringLiteral("有效期必须在 %1 年到 %2 年之间"))
                       .arg(FirstCardYear)
                       .arg(LastCardYear)};
}

QString MakeAcsString(const RAcsData &AData)
{
    QString s;
    s.reserve(AcsStringLength);
    for (quint8 b : AData.AcsDoorAddr)
        s += Hex(b, 2);
    for (quint8 b : AData.AcsSTAddr)
        s += Hex(b, 2);
    for (quint64 m : AData.AcsSTLevel)
        s += Hex(m, 16);
    s += Hex(AData.UseTimes ? 1 : 0, 2);
    // Example: Times 70000 is written as FFFF and -5 as 0000.
    s += Hex(quint64(std::clamp(AData.Times, 0, 0xFFFF)), 4);

    // The field holds four year digits: keep the date inside what it can carry.
    static const QDateTime first(QDate(1, 1, 1), QTime(0, 0));
    static const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59));
    QDateTime end = AData.EndDate.isValid() ? AData.EndDate : ZeroDateTime();
    // Clamping to years 1 to 9999 keeps the date field at the width DecCode reads back.
    end = std::clamp(end, first, last);
    s += TPublicFun::GetDateTimeCharStr(end);

    s += Hex(quint8(AData.CardLevel), 2);
    s += AData.AllST ? QStringLiteral("01") : QStringLiteral("00");
    return s;
}

TStatus DecCode(RAcsData &AData, const QString &Value)
{
    AData.EndDate = AddMonths(Now(), EndDateMonths);
    AData.UseTimes = false;
    AData.Times = 0;
    AData.AcsDoorAddr.fill(0);
    AData.AcsSTAddr.fill(0);
    AData.AcsSTLevel.fill(0);
    if (Value.size() < AcsStringOldLength)
        return {};

    // Decoding into a copy of the reset record and assigning only at the end is what leaves AData
    // reset, not half filled, when a later field fails.
    RAcsData r = AData;
    int badPos = -1;
    // Reads a hexadecimal field; remembers the first offending character for the message.
    const auto hex = [&](int pos, int len) -> std::optional<quint64> {
        quint64 v = 0;
        for (int i = 0; i < len; ++i) {
            const int d = HexDigit(Value.at(pos + i));
            if (d < 0) {
                badPos = pos + i;
                return std::nullopt;
            }
            v = (v << 4) | quint64(d);
        }
        return v;
    };
    const auto fail = [&] {
        return RError {QStringLiteral("Access string: '%1' at position %2 is not a hexadecimal digit")
                           .arg(Value.at(badPos))
                           .arg(badPos + 1)};
    };

    // Every field is read at a fixed offset. Each byte is two characters and each floor mask
    // sixteen, most significant digit first.
    for (int i = 0; i < 48; ++i) {
        const auto v = hex(2 * i, 2);
        if (!v)
            return fail();
        r.AcsDoorAddr[i] = quint8(*v);
    }
    for (int i = 0; i < 8; ++i) {
        const auto v = hex(96 + 2 * i, 2);
        if (!v)
            return fail();
        r.AcsSTAddr[i] = quint8(*v);
    }
    for (int k = 0; k < 8; ++k) {
        const auto v = hex(112 + 16 * k, 16);
        if (!v)
            return fail();
        r.AcsSTLevel[k] = *v;
    }
    const auto useTimes = hex(240, 2);
    if (!useTimes)
        return fail();
    r.UseTimes = quint8(*useTimes) != 0;
    const auto times = hex(242, 4);
    if (!times)
        return fail();
    r.Times = int(*times);

    // A non-numeric part gives now + 120 months; an impossible date keeps the reset value,
    // which is the same moment.
    TPublicFun::MakeDateTimeCharStr(Value.mid(246, 14), r.EndDate);

    const auto level = hex(260, 2);
    if (!level)
        return fail();
    r.CardLevel = int(*level);
    // Only the longer form carries AllST. Any value other than 1, for example 02, reads as false.
    if (Value.size() >= AcsStringLength) {
        const auto allST = hex(262, 2);
        if (!allST)
            return fail();
        r.AllST = *allST == 1;
    }
    AData = r;
    return {};
}
