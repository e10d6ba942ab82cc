/*
 * Reads the list of installed languages from LanguageConfig.ini under the data folder and serves
 * texts from the current language's files through singletons that are created on first use.
 * LangTypes() gives the language folder that each TFormLang opens. MsgLang() loads its section
 * into a cache at first use, while CaptionLang() only opens its file, so caption lookups go to the
 * file each time. SetLanguage stores the new index before it reopens both files, because their
 * folder is derived from that index. Missing message keys, and missing captions under the write
 * rule, are written back with their Chinese defaults.
 */
#include "UAllLanguage.h"

#include "UMessages.h"
#include "UProgramDir.h"
#include "UPublicFun.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <QDir>

namespace {

// Joined to DataDir() without a separator in between, as LanguagePath and SeedLanguageFiles also
// do.
const QString LangConfigFile = QStringLiteral("icLanguage/LanguageConfig.ini");

} // namespace

TLangType::TLangType()
    : FIniFile(DataDir() + LangConfigFile)
{
    refresh();
}

void TLangType::refresh()
{
    FDefaultLang = FIniFile.ReadInteger(QStringLiteral("DefaultLang"), QStringLiteral("DefaultLang"), 0);
    FDefaultLangType
        = FIniFile.ReadInteger(QStringLiteral("DefaultLangType"), QStringLiteral("DefaultLangType"), 0);
    // Clearing first lets refresh run again without duplicating entries.
    FItems.clear();
    // Keys are "1".."n" with n the number of keys in the section, whatever their names.
    const qsizetype n = FIniFile.ReadSection(QStringLiteral("Language")).size();
    for (qsizetype i = 0; i < n; ++i) {
        const QString key = QString::number(i + 1);
        RLanguageType item;
        // The index counts from 0 while the key counts from 1, so key "1" becomes index 0, and
        // CurrentLocale matches index against DefaultLang: DefaultLang 0 selects the language
        // listed under key "1".
        item.index = int(i);
        item.LangName = FIniFile.ReadString(QStringLiteral("Language"), key, QStringLiteral("Unknow"));
        // LeftToRight and Locale come from sections of their own that use the same numbered keys
        // as Language.
        item.LeftToRight = FIniFile.ReadBool(QStringLiteral("LeftToRight"), key, true);
        item.Locale = FIniFile.ReadString(QStringLiteral("Locale"), key, QString());
        FItems.append(item);
    }
}

QLocale TLangType::CurrentLocale() const
{
    // Takes the first item whose index equals DefaultLang and whose Locale is not blank. A blank
    // Locale, or a DefaultLang that matches no item, falls through to Chinese (China).
    for (const RLanguageType &l : FItems)
        if (l.index == FDefaultLang && !l.Locale.trimmed().isEmpty())
            return QLocale(l.Locale.trimmed());
    return QLocale(QLocale::Chinese, QLocale::China);
}

QString TLangType::LanguagePath() const
{
    // For example, DefaultLang 1 gives <data folder>icLanguage/Language1. TFormLang adds the '/'
    // before the file name.
    return DataDir() + QStringLiteral("icLanguage/Language") + QString::number(FDefaultLang);
}

TStatus TLangType::SetDefaultLang(int value)
{
    // The field changes before the write, so a refused write still leaves the new language current
    // in memory, and the refusal comes back as the status.
    FDefaultLang = value;
    return FIniFile.WriteInteger(QStringLiteral("DefaultLang"), QStringLiteral("DefaultLang"), value);
}

TFormLang::TFormLang(const QString &fileName)
    : FFileName(fileName.isEmpty() ? QStringLiteral("FormLanguage") : fileName)
{
}

// Replaces any previously opened file with the one in the current language folder. The cache is
// left as it is. mkpath makes sure the folder exists before anything is written there.
void TFormLang::refreshX()
{
    const QString folder = LangTypes().LanguagePath();
    QDir().mkpath(folder);
    FSaveInifiles
        = std::make_unique<TIniFile>(folder + QLatin1Char('/') + FFileName + QStringLiteral(".ini"));
}

void TFormLang::refresh()
{
    refreshX();
    // Both are cleared together because FCacheIndex holds positions into FCache.
    FCache.clear();
    FCacheIndex.clear();
    const TIniFile &file = File();
    const QStringList keys = file.ReadSection(FFileName);
    FCache.reserve(keys.size());
    for (const QString &key : keys) {
        FCacheIndex.insert(key, FCache.size()); // keys of one file differ at least in case
        // Page stays empty: every entry belongs to the section named like the file.
        FCache.append({QString(), key, file.ReadString(FFileName, key, QString())});
    }
}

