/*
 * Runs every statement through Exec, which refuses a closed connection, prepares the text
 * forward-only, binds each dialect-converted value under ":" plus its name, and returns either the
 * executed query or an error value. Failure sorts driver errors, marking unique-key refusals as
 * Duplicate. The two lookups check table and column names with IsIdentifier before splicing them
 * into SQL, then read at most the first row.
 */
#include "UDatabaseConfig.h"

#include <QSqlError>
#include <QStringList>

namespace {

QString ErrorText(const QSqlError &error)
{
    QString text = error.text().trimmed();
    // An error with blank text still gives a message, so callers never show an empty one.
    return text.isEmpty() ? QStringLiteral("database error") : text;
}

// A value refused by a unique key or index: SQLite's SQLITE_CONSTRAINT_UNIQUE and
// _PRIMARYKEY (or the plain constraint code with its "UNIQUE constraint failed" text),
// PostgreSQL's SQLSTATE 23505, SQL Server's errors 2627 and 2601.
bool IsDuplicate(const QSqlError &error)
{
    const QString code = error.nativeErrorCode().trimmed();
    static const QStringList duplicateCodes {QStringLiteral("2067"), QStringLiteral("1555"),
                                             QStringLiteral("23505"), QStringLiteral("2627"),
                                             QStringLiteral("2601")};
    for (const QString &c : duplicateCodes)
        if (code == c || code.split(QLatin1Char(';')).contains(c))
            return true;
    const QString text = error.databaseText();
    // Only the generic code 19 together with the unique-failure text counts; other failures under
    // code 19 stay Other.
    return code == QLatin1String("19") && text.contains(QLatin1String("UNIQUE constraint failed"));
}

} // namespace

RError TDataSystemConfig::Failure(const QSqlError &error)
{
    return {ErrorText(error), IsDuplicate(error) ? TErrorKind::Duplicate : TErrorKind::Other};
}

bool TDataSystemConfig::IsIdentifier(const QString &name)
{
    // An empty name, or one that starts with a digit, is refused here; for example "1tbl" fails
    // while "tbl_1" goes on to the loop.
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name) {
        // Only ASCII letters, digits and underscore pass; spaces, quotes or non-ASCII letters
        // refuse the name, which is what lets callers splice it into SQL text.
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
        if (!ok)
            return false;
    }
    return true;
}

TResult<QSqlQuery> TDataSystemConfig::Exec(const QSqlDatabase &db, const TSqlDialect &dialect,
                                           const QString &sql, const TBinds &binds)
{
    if (!db.isOpen())
        return RError {QStringLiteral("the database connection is closed")};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Prepare errors carry plain text and are never marked Duplicate; only execution failures go
    // through Failure.
    if (!query.prepare(sql))
        return RError {ErrorText(query.lastError())};
    for (const RBind &b : binds)
        query.bindValue(QLatin1Char(':') + b.Name, dialect.Bind(b.Value));
    if (!query.exec())
        return Failure(query.lastError());
    return query;
}

TResult<int> TDataSystemConfig::LookDataExist(const QSqlDatabase &db, const TSqlDialect &dialect,
                                              const QString &field, const QString &idField,
                                              const QString &table, const QVariant &value)
{
    if (!IsIdentifier(field) || !IsIdentifier(idField) || !IsIdentifier(table))
        return RError {QStringLiteral("not a column or table name")};
    auto q = Exec(
        db, dialect,
        dialect.SelectFirst(idField, table + QStringLiteral(" where ") + field + QStringLiteral(" = :Value")),
        {{QStringLiteral("Value"), value}});
    if (!q)
        return RError {q.error()};
    QSqlQuery &query = q.value();
    // No row and no driver error means no match, which is reported as 0.
    if (!query.next())
        return query.lastError().isValid() ? TResult<int>(RError {ErrorText(query.lastError())})
                                           : TResult<int>(0);
    // The key is read as an int; a value that does not convert gives 0.
    return query.value(0).toInt();
}

TResult<bool> TDataSystemConfig::LookTable(const QSqlDatabase &db, const TSqlDialect &dialect,
                                           const QString &field, const QVariant &value, const QString &table)
{
    if (!IsIdentifier(field) || !IsIdentifier(table))
        return RError {QStringLiteral("not a column or table name")};
    auto q = Exec(
        db, dialect,
        dialect.SelectFirst(field, table + QStringLiteral(" where ") + field + QStringLiteral(" = :Value")),
        {{QStringLiteral("Value"), value}});
    if (!q)
        return RError {q.error()};
    QSqlQuery &query = q.value();
    if (!query.next())
        return query.lastError().isValid() ? TResult<bool>(RError {ErrorText(query.lastError())})
                                           : TResult<bool>(false);
    // Only whether a row exists matters; its value is not read.
    return true;
}
