#include "USqlDialect.h"

#include "UDBLink.h"

#include <QDateTime>

TSqlDialect TSqlDialect::ForDBType(int dbType)
{
    switch (TDBLink::EngineOf(dbType)) {
    case DBTYPE_SQLSERVER:
        return TSqlDialect(SQLServer);
    case DBTYPE_POSTGRESQL:
        return TSqlDialect(PostgreSQL);
    default:
        return TSqlDialect(SQLite);
    }
}

QString TSqlDialect::DriverName() const
{
    switch (FEngine) {
    case SQLServer:
        return QStringLiteral("QODBC");
    case PostgreSQL:
        return QStringLiteral("QPSQL");
    default:
        return QStringLiteral("QSQLITE");
    }
}

QString TSqlDialect::SelectFirst(const QString &columns, const QString &rest) const
{
    if (FEngine == SQLServer)
        return QStringLiteral("select top 1 ") + columns + QStringLiteral(" from ") + rest;
    return QStringLiteral("select ") + columns + QStringLiteral(" from ") + rest + QStringLiteral(" limit 1");
}

QString TSqlDialect::InsertReturningKey(const QString &table, const QStringList &columns,
                                        const QString &key) const
{
    QStringList params;
    params.reserve(columns.size());
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    QString sql = QStringLiteral("insert into ") + table + QStringLiteral(" (")
        + columns.join(QLatin1Char(',')) + QStringLiteral(")");
    if (FEngine == SQLServer)
        sql += QStringLiteral(" output inserted.") + key;
    sql += QStringLiteral(" values (") + params.join(QLatin1Char(',')) + QLatin1Char(')');
    if (FEngine != SQLServer)
        sql += QStringLiteral(" returning ") + key;
    return sql;
}

QString TSqlDialect::SameMoment(const QString &column, const QString &param, bool null) const
{
    if (null)
        return column + QStringLiteral(" is null");
    // The server keeps microseconds; what another program stored with them reads back cut.
    if (FEngine == PostgreSQL)
        return QStringLiteral("date_trunc('milliseconds', %1) = cast(:%2 as timestamp)").arg(column, param);
    return column + QStringLiteral(" = :") + param;
}

QString TSqlDialect::DateTimeText(const QDateTime &moment)
{
    const QTime t = moment.time();
    return moment.toString(t.msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                    : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant TSqlDialect::Bind(const QVariant &value) const
{
    if (value.typeId() == QMetaType::QDateTime && FEngine != SQLServer) {
        const QDateTime moment = value.toDateTime();
        if (!moment.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return DateTimeText(moment);
    }
    return value;
}