TIniFile &TFormLang::File() const
{
    // Covers an instance used before any refresh. It opens the same path that refreshX would open.
    if (!FSaveInifiles) {
        const QString folder = LangTypes().LanguagePath();
        QDir().mkpath(folder);
        FSaveInifiles
            = std::make_unique<TIniFile>(folder + QLatin1Char('/') + FFileName + QStringLiteral(".ini"));
    }
    return *FSaveInifiles;
}

QString TFormLang::LanguageStr(const QString &StrName, const QString &DefaultStr)
{
    // Exact, case-sensitive match as the keys are built by the program.
    const auto hit = FCacheIndex.constFind(StrName);
    if (hit != FCacheIndex.cend())
        return FCache.at(hit.value()).Value;
    // The file compares keys without case: never overwrite a translation stored under a
    // key that differs only in case.
    if (!File().ValueExists(FFileName, StrName))
        File().WriteString(FFileName, StrName, DefaultStr);
    // The key is cached with its default, so a second call finds it without going to the file.
    FCacheIndex.insert(StrName, FCache.size());
    FCache.append({QString(), StrName, DefaultStr});
    return DefaultStr;
}

std::optional<QString> TFormLang::ReadStr(const QString &Page, const QString &Key) const
{
    const TIniFile &file = File();
    // Checking existence separates a missing key from one stored empty; an empty stored value is
    // returned as empty text.
    if (!file.ValueExists(Page, Key))
        return std::nullopt;
    return file.ReadString(Page, Key, QString());
}

void TFormLang::WriteCaption(const QString &Page, const QString &Key, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("-"))
        return;
    File().WriteString(Page, Key, text);
}

void TFormLang::WriteStr(const QString &Page, const QString &Key, const QString &text)
{
    File().WriteString(Page, Key, text);
}

QString TFormLang::GetStr(const QString &Page, const QString &ComponetName, const QString &def)
{
    // Stored text is returned even when it is empty. Otherwise the default is returned, and it is
    // written only if WriteCaption accepts it.
    if (const std::optional<QString> text = ReadStr(Page, ComponetName))
        return *text;
    WriteCaption(Page, ComponetName, def);
    return def;
}

bool TFormLang::AskToDelete(const QString &ObjName, const QString &AName)
{
    // The question reads "<text> <ObjName> <AName>?" and goes to Messages().Ask, whose answer is
    // returned.
    return Messages().Ask(LanguageStr(QStringLiteral("AskToDelete"), QStringLiteral("是否确认删除"))
                          + QLatin1Char(' ') + ObjName + QLatin1Char(' ') + AName + QLatin1Char('?'));
}

bool TFormLang::AskToDo(const QString &Dothing, const QString &ObjName)
{
    return Messages().Ask(LanguageStr(QStringLiteral("AskToDo"), QStringLiteral("是否确认"))
                          + QLatin1Char(' ') + Dothing + QLatin1Char(' ') + ObjName + QLatin1Char('?'));
}

QString TFormLang::BoolStr(bool Value)
{
    return Value ? LanguageStr(QStringLiteral("Yes"), QStringLiteral("是"))
                 : LanguageStr(QStringLiteral("No"), QStringLiteral("否"));
}

QString TFormLang::GetOKFailStr(bool Value)
{
    return Value ? LanguageStr(QStringLiteral("success"), QStringLiteral("成功"))
                 : LanguageStr(QStringLiteral("failed"), QStringLiteral("失败"));
}

QString TFormLang::EmpSex(bool index)
{
    return index ? LanguageStr(QStringLiteral("F"), QStringLiteral("女"))
                 : LanguageStr(QStringLiteral("M"), QStringLiteral("男"));
}

namespace {

// Created on first use by LangTypes, MsgLang and CaptionLang; dropped by ResetLanguagesForTest.
std::unique_ptr<TLangType> TheLangTypes;
std::unique_ptr<TFormLang> TheMsgLang;
std::unique_ptr<TFormLang> TheCaptionLang;

// The key is prefix plus i, and the default is chosen by i minus first. For example, WeekText(7)
// uses key "Week7" and at = 6, which is the seventh default. An index outside the list gets an
// empty default.
QString Indexed(const QString &prefix, int i, const QStringList &defaults, int first)
{
    const int at = i - first;
    const QString def = at >= 0 && at < defaults.size() ? defaults.at(at) : QString();
    return LangStr(prefix + QString::number(i), def);
}

} // namespace

