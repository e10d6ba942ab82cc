#pragma once
// Kind 2: the reader served by our own identity-card library, libVantid.so in the program
// folder or the installed library. TVantidOcx wraps the library's exports (ReadCard and the
// card's text properties, GBK converted); TChReader turns them into the card record and the photo.

#include "UCardDll.h"

#include <QByteArray>

#include <optional>

class TVantidOcx : public TBCardDll {
public:
    TVantidOcx(); // loads the library

    QString LibraryFile() const override { return QStringLiteral("libVantid.so"); }
    QString SystemLibrary() const override;

    // Opens the reader, reads the card and closes it: 0 when a card was read. The state
    // tells a missing reader from a missing card.
    int ReadCard();
    // The properties of the card read last (empty before a read or when the query fails).
    QString Name() const;
    QString Gender() const;
    QString Nation() const;
    QString BirthDate() const; // YYYYMMDD
    QString Address() const;
    QString IDNumber() const;
    QString SignOrgan() const;
    QString BeginTerm() const;
    QString ValidTerm() const;
    QString PhotoJpgBase64() const;

protected:
    bool LoadDll() override;

private:
    using TQuery = int (*)(char *text);
    QString Text(TQuery query) const;

    int (*FReaderOpen)() = nullptr;
    int (*FReaderClose)() = nullptr;
    int (*FReadIDCard)() = nullptr;
    TQuery FQueryName = nullptr;
    TQuery FQueryGender = nullptr;
    TQuery FQueryNation = nullptr;
    TQuery FQueryBirthDate = nullptr;
    TQuery FQueryAddress = nullptr;
    TQuery FQueryIDNumber = nullptr;
    TQuery FQuerySignOrgan = nullptr;
    TQuery FQueryBeginTerm = nullptr;
    TQuery FQueryValidTerm = nullptr;
    TQuery FQueryPhotoJpgBase64 = nullptr;
};

class TChReader : public TVantidOcx {
public:
    // Reads a card into FChinaCardData and FPhotoStr (port is not used).
    bool ReadChinaCard(int port);
    // The photo decoded from FPhotoStr: JPEG, else BMP; nothing when neither decodes.
    std::optional<QImage> ShowCard() const;

    QString FPhotoStr; // the photo as Base64 text
};
