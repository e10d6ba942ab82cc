/*
 * Exercises the shared configuration returned by Config(), which is backed by Config.ini in the
 * program folder. It covers defaults when the file is absent, case-insensitive reading, the exact
 * bytes each setter writes, owner-only file permissions, a refused write and the card-number
 * conversions chosen by ReaderDataFormat. Each test first creates a TTempProgramDir, so
 * Config().ExePath() is that temporary folder. A test calls dir.Reset() wherever it needs Config()
 * to read the file again rather than keep what it already holds in memory.
 */
#include "UAllConfig.h"

#include "mock/TempProgramDir.h"

#include <array>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing Config.ini never equals any
// expected content.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper only returns from this helper, so the calling test carries on
// after a failed open.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(ConfigTest, EmptyProgramFolderGivesEveryDefault)
{
    // Nothing is written into the folder, so every value checked below is the built-in default.
    TTempProgramDir dir;
    const TConfig &c = Config();
    EXPECT_EQ(c.ExePath(), dir.Path());
    EXPECT_EQ(c.ReaderDataFormat(), 0);
    EXPECT_EQ(c.ICSector(), 4);
    EXPECT_EQ(c.StartForm(), 0);
    EXPECT_EQ(c.China2Port(), 0);
    EXPECT_EQ(c.China2Reader(), 0);
    EXPECT_EQ(c.MasterCardPassword(), u"530617"_qs);

    const RRunConfig &r = c.RunConfig();
    EXPECT_EQ(r.LastLoginUser, u"admin"_qs);
    EXPECT_FALSE(r.AutoLogin);
    EXPECT_EQ(r.BeforeAutoLogin, 5);
    EXPECT_EQ(r.FormStypeIndex, 0);
    EXPECT_EQ(r.PhotoFileDir, QString());
    EXPECT_TRUE(r.ShowChinaReader);
    EXPECT_FALSE(r.OnlyOneLang);
    EXPECT_FALSE(r.LargeImage);
    EXPECT_FALSE(r.CodeFrmID);

    EXPECT_EQ(c.EmpPhotoDir().SaveType, 0);
    EXPECT_EQ(c.EmpPhotoDir().FileNameType, 1);
    // The default photo folder is derived from the program folder and ends in a slash.
    EXPECT_EQ(c.EmpPhotoDir().FileDir, dir.Path() + u"Photo/"_qs);

    EXPECT_EQ(c.Software().SoftwareName, QString());
    EXPECT_EQ(c.Software().ver, QString());

    // The four card-list states default to colours readable on the light palette; the
    // others are stored only and default to 0.
    const std::array<TColor, 7> back {0xE0E0E0, 0, 0xD6D6FF, 0xFFE6D6, 0, 0xB3ECFF, 0};
    const std::array<TColor, 7> text {0x6E6E6E, 0, 0x00008C, 0x823200, 0, 0x00466E, 0};
    // Each pair lines up one set's seven fields, in declaration order, against the expected array,
    // so a swapped field shows up as a mismatch at its position.
    for (const auto &[e, want] : {std::pair {c.EmpColor(), back}, std::pair {c.EmpBeforeColor(), text}}) {
        EXPECT_EQ((std::array<TColor, 7> {e.DisableEmpColor, e.EmpLeaveColor, e.OutTimeEmpColor,
                                          e.ChangeEmpCardColor, e.NoAccessEmpColor, e.ChangeEmpAccessColor,
                                          e.NoKQEmpColor}),
                  want);
    }
    EXPECT_EQ(c.ColorLineSelect(), 0);
    EXPECT_EQ(c.ConfigColor().ControlDisable, 0);
    EXPECT_EQ(c.ConfigColor().FontControlDisable, 0);
    EXPECT_EQ(c.ConfigColor().ColorWeek6, 0);
    EXPECT_EQ(c.ConfigColor().ColorWeek7, 0);
    for (const RShowColor &s : {c.LogRecColor(), c.LogErrRecColor()}) {
        EXPECT_EQ(s.ColorBefore, 0);
        EXPECT_EQ(s.ColoerBack, 0);
    }
    EXPECT_EQ(TConfig::GetOSVer(), 6);
    // Reading never creates the file.
    EXPECT_FALSE(QFile::exists(dir.File(u"Config.ini"_qs)));
}

