/*
 * Wraps one executed QSqlQuery as a row cursor. Next advances it and keeps the driver's error text
 * when stepping fails, the typed getters read columns of the current row, and Close releases the
 * statement. Date-times from any column form go through DateTimeFromVariant, which keeps the
 * stored clock fields as local time.
 */
#include "UDataSet.h"

#include <QSqlError>
#include <QSqlRecord>

TDataSet::TDataSet(QSqlQuery query)
    : FQuery(std::move(query))
{
}

bool TDataSet::Next()
{
    if (!FQuery.isActive())
        return false;
    if (FQuery.next())
        return true;
    // Running out of rows leaves no valid error, so FError stays as it was; only a driver failure
    // sets it.
    if (FQuery.lastError().isValid())
        FError = FQuery.lastError().text();
    return false;
}

void TDataSet::Close()
{
    FQuery.finish();
    FQuery.clear();
}

int TDataSet::FieldCount() const
{
    return FQuery.record().count();
}

QString TDataSet::FieldName(int field) const
{
    return FQuery.record().fieldName(field);
}

int TDataSet::FieldIndex(const QString &name) const
{
    return FQuery.record().indexOf(name);
}

QString TDataSet::String(int field) const
{
    return FQuery.value(field).toString();
}

int TDataSet::Int(int field) const
{
    return FQuery.value(field).toInt();
}

bool TDataSet::Bool(int field) const
{
    const QVariant v = FQuery.value(field);
    // For text columns, blank text, "0", "f" and "false" in any case read false; any other text,
    // such as "t" or "1", reads true.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return !(s.isEmpty() || s == QLatin1String("0")
                 || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("f"));
    }
    return v.toBool();
}

QDateTime TDataSet::DateTime(int field) const
{
    return DateTimeFromVariant(FQuery.value(field));
}

QByteArray TDataSet::Bytes(int field) const
{
    return FQuery.value(field).toByteArray();
}

QDateTime DateTimeFromVariant(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime) {
        QDateTime moment = value.toDateTime();
        // A stored moment is a wall-clock time: keep its fields, whatever zone the driver gave.
        if (moment.timeSpec() != Qt::LocalTime)
            moment = QDateTime(moment.date(), moment.time(), Qt::LocalTime);
        return moment;
    }
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0), Qt::LocalTime);
    QString text = value.toString().trimmed();
    // A "yyyy-MM-dd hh:mm:ss" text has a space at index 10; turning it into 'T' lets the ISO
    // parser accept it.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    // If text without milliseconds fails the first form, plain ISODate is tried; if both fail, the
    // result is invalid.
    if (!moment.isValid())
        moment = QDateTime::fromString(text, Qt::ISODate);
    // A parsed UTC or offset marker is dropped and the clock fields are kept, as for QDateTime
    // values above.
    if (moment.isValid() && moment.timeSpec() != Qt::LocalTime)
        moment = QDateTime(moment.date(), moment.time(), Qt::LocalTime);
    return moment;
}
