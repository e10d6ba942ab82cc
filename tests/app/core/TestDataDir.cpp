// Where the program keeps what it writes: beside a writable build or portable copy, else in
// the user's data folder, which is made owner-only and gets the installed defaults without
// ever losing a user's own files.
#include "UProgramDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>

#include <unistd.h>

namespace {

// Creates missing parent folders first, so a row can place a file deep inside a tree that does not
// exist yet.
void WriteFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(text);
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as <missing>, which never equals any expected contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// One starting layout. Only beside is an expected outcome; the other fields decide what is built
// before the call.
struct DataDirCase {
    const char *name;
    bool installedLayout; // <root>/usr/bin beside <root>/usr/share/lumora
    bool readOnly;
    bool userFiles; // the data folder exists and holds the user's own Config.ini
    bool beside; // expected: everything stays beside the program
};

void PrintTo(const DataDirCase &c, std::ostream *os)
{
    *os << c.name;
}

class DataDirRule : public testing::TestWithParam<DataDirCase> {
};

TEST_P(DataDirRule, PicksTheFolderAndKeepsTheUsersFiles)
{
    const DataDirCase c = GetParam();
    // Root ignores the permissions used to make the program folder read-only, so that branch
    // cannot be produced here.
    if (c.readOnly && ::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; the installed-layout rows cover this branch";

    QTemporaryDir root;
    const QString program = root.path() + (c.installedLayout ? u"/usr/bin/"_qs : u"/portable/"_qs);
    QDir().mkpath(program);
    const QString defaults = root.path() + u"/usr/share/lumora/defaults"_qs;
    if (c.installedLayout) {
        WriteFile(defaults + u"/Config.ini"_qs, "[CLIENT]\nSoftwareName=default\n");
        WriteFile(defaults + u"/icConfig/Table/ICList.ini"_qs, "[A]\n");
    }
    const QString dataHome = root.path() + u"/home/.local/share"_qs;
    const QString userData = dataHome + u"/Lumora/"_qs;
    if (c.userFiles)
        WriteFile(userData + u"Config.ini"_qs, "[CLIENT]\nSoftwareName=mine\n");
    // Removing write permission from the program folder is what sends DataDirFor to the user's
    // data folder in the read-only rows.
    if (c.readOnly)
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);

    const QString dir = DataDirFor(program, dataHome);
    // Write access is restored straight after the call so the temporary tree can be removed.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (c.beside) {
        EXPECT_EQ(dir, program);
        // Choosing the program folder must not create the user's data folder as a side effect.
        EXPECT_EQ(QFileInfo::exists(userData), c.userFiles) << "nothing is made in the user's data folder";
        return;
    }
    EXPECT_EQ(dir, userData);

    // PrepareDataDir copies the defaults into the chosen folder and reports whether this call
    // created the folder.
    const TResult<bool> prepared = PrepareDataDir(dir, defaults);
    ASSERT_TRUE(prepared) << qPrintable(prepared.error());
    EXPECT_EQ(prepared.value(), !c.userFiles) << "true only when the folder was made now";
    if (!c.userFiles) {
        // 0x0077 covers every group and other permission bit in QFile::Permissions, so an empty
        // result means owner-only.
        EXPECT_EQ(QFile::permissions(dir) & 0x0077, QFile::Permissions()) << "made owner-only";
    }
    // An existing Config.ini belongs to the user and must not be replaced by the default.
    EXPECT_EQ(ReadFile(dir + u"Config.ini"_qs),
              c.userFiles ? QByteArray("[CLIENT]\nSoftwareName=mine\n") : QByteArray("[CLIENT]\nSoftwareName=default\n"));
    // Missing defaults are filled in, owner-only, whether or not the folder existed.
    EXPECT_EQ(ReadFile(dir + u"icConfig/Table/ICList.ini"_qs), QByteArray("[A]\n"));
    EXPECT_EQ(QFile::permissions(dir + u"icConfig/Table/ICList.ini"_qs) & 0x0077, QFile::Permissions());
    EXPECT_EQ(QFile::permissions(dir + u"icConfig"_qs) & 0x0077, QFile::Permissions());

    // A second start changes nothing.
    WriteFile(dir + u"icConfig/Table/ICList.ini"_qs, "[changed]\n");
    const TResult<bool> again = PrepareDataDir(dir, defaults);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again.value());
    EXPECT_EQ(ReadFile(dir + u"icConfig/Table/ICList.ini"_qs), QByteArray("[changed]\n"));
}

// Only a writable portable or build folder keeps data beside the program. A read-only copy, or any
// installed layout whether writable or not, uses the user's data folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataDirRule,
    testing::Values(DataDirCase {"WritableBuildFolder", false, false, false, true},
                    DataDirCase {"WritableFolderWithUserDataAround", false, false, true, true},
                    DataDirCase {"ReadOnlyPortableCopy", false, true, false, false},
                    DataDirCase {"InstalledFirstStart", true, false, false, false},
                    DataDirCase {"InstalledReadOnlyFirstStart", true, true, false, false},
                    DataDirCase {"InstalledWithUsersFiles", true, false, true, false}),
    [](const testing::TestParamInfo<DataDirCase> &info) { return std::string(info.param.name); });

// The parent path is a regular file, so creating the folder fails and the error must name that
// path.
TEST(DataDirTest, AFolderThatCannotBeMadeIsAnErrorNamingIt)
{
    QTemporaryDir root;
    WriteFile(root.path() + u"/file"_qs, "x");
    const TResult<bool> prepared = PrepareDataDir(root.path() + u"/file/Lumora"_qs, root.path());
    ASSERT_FALSE(prepared);
    EXPECT_TRUE(prepared.error().contains(u"/file/Lumora"_qs)) << qPrintable(prepared.error());
}

// With the program in usr/bin, the share folder is its sibling under usr/share. A file beside the
// program wins, a file found only in the share folder comes from there, and a file found in
// neither still resolves beside the program.
TEST(DataDirTest, ResourcesComeFromBesideTheProgramElseFromTheInstalledShareFolder)
{
    QTemporaryDir root;
    const QString program = root.path() + u"/usr/bin/"_qs;
    const QString share = root.path() + u"/usr/share/lumora/"_qs;
    WriteFile(share + u"ChinaReader/ICINIT.INI"_qs, "[PEOPLE]\n");
    WriteFile(share + u"icLanguage/LanguageConfig.ini"_qs, "shared");
    WriteFile(program + u"icLanguage/LanguageConfig.ini"_qs, "beside");
    SetProgramDirForTest(program);
    EXPECT_EQ(InstalledShareDir(), share);
    EXPECT_EQ(ProgramResource(u"ChinaReader/ICINIT.INI"_qs), share + u"ChinaReader/ICINIT.INI"_qs);
    EXPECT_EQ(ProgramResource(u"icLanguage/LanguageConfig.ini"_qs), program + u"icLanguage/LanguageConfig.ini"_qs);
    EXPECT_EQ(ProgramResource(u"missing.so"_qs), program + u"missing.so"_qs);
    // Tests point the data folder at their own program folder.
    EXPECT_EQ(DataDir(), program);
    EXPECT_FALSE(DataDirIsNew());
    // Clears the override so later tests see the real program folder again.
    SetProgramDirForTest(QString());
}

} // namespace
