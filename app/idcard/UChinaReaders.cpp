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
    switch (kind) {
    case 0: {
        TCardDll &reader = CardDll();
        TIDCardDataStr data;
        if (!reader.ReadCard(port, data))
            return reader.LastState();
        card = RIDCardRead();
        card.Name = data.name;
        bool numeric = false;
        const int code = data.sex.toInt(&numeric);
        card.GenderCode = numeric ? code : -1;
        card.Nation = data.nation;
        card.Birthday = data.born;
        card.Address = data.address;
        card.IDNumber = data.IDcardno;
        if (const TResult<QImage> photo = reader.ShowCard())
            card.Photo = photo.value();
        else
            card.PhotoError = photo.error();
        return TReadState::Read;
    }
    case 1: {
        TCardDllHuaShi &reader = CardDllHuaShi();
        if (!reader.ReadCard(port))
            return reader.LastState();
        const TChinaCardData &data = reader.FChinaCardData;
        card = RIDCardRead();
        card.Name = data.name;
        card.GenderCode = data.SexIndex;
        card.Nation = data.nation;
        card.Birthday = data.BornDate;
        card.Address = data.address;
        card.IDNumber = data.IDcardno;
        if (const TResult<QImage> photo = reader.ShowCard())
            card.Photo = photo.value();
        else
            card.PhotoError = photo.error();
        return TReadState::Read;
    }
    case 2: {
        TChReader &reader = ChReader();
        if (!reader.ReadChinaCard(port))
            return reader.LastState();
        const TChinaCardData &data = reader.FChinaCardData;
        card = RIDCardRead();
        card.Name = data.name.trimmed();
        card.SexText = data.sex.trimmed();
        card.Nation = data.nation.trimmed();
        card.Birthday = data.BornDate;
        card.Address = data.address.trimmed();
        card.IDNumber = data.IDcardno.trimmed();
        card.Photo = reader.ShowCard().value_or(QImage()); // kind 2 keeps quiet about its photo
        return TReadState::Read;
    }
    default:
        return TReadState::NoLibrary;
    }
}

QString ReaderStateText(int kind, TReadState state)
{
    switch (state) {
    case TReadState::NoLibrary: {
        const TBCardDll *reader = ChinaReader(kind);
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
    Adapters() = RAdapters();
}
