#pragma once
// TPublicFun: the program folder, sorting comparisons and the date-time texts used in
// access strings and card data.

#include <QCollatorSortKey>
#include <QDateTime>
#include <QLocale>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class TPublicFun {
public:
    // The program folder with its trailing '/'.
    QString GetExePath() const;

    // Sorting comparisons: 1 first greater, 0 equal, -1 first smaller.
    static int CompareValue(bool a, bool b); // false before true
    // Without regard to case, in the order readers of the program's language expect
    // (Chinese by pinyin).
    static int CompareValue(const QString &a, const QString &b);
    // A key in the same order, made once per text when many texts are sorted: comparing
    // two keys is a byte comparison. Keys that compare equal leave the order to the same
    // tie-break as CompareValue (the texts without regard to case).
    static QCollatorSortKey TextSortKey(const QString &text);
    // The language whose order CompareValue follows (set with the program's language).
    static void SetTextLocale(const QLocale &locale);
    static QLocale TextLocale();
    static int CompareValue(int a, int b);
    static int CompareTime(const QDateTime &a, const QDateTime &b);
    // Card-number texts: empty counts as "0"; the low 32 bits of the 64-bit values are
    // compared as signed integers. Text that is not a number counts as 0.
    static int CompareCardValue(const QString &a, const QString &b);

    // True when Scr is not empty and contains str.
    static bool StrInOther(const QString &Scr, const QString &str);
    static QString Bool2Str(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

    // "yyyyMMddhhmmss", 14 digits.
    static QString GetDateTimeCharStr(const QDateTime &ADate);
    // The date and time texts every screen shows ("2026-12-12 08:05:09", "2026-12-12"),
    // the same in every language.
    static QString DateTimeText(const QDateTime &moment);
    static QString DateText(const QDate &day);
    // Reads that text back. A non-numeric part: false, ADate = now + 120 months. Otherwise
    // true; ADate is set when the fields form a valid date and time, else left unchanged.
    static bool MakeDateTimeCharStr(const QString &Value, QDateTime &ADate);
    // Splits a date-time into bytes: year - 2000, month, day, ISO week number, hour, minute, second.
    static void GetDateTime(const QDateTime &ADateTime, std::uint8_t &Year, std::uint8_t &Month,
                            std::uint8_t &Day, std::uint8_t &Week, std::uint8_t &Hour, std::uint8_t &Minute,
                            std::uint8_t &Second);
    // Builds a date-time from year - 2000 and the other bytes; false, ADateTime unchanged,
    // when they do not form a valid date and time.
    static bool GetDateTimeX(QDateTime &ADateTime, std::uint8_t EndYear, std::uint8_t EndMonth,
                             std::uint8_t EndDay, std::uint8_t EndHour, std::uint8_t EndMinute,
                             std::uint8_t EndSecond);
};

TPublicFun &PublicFun();

struct RDevInt {
    QString Name;
    int Value = 0;
};

// The items chosen in a selection dialog.
class TSelect {
public:
    QList<RDevInt> Items;

    // "(field=v1 or field=v2 ...)"; empty when nothing is chosen. The values are integers,
    // the field name is the caller's own constant.
    QString GetQueryStr(const QString &field) const;
    // The names joined with "|".
    QString GetShowStr() const;
};
