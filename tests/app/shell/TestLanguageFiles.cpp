// The shipped language files: every key the program looks up has a text in the Chinese and
// in the English file, and the English texts hold no Chinese.
//
// The keys come from two places: the message keys written literally in the sources, and
// everything a fresh program folder collects while the program starts, shows every screen
// and dialog and asks for the texts built from a prefix and a number. With
// LUMORA_DUMP_LANGUAGE=<folder> the test writes what it found, with the built-in Chinese
// texts, to <folder>/Quillon.ini and <folder>/FormLanguage.ini.
#include "UAllCardWrite.h"
#include "StartupFixture.h"
#include "UBFrmManager.h"
#include "UBFrmSelectTime.h"
#include "UFormLangGui.h"
#include "UFrmBttnConfig.h"
#include "UFrmConfig.h"
#include "UFrmDataMG.h"
#include "UFrmImportEmp.h"
#include "UFrmEditAcsItem.h"
#include "UFrmEditEmpAcs.h"
#include "UFrmDataLink.h"
#include "UFrmEdit2Reader.h"
#include "UFrmEditControl.h"
#include "UFrmEditEmployee.h"
#include "UFrmEditHead.h"
#include "UFrmEditUserPower.h"
#include "UFrmLog.h"
#include "UFrmMain.h"
#include "UFrmMainScreens.h"
#include "UFrmStypeConfig.h"
#include "UFrmUser.h"
#include "UIniFile.h"
#include "UListTree.h"
#include "UPublicFun.h"
#include "UPublicObject.h"
#include "UStart.h"
#include "UVTVHeadManager.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

using TKeyTexts = QMap<QString, QMap<QString, QString>>; // section -> key -> text

TKeyTexts ReadIni(const QString &name)
{
    TKeyTexts out;
    // The INI class reads files on disk; shipped files are resources, so copy them out first.
    QTemporaryDir copy;
    QString file = name;
    if (name.startsWith(QLatin1Char(':'))) {
        file = copy.filePath(QStringLiteral("copy.ini"));
        QFile::copy(name, file);
    }
    TIniFile ini(file);
    for (const QString &section : ini.ReadSections())
        for (const QString &key : ini.ReadSection(section))
            out[section][key] = ini.ReadString(section, key, QString());
    return out;
}

