/*
 * Tests the language layer in a temporary program folder. LangTypes reads the language list from
 * icLanguage/LanguageConfig.ini. MsgLang and LangStr take texts from Language<N>/Quillon.ini, and
 * CaptionLang takes them from FormLanguage.ini in the same folder. A missing text returns its
 * built-in default, and for messages the default is also written to the file. Questions go out
 * through the Messages seam, which TRecordedMessages captures.
 */
#include "UAllLanguage.h"

#include "mock/RecordedMessages.h"
#include "mock/TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Creates the parent folder first: for ".../icLanguage/Language0/Quillon.ini", section(…, 0, -2)
// gives ".../icLanguage/Language0".
void WriteFile(const QString &path, const QByteArray &bytes)
{
    // The result of mkpath is not checked; a failure shows up in the open below.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Path of the message file for language number lang, Language0 by default.
QString Quillon(const TTempProgramDir &dir, int lang = 0)
{
    return dir.File(QStringLiteral("icLanguage/Language%1/Quillon.ini").arg(lang));
}

// Without LanguageConfig.ini, language 0 and type 0 are used, the list is empty, and every message
// default is written into Language0/Quillon.ini.
TEST(LanguageTest, FreshInstallationUsesLanguage0AndWritesEveryDefault)
{
    TTempProgramDir dir;
    // No config file exists, so both values fall back to 0.
    EXPECT_EQ(LangTypes().DefaultLang(), 0);
    EXPECT_EQ(LangTypes().DefaultLangType(), 0);
    EXPECT_TRUE(LangTypes().Items().isEmpty());
    EXPECT_EQ(LangTypes().LanguagePath(), dir.File(u"icLanguage/Language0"_qs));

    // text produces the shown string, key is the name it is stored under, and def is the expected
    // default.
    struct Case {
        std::function<QString()> text;
        const char *key;
        const char *def;
    };
    // Taking MsgLang is what creates the Language0 folder, as checked right after.
    TFormLang &m = MsgLang();
    EXPECT_TRUE(QDir(dir.File(u"icLanguage/Language0"_qs)).exists());
    // Covers every built-in text helper, all in their default (Chinese) form.
    const Case cases[] = {
        {[] { return SexText(0); }, "Sex0", "男"},
        {[] { return SexText(1); }, "Sex1", "女"},
        {[&] { return m.EmpSex(false); }, "M", "男"},
        {[&] { return m.EmpSex(true); }, "F", "女"},
        {[&] { return m.BoolStr(true); }, "Yes", "是"},
        {[&] { return m.BoolStr(false); }, "No", "否"},
        {[&] { return m.GetOKFailStr(true); }, "success", "成功"},
        {[&] { return m.GetOKFailStr(false); }, "failed", "失败"},
        {[] { return StartFormText(0); }, "StartForm0", "系统卡"},
        {[] { return StartFormText(1); }, "StartForm1", "控制器"},
        {[] { return StartFormText(2); }, "StartForm2", "权限定义"},
        {[] { return StartFormText(3); }, "StartForm3", "人员管理"},
        {[] { return StartFormText(4); }, "StartForm4", "黑名单"},
        {[] { return StartFormText(5); }, "StartForm5", "首页"},
        {[] { return PhotoFileNameText(0); }, "StrPhotoForm0", "ID"},
        {[] { return PhotoFileNameText(1); }, "StrPhotoForm1", "工号"},
        {[] { return PhotoFileNameText(2); }, "StrPhotoForm2", "姓名"},
        {[] { return PhotoFileNameText(3); }, "StrPhotoForm3", "卡号"},
        {[] { return PhotoFileNameText(4); }, "StrPhotoForm4", "身份证号码"},
        {[] { return CardTypeText(0); }, "Cardtype0", "普通卡"},
        {[] { return CardTypeText(1); }, "Cardtype1", "通卡"},
        {[] { return CardTypeText(2); }, "Cardtype2", "无有效期"},
        {[] { return WeekText(1); }, "Week1", "星期一"},
        {[] { return WeekText(2); }, "Week2", "星期二"},
        {[] { return WeekText(3); }, "Week3", "星期三"},
        {[] { return WeekText(4); }, "Week4", "星期四"},
        {[] { return WeekText(5); }, "Week5", "星期五"},
        {[] { return WeekText(6); }, "Week6", "星期六"},
        {[] { return WeekText(7); }, "Week7", "星期日"},
    };
    // The first call of each helper stores its default as it returns it.
    for (const Case &c : cases)
        EXPECT_EQ(c.text(), QString::fromUtf8(c.def)) << c.key;
    // Bool2Str is a fixed "1" or "0" whatever the language.
    EXPECT_EQ(TFormLang::Bool2Str(true), u"1"_qs);
    EXPECT_EQ(TFormLang::Bool2Str(false), u"0"_qs);

    // The file has filled itself; a new instance reads the keys back from it.
    const TIniFile file(Quillon(dir));
    // "?" as the default proves each key is really in the file, not just returned from memory.
    for (const Case &c : cases)
        EXPECT_EQ(file.ReadString(u"Quillon"_qs, QString::fromLatin1(c.key), u"?"_qs),
                  QString::fromUtf8(c.def))
            << c.key;
    // The file was already filled above, so the cache after Reset is built from it.
    dir.Reset();
    // One cache entry per distinct key: 29 keys, no duplicates from repeated lookups.
    EXPECT_EQ(MsgLang().Cache().size(), qsizetype(std::size(cases)));
}

// LangStr returns what the file holds, even an empty value, and writes only keys that are absent.
TEST(LanguageTest, MessageLookupKeepsStoredTextsAndNeverClobbersThem)
{
    TTempProgramDir dir;
    // Written before any lookup, so these stored values are what LangStr must return.
    WriteFile(Quillon(dir), "[Quillon]\nEmpty=\nYes=Yes\nAll=全部!\n");
    EXPECT_EQ(LangStr(u"Empty"_qs, u"默认"_qs), QString()); // an empty value stays empty
    EXPECT_EQ(LangStr(u"Yes"_qs, u"是"_qs), u"Yes"_qs);
    EXPECT_EQ(LangStr(u"All"_qs, u"全部"_qs), u"全部!"_qs);
    // Keys are matched exactly; a key differing only in case gets its default but does not
    // overwrite the stored translation (the file compares without case).
    EXPECT_EQ(LangStr(u"yes"_qs, u"是"_qs), u"是"_qs);
    // The differently cased lookup above left the stored "Yes" untouched.
    EXPECT_EQ(TIniFile(Quillon(dir)).ReadString(u"Quillon"_qs, u"Yes"_qs, {}), u"Yes"_qs);
    // A new key returns its default and is appended to the file.
    EXPECT_EQ(LangStr(u"New"_qs, u"新"_qs), u"新"_qs);
    EXPECT_EQ(TIniFile(Quillon(dir)).ReadString(u"Quillon"_qs, u"New"_qs, {}), u"新"_qs);
}

// GetStr stores a caption default only when it has real text: "-", blanks and empty are returned
// but not written. WriteStr stores anything, including empty.
TEST(LanguageTest, CaptionWriteRule)
{
    TTempProgramDir dir;
    // CaptionLang works on FormLanguage.ini in the current language folder.
    TFormLang &c = CaptionLang();
    // Stored, so it appears in the section listing below.
    EXPECT_EQ(c.GetStr(u"TFrmControl"_qs, u"Caption"_qs, u"控制器"_qs), u"控制器"_qs);
    // Returned but not stored, and so is each of the next two.
    EXPECT_EQ(c.GetStr(u"TFrmControl"_qs, u"N1"_qs, u"-"_qs), u"-"_qs);
    EXPECT_EQ(c.GetStr(u"TFrmControl"_qs, u"Blank"_qs, u"  "_qs), u"  "_qs);
    EXPECT_EQ(c.GetStr(u"TFrmControl"_qs, u"Empty"_qs, QString()), QString());
    // An explicit write stores even an empty text.
    c.WriteStr(u"TFrmControl"_qs, u"MVTV1"_qs, QString()); // column captions may be written empty

    // A separate reader shows what actually reached the file.
    const TIniFile file(dir.File(u"icLanguage/Language0/FormLanguage.ini"_qs));
    EXPECT_EQ(file.ReadSection(u"TFrmControl"_qs), (QStringList {u"Caption"_qs, u"MVTV1"_qs}));
    // ReadStr tells a stored empty text (empty string) apart from no entry (nullopt).
    EXPECT_EQ(c.ReadStr(u"TFrmControl"_qs, u"MVTV1"_qs), std::optional<QString>(QString()));
    EXPECT_EQ(c.ReadStr(u"TFrmControl"_qs, u"N1"_qs), std::nullopt);

    // A stored text wins over the default, also an empty one.
    c.WriteStr(u"PowerTree"_qs, u"Root"_qs, u"Rights"_qs);
    // Caption lookups ignore case in both section and key.
    EXPECT_EQ(c.GetStr(u"powertree"_qs, u"root"_qs, u"权限"_qs), u"Rights"_qs);
    // The stored empty text wins over the default "x".
    EXPECT_EQ(c.GetStr(u"TFrmControl"_qs, u"MVTV1"_qs, u"x"_qs), QString());
}

// Language items come from [Language] by counting its keys and then reading keys "1", "2" and so
// on. The default language picks which folder is used, and SetLanguage switches it.
TEST(LanguageTest, LanguageListAndSwitching)
{
    TTempProgramDir dir;
    // [Language] has keys "1" and "3", so two items. Item 0 reads key "1" and item 1 reads key
    // "2". LeftToRight uses the same key: absent gives true, "2=0" gives false.
    WriteFile(dir.File(u"icLanguage/LanguageConfig.ini"_qs),
              "[DefaultLang]\nDefaultLang=1\n[DefaultLangType]\nDefaultLangType=3\n"
              "[Language]\n1=中文\n3=English\n[LeftToRight]\n2=0\n");
    WriteFile(Quillon(dir, 0), "[Quillon]\nYes=是的\n");
    // The config was written after the temporary folder's setup, so a Reset is needed before
    // LangTypes sees it.
    dir.Reset();
    const TLangType &t = LangTypes();
    EXPECT_EQ(t.DefaultLang(), 1);
    EXPECT_EQ(t.DefaultLangType(), 3);
    // Two items because [Language] holds two keys, whatever their names.
    ASSERT_EQ(t.Items().size(), 2);
    EXPECT_EQ(t.Items().at(0).index, 0);
    EXPECT_EQ(t.Items().at(0).LangName, u"中文"_qs);
    // Key "1" is absent from [LeftToRight], so the item reads as left to right.
    EXPECT_TRUE(t.Items().at(0).LeftToRight);
    EXPECT_EQ(t.Items().at(1).index, 1);
    // Key "3" is never read; key "2" is missing from [Language] and gives the fallback name as it
    // stands.
    EXPECT_EQ(t.Items().at(1).LangName, u"Unknow"_qs); // keys are counted, then read as "1", "2"
    EXPECT_FALSE(t.Items().at(1).LeftToRight);

    // DefaultLang=1 means Language1, which has no Quillon.ini. The default is returned and written
    // there, which creates the file.
    EXPECT_EQ(LangStr(u"Yes"_qs, u"是"_qs), u"是"_qs); // Language1, created on the way
    EXPECT_TRUE(QFile::exists(Quillon(dir, 1)));

    // Switching to language 0 makes later lookups use Language0 and its stored "是的".
    ASSERT_TRUE(SetLanguage(0).ok());
    EXPECT_EQ(LangStr(u"Yes"_qs, u"是"_qs), u"是的"_qs);
    EXPECT_EQ(CaptionLang().GetStr(u"F"_qs, u"K"_qs, u"v"_qs), u"v"_qs);
    // Caption lookups follow the switch and create FormLanguage.ini in Language0.
    EXPECT_TRUE(QFile::exists(dir.File(u"icLanguage/Language0/FormLanguage.ini"_qs)));
    // Language 0 was chosen by SetLanguage, and that choice is what a fresh read of the config
    // finds.
    dir.Reset();
    EXPECT_EQ(LangTypes().DefaultLang(), 0);
}

// AskToDelete and AskToDo build their question from fixed words plus the two arguments and answer
// with what the recorder gives.
TEST(LanguageTest, QuestionsGoThroughTheMessageSeam)
{
    TTempProgramDir dir;
    // While it lives, the recorder captures every message and supplies answers.
    TRecordedMessages messages;
    // Only one answer is queued; the second question gets the default answer, no.
    messages.QueueAnswer(true);
    EXPECT_TRUE(MsgLang().AskToDelete(u"控制器"_qs, u"1号门"_qs));
    EXPECT_FALSE(MsgLang().AskToDo(u"写卡"_qs, u"张三"_qs));
    ASSERT_EQ(messages.Records.size(), 2);
    // The texts show the layout: the fixed phrase, a space, the kind, a space, the name, and a
    // question mark.
    EXPECT_EQ(messages.Records.at(0),
              (RRecordedMessage {RRecordedMessage::Ask, u"是否确认删除 控制器 1号门?"_qs}));
    EXPECT_EQ(messages.Records.at(1), (RRecordedMessage {RRecordedMessage::Ask, u"是否确认 写卡 张三?"_qs}));
}

} // namespace
