// The reader adapters of the three kinds over the stand-in libraries and Vantid's simulated
// reader, installed in a temporary program folder as an installation has them.

#include "app/frame/GuiFixture.h"
#include "mock/readers/StandinReaders.h"

#include "UChinaReaders.h"
#include "UIniFile.h"

#include <QBuffer>
#include <QImage>

namespace {

class Readers : public TGuiFixture {
protected:
    TStandinReaders Standins {Dir.Path()};
};

// Midnight of the given day, the form in which the adapters' parsed dates are compared.
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

TEST_F(Readers, Kind0ReadsTheRecordTrimmedInGbk)
{
    // Card("2") gives a scenario for a card with sex code 2, and ReadCard(0, card) must decode
    // each field from GBK and strip its padding.
    Standins.Scenario(TStandinReaders::Card(QStringLiteral("2")));
    TIDCardDataStr card;
    ASSERT_TRUE(CardDll().ReadCard(0, card));
    EXPECT_EQ(CardDll().LastState(), TReadState::Read);
    EXPECT_EQ(card.name, QStringLiteral("张小红"));
    EXPECT_EQ(card.sex, QStringLiteral("2"));
    EXPECT_EQ(card.nation, QStringLiteral("汉族"));
    EXPECT_EQ(card.born, Day(1990, 1, 2));
    EXPECT_EQ(card.address, QStringLiteral("北京市东城区示例路1号"));
    EXPECT_EQ(card.IDcardno, QStringLiteral("110101199001020026"));
    EXPECT_EQ(card.grantdept, QStringLiteral("北京市公安局"));
    EXPECT_EQ(card.UserLifeBegin, QStringLiteral("20200101"));
    // The kind-0 photo is written under that library's own folder inside the program folder.
    EXPECT_EQ(card.PhotoFileName, Dir.File(QStringLiteral("ChinaReader/Samcoins/photo.bmp")));
    // ReadCard also keeps its own copy of the record in CardData, so ShowCard can work without the
    // caller's record.
    EXPECT_EQ(CardDll().CardData.IDcardno, card.IDcardno);

    // The background turns transparent but keeps its colour for a JPEG.
    const TResult<QImage> photo = CardDll().ShowCard();
    ASSERT_TRUE(photo.ok()) << photo.error().toStdString();
    EXPECT_EQ(photo.value().size(), QSize(102, 126));
    // The corner pixel is background and must be fully transparent, while the middle of the face
    // stays opaque.
    EXPECT_EQ(qAlpha(photo.value().pixel(5, 3)), 0);
    EXPECT_EQ(qAlpha(photo.value().pixel(51, 50)), 255);
    // Dropping the alpha channel shows that the background pixel still holds its colour, which a
    // JPEG export needs.
    EXPECT_EQ(photo.value().convertToFormat(QImage::Format_RGB32).pixel(5, 3), qRgb(0xE8, 0xF0, 0xFF));
}

// Fields that do not convert, and the ways a read fails.
TEST_F(Readers, Kind0EdgesAndFailures)
{
    // The birth date has only seven digits and the nation code 99 is outside the 56 shipped codes.
    // The read still succeeds, but these two fields stay empty or invalid.
    Standins.Scenario(
        TStandinReaders::Card(QStringLiteral("1"), QStringLiteral("1990010"), QStringLiteral("99")));
    TIDCardDataStr card;
    ASSERT_TRUE(CardDll().ReadCard(0, card));
    EXPECT_TRUE(card.nation.isEmpty());
    EXPECT_FALSE(card.born.isValid());

    // The 31st of February does not exist, so the date stays invalid even though it has eight
    // digits.
    Standins.Scenario(TStandinReaders::Card(QStringLiteral("1"), QStringLiteral("19900231")));
    ASSERT_TRUE(CardDll().ReadCard(0, card));
    EXPECT_FALSE(card.born.isValid());

    struct RCase {
        QString Scenario;
        TReadState State;
    };
    // With reader=0 no reader is attached. With card_after=-1 the reader never sees a card.
    const RCase cases[] = {
        {QStringLiteral("reader=0\n"), TReadState::NoReader},
        {QStringLiteral("reader=1\ncard_after=-1\n"), TReadState::NoCard},
    };
    for (const RCase &c : cases) {
        Standins.Scenario(c.Scenario);
        // A failed read must leave the caller's record as it was, and the sentinel name shows
        // whether anything was written into it.
        TIDCardDataStr untouched;
        untouched.name = QStringLiteral("原样");
        EXPECT_FALSE(CardDll().ReadCard(0, untouched));
        EXPECT_EQ(CardDll().LastState(), c.State);
        EXPECT_EQ(untouched.name, QStringLiteral("原样"));
    }

    // A photo file that is no picture is an error naming the file.
    Standins.Scenario(TStandinReaders::Card(QStringLiteral("1")) + QStringLiteral("photo=broken\n"));
    // With photo=broken the read itself still succeeds; only ShowCard fails.
    ASSERT_TRUE(CardDll().ReadCard(0, card));
    const TResult<QImage> photo = CardDll().ShowCard();
    ASSERT_FALSE(photo.ok());
    EXPECT_TRUE(photo.error().contains(QStringLiteral("photo.bmp")));
}

TEST_F(Readers, MissingLibrariesAreReported)
{
    // This folder holds only the nation table and none of the libraries.
    TTempProgramDir empty;
    TStandinReaders none(empty.Path(), TStandinReaders::Nations);
    RIDCardRead card;
    // Each of the kinds 0 to 2 reports NoLibrary, and its adapter says its library did not load.
    for (int kind = 0; kind <= 2; ++kind) {
        EXPECT_EQ(ReadIDCard(kind, 0, card), TReadState::NoLibrary) << kind;
        EXPECT_FALSE(ChinaReader(kind)->DllOK());
    }
    // The text names the missing library by its path relative to the program folder.
    EXPECT_EQ(ReaderStateText(0, TReadState::NoLibrary),
              QStringLiteral("读卡器驱动未能加载：ChinaReader/Samcoins/libSynIDCardAPI.so"));
    EXPECT_EQ(ReaderStateText(1, TReadState::NoReader), QStringLiteral("读卡器未连接"));
    // NoCard has no text, because a missing card is not treated as a fault to report.
    EXPECT_TRUE(ReaderStateText(1, TReadState::NoCard).isEmpty());
    // An unknown kind gives NoLibrary from ReadIDCard and no adapter at all from ChinaReader.
    EXPECT_EQ(ReadIDCard(7, 0, card), TReadState::NoLibrary);
    EXPECT_EQ(ChinaReader(7), nullptr);
}

TEST_F(Readers, AnInstalledProgramLoadsTheInstalledVantid)
{
    // <prefix>/bin beside <prefix>/share/lumora, no libVantid.so beside the program: the
    // library comes by its soname from the library path (here the test's own folder).
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's dlopen runs from its own library, whose search path lacks the test's
    // folder: the soname cannot be found there.
    GTEST_SKIP() << "dlopen under the address sanitizer ignores the test's own library path";
#endif
    // The test builds an installed prefix: the program in usr/bin with usr/share/lumora beside it.
    const QString program = Dir.File(QStringLiteral("usr/bin/"));
    QDir().mkpath(program);
    QDir().mkpath(Dir.File(QStringLiteral("usr/share/lumora")));
    SetProgramDirForTest(program);
    {
        TStandinReaders none(program, TStandinReaders::Nations);
        // Kind 2 loads by its soname from the library path. Kind 0 finds nothing, because its
        // library is looked for only inside the program folder.
        EXPECT_TRUE(ChinaReader(2)->DllOK());
        EXPECT_FALSE(ChinaReader(0)->DllOK());
    }
    SetProgramDirForTest(Dir.Path());
}

TEST_F(Readers, Kind1ParsesTheTextFile)
{
    Standins.Scenario(TStandinReaders::Card(QStringLiteral("2")));
    TCardDllHuaShi &reader = CardDllHuaShi();
    // The card is there at once, so the first try reads it.
    ASSERT_TRUE(reader.ReadCard(0));
    EXPECT_EQ(reader.Tries(), 1);
    const TChinaCardData &d = reader.FChinaCardData;
    EXPECT_EQ(d.name, QStringLiteral("张小红"));
    // Kind 1 turns the sex code into text and also keeps its numeric index.
    EXPECT_EQ(d.sex, QStringLiteral("女"));
    EXPECT_EQ(d.SexIndex, 2);
    EXPECT_EQ(d.nation, QStringLiteral("汉族"));
    // Kind 1 formats the birth date as text with the Chinese year, month and day markers, and also
    // parses it into BornDate.
    EXPECT_EQ(d.born, QStringLiteral("1990年01月02日"));
    EXPECT_EQ(d.BornDate, Day(1990, 1, 2));
    EXPECT_EQ(d.address, QStringLiteral("北京市东城区示例路1号"));
    EXPECT_EQ(d.IDcardno, QStringLiteral("110101199001020026"));
    EXPECT_EQ(d.grantdept, QStringLiteral("北京市公安局"));
    // UserLifeEnd holds the whole term as text, and it is split into the two dates below it.
    EXPECT_EQ(d.UserLifeEnd, QStringLiteral("2020.01.01-2040.01.01"));
    EXPECT_EQ(d.LifeBeginDate, Day(2020, 1, 1));
    EXPECT_EQ(d.LifeEndDate, Day(2040, 1, 1));

    const TResult<QImage> photo = reader.ShowCard();
    ASSERT_TRUE(photo.ok()) << photo.error().toStdString();
    EXPECT_EQ(photo.value().size(), QSize(102, 126));
    EXPECT_EQ(reader.FChinaCardData.PhotoFileName, Dir.File(QStringLiteral("ChinaReader/Huashi/zp.bmp")));
}

TEST_F(Readers, Kind1SexNationAndBrokenText)
{
    struct RCase {
        QString Gender;
        QString Sex;
        int Index;
    };
    // The unknown code 9 gives the same text and index as code 2.
    for (const RCase &c : {RCase {QStringLiteral("1"), QStringLiteral("男"), 1},
                           RCase {QStringLiteral("2"), QStringLiteral("女"), 2},
                           RCase {QStringLiteral("9"), QStringLiteral("女"), 2}}) {
        // Nation code 88 is not in the table, so the nation stays empty.
        Standins.Scenario(TStandinReaders::Card(c.Gender, QStringLiteral("19900102"), QStringLiteral("88")));
        ASSERT_TRUE(CardDllHuaShi().ReadCard(0));
        EXPECT_EQ(CardDllHuaShi().FChinaCardData.sex, c.Sex);
        EXPECT_EQ(CardDllHuaShi().FChinaCardData.SexIndex, c.Index);
        EXPECT_TRUE(CardDllHuaShi().FChinaCardData.nation.isEmpty());
    }
    // A missing or short text file is a failed read.
    for (const QString &mode : {QStringLiteral("short"), QStringLiteral("missing")}) {
        Standins.Scenario(TStandinReaders::Card(QStringLiteral("1")) + QStringLiteral("text=") + mode);
        EXPECT_FALSE(CardDllHuaShi().ReadCard(0)) << mode.toStdString();
        EXPECT_EQ(CardDllHuaShi().LastState(), TReadState::NoCard);
    }
    TChinaCardData d;
    // A text of 218 spaces is refused.
    EXPECT_FALSE(TCardDllHuaShi::ParseText(QByteArray(218, ' '), d));
    // Dates that do not convert still give their texts.
    EXPECT_EQ(TBCardDll::BornText(QStringLiteral("1990ab02"), nullptr), QStringLiteral("1990年ab月02日"));
    QDateTime begin = Day(2000, 1, 1), end;
    // Month 13 and the end date 长期 do not convert, yet the text is still built. Both output dates
    // are made invalid, even though begin held a valid date before the call.
    EXPECT_EQ(TBCardDll::TermText(QStringLiteral("20201301长期    "), &begin, &end),
              QStringLiteral("2020.13.01-长期  .  ."));
    EXPECT_FALSE(begin.isValid());
    EXPECT_FALSE(end.isValid());
}

// Without a card the reader is tried every 20 ms for 10 s (on a test clock), and a read asked
// for while it waits is refused.
TEST_F(Readers, Kind1GivesUpAfterTenSeconds)
{
    Standins.Scenario(QStringLiteral("reader=1\ncard_after=-1\n"));
    TCardDllHuaShi &reader = CardDllHuaShi();
    // This is the test clock, in milliseconds. The pause callback below advances it instead of
    // sleeping.
    qint64 now = 1000;
    QList<int> pauses;
    int refused = 0;
    // On the first pause the callback calls ReadCard again from inside the wait. That call must
    // fail with Busy, and it is counted as refused.
    reader.SetWaitForTest([&] { return now; },
                          [&](int ms) {
                              if (pauses.isEmpty() && !reader.ReadCard(0)
                                  && reader.LastState() == TReadState::Busy)
                                  ++refused;
                              pauses << ms;
                              now += ms;
                          });
    EXPECT_FALSE(reader.ReadCard(0));
    EXPECT_EQ(reader.LastState(), TReadState::NoCard);
    EXPECT_EQ(refused, 1);
    // 10 s in 20 ms steps gives 500 pauses. One try comes before each pause and one more at the
    // end, so there are 501 tries, and the clock ends at 1000 + 10000 = 11000.
    EXPECT_EQ(pauses.size(), 500);
    EXPECT_EQ(pauses.count(20), 500);
    EXPECT_EQ(reader.Tries(), 501);
    EXPECT_EQ(now, 11000);

    // A card laid on after three tries is read at the fourth.
    Standins.Scenario(TStandinReaders::Card(QStringLiteral("1")) + QStringLiteral("card_after=3\n"));
    pauses.clear();
    EXPECT_TRUE(reader.ReadCard(0));
    EXPECT_EQ(reader.Tries(), 4);
    EXPECT_EQ(pauses.size(), 3);

    // Without a reader, ReadCard fails at once with NoReader rather than waiting.
    Standins.Scenario(QStringLiteral("reader=0\n"));
    EXPECT_FALSE(reader.ReadCard(0));
    EXPECT_EQ(reader.LastState(), TReadState::NoReader);
}

TEST_F(Readers, Kind2ReadsThroughVantid)
{
    // VantidScenario sets up the simulated reader that kind 2 loads.
    Standins.VantidScenario(TStandinReaders::Card(QStringLiteral("2")));
    TChReader &reader = ChReader();
    // On failure, the message shows the library loader's own error.
    ASSERT_TRUE(reader.DllOK()) << reader.Library().ErrorString().toStdString();
    ASSERT_TRUE(reader.ReadChinaCard(0));
    const TChinaCardData &d = reader.FChinaCardData;
    EXPECT_EQ(d.name, QStringLiteral("张小红"));
    EXPECT_EQ(d.sex, QStringLiteral("女"));
    EXPECT_EQ(d.nation, QStringLiteral("汉族"));
    // Unlike kind 1, kind 2 keeps the birth date as its raw digits.
    EXPECT_EQ(d.born, QStringLiteral("19900102"));
    EXPECT_EQ(d.BornDate, Day(1990, 1, 2));
    EXPECT_EQ(d.IDcardno, QStringLiteral("110101199001020026"));
    EXPECT_EQ(d.grantdept, QStringLiteral("北京市公安局"));
    EXPECT_EQ(d.UserLifeBegin, QStringLiteral("20200101"));
    EXPECT_EQ(d.UserLifeEnd, QStringLiteral("20400101"));
    const std::optional<QImage> jpeg = reader.ShowCard();
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->size(), QSize(102, 126));