// Message keys written literally in a lookup: LangStr("Key", "default") and its relatives
// (the log titles of the registries, the splash steps).
TKeyTexts SourceMessageKeys()
{
    static const QRegularExpression lookup(
        QStringLiteral(R"re(\b(?:LangStr|LanguageStr|GetLanguageStr|Lang|LogChange|Step)\(\s*)re"
                       R"re((?:QStringLiteral\()?"(\w+)"\)?\s*,\s*(?:QStringLiteral\(|QString::fromUtf8\()?)re"
                       R"re("((?:[^"\\]|\\.)*)")re"));
    TKeyTexts out;
    QDirIterator it(QStringLiteral(LUMORA_SOURCE_DIR "/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = lookup.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            out[QStringLiteral("Quillon")].insert(hit.captured(1), hit.captured(2));
        }
    }
    return out;
}

bool HasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

class LanguageFiles : public TStartupFixture { };

TEST_F(LanguageFiles, EveryLookedUpKeyIsInBothShippedFiles)
{
    // Collect: start, show every screen and dialog, ask the numbered texts.
    TStart start;
    start.SplashDelayMs = 0;
    LoginTyping(QStringLiteral("admin"), QString());
    ASSERT_TRUE(start.Run());
    TFrmMain *main = start.MainForm();
    ASSERT_NE(main, nullptr);
    for (int s = 0; s < msCount; ++s)
        if (MainScreenBuilt(TMainScreen(s)))
            main->ShowScreen(TMainScreen(s));
    {
        std::vector<std::unique_ptr<TBBFrm>> dialogs;
        dialogs.emplace_back(new TFrmEditControl);
        dialogs.emplace_back(new TFrmEditAcsItem);
        dialogs.emplace_back(new TFrmEditEmpAcs);
        dialogs.emplace_back(new TFrmEditUser);
        dialogs.emplace_back(new TFrmEditPassword);
        dialogs.emplace_back(new TFrmEditHeadData(RHeadData {}));
        dialogs.emplace_back(new TFrmEditEmployee);
        dialogs.emplace_back(new TFrmEdit2Reader);
        dialogs.emplace_back(new TFrmDataLink);
        dialogs.emplace_back(new TFrmStypeConfig);
        dialogs.emplace_back(new TFrmEditStype);
        dialogs.emplace_back(new TFrmBttnConfig({}));
        dialogs.emplace_back(new TFrmEditUserPower);
        dialogs.emplace_back(new TFrmLogInfo);
        dialogs.emplace_back(new TFrmSelectLog);
        dialogs.emplace_back(new TFrmConfig);
        dialogs.emplace_back(new TFrmDataMG);
        dialogs.emplace_back(new TFrmImportEmp);
        auto *list = qobject_cast<TBFrmManager *>(ExistingMainScreen(msControl));
        ASSERT_NE(list, nullptr);
        dialogs.emplace_back(
            new TFrmEditHead(list->VTVHeadManager(), *list->MVTV, FormSection(list), CaptionLang()));
        for (auto &d : dialogs)
            d->InitForm();
    }
    for (int i = 0; i <= 1; ++i)
        SexText(i);
    for (int f = 0; f < ImportFieldCount; ++f)
        TPersonImport::FieldName(TImportField(f));
    for (int i = 0; i <= 5; ++i)
        StartFormText(i);
    for (int i = 0; i <= 4; ++i)
        PhotoFileNameText(i);
    for (int i = 0; i <= 2; ++i)
        CardTypeText(i);
    for (int i = 1; i <= 7; ++i)
        WeekText(i);
    for (int state = 0; state < CardStateCount; ++state)
        CardStateText(TCardState(state));
    for (const char *key : {"Employee", "EmployeeDelNum", "Delete", "SetBlackCard", "RegCard", "UnRegCard"})
        LangStr(QString::fromLatin1(key), QString());
    for (int code = -1; code <= 16; ++code)
        TICWrite::USBResultText(code);
    for (int code = 1; code <= 8; ++code)
        PublicObject().DoTRSI(code);
    MsgLang().BoolStr(true);
    MsgLang().BoolStr(false);
    MsgLang().GetOKFailStr(true);
    MsgLang().GetOKFailStr(false);
    MsgLang().EmpSex(false);
    MsgLang().EmpSex(true);
    MsgLang().AskToDelete(QString(), QString());
    MsgLang().AskToDo(QString(), QString());

    TKeyTexts used = SourceMessageKeys();
    const QString folder = LangTypes().LanguagePath() + QLatin1Char('/');
    for (const QString &file : {QStringLiteral("Quillon"), QStringLiteral("FormLanguage")}) {
        const TKeyTexts collected = ReadIni(folder + file + QStringLiteral(".ini"));
        for (auto s = collected.cbegin(); s != collected.cend(); ++s)
            for (auto k = s.value().cbegin(); k != s.value().cend(); ++k)
                used[file == QLatin1String("Quillon") ? s.key() : file + QLatin1Char(':') + s.key()].insert(
                    k.key(), k.value());
    }
    main->hide();

    if (const QString dump = qEnvironmentVariable("LUMORA_DUMP_LANGUAGE"); !dump.isEmpty()) {
        TIniFile msg(dump + QStringLiteral("/Quillon.ini"));
        TIniFile form(dump + QStringLiteral("/FormLanguage.ini"));
        for (auto s = used.cbegin(); s != used.cend(); ++s) {
            const bool isForm = s.key().startsWith(QLatin1String("FormLanguage:"));
            const QString section = isForm ? s.key().mid(13) : s.key();
            for (auto k = s.value().cbegin(); k != s.value().cend(); ++k)
                (isForm ? form : msg).WriteString(section, k.key(), k.value());
        }
    }

    // Compare with both shipped languages.
    for (const QString &lang : {QStringLiteral("Language0"), QStringLiteral("Language1")}) {
        const QString base = QStringLiteral(":/icLanguage/") + lang + QLatin1Char('/');
        const TKeyTexts msg = ReadIni(base + QStringLiteral("Quillon.ini"));
        const TKeyTexts form = ReadIni(base + QStringLiteral("FormLanguage.ini"));
        QStringList missing, chinese;
        for (auto s = used.cbegin(); s != used.cend(); ++s) {
            const bool isForm = s.key().startsWith(QLatin1String("FormLanguage:"));
            const QString section = isForm ? s.key().mid(13) : s.key();
            const TKeyTexts &shipped = isForm ? form : msg;
            for (auto k = s.value().cbegin(); k != s.value().cend(); ++k) {
                const auto sec = shipped.find(section);
                if (sec == shipped.end() || !sec->contains(k.key()))
                    missing << QStringLiteral("[%1] %2=%3").arg(section, k.key(), k.value());
                else if (lang == QLatin1String("Language1") && HasChinese(sec->value(k.key())))
                    chinese << QStringLiteral("[%1] %2=%3").arg(section, k.key(), sec->value(k.key()));
            }
        }
        EXPECT_TRUE(missing.isEmpty()) << lang.toStdString() << " lacks:\n"
                                       << missing.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(chinese.isEmpty()) << "Chinese in the English file:\n"
                                       << chinese.join(QLatin1Char('\n')).toStdString();
    }

    // The language list names both, with the locale each uses.
    const TKeyTexts list = ReadIni(QStringLiteral(":/icLanguage/LanguageConfig.ini"));
    EXPECT_EQ(list.value(QStringLiteral("Language")).keys(), (QStringList {"1", "2"}));
    EXPECT_EQ(list.value(QStringLiteral("Locale")).value(QStringLiteral("1")), QStringLiteral("zh_CN"));
    EXPECT_EQ(list.value(QStringLiteral("Locale")).value(QStringLiteral("2")), QStringLiteral("en_US"));
}

// A fresh program folder gets both languages; files already there are kept.
TEST_F(LanguageFiles, SeedingAndSwitchingTheLocale)
{
    const QString own = Dir.File(QStringLiteral("icLanguage/Language0/Quillon.ini"));
    QDir().mkpath(QFileInfo(own).absolutePath());
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Quillon]\nDothingOK=mine\n");
    }
    SeedLanguageFiles();
    Dir.Reset();
    EXPECT_EQ(LangStr(QStringLiteral("DothingOK"), QStringLiteral("操作成功！")), QStringLiteral("mine"));
    // Copies out of the program's resources are read-only until told otherwise; the
    // language files must stay writable to collect new keys.
    EXPECT_TRUE(QFile::permissions(Dir.File(QStringLiteral("icLanguage/Language1/Quillon.ini"))) & QFile::WriteOwner);
    ASSERT_EQ(LangTypes().Items().size(), 2);
    EXPECT_EQ(LangTypes().Items()[1].LangName, QStringLiteral("English"));

    ASSERT_TRUE(SetLanguage(1).ok());
    EXPECT_EQ(LangStr(QStringLiteral("DothingOK"), QStringLiteral("操作成功！")), QStringLiteral("Operation succeeded!"));
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    ASSERT_TRUE(SetLanguage(0).ok());
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    // Qt's own buttons speak Chinese (Qt's translations are installed by the set-up).
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(TPublicFun::TextLocale().language(), QLocale::Chinese);
    ASSERT_TRUE(SetLanguage(1).ok()); // leaves Qt's texts untranslated for the other tests
    QLocale::setDefault(QLocale::c());
    TPublicFun::SetTextLocale(QLocale(QLocale::Chinese, QLocale::China));
}

} // namespace
