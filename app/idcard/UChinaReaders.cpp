/*
 * Keeps one adapter per reader kind in a static holder; each is built on the first call of its
 * accessor, and its constructor loads the library that one time. ReadIDCard picks the adapter by
 * kind, runs the read and copies the card's fields into the common RIDCardRead. FreeChinaReaders
 * empties the holder, so the next accessor call builds the adapter and loads its library again.
 */
#include "UChinaReaders.h"

#include "UAllLanguage.h"

#include <memory>

namespace {

struct RAdapters {
    std::unique_ptr<TCardDll> Kind0;
    std::unique_ptr<TCardDllHuaShi> Kind1;
    std::unique_ptr<TChReader> Kind2;
};

RAdapters &Adapters()
{
    static RAdapters adapters;
    return adapters;
}

// Builds the adapter only when the slot is empty; every later call returns the same object with
// the library it loaded or failed to load.
template<class T> T &Make(std::unique_ptr<T> &slot)
{
    if (!slot)
        slot = std::make_unique<T>();
    return *slot;
}

} // namespace

TCardDll &CardDll()
{
    return Make(Adapters().Kind0);
}
TCardDllHuaShi &CardDllHuaShi()
{
    return Make(Adapters().Kind1);
}
TChReader &ChReader()
{
    return Make(Adapters().Kind2);
}

TBCardDll *ChinaReader(int kind)
{
    switch (kind) {
    case 0:
        return &CardDll();
    case 1:
        return &CardDllHuaShi();
    case 2:
        return &ChReader();
    default:
        return nullptr;
    }
}

TReadState ReadIDCard(int kind, int port, RIDCardRead &card)
{
    // Filled apart from card, which is assigned only after a successful read, so a failed read
    // leaves the caller's record as it was.
    RIDCardRead read;
    // Kinds 1 and 2 deliver the same record; kind 2 gives the sex as text.
    const auto fromRecord = [&read](const TChinaCardData &data) {
        read.Name = data.name.trimmed();
        read.Nation = data.nation.trimmed();
        read.Birthday = data.BornDate;
        read.Address = data.address.trimmed();
        read.IDNumber = data.IDcardno.trimmed();
    };
    const auto photoFile = [&read](const TResult<QImage> &photo) {
        if (photo)
            read.Photo = photo.value();
        else
            read.PhotoError = photo.error();
    };
    switch (kind) {
    case 0: {
        TCardDll &reader = CardDll();
        TIDCardDataStr data;
        if (!reader.ReadCard(port, data))
            return reader.LastState();
        read.Name = data.name;
        bool numeric = false;
        // A code that is not a number, such as an empty field, becomes -1; "1" gives 1.
        const int code = data.sex.toInt(&numeric);
        read.GenderCode = numeric ? code : -1;
        read.Nation = data.nation;
        read.Birthday = data.born;
        read.Address = data.address;
        read.IDNumber = data.IDcardno;
        photoFile(reader.ShowCard());
        break;
    }
    case 1: {
        TCardDllHuaShi &reader = CardDllHuaShi();
        if (!reader.ReadCard(port))
            return reader.LastState();
        fromRecord(reader.FChinaCardData);
        read.GenderCode = reader.FChinaCardData.SexIndex;
        photoFile(reader.ShowCard());
        break;
    }
    case 2: {
        TChReader &reader = ChReader();
        if (!reader.ReadChinaCard(port))
            return reader.LastState();
        fromRecord(reader.FChinaCardData);
        read.SexText = reader.FChinaCardData.sex.trimmed();
        // A missing or undecodable photo just leaves Photo null, and no PhotoError is set for this
        // kind.
        read.Photo = reader.ShowCard().value_or(QImage()); // kind 2 keeps quiet about its photo
        break;
    }
    default:
        return TReadState::NoLibrary;
    }
    card = read;
    return TReadState::Read;
}

QString ReaderStateText(int kind, TReadState state)
{
    switch (state) {
    case TReadState::NoLibrary: {
        const TBCardDll *reader = ChinaReader(kind);
        // For a kind without an adapter, the message ends with the kind number instead of a file
        // name.
        const QString file = reader ? reader->LibraryFile() : QString::number(kind);
        return LangStr(QStringLiteral("ReaderNoLibrary"), QStringLiteral("读卡器驱动未能加载：")) + file;
    }
    case TReadState::NoReader:
        return LangStr(QStringLiteral("ReaderNotConnected"), QStringLiteral("读卡器未连接"));
    default:
        return QString();
    }
}

void FreeChinaReaders()
{
    // Replacing the holder destroys the three adapters, and with them their libraries, which close
    // on destruction.
    Adapters() = RAdapters();
}