    // The photo may also come as a BMP; what decodes as neither is left alone.
    QImage bmp(40, 50, QImage::Format_RGB32);
    bmp.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bmp.save(&buffer, "BMP");
    reader.FPhotoStr = QString::fromLatin1(bytes.toBase64());
    const std::optional<QImage> shown = reader.ShowCard();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->size(), QSize(40, 50));
    EXPECT_EQ(shown->pixel(3, 3), qRgb(255, 0, 0));
    // This base64 decodes to something that is neither format, so ShowCard gives no image.
    reader.FPhotoStr = QStringLiteral("bm90IGEgcGljdHVyZQ==");
    EXPECT_FALSE(reader.ShowCard().has_value());

    // port=0 means no reader is found. A nonzero port with card=0 means the reader is there but
    // holds no card.
    Standins.VantidScenario(QStringLiteral("port=0\n"));
    EXPECT_FALSE(reader.ReadChinaCard(0));
    EXPECT_EQ(reader.LastState(), TReadState::NoReader);
    Standins.VantidScenario(QStringLiteral("port=1001\ncard=0\n"));
    EXPECT_FALSE(reader.ReadChinaCard(0));
    EXPECT_EQ(reader.LastState(), TReadState::NoCard);
}

// The shipped nation names: the 56 nations under their two-digit codes.
TEST_F(Readers, NationNames)
{
    // The nation table laid into the program folder holds one PEOPLE entry per code.
    const TIniFile ini(Dir.File(QStringLiteral("ChinaReader/ICINIT.INI")));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("PEOPLE")).size(), 56);
    // Codes 01 and 56 are the two ends of the range. Code 57 and an empty code both give an empty
    // name.
    EXPECT_EQ(TBCardDll::NationName(QStringLiteral("01")), QStringLiteral("汉族"));
    EXPECT_EQ(TBCardDll::NationName(QStringLiteral("56")), QStringLiteral("基诺族"));
    EXPECT_TRUE(TBCardDll::NationName(QStringLiteral("57")).isEmpty());
    EXPECT_TRUE(TBCardDll::NationName(QString()).isEmpty());
}

} // namespace
