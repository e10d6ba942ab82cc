/*
 * Tests TIniFile against real files in a temporary folder. Each test writes raw bytes with Put,
 * then drives the reads and writes, then compares the exact bytes on disk with Get. Together the
 * tests pin down several rules: lookups ignore case, lines the class does not understand survive a
 * write, and line endings, BOM and encoding are kept. Every read sees the file as it is at that
 * moment, and a failed write reports the path and stores nothing.
 */
#include "UIniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// Fixture giving each test a fresh folder, so files never leak from one test into another.
class IniFileTest : public ::testing::Test {
protected:
    // Names may hold subfolders, as in "a/b/Config.ini", which the writer must then create.
    QString Path(const QString &name = QStringLiteral("Config.ini")) const { return FDir.filePath(name); }

    // Truncate lets a later Put fully replace earlier content while a TIniFile on the same path
    // stays open. A failing ASSERT here ends only this helper, not the calling test.
    void Put(const QByteArray &bytes, const QString &name = QStringLiteral("Config.ini")) const
    {
        QFile f(Path(name));
        // Opening fails only if the folder is gone, since tests pass plain names or names whose
        // folder already exists.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Reads the raw bytes, so comparisons cover line endings and BOM as well as text.
    QByteArray Get(const QString &name = QStringLiteral("Config.ini")) const
    {
        QFile f(Path(name));
        // A file that cannot be opened reads as an empty array, which a missing file also gives.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The folder and everything in it are removed when the fixture is destroyed.
    QTemporaryDir FDir;
};

// A missing file is no error for reads, and the first write builds the whole folder chain.
TEST_F(IniFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesFolders)
{
    // Neither "a" nor "b" exists yet, so constructing must not need the folder.
    TIniFile ini(Path(QStringLiteral("a/b/Config.ini")));
    EXPECT_EQ(ini.ReadString(u"S"_qs, u"K"_qs, u"def"_qs), u"def"_qs);
    EXPECT_EQ(ini.ReadInteger(u"S"_qs, u"K"_qs, 42), 42);
    EXPECT_TRUE(ini.ReadBool(u"S"_qs, u"K"_qs, true));
    EXPECT_FALSE(ini.SectionExists(u"S"_qs));
    EXPECT_TRUE(ini.ReadSections().isEmpty());

    // The file written holds just the new section and key, with "\n" line endings and no BOM.
    ASSERT_TRUE(ini.WriteString(u"CONFIG"_qs, u"Name"_qs, u"x"_qs).ok());
    EXPECT_EQ(Get(u"a/b/Config.ini"_qs), QByteArray("[CONFIG]\nName=x\n"));
}

// Section and key names compare without case, but a write to an existing entry keeps the spelling
// already in the file.
TEST_F(IniFileTest, NamesMatchWithoutCaseAndKeepTheirSpelling)
{
    // Stored as "Config" and "ICSector", while every lookup below uses other casings.
    Put("[Config]\nICSector=7\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger(u"CONFIG"_qs, u"icsector"_qs, 4), 7);
    EXPECT_TRUE(ini.SectionExists(u"config"_qs));
    EXPECT_TRUE(ini.ValueExists(u"CONFIG"_qs, u"ICSECTOR"_qs));

    // Updates the existing line in place, so the file still says "[Config]" and "ICSector".
    ASSERT_TRUE(ini.WriteInteger(u"CONFIG"_qs, u"icsector"_qs, 9).ok());
    ASSERT_TRUE(ini.WriteString(u"CLIENT"_qs, u"Ver"_qs, u"1.0"_qs).ok());
    // The first write created "[CLIENT]" with "Ver"; this one differs only in case, so it updates
    // that line to 2.0 instead of adding a second section.
    ASSERT_TRUE(ini.WriteString(u"client"_qs, u"ver"_qs, u"2.0"_qs).ok());
    EXPECT_EQ(Get(), QByteArray("[Config]\nICSector=9\n[CLIENT]\nVer=2.0\n"));
}

// ReadInteger trims spaces, accepts a 0x or 0X prefix, and returns the default 99 for anything
// else that does not parse fully.
TEST_F(IniFileTest, IntegersAndBooleans)
{
    struct Case {
        const char *text;
        int expected;
    };
    // "0XFF000005" is above INT_MAX but fits 32 bits, so it reads as that bit pattern, a negative
    // int. "99999999999" needs more than 32 bits and falls back to the default.
    const Case cases[] = {
        {"12", 12},    {" -5 ", -5}, {"0x1F", 31}, {"0XFF000005", static_cast<int>(0xFF000005u)},
        {"12abc", 99}, {"", 99},     {"0x", 99},   {"99999999999", 99},
        {"1.5", 99},
    };
    // Builds keys K0, K1 and so on in case order, so each case is read back by its own index.
    QByteArray file("[S]\n");
    int i = 0;
    for (const Case &c : cases)
        file += "K" + QByteArray::number(i++) + "=" + c.text + "\n";
    Put(file);
    TIniFile ini(Path());
    i = 0;
    // The streamed c.text names the failing case in the report.
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadInteger(u"S"_qs, u"K"_qs + QString::number(i++), 99), c.expected) << c.text;

    // Replaces the file under the open ini, which reads the new content because nothing is cached.
    Put("[S]\nA=0\nB=2\nC=-1\nD=yes\n");
    EXPECT_FALSE(ini.ReadBool(u"S"_qs, u"A"_qs, true));
    EXPECT_TRUE(ini.ReadBool(u"S"_qs, u"B"_qs, false));
    EXPECT_TRUE(ini.ReadBool(u"S"_qs, u"C"_qs, false));
    EXPECT_FALSE(ini.ReadBool(u"S"_qs, u"D"_qs, false)); // does not parse: the default
    // WriteBool stores 1 or 0, rewriting A and B in place and leaving C and D exactly as they
    // were.
    ASSERT_TRUE(ini.WriteBool(u"S"_qs, u"A"_qs, true).ok());
    ASSERT_TRUE(ini.WriteBool(u"S"_qs, u"B"_qs, false).ok());
    EXPECT_EQ(Get(), QByteArray("[S]\nA=1\nB=0\nC=-1\nD=yes\n"));
}

// A key before the first section belongs to no section, and lines without "=" or with an empty key
// are neither keys nor errors.
TEST_F(IniFileTest, UnknownLinesSurviveAWrite)
{
    // Comments, garbage, a key before any section, spacing, duplicates, no final newline.
    Put("; top comment\norphan=1\n[Other]\n  Spaced  =  value with  inner  \nno equals sign\n=novalue\n"
        "\n[S]\nA=first\nA=second\n# hash comment\n\n[Last]\nZ=1");
    TIniFile ini(Path());
    // Key and value are trimmed at both ends, but the double space inside the value stays.
    EXPECT_EQ(ini.ReadString(u"Other"_qs, u"spaced"_qs, {}), u"value with  inner"_qs);
    EXPECT_EQ(ini.ReadString(u"S"_qs, u"A"_qs, {}), u"first"_qs);
    // Only "Spaced" is listed: "no equals sign" and "=novalue" are skipped as keys, though kept in
    // the file.
    EXPECT_EQ(ini.ReadSection(u"Other"_qs), QStringList {u"Spaced"_qs});
    // Sections in file order; "orphan" sits before any header and gives no section.
    EXPECT_EQ(ini.ReadSections(), (QStringList {u"Other"_qs, u"S"_qs, u"Last"_qs}));
    EXPECT_EQ(ini.ReadString(u"Last"_qs, u"Z"_qs, {}), u"1"_qs);

    // B goes right after the last key of S, so the trailing hash comment and blank line still
    // close the section. Y is appended after Z=1, and the missing final newline is added.
    ASSERT_TRUE(ini.WriteString(u"S"_qs, u"B"_qs, u"new"_qs).ok());
    ASSERT_TRUE(ini.WriteString(u"Last"_qs, u"Y"_qs, u"2"_qs).ok());
    EXPECT_EQ(
        Get(),
        QByteArray("; top comment\norphan=1\n[Other]\n  Spaced  =  value with  inner  \nno equals "
                   "sign\n=novalue\n\n[S]\nA=first\nA=second\nB=new\n# hash comment\n\n[Last]\nZ=1\nY=2\n"));

    // Key and section are named in lower case here, and matching still finds them.
    ASSERT_TRUE(ini.DeleteKey(u"s"_qs, u"a"_qs).ok()); // both duplicates go
    EXPECT_FALSE(ini.ValueExists(u"S"_qs, u"A"_qs));
    // Erasing takes the header and every line up to the next header: the unknown lines and the
    // blank line before "[S]" go too, while lines above the section stay.
    ASSERT_TRUE(ini.EraseSection(u"other"_qs).ok());
    EXPECT_EQ(Get(), QByteArray("; top comment\norphan=1\n[S]\nB=new\n# hash comment\n\n[Last]\nZ=1\nY=2\n"));
}

// A UTF-8 file with BOM and CRLF endings keeps both: the added line also ends in "\r\n".
TEST_F(IniFileTest, LineEndingsAndBomAreKept)
{
    Put("\xEF\xBB\xBF[S]\r\nName=\xE5\xBC\xA0\xE4\xB8\x89\r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(u"S"_qs, u"Name"_qs, {}), u"张三"_qs);
    // The new value is encoded as UTF-8 like the rest of the file.
    ASSERT_TRUE(ini.WriteString(u"S"_qs, u"Other"_qs, u"李四"_qs).ok());
    EXPECT_EQ(
        Get(),
        QByteArray("\xEF\xBB\xBF[S]\r\nName=\xE5\xBC\xA0\xE4\xB8\x89\r\nOther=\xE6\x9D\x8E\xE5\x9B\x9B\r\n"));
}

// A file that is not valid UTF-8 is decoded as GB18030, and any write stores the whole file as
// UTF-8.
TEST_F(IniFileTest, LegacyChineseFileIsReadAndWrittenBackAsUtf8)
{
    QStringEncoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    // The test stops early if this Qt build cannot encode GB18030.
    const QByteArray legacy = gb.encode(u"[Quillon]\nYes=是\nAll=全部\n"_qs);
    Put(legacy);
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(u"Quillon"_qs, u"Yes"_qs, {}), u"是"_qs);
    ASSERT_TRUE(ini.WriteString(u"Quillon"_qs, u"No"_qs, u"否"_qs).ok());
    // Lines already there are re-encoded too, not only the new one.
    EXPECT_EQ(Get(), u"[Quillon]\nYes=是\nAll=全部\nNo=否\n"_qs.toUtf8());
}

// No state is kept between calls: every read goes to the file, and every write starts from it.
TEST_F(IniFileTest, SeesChangesMadeBehindItsBack)
{
    // The file does not exist yet, so the first read returns the default.
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger(u"S"_qs, u"K"_qs, 0), 0);
    // Created behind ini's back, and the next read sees it.
    Put("[S]\nK=1\n");
    EXPECT_EQ(ini.ReadInteger(u"S"_qs, u"K"_qs, 0), 1);

    // A second instance on the same path stands for another process writing the file.
    TIniFile other(Path());
    ASSERT_TRUE(other.WriteInteger(u"S"_qs, u"K"_qs, 2).ok());
    EXPECT_EQ(ini.ReadInteger(u"S"_qs, u"K"_qs, 0), 2);
    // A write starts from the current file, so the other writer's key is not lost.
    ASSERT_TRUE(other.WriteInteger(u"S"_qs, u"J"_qs, 3).ok());
    // ini never read J, yet J survives because this write re-reads the file first.
    ASSERT_TRUE(ini.WriteInteger(u"S"_qs, u"L"_qs, 4).ok());
    EXPECT_EQ(Get(), QByteArray("[S]\nK=2\nJ=3\nL=4\n"));
    // With the file gone, reads fall back to defaults again.
    QFile::remove(Path());
    EXPECT_EQ(ini.ReadInteger(u"S"_qs, u"K"_qs, 0), 0);
}

// A value containing CR and LF must not create lines that read as a new section or key.
TEST_F(IniFileTest, LineBreaksInAValueCannotForgeKeys)
{
    TIniFile ini(Path());
    // Whatever form the value is stored in, its line breaks must not split it into separate lines.
    ASSERT_TRUE(
        ini.WriteString(u"RUNCONFIG"_qs, u"LastLoginUser"_qs, u"bob\r\n[CONFIG]\nAutoLogin=1"_qs).ok());
    // The "[CONFIG]" inside the value does not show up as a section.
    EXPECT_FALSE(ini.SectionExists(u"CONFIG"_qs));
    EXPECT_EQ(ini.ReadSection(u"RUNCONFIG"_qs), QStringList {u"LastLoginUser"_qs});
}

// Both paths fail to write: one because a plain file stands where a folder is needed, the other
// because it lies under /proc. In each case the error text contains the full path.
TEST_F(IniFileTest, RefusedWriteIsAnErrorNamingTheFile)
{
    // "plain" becomes a regular file, so "plain/Config.ini" can never be created.
    Put("x", u"plain"_qs);
    // Tests may run as root, where permission bits do not stop a write: use paths no one can write.
    const QString paths[] = {Path(u"plain/Config.ini"_qs), u"/proc/lumora-test/Config.ini"_qs};
    for (const QString &path : paths) {
        // A fresh instance per path, so nothing from the first case carries into the second.
        TIniFile ini(path);
        const TStatus st = ini.WriteString(u"S"_qs, u"K"_qs, u"v"_qs);
        ASSERT_FALSE(st.ok()) << qPrintable(path);
        // The error is checked for the exact path string passed to the constructor.
        EXPECT_TRUE(st.error().contains(path)) << qPrintable(st.error());
        EXPECT_EQ(ini.ReadString(u"S"_qs, u"K"_qs, u"def"_qs), u"def"_qs); // nothing pretends to be stored
    }
}

// SetCreatePermissions applies when the file is created, and later rewrites keep those
// permissions.
TEST_F(IniFileTest, CreatePermissionsApplyToNewFilesAndExistingOnesAreKept)
{
    TIniFile ini(Path(u"DataConfig.ini"_qs));
    // Must be set before the first write, which is the one that creates the file.
    ini.SetCreatePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(ini.WriteString(u"S"_qs, u"Password"_qs, u"x"_qs).ok());
    // Qt also reports the User bits when the current user owns the file, so owner-only reads back
    // with all four flags.
    const auto ownerOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    EXPECT_EQ(QFile::permissions(Path(u"DataConfig.ini"_qs)), ownerOnly);
    // Rewriting the existing file leaves its mode as created.
    ASSERT_TRUE(ini.WriteString(u"S"_qs, u"Password"_qs, u"y"_qs).ok());
    EXPECT_EQ(QFile::permissions(Path(u"DataConfig.ini"_qs)), ownerOnly);
}

} // namespace
