#pragma once
// Language resources: the list of installed languages and the language files that give
// every shown text by key, with a built-in Chinese default written back when missing.
// Applying captions to windows and list columns lives with the GUI and works on a
// TFormLang through GetStr / ReadStr / WriteCaption.

#include "UIniFile.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

struct RLanguageType {
    int index = 0; // position from 0
    QString LangName;
    bool LeftToRight = true;
    QString Locale; // e.g. "zh_CN", "en_US": Qt's own texts, sorting and calendars
};

// icLanguage/LanguageConfig.ini: the installed languages and the current one.
class TLangType {
public:
    TLangType();

    void refresh();
    // The current language folder, without a trailing separator.
    QString LanguagePath() const;
    // Writes DefaultLang and makes it current.
    TStatus SetDefaultLang(int value);

    int DefaultLang() const { return FDefaultLang; }
    int DefaultLangType() const { return FDefaultLangType; }
    const QList<RLanguageType> &Items() const { return FItems; }
    // The locale of the current language (Chinese when the list does not name one).
    QLocale CurrentLocale() const;

private:
    TIniFile FIniFile;
    QList<RLanguageType> FItems;
    int FDefaultLang = 0;
    int FDefaultLangType = 0;
};

struct TConfigPair {
    QString Page;
    QString Key;
    QString Value;
};

// One language file of the current language: the message file ("Quillon") or the caption
// file ("FormLanguage").
class TFormLang {
public:
    explicit TFormLang(const QString &fileName = QString());

    const QString &FileName() const { return FFileName; }

    // Opens <language folder>/<file name>.ini (creating the folder) and loads the section
    // named like the file into the message cache; refreshX opens without loading.
    void refresh();
    void refreshX();

    // The message text for a key; a missing key is written to the file with its default.
    QString LanguageStr(const QString &StrName, const QString &DefaultStr);
    QString GetLanguageStr(const QString &StrName, const QString &DefaultStr)
    {
        return LanguageStr(StrName, DefaultStr);
    }
    QString LangStr(const QString &StrName, const QString &DefaultStr)
    {
        return LanguageStr(StrName, DefaultStr);
    }

    // Key ComponetName of section Page; when missing the default is written (write rule) and returned.
    QString GetStr(const QString &Page, const QString &ComponetName, const QString &def);
    // The raw text of a key, or nothing when the key is missing.
    std::optional<QString> ReadStr(const QString &Page, const QString &Key) const;
    // Writes a caption under the write rule: never blank texts nor the menu separator "-".
    void WriteCaption(const QString &Page, const QString &Key, const QString &text);
    // Writes a text as it is (column captions may be written empty).
    void WriteStr(const QString &Page, const QString &Key, const QString &text);

    // Yes/No questions through the message seam.
    bool AskToDelete(const QString &ObjName, const QString &AName);
    bool AskToDo(const QString &Dothing, const QString &ObjName);

    QString BoolStr(bool Value);
    static QString Bool2Str(bool Value) { return Value ? QStringLiteral("1") : QStringLiteral("0"); }
    QString GetOKFailStr(bool Value);
    QString EmpSex(bool index); // false: male, true: female

    const QList<TConfigPair> &Cache() const { return FCache; }

private:
    TIniFile &File() const; // opened on first use

    QString FFileName;
    mutable std::unique_ptr<TIniFile> FSaveInifiles;
    QList<TConfigPair> FCache;
    QHash<QString, qsizetype> FCacheIndex; // exact key -> first cache entry
};

TLangType &LangTypes();
TFormLang &MsgLang(); // the message instance ("Quillon")
TFormLang &CaptionLang(); // the caption instance ("FormLanguage")

// Message text by key with its Chinese default, from the message instance.
QString LangStr(const QString &key, const QString &def);

// Switches the language: makes it current, reloads both language files and applies its locale.
TStatus SetLanguage(int index);

// Makes the current language's locale the program's: Qt's own texts (buttons, file and
// colour dialogs, edit menus) from Qt's translations, calendars and the sort order of texts.
// False when Qt has no translation for a language that needs one.
bool ApplyLanguageLocale();

// A data folder without language files gets the shipped ones (Chinese and English);
// files already there are kept as they are.
void SeedLanguageFiles();

// Texts kept with the language resources.
QString SexText(int i); // Sex0, Sex1
QString StartFormText(int i); // StartForm0..5
// The value of StartForm that opens the home screen; it comes first in the start-screen list.
constexpr int StartFormHome = 5;
// The start-screen list in the order it is offered: the home screen, then 0 to 4.
QList<int> StartFormChoices();
QString PhotoFileNameText(int i); // StrPhotoForm0..4
QString CardTypeText(int i); // Cardtype0..2
QString WeekText(int day); // Week1..7, Monday first

// Forgets the language list and both files, so they are read again from DataDir().
void ResetLanguagesForTest();
