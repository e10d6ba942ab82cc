#pragma once
// The rows handed to callers: a forward-only cursor over one executed statement, read
// column by column. Rows are read once, front to back, straight from the driver (no copy,
// photos only when the statement selected them). Field names are matched without regard
// to case (PostgreSQL reports them in lower case). Values come in one form on every
// engine: Booleans as bool, date-times as local QDateTime, binary columns as QByteArray.
// Close it (or let it go) before the connection closes.

#include <QByteArray>
#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>

class TDataSet {
public:
    explicit TDataSet(QSqlQuery query);

    // Moves to the next row; false after the last one (or when reading failed: see Error()).
    bool Next();
    void Close();

    int FieldCount() const;
    QString FieldName(int field) const;
    int FieldIndex(const QString &name) const; // -1 when there is no such column

    // Raw driver value of the current row.
    QVariant Value(int field) const { return FQuery.value(field); }
    bool IsNull(int field) const { return FQuery.isNull(field); }
    QString String(int field) const;
    int Int(int field) const;
    bool Bool(int field) const;
    QDateTime DateTime(int field) const; // invalid for null
    QByteArray Bytes(int field) const;

    // Convenience by name (looks the column up each time; use FieldIndex in loops).
    QVariant Value(const QString &name) const { return Value(FieldIndex(name)); }

    // Error text when Next() stopped because the driver failed; empty after the last row.
    QString Error() const { return FError; }

private:
    QSqlQuery FQuery;
    QString FError;
};

using TDataSetPtr = std::unique_ptr<TDataSet>;

// Reads a stored date-time in any of the forms the engines hand back.
QDateTime DateTimeFromVariant(const QVariant &value);
