/*
 * Wraps the kind-2 library. The constructor loads it and resolves every export. ReadCard opens the
 * reader, reads the card and closes the reader, and each Query export then copies one field of
 * that card into a buffer, decoded here from GB18030. TChReader runs one read, copies the fields
 * into FChinaCardData and keeps the photo as Base64 text for ShowCard to decode later.
 */
#include "UChReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

#include <vector>

namespace {

// The longest text field is 70 bytes; the JPEG photo at most 10240 bytes, as Base64 13656.
constexpr std::size_t TextBuffer = 256;
constexpr std::size_t PhotoBuffer = 64 * 1024;

// Content sniffing is off, so the bytes are decoded only as the named format; bytes of another
// format give a null image, and the caller can try the next format.
QImage Decode(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

} // namespace

QString TVantidOcx::SystemLibrary() const
{
    return QStringLiteral(VANTID_SONAME);
}

TVantidOcx::TVantidOcx()
{
    // FDllOK is set only here: a library that fails to load or lacks any export leaves every read
    // at NoLibrary.
    FDllOK = LoadDll();
}

bool TVantidOcx::LoadDll()
{
    if (!LoadLibraryFile())
        return false;
    const TReaderLibrary &l = Moudlegm;
    // The chain stops at the first missing export, so the result is true only when all thirteen
    // resolved.
    return l.Resolve("ReaderOpen", FReaderOpen) && l.Resolve("ReaderClose", FReaderClose)
        && l.Resolve("ReadIDCard", FReadIDCard) && l.Resolve("QueryName", FQueryName)
        && l.Resolve("QueryGender", FQueryGender) && l.Resolve("QueryNation", FQueryNation)
        && l.Resolve("QueryBirthDate", FQueryBirthDate) && l.Resolve("QueryAddress", FQueryAddress)
        && l.Resolve("QueryIDNumber", FQueryIDNumber) && l.Resolve("QuerySignOrgan", FQuerySignOrgan)
        && l.Resolve("QueryBeginTerm", FQueryBeginTerm) && l.Resolve("QueryValidTerm", FQueryValidTerm)
        && l.Resolve("QueryPhotoJpgBase64", FQueryPhotoJpgBase64);
}

int TVantidOcx::ReadCard()
{
    if (!FDllOK) {
        FState = TReadState::NoLibrary;
        return -1;
    }
    const int opened = FReaderOpen();
    if (opened != 0) {
        FState = TReadState::NoReader;
        return opened;
    }
    const int read = FReadIDCard();
    FReaderClose(); // the card's data stays in the library until the next read
    FState = read == 0 ? TReadState::Read : TReadState::NoCard;
    return read;
}

QString TVantidOcx::Text(TQuery query) const
{
    if (!FDllOK)
        return QString();
    std::vector<char> text(query == FQueryPhotoJpgBase64 ? PhotoBuffer : TextBuffer, '\0');
    // A nonzero answer from the query gives an empty text rather than whatever the buffer holds.
    if (query(text.data()) != 0)
        return QString();
    // Forces a terminator into the last byte, so a field that fills the whole buffer is cut there
    // rather than read past its end.
    text.back() = '\0';
    QStringDecoder gbk("GB18030");
    return gbk.decode(QByteArrayView(text.data()));
}

QString TVantidOcx::Name() const
{
    return Text(FQueryName);
}
QString TVantidOcx::Gender() const
{
    return Text(FQueryGender);
}
QString TVantidOcx::Nation() const
{
    return Text(FQueryNation);
}
QString TVantidOcx::BirthDate() const
{
    return Text(FQueryBirthDate);
}
QString TVantidOcx::Address() const
{
    return Text(FQueryAddress);
}
QString TVantidOcx::IDNumber() const
{
    return Text(FQueryIDNumber);
}
QString TVantidOcx::SignOrgan() const
{
    return Text(FQuerySignOrgan);
}
QString TVantidOcx::BeginTerm() const
{
    return Text(FQueryBeginTerm);
}
QString TVantidOcx::ValidTerm() const
{
    return Text(FQueryValidTerm);
}
QString TVantidOcx::PhotoJpgBase64() const
{
    return Text(FQueryPhotoJpgBase64);
}

bool TChReader::ReadChinaCard(int)
{
    if (FReading) {
        FState = TReadState::Busy;
        return false;
    }
    FReading = true;
    const bool read = ReadCard() == 0;
    if (read) {
        TChinaCardData &d = FChinaCardData;
        // Cleared first so that no field of an earlier card, such as PhotoFileName or SexIndex,
        // survives into this one.
        d = TChinaCardData();
        d.name = Name();
        d.sex = Gender();
        d.nation = Nation();
        d.born = BirthDate();
        d.address = Address();
        d.IDcardno = IDNumber();
        d.grantdept = SignOrgan();
        d.UserLifeBegin = BeginTerm();
        d.UserLifeEnd = ValidTerm();
        // Only the date is taken, and born keeps the raw digits. For example, 19900102 gives a
        // BornDate of 1990-01-02, while digits that are no date leave BornDate invalid.
        BornText(d.born, &d.BornDate);
        FPhotoStr = PhotoJpgBase64();
    }
    FReading = false;
    return read;
}

std::optional<QImage> TChReader::ShowCard() const
{
    const QByteArray bytes = QByteArray::fromBase64(FPhotoStr.toLatin1());
    if (bytes.isEmpty())
        return std::nullopt;
    QImage photo = Decode(bytes, "jpeg");
    if (photo.isNull())
        photo = Decode(bytes, "bmp");
    if (photo.isNull())
        return std::nullopt;
    return photo;
}
