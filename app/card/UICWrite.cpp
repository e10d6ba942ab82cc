/*
 * Drives the USB card encoder through USBDll and converts permission records, blacklist entries
 * and clock times to and from the card's sector and block images. Each device call goes through
 * Done, which records the status for GetLastErrorString and tracks whether the encoder is still
 * authorised. Writes first check with OnField that the expected card is still present. Two-part
 * writes mark the card as incomplete when the second part does not land. ICWrite creates the
 * single TICWrite lazily and keeps it until it is replaced.
 */
#include "UICWrite.h"

#include "UAllLanguage.h"
#include "UClock.h"
#include "UPublicFun.h"

#include <QRandomGenerator>
#include <memory>

namespace {

// Only six of the record's eight elevator slots, with their floor masks, are written to a card.
constexpr int AccessSlotsOnCard = 6;
constexpr quint8 TimeCardMark = 0xEA;

// Date and time parts as the card keeps them: two-digit year truncated to 8 bits.
struct RDateParts {
    quint8 Year = 0, Month = 0, Day = 0, Week = 0, Hour = 0, Minute = 0, Second = 0;
};

RDateParts Split(const QDateTime &dt)
{
    RDateParts p;
    TPublicFun::GetDateTime(dt.isValid() ? dt : ZeroDateTime(), p.Year, p.Month, p.Day, p.Week, p.Hour,
                            p.Minute, p.Second);
    return p;
}

// Day of week as the card keeps it: 1 = Sunday .. 7 = Saturday (Qt counts Monday 1 .. Sunday 7).
quint8 CardWeekDay(const QDate &d)
{
    // Example: Sunday (7) gives 7 % 7 + 1 = 1, Monday (1) gives 2, and Saturday (6) gives 7.
    return quint8(d.dayOfWeek() % 7 + 1);
}

std::unique_ptr<TICWrite> &Instance()
{
    static std::unique_ptr<TICWrite> instance;
    return instance;
}

} // namespace

TICWrite &ICWrite()
{
    auto &p = Instance();
    if (!p)
        p = std::make_unique<TICWrite>();
    return *p;
}

// Replaces the instance and destroys the old one, so references taken from ICWrite before this
// call must not be used after it.
void ResetICWriteForTest()
{
    Instance() = std::make_unique<TICWrite>();
}

bool TICWrite::Done(quint8 status)
{
    FUSBResult = status;
    // Each call clears the incomplete mark, so anything that sets the mark must do so after its
    // last Done.
    FCardIncomplete = false;
    if (status == 13 && FEncoderState == esAuthorised) // "发卡器未授权": it lost it meanwhile
        FEncoderState = esFound;
    return status == 0;
}

bool TICWrite::OnField(int Cardno)
{
    TUSBSerial serial {};
    if (!Done(USBDll::ReadSerial(serial)))
        return false;
    // The serial gives only 24 bits, so Cardno is compared on its low 24 bits. Example: 0x01234567
    // matches a card whose serial gives 0x234567.
    if (TCOMTool::CardNoFromSerial(serial.data()) == (Cardno & 0xFFFFFF))
        return true;
    FUSBResult = CardSwapped;
    return false;
}

bool TICWrite::WriteInTwoParts(int Cardno, const std::function<quint8()> &first,
                               const std::function<quint8()> &second)
{
    // If the card check or the first write fails, nothing is marked incomplete. Once the first
    // part is on the card, any failure of the second check or write sets the mark, after Done has
    // cleared it.
    if (!OnField(Cardno) || !Done(first()))
        return false;
    if (OnField(Cardno) && Done(second()))
        return true;
    FCardIncomplete = true;
    return false;
}

bool TICWrite::FindUSBWrite()
{
    FBeUSB = USBDll::FindDevice();
    FEncoderState = FBeUSB ? esFound : esNotFound;
    return FBeUSB;
}

QString TICWrite::USBResultText(int code)
{
    // The index is the encoder status code; code 14 has an empty default text.
    static const char16_t *const defaults[] = {
        u"操作成功", u"寻卡失败",     u"防碰撞失败", u"选卡失败",         u"验证密码失败",   u"读块失败",
        u"写块失败", u"读扇区失败",   u"写扇区失败", u"修改扇区密码失败", u"参数设置错误",   u"注册错误",
        u"注销错误", u"发卡器未授权", u"",           u"WriteFile()失败",  u"ReadFile()失败",
    };
    QString def;
    if (code == CardSwapped)
        return LangStr(QStringLiteral("CardSwapped"), QStringLiteral("卡片已更换，未写入"));
    if (code == VerifyDiffers)
        return LangStr(QStringLiteral("StationVerifyFailed"), QStringLiteral("读回校验不一致"));
    if (code == -1)
        def = QStringLiteral("操作失败");
    else if (code >= 0 && code <= 16)
        def = QString::fromUtf16(defaults[code]);
    else
        return {};
    return LangStr(QStringLiteral("USBCmdResult") + QString::number(code), def);
}