// Some keys, such as readerdataformat, are lowercase here, and the setters write both [CONFIG] and
// [Config] spellings, so any case must read back. FontNoKQEmpColor is given in hex above the
// signed range and is compared after a cast to TColor.
TEST(ConfigTest, ReadsEveryKeyWhateverTheCaseOfSectionAndKey)
{
    TTempProgramDir dir;
    WriteFile(
        dir.File(u"Config.ini"_qs),
        "[Config]\nICSector=7\nreaderdataformat=3\nStartForm=4\nChina2Port=1001\nChina2Reader=2\n"
        "MasterCardPassword=123456\n"
        "[RunConfig]\nLastLoginUser=bob\nAutoLogin=1\nBeforeAutoLogin=9\nFormStypeIndex=2\nPhotoFileDir=/x\n"
        "ShowChinaReader=0\nOnlyOneLang=1\nLargeImage=1\nCodeFrmID=1\n"
        "[EmployeeColor]\nDisableEmpColor=255\nFontNoKQEmpColor=0xFF000005\n"
        "[AcsColor]\nColorLineSelect=65280\nColorWeek7=3\n"
        "[Log]\nColoerBack=1\nErrColorBefore=2\n"
        "[EmpPhotoDir]\nSaveType=1\nFileNameType=4\nFileDir=/photos/\n"
        "[Client]\nSoftwareName=Site A\nVer=2.1\n");
    // Reset makes the next Config() read the file just written instead of the defaults it already
    // loaded.
    dir.Reset();
    const TConfig &c = Config();
    EXPECT_EQ(c.ICSector(), 7);
    EXPECT_EQ(c.ReaderDataFormat(), 3);
    EXPECT_EQ(c.StartForm(), 4);
    EXPECT_EQ(c.China2Port(), 1001);
    EXPECT_EQ(c.China2Reader(), 2);
    EXPECT_EQ(c.MasterCardPassword(), u"123456"_qs);
    EXPECT_EQ(c.RunConfig().LastLoginUser, u"bob"_qs);
    EXPECT_TRUE(c.RunConfig().AutoLogin);
    EXPECT_EQ(c.RunConfig().BeforeAutoLogin, 9);
    EXPECT_EQ(c.RunConfig().FormStypeIndex, 2);
    EXPECT_EQ(c.RunConfig().PhotoFileDir, u"/x"_qs);
    EXPECT_FALSE(c.RunConfig().ShowChinaReader);
    EXPECT_TRUE(c.RunConfig().OnlyOneLang);
    EXPECT_TRUE(c.RunConfig().LargeImage);
    EXPECT_TRUE(c.RunConfig().CodeFrmID);
    EXPECT_EQ(c.EmpColor().DisableEmpColor, 255);
    EXPECT_EQ(c.EmpBeforeColor().NoKQEmpColor, static_cast<TColor>(0xFF000005u));
    EXPECT_EQ(c.ColorLineSelect(), 65280);
    EXPECT_EQ(c.ConfigColor().ColorWeek7, 3);
    EXPECT_EQ(c.LogRecColor().ColoerBack, 1);
    EXPECT_EQ(c.LogErrRecColor().ColorBefore, 2);
    EXPECT_EQ(c.EmpPhotoDir().SaveType, 1);
    EXPECT_EQ(c.EmpPhotoDir().FileNameType, 4);
    EXPECT_EQ(c.EmpPhotoDir().FileDir, u"/photos/"_qs);
    EXPECT_EQ(c.Software().SoftwareName, u"Site A"_qs);
    EXPECT_EQ(c.Software().ver, u"2.1"_qs);
}