TLangType &LangTypes()
{
    if (!TheLangTypes)
        TheLangTypes = std::make_unique<TLangType>();
    return *TheLangTypes;
}

TFormLang &MsgLang()
{
    if (!TheMsgLang) {
        // refresh loads the message section into the cache straight away.
        TheMsgLang = std::make_unique<TFormLang>(QStringLiteral("Quillon"));
        TheMsgLang->refresh();
    }
    return *TheMsgLang;
}

TFormLang &CaptionLang()
{
    if (!TheCaptionLang) {
        TheCaptionLang = std::make_unique<TFormLang>(QStringLiteral("FormLanguage"));
        TheCaptionLang->refreshX(); // caption lookups read the file, not a cache
    }
    return *TheCaptionLang;
}

QString LangStr(const QString &key, const QString &def)
{
    return MsgLang().LanguageStr(key, def);
}

TStatus SetLanguage(int index)
{
    // The index must be stored first, because refresh and refreshX take their folder from
    // LanguagePath. The write status is returned only after the reload, so the switch happens in
    // memory even when the write is refused.
    const TStatus st = LangTypes().SetDefaultLang(index);
    MsgLang().refresh();
    CaptionLang().refreshX();
    ApplyLanguageLocale();
    return st;
}

bool ApplyLanguageLocale()
{
    const QLocale locale = LangTypes().CurrentLocale();
    QLocale::setDefault(locale);
    TPublicFun::SetTextLocale(locale);
    // Keeps the translator installed by the previous call, so it is removed and deleted before
    // another one is installed; at most one is installed at a time.
    static QTranslator *qtTexts = nullptr;
    if (qtTexts) {
        QCoreApplication::removeTranslator(qtTexts);
        delete qtTexts;
        qtTexts = nullptr;
    }
    // Without an application instance, no translator is installed.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C
        || !QCoreApplication::instance())
        return true; // Qt's own texts are English already
    auto *t = new QTranslator;
    // Loads qtbase_<locale> from Qt's translations folder. On failure the new translator is
    // deleted and false is returned, with the earlier translator already removed.
    if (!t->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qtTexts = t;
    return true;
}

void SeedLanguageFiles()
{
    const QString shipped = QStringLiteral(":/icLanguage");
    QDirIterator it(shipped, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = DataDir() + QStringLiteral("icLanguage") + from.mid(shipped.size());
        // An existing file is never overwritten, so texts already edited or written back survive.
        if (QFileInfo::exists(to))
            continue;
        QDir().mkpath(QFileInfo(to).absolutePath());
        // Files copied out of Qt resources are read-only, so the owner is given write permission,
        // which lets missing keys be written back later.
        if (QFile::copy(from, to))
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                          | QFile::ReadOther);
    }
}

QString SexText(int i)
{
    return Indexed(QStringLiteral("Sex"), i, {QStringLiteral("男"), QStringLiteral("女")}, 0);
}

QString StartFormText(int i)
{
    return Indexed(QStringLiteral("StartForm"), i,
                   {QStringLiteral("系统卡"), QStringLiteral("控制器"), QStringLiteral("权限定义"),
                    QStringLiteral("人员管理"), QStringLiteral("黑名单"), QStringLiteral("首页")},
                   0);
}

QList<int> StartFormChoices()
{
    // Offered in this order: StartFormHome first, then 0 to 4.
    return {StartFormHome, 0, 1, 2, 3, 4};
}

QString PhotoFileNameText(int i)
{
    return Indexed(QStringLiteral("StrPhotoForm"), i,
                   {QStringLiteral("ID"), QStringLiteral("工号"), QStringLiteral("姓名"),
                    QStringLiteral("卡号"), QStringLiteral("身份证号码")},
                   0);
}

QString CardTypeText(int i)
{
    return Indexed(QStringLiteral("Cardtype"), i,
                   {QStringLiteral("普通卡"), QStringLiteral("通卡"), QStringLiteral("无有效期")}, 0);
}

QString WeekText(int day)
{
    return Indexed(QStringLiteral("Week"), day,
                   {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                    QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                    QStringLiteral("星期日")},
                   1);
}

void ResetLanguagesForTest()
{
    TheCaptionLang.reset();
    TheMsgLang.reset();
    TheLangTypes.reset();
}