QString TICWrite::CardIncompleteText()
{
    return LangStr(QStringLiteral("CardIncomplete"), QStringLiteral("卡片未写完整，请重新写卡"));
}

QString TICWrite::GetLastErrorString() const
{
    if (!FCardIncomplete)
        return USBResultText(FUSBResult);
    // Whatever stopped it, the card written first must be written again.
    if (FUSBResult == CardSwapped || FUSBResult == VerifyDiffers)
        return USBResultText(FUSBResult) + QLatin1Char(' ') + CardIncompleteText();
    return CardIncompleteText();
}

bool TICWrite::USBReadCardno(int &Cardno)
{
    TUSBSerial serial {};
    if (!Done(USBDll::ReadSerial(serial)))
        return false;
    Cardno = TCOMTool::CardNoFromSerial(serial.data());
    return true;
}

bool TICWrite::USBRegistICCard()
{
    return Done(USBDll::RegisterCard());
}

bool TICWrite::USBUnRegistICCard()
{
    return Done(USBDll::CancelCard());
}

bool TICWrite::USBRegistMainCard(quint8 Sec, const QString &pass)
{
    // Set before the length check so that a refused password reports the generic failure of code
    // -1.
    FUSBResult = -1;
    FCardIncomplete = false;
    if (pass.size() != 6)
        return false;
    TUSBPassword bytes {};
    for (int i = 0; i < 6; ++i)
        bytes[i] = quint8(pass.at(i).unicode());
    return Done(USBDll::RegisterMainCard(Sec, bytes));
}

bool TICWrite::USBUnRegistMainCard()
{
    return Done(USBDll::CancelMainCard());
}

bool TICWrite::USBAuthWriter()
{
    const bool ok = Done(USBDll::Authorise());
    if (ok)
        FEncoderState = esAuthorised;
    return ok;
}

bool TICWrite::USBUnAuthWriter()
{
    const bool ok = Done(USBDll::Deauthorise());
    if (ok && FEncoderState == esAuthorised)
        FEncoderState = esFound;
    return ok;
}

RAcsImage TICWrite::MakeAcsImage(int index, const RAcsData &Value, quint8 random)
{
    RAcsImage img;
    quint8 *header = img.Sector0.data();
    const RDateParts end = Split(Value.EndDate);
    // Header bytes 0 to 4 hold the two-digit year, month, day, hour and minute in BCD; seconds are
    // not stored.
    header[0] = TCOMTool::Int2BCD(end.Year);
    header[1] = TCOMTool::Int2BCD(end.Month);
    header[2] = TCOMTool::Int2BCD(end.Day);
    header[3] = TCOMTool::Int2BCD(end.Hour);
    header[4] = TCOMTool::Int2BCD(end.Minute);
    header[7] = CardKindAccess;
    header[8] = quint8(Value.CardLevel);
    header[9] = random;
    header[10] = quint8((Value.AllST ? 1 : 0) | (Value.UseTimes ? 2 : 0));
    // Counts above 16 bits would wrap to a small number: the card keeps the largest it can.
    TCOMTool::Put16(header + 11, std::clamp(Value.Times, 0, 0xFFFF));
    // The stored record index is one less than index when index is positive. Zero and negative
    // values are written as given, in 24 bits.
    TCOMTool::Put24(header + 13, index > 0 ? index - 1 : index);

    quint8 *block1 = img.Sector0.data() + 16;
    // Block 1 carries door bytes 0 to 15 (doors 1 to 128). Block 2 carries the six elevator
    // addresses and door bytes 22 to 31 (doors 177 to 256).
    std::copy_n(Value.AcsDoorAddr.begin(), 16, block1);
    quint8 *block2 = img.Sector0.data() + 32;
    std::copy_n(Value.AcsSTAddr.begin(), AccessSlotsOnCard, block2);
    std::copy_n(Value.AcsDoorAddr.begin() + 22, 10, block2 + 6);

    for (int slot = 0; slot < AccessSlotsOnCard; ++slot)
        for (int i = 0; i < 8; ++i)
            img.Sector1[slot * 8 + i] = quint8(Value.AcsSTLevel[slot] >> (8 * i));
    return img;
}

