#pragma once
// The adapters of the identity-card readers driven through their maker's library: the base
// TBCardDll, TCardDll (kind 0, Syn_* functions) and TCardDllHuaShi (kind 1, CVR_* functions).
// Each turns its maker's interface into one card record and gives the card photo. The
// libraries lie under ChinaReader/ in the program folder; ChinaReader/ICINIT.INI names the
// nations by code.

#include "UIDCardData.h"
#include "UReaderLibrary.h"
#include "UResult.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>

class QComboBox;

// The card record of kinds 1 and 2.
struct TChinaCardData {
    QString name;
    QString sex; // kind 1: "男" or "女"; kind 2: as delivered
    QString nation; // the nation's name
    QString born; // kind 1: 1990年01月02日; kind 2: as delivered
    QString address;
    QString IDcardno;
    QString grantdept;
    QString UserLifeBegin;
    QString UserLifeEnd; // kind 1: both dates, 2010.01.02-2020.01.02
    QString reserved;
    QString PhotoFileName; // kind 1
    QDateTime BornDate; // invalid when the text is not a date
    QDateTime LifeBeginDate;
    QDateTime LifeEndDate;
    qint32 SexIndex = 0; // kind 1: 1 male, 2 female
};

// The card record of kind 0.
struct TIDCardDataStr {
    QString name;
    QString sex; // the card's gender code
    QString nation; // the nation's name
    QDateTime born; // invalid unless the card gave a valid YYYYMMDD
    QString address;
    QString IDcardno;
    QString grantdept;
    QString UserLifeBegin;
    QString UserLifeEnd;
    QString reserved;
    QString PhotoFileName;
};

// How the last read ended.
enum class TReadState {
    Read, // a card was read
    NoLibrary, // the maker's library is missing or lacks an entry point
    NoReader, // no reader found, or its port did not open
    NoCard, // no card, a timeout or an unreadable answer
    Busy, // a read was asked for while one is running
};

class TBCardDll {
public:
    TBCardDll() = default;
    virtual ~TBCardDll() = default;
    TBCardDll(const TBCardDll &) = delete;
    TBCardDll &operator=(const TBCardDll &) = delete;

    TChinaCardData FChinaCardData;

    bool DllOK() const { return FDllOK; }
    TReadState LastState() const { return FState; }
    // The library file, relative to the program folder (or the installed share folder).
    virtual QString LibraryFile() const { return QString(); }
    // The library's name in the system's library path, tried by an installed program when
    // neither folder has the file (a library installed by its package); empty: none.
    virtual QString SystemLibrary() const { return QString(); }
    const TReaderLibrary &Library() const { return Moudlegm; }

    // The three reader kinds by name, item data the kind; the first selected.
    static void ShowTypeInCbox(QComboBox *CBox);
    static QString ReaderTypeName(int kind); // ChinaReaderType0..2

    // YYYYMMDD -> "1990年01月02日" and the date (invalid when it is none). The text is built
    // from whatever the digits are.
    static QString BornText(const QString &digits, QDateTime *date);
    // Two YYYYMMDD -> "2010.01.02-2020.01.02" and both dates.
    static QString TermText(const QString &digits, QDateTime *begin, QDateTime *end);
    // The nation's name for a code, from ChinaReader/ICINIT.INI; empty when it has none.
    static QString NationName(const QString &code);

    // Milliseconds since some fixed moment, and a pause in which the window keeps working.
    using TMsClock = std::function<qint64()>;
    using TPause = std::function<void(int ms)>;
    // Tests replace both; empty functions restore the real ones.
    void SetWaitForTest(TMsClock clock, TPause pause);

protected:
    // Loads the maker's library and resolves its entry points (the base has none).
    virtual bool LoadDll() { return false; }
    virtual bool OpenPort(int) { return true; }
    // Loads LibraryFile(), else SystemLibrary(); derived LoadDll() resolve after it.
    bool LoadLibraryFile();
    qint64 NowMs() const;
    void WaitMs(int ms) const;
    // Starts a read: false (state NoLibrary or Busy) without a library or inside a read.
    bool BeginRead();

    TReaderLibrary Moudlegm;
    bool FDllOK = false;
    bool FCOMOK = false;
    bool FReading = false;
    TReadState FState = TReadState::NoCard;

private:
    TMsClock FClock;
    TPause FPause;
};

// Kind 0: the reader is found by the library; the record comes back in one call and the
// photo as a file the library names.
class TCardDll : public TBCardDll {
public:
    TCardDll(); // loads the library

    QString LibraryFile() const override { return QStringLiteral("ChinaReader/Samcoins/libSynIDCardAPI.so"); }

    // Reads the card on the reader (port is not used: the library finds the reader).
    bool ReadCard(int port, TIDCardDataStr &CardMsg);
    // The photo of the last card, its background (the colour at column 5, row 3) made
    // transparent. An error names the file that could not be read.
    TResult<QImage> ShowCard() const;

    // The record as text: every field trimmed, the nation named, the birth date decoded.
    static TIDCardDataStr Convert(const TIDCardData &record);

    TIDCardDataStr CardData; // the last card read

protected:
    bool LoadDll() override;
    bool OpenPort(int port) override;

private:
    TSyn_OpenPort Syn_OpenPort = nullptr;
    TSyn_ClosePort Syn_ClosePort = nullptr;
    TSyn_StartFindIDCard Syn_StartFindIDCard = nullptr;
    TSyn_SelectIDCard Syn_SelectIDCard = nullptr;
    TSyn_ReadMsg Syn_ReadMsg = nullptr;
    TSyn_FindReader Syn_FindReader = nullptr;
    TSyn_SetMaxRFByte Syn_SetMaxRFByte = nullptr;
};

// Kind 1: USB port 1001; the card is tried every 20 ms for up to 10 s while the window keeps
// working; the library leaves the texts in wz.txt and the photo in zp.bmp beside itself.
class TCardDllHuaShi : public TBCardDll {
public:
    TCardDllHuaShi(); // loads the library

    static constexpr int USBPort = 1001;
    static constexpr int TryForMs = 10000;
    static constexpr int TryEveryMs = 20;

    QString LibraryFile() const override { return QStringLiteral("ChinaReader/Huashi/libtermb.so"); }
    static QString TextFile(); // ChinaReader/Huashi/wz.txt in the program folder
    static QString PhotoFile(); // ChinaReader/Huashi/zp.bmp

    // Reads a card into FChinaCardData (port is not used). A second call while one waits
    // for the card gives false at once.
    bool ReadCard(int port);
    // The photo the library left (opaque); an error names the file.
    TResult<QImage> ShowCard();

    // wz.txt: UTF-16 fields by count. False when the text is shorter than its fields.
    static bool ParseText(const QByteArray &file, TChinaCardData &data);

    int Tries() const { return FTries; } // attempts of the last read

protected:
    bool LoadDll() override;
    bool OpenPort(int port) override;

private:
    TCVR_InitComm CVR_InitComm = nullptr;
    TCVR_CloseComm CVR_CloseComm = nullptr;
    TCVR_Authenticate CVR_Authenticate = nullptr;
    TCVR_Read_Content CVR_Read_Content = nullptr;
    TGetManuID GetManuID = nullptr;
    int FUSBPort = USBPort;
    int FTries = 0;
};
