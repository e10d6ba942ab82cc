#pragma once
// The program's one gateway to the card encoder: card images of permission, blacklist and
// time cards, and the status of the last encoder command.

#include "UAccess.h"
#include "UCOMTool.h"
#include "UUSBDll.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>

// Card kinds: byte 7 of block 0 of the register sector.
enum TCardKind : quint8 {
    CardKindAccess = 0,
    CardKindTime = 3,
    CardKindBlack = 11,
    CardKindCancelBlack = 12,
};

// A permission card: the register sector and the sector after it.
struct RAcsImage {
    TUSBSector Sector0 {};
    TUSBSector Sector1 {};
};

// The date and time a time card carries; week day 1 = Sunday .. 7 = Saturday.
struct RCardTime {
    quint8 Year = 0, Month = 0, Day = 0, Week = 0, Hour = 0, Minute = 0, Second = 0;
};

// What the program knows of the encoder since the last search: authorisation is lost on
// every power cycle, so a search starts again at "found".
enum TEncoderState { esNotFound, esFound, esAuthorised };

class TICWrite {
public:
    TICWrite() = default;
    TICWrite(const TICWrite &) = delete;
    TICWrite &operator=(const TICWrite &) = delete;

    // Searches for the encoder; the result is also kept as BeUSB(). The last status stays.
    bool FindUSBWrite();
    bool BeUSB() const { return FBeUSB; }
    TEncoderState EncoderState() const { return FEncoderState; }
    // Status of the last command sent; -1 when an operation was refused before sending,
    // CardSwapped or VerifyDiffers when the program itself stopped it.
    int USBResult() const { return FUSBResult; }
    // Another card than the one meant lay on the field: nothing more was written to it.
    static constexpr int CardSwapped = -2;
    // A card read back does not carry what was just written to it.
    static constexpr int VerifyDiffers = -3;
    // True when the last operation wrote the first part of a permission or blacklist card and
    // then failed: the card mixes new and old data and must be written again.
    bool CardIncomplete() const { return FCardIncomplete; }
    // The text of the last status, or the write-it-again text while CardIncomplete().
    QString GetLastErrorString() const;
    static QString CardIncompleteText();
    // Text of an encoder status code from the language resources.
    static QString USBResultText(int code);

    bool USBReadCardno(int &Cardno);
    bool USBRegistICCard();
    bool USBUnRegistICCard();
    // pass must be exactly six characters; each is sent as the low byte of its code.
    bool USBRegistMainCard(quint8 Sec, const QString &pass);
    bool USBUnRegistMainCard();
    bool USBAuthWriter();
    bool USBUnAuthWriter();

    // Writes go only to the card the caller meant: Cardno is that card's number as the encoder
    // reads it, checked right before each part is written and again in the read-back. A card
    // swapped between the two parts gets nothing and the first is CardIncomplete().

    // index is the holder's person identity.
    bool USBWriteAcs(int index, int Cardno, const RAcsData &Value);
    // Reads the card back: true when the card Cardno carries LastAcsImage().
    bool USBVerifyAcs(int Cardno);
    // Value carries in what the card does not hold; those fields come back unchanged.
    bool USBReadAcs(int &Cardno, RAcsData &Value);
    // The image of the last USBWriteAcs, random byte included (what a read-back must equal).
    const RAcsImage &LastAcsImage() const { return FLastAcsImage; }
    // One registered sector (0 or 1) as the card holds it, whatever its kind.
    bool USBReadRegSector(quint8 Sector, TUSBSector &Data);
    // Both registered sectors as the card holds them.
    bool USBReadAcsImage(RAcsImage &Image);
    // True only when the card was written and read back equal.
    bool USBWriteBlackCard(int Cardno, quint8 Act, int Card1, int Card2, int Card3, int Card4, int Card5);
    bool USBReadBlackCard(quint8 &Act, int &Card1, int &Card2, int &Card3, int &Card4, int &Card5);
    // Writes the present time of the program clock.
    bool USBWiteTime(int Cardno);
    bool USBReadGetCardTime(quint8 &vyear, quint8 &vMonth, quint8 &vDay, quint8 &vWeek, quint8 &vHour,
                            quint8 &vMinute, quint8 &vsecond);

    // The card images, without a device.
    static RAcsImage MakeAcsImage(int index, const RAcsData &Value, quint8 random);
    // False (Value untouched) when the card is not a permission card.
    static bool ReadAcsImage(const RAcsImage &Image, RAcsData &Value);
    static void MakeBlackBlocks(quint8 Act, const std::array<int, 5> &Cards, TUSBBlock &Block0,
                                TUSBBlock &Block1);
    // Fills Act and Cards; true only for a blacklist or cancel-blacklist card.
    static bool ReadBlackBlock(const TUSBBlock &Block1, quint8 &Act, std::array<int, 5> &Cards);
    static TUSBBlock MakeTimeBlock(const QDateTime &At);
    // Fills Time; true only for a time card.
    static bool ReadTimeBlock(const TUSBBlock &Block0, RCardTime &Time);

private:
    bool Done(quint8 status);
    // Whether the card Cardno lies on the field; otherwise the status says why not.
    bool OnField(int Cardno);
    // Sends the two writes of one card in the order the card layout needs, each after
    // checking that the card is still the one meant.
    bool WriteInTwoParts(int Cardno, const std::function<quint8()> &first, const std::function<quint8()> &second);

    bool FBeUSB = false;
    int FUSBResult = 0;
    bool FCardIncomplete = false;
    RAcsImage FLastAcsImage;
    TEncoderState FEncoderState = esNotFound;
};

// The shared card writer service.
TICWrite &ICWrite();
// Replaces the shared instance with a fresh one (tests).
void ResetICWriteForTest();