// Each case starts from an empty folder, so right after the call the file must hold exactly that
// setter's keys, in the order and section spelling shown.
TEST(ConfigTest, EachAssignmentWritesItsKeysInOrderAtOnce)
{
    struct Case {
        const char *what;
        std::function<TStatus(TConfig &)> assign;
        QByteArray file;
    };
    RRunConfig run;
    run.LastLoginUser = u"li"_qs;
    run.AutoLogin = true;
    run.BeforeAutoLogin = 3;
    run.FormStypeIndex = 1;
    run.PhotoFileDir = u"p"_qs;
    // ShowChinaReader is not among the keys SetRunConfig writes; the end of this test shows it
    // stays in memory only.
    run.ShowChinaReader = false; // taken into memory only
    REmpColor emp {1, 2, 3, 4, 5, 6, 7};
    const Case cases[] = {
        {"RunConfig", [&](TConfig &c) { return c.SetRunConfig(run); },
         "[RUNCONFIG]\nLastLoginUser=li\nAutoLogin=1\nBeforeAutoLogin=3\nFormStypeIndex=1\nPhotoFileDir=p\n"},
        {"EmpColor", [&](TConfig &c) { return c.SetEmpColor(emp); },
         "[EmployeeColor]\nDisableEmpColor=1\nEmpLeaveColor=2\nOutTimeEmpColor=3\nChangeEmpCardColor=4\n"
         "NoAccessEmpColor=5\nChangeEmpAccessColor=6\nNoKQEmpColor=7\n"},
        {"EmpBeforeColor", [&](TConfig &c) { return c.SetEmpBeforeColor(emp); },
         "[EmployeeColor]\nFontDisableEmpColor=1\nFontEmpLeaveColor=2\nFontOutTimeEmpColor=3\n"
         "FontChangeEmpCardColor=4\nFontNoAccessEmpColor=5\nFontChangeEmpAccessColor=6\nFontNoKQEmpColor="
         "7\n"},
        {"LogRecColor",
         [](TConfig &c) {
             return c.SetLogRecColor({8, 9});
         },
         "[Log]\nColorBefore=8\nColoerBack=9\n"},
        {"LogErrRecColor",
         [](TConfig &c) {
             return c.SetLogErrRecColor({8, 9});
         },
         "[Log]\nErrColorBefore=8\nErrColoerBack=9\n"},
        {"ConfigColor",
         [](TConfig &c) {
             return c.SetConfigColor({1, 2, 3, -16777201});
         },
         "[AcsColor]\nControlDisable=1\nFontControlDisable=2\nColorWeek6=3\nColorWeek7=-16777201\n"},
        {"ColorLineSelect", [](TConfig &c) { return c.SetColorLineSelect(255); },
         "[AcsColor]\nColorLineSelect=255\n"},
        {"StartForm", [](TConfig &c) { return c.SetStartForm(3); }, "[CONFIG]\nStartForm=3\n"},
        {"China2Port", [](TConfig &c) { return c.SetChina2Port(1001); }, "[CONFIG]\nChina2Port=1001\n"},
        {"China2Reader", [](TConfig &c) { return c.SetChina2Reader(1); }, "[CONFIG]\nChina2Reader=1\n"},
        {"ReaderDataFormat", [](TConfig &c) { return c.SetReaderDataFormat(2); },
         "[CONFIG]\nReaderDataFormat=2\n"},
        {"EmpPhotoDir",
         [](TConfig &c) {
             return c.SetEmpPhotoDir({1, 3, u"/ph/"_qs});
         },
         "[EmpPhotoDir]\nSaveType=1\nFileNameType=3\nFileDir=/ph/\n"},
        {"Software",
         [](TConfig &c) {
             return c.SetSoftware({u"Site"_qs, u"1.2"_qs});
         },
         "[CLIENT]\nSoftwareName=Site\nVer=1.2\n"},
    };
    for (const Case &c : cases) {
        TTempProgramDir dir;
        ASSERT_TRUE(c.assign(Config()).ok()) << c.what;
        // Comparing whole bytes also pins the case of the section name and the final newline.
        EXPECT_EQ(ReadFile(dir.File(u"Config.ini"_qs)), c.file) << c.what;
        // A fresh instance reads back what was written.
        const RRunConfig before = Config().RunConfig();
        dir.Reset();
        EXPECT_EQ(Config().RunConfig().LastLoginUser, before.LastLoginUser) << c.what;
    }
    TTempProgramDir dir;
    ASSERT_TRUE(Config().SetRunConfig(run).ok());
    EXPECT_FALSE(Config().RunConfig().ShowChinaReader); // in memory
    // After the reload the default true returns, which proves the false set above never reached
    // the file.
    dir.Reset();
    EXPECT_TRUE(Config().RunConfig().ShowChinaReader); // but never written
}

// Config.ini holds the master-card password and the automatic login: only its owner reads it.
TEST(ConfigTest, TheFileIsOwnerOnlyWhateverTheUmask)
{
    TTempProgramDir dir;
    const QString file = dir.File(u"Config.ini"_qs);
    // With umask 0 a plainly created file would be readable by everyone, so a 0600 result must
    // come from the code itself. The old mask is restored before any assertion can return early.
    const mode_t oldMask = ::umask(0);
    RRunConfig run = Config().RunConfig();
    run.AutoLogin = true;
    const TStatus written = Config().SetRunConfig(run);
    ::umask(oldMask);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file an earlier version left readable to others is closed when it is read.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    dir.Reset();
    EXPECT_TRUE(Config().RunConfig().AutoLogin);
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ConfigTest, RefusedWriteReturnsAnErrorAndKeepsTheNewValueInMemory)
{
    TTempProgramDir dir;
    WriteFile(dir.File(u"file"_qs), "x");
    // Config.ini now lies under a regular file, so creating it fails whatever the process's
    // permissions.
    SetProgramDirForTest(dir.File(u"file"_qs)); // a "folder" that is a regular file
    // Makes Config() start over from the overridden folder.
    ResetConfigForTest();
    const TStatus st = Config().SetStartForm(2);
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.error().contains(u"Config.ini"_qs)) << qPrintable(st.error());
    // The failed save still keeps the new value in memory, so the running program sees 2.
    EXPECT_EQ(Config().StartForm(), 2);
}

