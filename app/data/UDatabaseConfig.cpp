#include "UDatabaseConfig.h"

#include <QSqlError>

namespace {

QString ErrorText(const QSqlError &error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("database error") : text;
}

} // namespace

bool TDataSystemConfig::IsIdentifier(const QString &name)
{
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name) {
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
    if (!query.prepare(sql))
        return RError {ErrorText(query.lastError())};
    for (const RBind &b : binds)
        query.bindValue(QLatin1Char(':') + b.Name, dialect.Bind(b.Value));
    if (!query.exec())
        return RError {ErrorText(query.lastError())};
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
    if (!query.next())
        return query.lastError().isValid() ? TResult<int>(RError {ErrorText(query.lastError())})
                                           : TResult<int>(0);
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
    return true;
}