bool TICWrite::ReadAcsImage(const RAcsImage &Image, RAcsData &Value)
{
    const quint8 *header = Image.Sector0.data();
    // A header of another card kind leaves Value untouched.
    if (header[7] != CardKindAccess)
        return false;
    const auto part = [&](int i) { return quint8(TCOMTool::BCDToInt(header[i])); };
    // The card keeps no seconds; second 1 marks a date read from a card. An impossible date
    // leaves the caller's.
    TPublicFun::GetDateTimeX(Value.EndDate, part(0), part(1), part(2), part(3), part(4), 1);
    Value.CardLevel = header[8];
    Value.AllST = header[10] & 1;
    Value.UseTimes = header[10] & 2;
    // In header byte 10, bit value 1 is AllST and bit value 2 is UseTimes.
    Value.Times = TCOMTool::Get16(header + 11);

    // Door bytes 16..21 have no place on the card: they stay as the caller passed them.
    const quint8 *block1 = Image.Sector0.data() + 16;
    std::copy_n(block1, 16, Value.AcsDoorAddr.begin());
    const quint8 *block2 = Image.Sector0.data() + 32;
    std::copy_n(block2 + 6, 10, Value.AcsDoorAddr.begin() + 22);
    std::copy_n(block2, AccessSlotsOnCard, Value.AcsSTAddr.begin());
    for (int slot = 0; slot < AccessSlotsOnCard; ++slot) {
        quint64 mask = 0;
        // Rebuilds the mask from byte 7 down, so byte slot*8 ends up as the low eight bits,
        // undoing MakeAcsImage.
        for (int i = 7; i >= 0; --i)
            mask = (mask << 8) | Image.Sector1[slot * 8 + i];
        Value.AcsSTLevel[slot] = mask;
    }
    return true;
}

bool TICWrite::USBWriteAcs(int index, int Cardno, const RAcsData &Value)
{
    // The image is kept for USBVerifyAcs, which compares the card against it, random byte
    // included. bounded(255) gives values from 0 to 254.
    FLastAcsImage = MakeAcsImage(index, Value, quint8(QRandomGenerator::global()->bounded(255)));
    const RAcsImage &img = FLastAcsImage;
    // The header, doors and elevators first, then their floors.
    return WriteInTwoParts(
        Cardno, [&] { return USBDll::WriteSector(0, img.Sector0); },
        [&] { return USBDll::WriteSector(1, img.Sector1); });
}

bool TICWrite::USBVerifyAcs(int Cardno)
{
    RAcsImage back;
    // Needs a preceding USBWriteAcs. A failed read leaves the status that Done recorded, or
    // CardSwapped from OnField.
    if (!OnField(Cardno) || !USBReadAcsImage(back))
        return false;
    if (back.Sector0 == FLastAcsImage.Sector0 && back.Sector1 == FLastAcsImage.Sector1)
        return true;
    FUSBResult = VerifyDiffers;
    return false;
}

bool TICWrite::USBReadRegSector(quint8 Sector, TUSBSector &Data)
{
    return Done(USBDll::ReadSector(Sector, Data));
}

bool TICWrite::USBReadAcsImage(RAcsImage &Image)
{
    return USBReadRegSector(0, Image.Sector0) && USBReadRegSector(1, Image.Sector1);
}

bool TICWrite::USBReadAcs(int &Cardno, RAcsData &Value)
{
    // There is no card check here: whichever card is on the encoder is read.
    Q_UNUSED(Cardno);
    RAcsImage img;
    if (!USBReadAcsImage(img))
        return false;
    return ReadAcsImage(img, Value);
}

void TICWrite::MakeBlackBlocks(quint8 Act, const std::array<int, 5> &Cards, TUSBBlock &Block0,
                               TUSBBlock &Block1)
{
    Block0.fill(0);
    // The action byte goes into both blocks, at byte 7 of block 0 and byte 0 of block 1. Five
    // 24-bit card numbers follow it in block 1, high byte first.
    Block0[7] = Act;
    Block1.fill(0);
    Block1[0] = Act;
    for (int i = 0; i < 5; ++i)
        TCOMTool::Put24(Block1.data() + 1 + 3 * i, Cards[i]);
}