// One row of the card-number table: the format to set, the typed text, and the expected results of
// SaveInputCard and MastInputCard.
struct RCardCase {
    int format;
    const char *input;
    const char *stored; // SaveInputCard; nullptr when it must fail
    const char *shown; // MastInputCard; nullptr when it must fail
};

// Names each row by format and input in failure messages instead of printing raw bytes.
void PrintTo(const RCardCase &c, std::ostream *os)
{
    *os << "format " << c.format << " \"" << c.input << "\"";
}

class CardFormatTest : public ::testing::TestWithParam<RCardCase> { };

TEST_P(CardFormatTest, ConvertsTypedAndStoredNumbers)
{
    TTempProgramDir dir;
    const RCardCase &c = GetParam();
    // The format is set first because both conversions depend on it.
    ASSERT_TRUE(Config().SetReaderDataFormat(c.format).ok());
    const TResult<QString> stored = Config().SaveInputCard(QString::fromUtf8(c.input));
    const TResult<QString> shown = Config().MastInputCard(QString::fromUtf8(c.input));
    // A SaveInputCard failure must also carry a message; for MastInputCard only the failure itself
    // is checked.
    if (!c.stored) {
        EXPECT_FALSE(stored.ok());
        EXPECT_FALSE(stored.error().isEmpty());
    } else {
        ASSERT_TRUE(stored.ok()) << qPrintable(stored.error());
        EXPECT_EQ(stored.value(), QString::fromUtf8(c.stored));
    }
    if (!c.shown) {
        EXPECT_FALSE(shown.ok());
    } else {
        ASSERT_TRUE(shown.ok()) << qPrintable(shown.error());
        EXPECT_EQ(shown.value(), QString::fromUtf8(c.shown));
    }
}

// A named null so the expected failures read clearly in the rows below.
const char *const Fail = nullptr;

// In format 3, stored text longer than five digits splits into a leading facility code and the
// last five digits. For example, 13827992 becomes 138 * 65536 + 27992 = 9071960, while shorter
// text is kept as it is. The shown form keeps the low 24 bits and writes the part above 16 bits
// followed by the low 16 bits as five digits. So 70000 = 1 * 65536 + 4464 shows as 104464, and
// 21065432 keeps 4288216 = 65 * 65536 + 28376, showing 6528376.
INSTANTIATE_TEST_SUITE_P(
    Formats, CardFormatTest,
    ::testing::Values(
        // Empty text is "0" in every format.
        RCardCase {0, "", "0", "0"}, RCardCase {3, "", "0", "0"}, RCardCase {9, "", "0", "0"},
        // 0: low 24 bits.
        RCardCase {0, "16777215", "16777215", "16777215"}, RCardCase {0, "16777216", "0", "0"},
        RCardCase {0, "16777300", "84", "84"}, RCardCase {0, "00123", "123", "123"},
        RCardCase {0, "12a", Fail, Fail}, RCardCase {0, "99999999999999999999", Fail, Fail},
        // 1: the whole value.
        RCardCase {1, "4294967296", "4294967296", "4294967296"}, RCardCase {1, "abc", Fail, Fail},
        // 2: low 16 bits.
        RCardCase {2, "65537", "1", "1"}, RCardCase {2, "x", Fail, Fail},
        // 3: facility code and a five-digit number; "21065432" is 210 * 65536 + 65432 = 13827992.
        RCardCase {3, "5", "5", "000005"}, RCardCase {3, "70000", "70000", "104464"},
        RCardCase {3, "54321", "54321", "054321"}, RCardCase {3, "21065432", "13827992", "6528376"},
        RCardCase {3, "13827992", "9071960", "21065432"}, RCardCase {3, "0", "0", ""},
        RCardCase {3, "65536", "65536", "100000"}, RCardCase {3, "65537", "65537", "100001"},
        RCardCase {3, "1234", "1234", "001234"}, RCardCase {3, "12x45", Fail, Fail},
        // Any other format passes the text through, never failing.
        RCardCase {9, "00A-12", "00A-12", "00A-12"}, RCardCase {-1, " 7", " 7", " 7"}));

} // namespace
