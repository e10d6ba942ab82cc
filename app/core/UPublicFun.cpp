/*
 * Collects shared helpers: comparisons that return -1, 0 or 1, and text ordering through a
 * collator kept in step with a settable text locale. It also converts a QDateTime to and from a
 * 14-digit yyyyMMddHHmmss text and to and from byte fields counted from the year 2000. TSelect
 * turns its items into a query condition and a display text, and PublicFun() returns one shared
 * TPublicFun instance.
 */
#include "UPublicFun.h"

#include "UClock.h"
#include "UProgramDir.h"

#include <QCollator>

namespace {

template<class T> int Sign(const T &a, const T &b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

// Parts of the 14-digit text; nullopt when a part is not all digits.
std::optional<int> Digits(const QString &text, qsizetype from, qsizetype count)
{
    // A part past the end of the text is empty and fails. At most four digits are read, so v
    // cannot overflow.
    const QString part = text.mid(from, count);
    if (part.isEmpty())
        return std::nullopt;
    int v = 0;
    for (const QChar ch : part) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + (ch.unicode() - '0');
    }
    return v;
}

QLocale &TextLocaleRef()
{
    // The text locale is Chinese (China) until SetTextLocale replaces it.
    static QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

// One collator per language; ICU keeps its own locale data, so a machine without system
// locales (LANG=C) still sorts by pinyin.
QCollator &Collator()
{
    static QCollator collator = [] {
        QCollator c(TextLocaleRef());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // SetTextLocale replaces only the locale object; the collator picks up the change on its next
    // use, and its case setting is applied again.
    if (collator.locale() != TextLocaleRef()) {
        collator.setLocale(TextLocaleRef());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator;
}

} // namespace

void TPublicFun::SetTextLocale(const QLocale &locale)
{
    TextLocaleRef() = locale;
}

QLocale TPublicFun::TextLocale()
{
    return TextLocaleRef();
}

QString TPublicFun::GetExePath() const
{
    return ProgramDir();
}

int TPublicFun::CompareValue(bool a, bool b)
{
    return Sign(int(a), int(b));
}

int TPublicFun::CompareValue(const QString &a, const QString &b)
{
    int c = Collator().compare(a, b);
    // Texts that differ only in case still compare as 0; for example, "a" and "A" give 0.
    if (c == 0) // texts the collator holds equal still have one order
        c = QString::compare(a, b, Qt::CaseInsensitive);
    return Sign(c, 0);
}

QCollatorSortKey TPublicFun::TextSortKey(const QString &text)
{
    return Collator().sortKey(text);
}

int TPublicFun::CompareValue(int a, int b)
{
    return Sign(a, b);
}

int TPublicFun::CompareTime(const QDateTime &a, const QDateTime &b)
{
    return Sign(a, b);
}

int TPublicFun::CompareCardValue(const QString &a, const QString &b)
{
    // Only the low 32 bits of the number are compared, as a signed value. Example: "4294967297"
    // gives 1 and "4294967295" gives -1. Empty or non-numeric text gives 0.
    const auto low32 = [](const QString &text) {
        bool ok = false;
        const qlonglong v = text.isEmpty() ? 0 : text.trimmed().toLongLong(&ok, 10);
        return ok ? std::int32_t(std::uint32_t(std::uint64_t(v))) : 0;
    };
    return Sign(low32(a), low32(b));
}

bool TPublicFun::StrInOther(const QString &Scr, const QString &str)
{
    // An empty Scr gives false even when str is empty too.
    return !Scr.isEmpty() && Scr.contains(str);
}

QString TPublicFun::DateTimeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TPublicFun::DateText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TPublicFun::GetDateTimeCharStr(const QDateTime &ADate)
{
    const QDate d = ADate.date();
    const QTime t = ADate.time();
    // Each field is padded with zeros to a fixed width, so year 987 becomes "0987" and hour 7
    // becomes "07". The result always has 14 digits for years 0 to 9999.
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

bool TPublicFun::MakeDateTimeCharStr(const QString &Value, QDateTime &ADate)
{
    // The six parts start at offsets 0, 4, 6, 8, 10 and 12.
    const std::optional<int> parts[] = {Digits(Value, 0, 4), Digits(Value, 4, 2),  Digits(Value, 6, 2),
                                        Digits(Value, 8, 2), Digits(Value, 10, 2), Digits(Value, 12, 2)};
    for (const std::optional<int> &p : parts) {
        // A part that is not all digits fails the whole text before any date is built, and ADate
        // gets a fallback taken from the clock.
        if (!p) {
            ADate = AddMonths(Now(), 120);
            return false;
        }
    }
    const QDateTime parsed = WallDateTime(QDate(*parts[0], *parts[1], *parts[2]),
                                          QTime(*parts[3], *parts[4], *parts[5]));
    // A value out of range, such as month 13, leaves ADate unchanged while the result is still
    // true.
    if (parsed.isValid())
        ADate = parsed;
    return true;
}

void TPublicFun::GetDateTime(const QDateTime &ADateTime, std::uint8_t &Year, std::uint8_t &Month,
                             std::uint8_t &Day, std::uint8_t &Week, std::uint8_t &Hour, std::uint8_t &Minute,
                             std::uint8_t &Second)
{
    const QDate d = ADateTime.date();
    const QTime t = ADateTime.time();
    // The year is counted from 2000 and cut to 8 bits. Week is the ISO week number, not the
    // weekday.
    Year = std::uint8_t(d.year() - 2000);
    Month = std::uint8_t(d.month());
    Day = std::uint8_t(d.day());
    Week = std::uint8_t(d.weekNumber());
    Hour = std::uint8_t(t.hour());
    Minute = std::uint8_t(t.minute());
    Second = std::uint8_t(t.second());
}

bool TPublicFun::GetDateTimeX(QDateTime &ADateTime, std::uint8_t EndYear, std::uint8_t EndMonth,
                              std::uint8_t EndDay, std::uint8_t EndHour, std::uint8_t EndMinute,
                              std::uint8_t EndSecond)
{
    // EndYear 0 to 255 maps to the years 2000 to 2255. An impossible date or time leaves ADateTime
    // unchanged.
    const QDateTime parsed
        = WallDateTime(QDate(2000 + EndYear, EndMonth, EndDay), QTime(EndHour, EndMinute, EndSecond));
    if (!parsed.isValid())
        return false;
    ADateTime = parsed;
    return true;
}

TPublicFun &PublicFun()
{
    static TPublicFun instance;
    return instance;
}

QString TSelect::GetQueryStr(const QString &field) const
{
    // With no items the condition is empty, so a caller can leave the clause out.
    if (Items.isEmpty())
        return QString();
    QString s = QStringLiteral("(");
    for (qsizetype i = 0; i < Items.size(); ++i) {
        if (i > 0)
            s += QStringLiteral(" or ");
        // Example: values 1 and 3 with field "DevID" give "(DevID=1 or DevID=3)".
        s += field + QLatin1Char('=') + QString::number(Items.at(i).Value);
    }
    return s + QLatin1Char(')');
}

QString TSelect::GetShowStr() const
{
    QStringList names;
    for (const RDevInt &item : Items)
        names.append(item.Name);
    return names.join(QLatin1Char('|'));
}