bool TICWrite::ReadBlackBlock(const TUSBBlock &Block1, quint8 &Act, std::array<int, 5> &Cards)
{
    Act = Block1[0];
    for (int i = 0; i < 5; ++i)
        Cards[i] = TCOMTool::Get24(Block1.data() + 1 + 3 * i);
    // Cards are filled whatever the action byte is, so a caller gets them even when the result is
    // false.
    return Act == CardKindBlack || Act == CardKindCancelBlack;
}

bool TICWrite::USBWriteBlackCard(int Cardno, quint8 Act, int Card1, int Card2, int Card3, int Card4, int Card5)
{
    TUSBBlock block0, block1;
    MakeBlackBlocks(Act, {Card1, Card2, Card3, Card4, Card5}, block0, block1);
    if (!WriteInTwoParts(
            Cardno, [&] { return USBDll::WriteBlock(0, 0, block0); },
            [&] { return USBDll::WriteBlock(0, 1, block1); }))
        return false;
    // The numbers count as delivered only once the card is known to carry them.
    TUSBBlock back0 {}, back1 {};
    const bool read = OnField(Cardno) && Done(USBDll::ReadBlock(0, 0, back0)) && Done(USBDll::ReadBlock(0, 1, back1));
    if (read && back0 == block0 && back1 == block1)
        return true;
    // A read that failed keeps its own status; only a successful read that differs becomes
    // VerifyDiffers. Either way the mark is set last, after the Done calls have cleared it.
    if (read)
        FUSBResult = VerifyDiffers;
    FCardIncomplete = true;
    return false;
}

bool TICWrite::USBReadBlackCard(quint8 &Act, int &Card1, int &Card2, int &Card3, int &Card4, int &Card5)
{
    TUSBBlock block {};
    // Only block 1 is read; the copy of the action in block 0 is not checked.
    if (!Done(USBDll::ReadBlock(0, 1, block)))
        return false;
    std::array<int, 5> cards {};
    const bool isBlack = ReadBlackBlock(block, Act, cards);
    Card1 = cards[0];
    Card2 = cards[1];
    Card3 = cards[2];
    Card4 = cards[3];
    Card5 = cards[4];
    return isBlack;
}

TUSBBlock TICWrite::MakeTimeBlock(const QDateTime &At)
{
    const QDateTime at = At.isValid() ? At : ZeroDateTime();
    const RDateParts p = Split(at);
    TUSBBlock b {};
    b[0] = TCOMTool::Int2BCD(p.Year);
    b[1] = TCOMTool::Int2BCD(p.Month);
    b[2] = TCOMTool::Int2BCD(p.Day);
    // The weekday is computed from the date with the card's Sunday-first numbering rather than
    // taken from Split.
    b[3] = TCOMTool::Int2BCD(CardWeekDay(at.date()));
    b[4] = TCOMTool::Int2BCD(p.Hour);
    b[5] = TCOMTool::Int2BCD(p.Minute);
    b[6] = TCOMTool::Int2BCD(p.Second);
    b[7] = CardKindTime;
    b[9] = TimeCardMark;
    return b;
}

bool TICWrite::ReadTimeBlock(const TUSBBlock &Block0, RCardTime &Time)
{
    const auto bcd = [&](int i) { return quint8(TCOMTool::BCDToInt(Block0[i])); };
    // Fields are decoded from BCD in block order even when byte 7 marks another kind.
    Time = {bcd(0), bcd(1), bcd(2), bcd(3), bcd(4), bcd(5), bcd(6)};
    return Block0[7] == CardKindTime;
}

bool TICWrite::USBWiteTime(int Cardno)
{
    // This is a single block write, so there is no incomplete mark to set.
    return OnField(Cardno) && Done(USBDll::WriteBlock(0, 0, MakeTimeBlock(Now())));
}

bool TICWrite::USBReadGetCardTime(quint8 &vyear, quint8 &vMonth, quint8 &vDay, quint8 &vWeek, quint8 &vHour,
                                  quint8 &vMinute, quint8 &vsecond)
{
    TUSBBlock block {};
    if (!Done(USBDll::ReadBlock(0, 0, block)))
        return false;
    RCardTime t;
    const bool isTime = ReadTimeBlock(block, t);
    vyear = t.Year;
    vMonth = t.Month;
    vDay = t.Day;
    vWeek = t.Week;
    vHour = t.Hour;
    vMinute = t.Minute;
    vsecond = t.Second;
    // The outputs are filled even when the block is not a time card; the result tells which.
    return isTime;
}
