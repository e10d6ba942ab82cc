/*
 * Wraps two of the card-reader kinds, each a library loaded at run time, behind one base class,
 * and turns their raw answers into text, dates and a photo. The base class holds what both share:
 * reader names, date and nation decoding, a replaceable clock and pause, the single-read guard
 * BeginRead, and library loading. Each subclass resolves its library's entry points in its
 * constructor and stores the outcome in FDllOK, which BeginRead checks. A read opens the port,
 * reads, closes the port, clears FReading and sets FState. Kind 0 returns a fixed-size record
 * decoded from GB18030; kind 1 leaves a UTF-16 text file and a bitmap in a fixed folder.
 */
#include "UCardDll.h"

#include "UAllLanguage.h"
#include "UIniFile.h"
#include "UProgramDir.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QStringDecoder>
#include <QTimer>

namespace {

// Nation names read from the ini are cut to this many characters.
constexpr int NationNameMax = 40;

QString Trimmed(QString text)
{
    // Fields are padded with blanks or NULs; a NUL ends the text.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text.trimmed();
}

template<std::size_t N> QString FieldText(const char (&field)[N])
{
    QStringDecoder decoder("GB18030");
    // The whole fixed-size array is decoded, so a field with no NUL still ends at its size.
    return Trimmed(decoder.decode(QByteArrayView(field, qsizetype(N))));
}

QDateTime DateOf(QStringView digits)
{
    // Exactly eight digits read as yyyyMMdd; any other length, a non-digit, or an impossible day
    // or month gives a null value.
    if (digits.size() != 8)
        return {};
    for (QChar c : digits)
        if (!c.isDigit())
            return {};
    const QDate date(digits.mid(0, 4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

const std::function<qint64()> &RealClock()
{
    // Started on first use and shared, so every real NowMs reading is measured from one origin.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    static const std::function<qint64()> clock = [] { return started.elapsed(); };
    return clock;
}

// Lets the window work while waiting; input to other windows is kept out by the caller's
// modal dialog, and a second read is refused by the adapter itself.
void RealPause(int ms)
{
    QEventLoop loop;
    // The loop ends after ms milliseconds, and events keep being processed in the meantime.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A photo file the library left; an error names the file.
TResult<QImage> ReadPhotoFile(const QString &file)
{
    QImageReader reader(file);
    QImage photo = reader.read();
    if (photo.isNull())
        return RError {file + QStringLiteral(": ") + reader.errorString()};
    return photo;
}

} // namespace

// --- TBCardDll -----------------------------------------------------------------------------

QString TBCardDll::ReaderTypeName(int kind)
{
    static const char16_t *const defaults[] = {u"新中新", u"深圳华视", u"第3方读头A"};
    // Kinds outside 0 to 2 give an empty name; each name can be replaced by the language entry
    // ChinaReaderType followed by the kind, such as ChinaReaderType1.
    if (kind < 0 || kind > 2)
        return QString();
    return LangStr(QStringLiteral("ChinaReaderType") + QString::number(kind),
                   QString::fromUtf16(defaults[kind]));
}

void TBCardDll::ShowTypeInCbox(QComboBox *CBox)
{
    if (!CBox)
        return;
    CBox->clear();
    // The item data is the kind, so a caller can read the kind back instead of relying on the row.
    for (int kind = 0; kind <= 2; ++kind)
        CBox->addItem(ReaderTypeName(kind), kind);
    CBox->setCurrentIndex(0);
}

QString TBCardDll::BornText(const QString &digits, QDateTime *date)
{
    // The date is validated, but the text is built from the digits as they are: 19850307 gives
    // 1985年03月07日.
    if (date)
        *date = DateOf(digits);
    return digits.mid(0, 4) + QStringLiteral("年") + digits.mid(4, 2) + QStringLiteral("月")
        + digits.mid(6, 2) + QStringLiteral("日");
}

QString TBCardDll::TermText(const QString &digits, QDateTime *begin, QDateTime *end)
{
    // The digits split into two eight-digit halves, so 2010010120200101 gives
    // 2010.01.01-2020.01.01; a shorter input leaves the second half short or empty and its date
    // null.
    auto part = [](QStringView d, QDateTime *date) -> QString {
        if (date)
            *date = DateOf(d);
        return d.mid(0, 4).toString() + QLatin1Char('.') + d.mid(4, 2).toString() + QLatin1Char('.')
            + d.mid(6, 2).toString();
    };
    const QStringView all(digits);
    return part(all.mid(0, qMin<qsizetype>(8, all.size())), begin) + QLatin1Char('-')
        + part(all.mid(qMin<qsizetype>(8, all.size())), end);
}

QString TBCardDll::NationName(const QString &code)
{
    if (code.isEmpty())
        return QString();
    // The ini is opened on every call, and a code missing from the PEOPLE section gives an empty
    // name.
    const TIniFile ini(ProgramResource(QStringLiteral("ChinaReader/ICINIT.INI")));
    return ini.ReadString(QStringLiteral("PEOPLE"), code, QString()).left(NationNameMax).trimmed();
}

void TBCardDll::SetWaitForTest(TMsClock clock, TPause pause)
{
    FClock = std::move(clock);
    FPause = std::move(pause);
}

qint64 TBCardDll::NowMs() const
{
    // A clock set through SetWaitForTest replaces the real one, which counts milliseconds since
    // its first use.
    return FClock ? FClock() : RealClock()();
}

void TBCardDll::WaitMs(int ms) const
{
    if (FPause)
        FPause(ms);
    else
        RealPause(ms);
}

bool TBCardDll::BeginRead()
{
    // The library check comes first, so a missing library reports NoLibrary even while another
    // read is flagged.
    if (!FDllOK) {
        FState = TReadState::NoLibrary;
        return false;
    }
    if (FReading) {
        FState = TReadState::Busy;
        return false;
    }
    // Every path after a successful BeginRead must clear FReading, or every later read reports
    // Busy.
    FReading = true;
    return true;
}

bool TBCardDll::LoadLibraryFile()
{
    const QString file = ProgramResource(LibraryFile());
    // A file among the program's resources takes precedence, and its load result is final: if it
    // fails to load, the system library is not tried.
    if (QFile::exists(file))
        return Moudlegm.Load(file);
    // A build or a copied program has its libraries beside it; only an installed one looks
    // in the system's library path.
    const QString system = SystemLibrary();
    return !system.isEmpty() && IsInstalledProgram() && Moudlegm.Load(system);
}

// --- TCardDll (kind 0) ---------------------------------------------------------------------

TCardDll::TCardDll()
{
    // Loading happens once, here; a failure stays in FDllOK and each read then reports NoLibrary.
    FDllOK = LoadDll();
}

bool TCardDll::LoadDll()
{
    if (!LoadLibraryFile())
        return false;
    const TReaderLibrary &l = Moudlegm;
    return l.Resolve("Syn_OpenPort", Syn_OpenPort) && l.Resolve("Syn_ClosePort", Syn_ClosePort)
        && l.Resolve("Syn_StartFindIDCard", Syn_StartFindIDCard)
        && l.Resolve("Syn_SelectIDCard", Syn_SelectIDCard) && l.Resolve("Syn_ReadMsg", Syn_ReadMsg)
        && l.Resolve("Syn_FindReader", Syn_FindReader) && l.Resolve("Syn_SetMaxRFByte", Syn_SetMaxRFByte);
}

bool TCardDll::OpenPort(int port)
{
    // A port of 0 or less is refused without calling the library; this library reports a
    // successful open as 0.
    return port > 0 && Syn_OpenPort(port) == 0;
}

TIDCardDataStr TCardDll::Convert(const TIDCardData &record)
{
    TIDCardDataStr s;
    s.name = FieldText(record.name);
    s.sex = FieldText(record.sex);
    // The nation field holds a code that is looked up in the ini, and the born field becomes a
    // date that is null unless it has eight digits.
    s.nation = NationName(FieldText(record.nation));
    s.born = DateOf(FieldText(record.born));
    s.address = FieldText(record.address);
    s.IDcardno = FieldText(record.IDcardno);
    s.grantdept = FieldText(record.grantdept);
    s.UserLifeBegin = FieldText(record.UserLifeBegin);
    s.UserLifeEnd = FieldText(record.UserLifeEnd);
    s.reserved = FieldText(record.reserved);
    s.PhotoFileName = FieldText(record.PhotoFileName);
    return s;
}

bool TCardDll::ReadCard(int, TIDCardDataStr &CardMsg)
{
    if (!BeginRead())
        return false;
    const int port = Syn_FindReader();
    FCOMOK = OpenPort(port);
    if (!FCOMOK) {
        // The port is closed only when one was found, even though opening it failed.
        if (port > 0)
            Syn_ClosePort(port);
        FReading = false;
        FState = TReadState::NoReader;
        return false;
    }
    unsigned char buffer[16] = {};
    // Only the result of Syn_ReadMsg decides whether a card was read; the results of these three
    // calls are not looked at.
    Syn_SetMaxRFByte(port, 80, 0);
    Syn_StartFindIDCard(port, buffer, 0);
    Syn_SelectIDCard(port, buffer, 0);
    TIDCardData record {};
    const bool read = Syn_ReadMsg(port, 0, &record) == 0;
    if (read) {
        CardMsg = Convert(record);
        // CardData keeps the last successful read, and ShowCard takes the photo file name from it;
        // a failed read leaves the earlier record in place.
        CardData = CardMsg;
    }
    Syn_ClosePort(port);
    FCOMOK = false;
    FReading = false;
    FState = read ? TReadState::Read : TReadState::NoCard;
    return read;
}

TResult<QImage> TCardDll::ShowCard() const
{
    TResult<QImage> read = ReadPhotoFile(CardData.PhotoFileName);
    if (!read)
        return read;
    QImage photo = read.value();
    // Only pictures wider than 5 and taller than 3 contain the sample pixel; smaller ones are
    // returned as read.
    if (photo.width() > 5 && photo.height() > 3) {
        // Non-premultiplied, so a transparent pixel keeps its colour when stored as JPEG.
        photo = photo.convertToFormat(QImage::Format_ARGB32);
        // The colour at (5, 3) is taken as the background: every pixel of exactly that RGB becomes
        // fully transparent, whatever its alpha was.
        const QRgb key = photo.pixel(5, 3) & RGB_MASK;
        for (int y = 0; y < photo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                if ((line[x] & RGB_MASK) == key)
                    line[x] = key; // alpha 0
        }
    }
    return photo;
}

// --- TCardDllHuaShi (kind 1) ---------------------------------------------------------------

TCardDllHuaShi::TCardDllHuaShi()
{
    FDllOK = LoadDll();
}

QString TCardDllHuaShi::TextFile()
{
    // Fixed paths under the program folder from which the text and the photo are read.
    return ProgramDir() + QStringLiteral("ChinaReader/Huashi/wz.txt");
}

QString TCardDllHuaShi::PhotoFile()
{
    return ProgramDir() + QStringLiteral("ChinaReader/Huashi/zp.bmp");
}

bool TCardDllHuaShi::LoadDll()
{
    if (!LoadLibraryFile())
        return false;
    const TReaderLibrary &l = Moudlegm;
    return l.Resolve("CVR_InitComm", CVR_InitComm) && l.Resolve("CVR_CloseComm", CVR_CloseComm)
        && l.Resolve("CVR_Authenticate", CVR_Authenticate) && l.Resolve("CVR_Read_Content", CVR_Read_Content)
        && l.Resolve("GetManuID", GetManuID);
}

bool TCardDllHuaShi::OpenPort(int port)
{
    // This library reports a successful open as 1.
    return CVR_InitComm(port) == 1;
}

bool TCardDllHuaShi::ParseText(const QByteArray &file, TChinaCardData &data)
{
    QStringDecoder decoder(QStringDecoder::Utf16LE); // a byte-order mark is dropped
    const QString text = decoder.decode(file);
    // Field widths in characters, in this order: name, sex, nation, born, address, number, issuing
    // office, term; 110 in all.
    static constexpr int counts[] = {15, 1, 2, 8, 35, 18, 15, 16};
    int total = 0;
    for (int c : counts)
        total += c;
    // Text shorter than 110 characters is refused before data is reset, so a failed parse keeps
    // the earlier record.
    if (text.size() < total)
        return false;
    qsizetype at = 0;
    auto next = [&](int count) {
        const QString field = text.mid(at, count);
        at += count;
        return field;
    };
    data = TChinaCardData();
    data.name = next(15).trimmed();
    // Only "1" means male; any other code, a blank included, becomes 女 with index 2.
    const bool male = next(1) == QLatin1String("1");
    data.sex = male ? QStringLiteral("男") : QStringLiteral("女");
    data.SexIndex = male ? 1 : 2;
    data.nation = NationName(next(2).trimmed());
    data.born = BornText(next(8), &data.BornDate);
    data.address = next(35).trimmed();
    data.IDcardno = next(18).trimmed();
    data.grantdept = next(15).trimmed();
    // All sixteen term digits go into the begin and end dates, and the text goes to UserLifeEnd;
    // UserLifeBegin stays empty.
    data.UserLifeEnd = TermText(next(16), &data.LifeBeginDate, &data.LifeEndDate);
    return true;
}

bool TCardDllHuaShi::ReadCard(int)
{
    if (!BeginRead())
        return false;
    FTries = 0;
    // The port comes from FUSBPort; the int argument is ignored.
    FCOMOK = OpenPort(FUSBPort);
    if (!FCOMOK) {
        CVR_CloseComm();
        FReading = false;
        FState = TReadState::NoReader;
        return false;
    }
    char manufacturer[256] = {};
    GetManuID(manufacturer);
    const qint64 start = NowMs();
    bool read = false;
    // Tries until a card authenticates and its content is read, or until TryForMs has passed since
    // start, waiting TryEveryMs between tries; the time check comes after each try, so at least
    // one try is made, and FTries counts them.
    for (;;) {
        ++FTries;
        if (CVR_Authenticate() == 1 && CVR_Read_Content(1) == 1) {
            read = true;
            break;
        }
        if (NowMs() - start >= TryForMs)
            break;
        WaitMs(TryEveryMs);
    }
    // The port is closed on both outcomes before the text file is parsed.
    CVR_CloseComm();
    FCOMOK = false;
    if (read) {
        QFile file(TextFile());
        // A missing or short text file is an unreadable answer, not a card.
        read = file.open(QIODevice::ReadOnly) && ParseText(file.readAll(), FChinaCardData);
    }
    FReading = false;
    FState = read ? TReadState::Read : TReadState::NoCard;
    return read;
}

TResult<QImage> TCardDllHuaShi::ShowCard()
{
    // The photo is read from the fixed bitmap path whether or not the last read succeeded.
    FChinaCardData.PhotoFileName = PhotoFile();
    return ReadPhotoFile(FChinaCardData.PhotoFileName);
}
