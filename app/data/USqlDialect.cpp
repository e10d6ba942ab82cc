/*
 * Builds the parts of SQL text and the bound values that differ between SQLite, SQL Server and
 * PostgreSQL. ForDBType picks the engine for a connection type. The statement builders splice the
 * given table, column and key names into the text unquoted and add named ":Column" parameters.
 * Bind and DateTimeText turn date-times into fixed text on every engine except SQL Server.
 */
#include "USqlDialect.h"

#include "UDBLink.h"

#include <QDateTime>

TSqlDialect TSqlDialect::ForDBType(int dbType)
{
    // Any engine other than SQL Server or PostgreSQL, including an unknown type, is treated as
    // SQLite.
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
    // SQL Server has no LIMIT, so TOP 1 follows select: ("Name", "T where ID=:ID") gives "select
    // top 1 Name from T where ID=:ID".
    if (FEngine == SQLServer)
        return QStringLiteral("select top 1 ") + columns + QStringLiteral(" from ") + rest;
    return QStringLiteral("select ") + columns + QStringLiteral(" from ") + rest + QStringLiteral(" limit 1");
}

namespace {

// Each column becomes a parameter of the same name: {"A","B"} gives ":A,:B". The bind names must
// therefore equal the column names.
QString Placeholders(const QStringList &columns)
{
    QStringList params;
    params.reserve(columns.size());
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    return params.join(QLatin1Char(','));
}

} // namespace

QString TSqlDialect::Insert(const QString &table, const QStringList &columns) const
{
    return QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(','))
        + QStringLiteral(") values (") + Placeholders(columns) + QLatin1Char(')');
}

QString TSqlDialect::InsertReturningKey(const QString &table, const QStringList &columns,
                                        const QString &key) const
{
    QString sql = QStringLiteral("insert into ") + table + QStringLiteral(" (")
        + columns.join(QLatin1Char(',')) + QStringLiteral(")");
    // OUTPUT INSERTED must sit between the column list and VALUES, while RETURNING goes last. For
    // table T, columns {A} and key ID, SQL Server gets "insert into T (A) output inserted.ID
    // values (:A)" and the other engines get "insert into T (A) values (:A) returning ID".
    if (FEngine == SQLServer)
        sql += QStringLiteral(" output inserted.") + key;
    sql += QStringLiteral(" values (") + Placeholders(columns) + QLatin1Char(')');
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
    // SQLite and SQL Server compare the column with the bound value exactly.
    return column + QStringLiteral(" = :") + param;
}

QString TSqlDialect::DateTimeText(const QDateTime &moment)
{
    // Written out by hand: the locale's formatting looks at the zone files for every value
    // and costs more than storing it; bulk changes write several per row.
    int y = 0, mo = 0, d = 0;
    moment.date().getDate(&y, &mo, &d);
    const QTime t = moment.time();
    // An invalid date reads back as year 0, and years past 9999 do not fit four digits. Both go
    // through QDateTime's own formatting with the same patterns.
    if (y < 1 || y > 9999)
        return moment.toString(t.msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // 23 characters hold "yyyy-MM-dd HH:mm:ss.zzz"; the first 19 are the form without
    // milliseconds.
    char16_t text[23];
    // Writes value right to left as width zero-padded digits: put(5, 3, 2) writes "03" at
    // positions 5 and 6.
    const auto put = [&text](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, y, 4);
    text[4] = u'-';
    put(5, mo, 2);
    text[7] = u'-';
    put(8, d, 2);
    text[10] = u' ';
    put(11, t.hour(), 2);
    text[13] = u':';
    put(14, t.minute(), 2);
    text[16] = u':';
    put(17, t.second(), 2);
    // 12:05:07.000 stops after the seconds (19 characters), while 12:05:07.040 ends in ".040".
    if (t.msec() == 0)
        return QString(reinterpret_cast<const QChar *>(text), 19);
    text[19] = u'.';
    put(20, t.msec(), 3);
    return QString(reinterpret_cast<const QChar *>(text), 23);
}

QVariant TSqlDialect::Bind(const QVariant &value) const
{
    // SQL Server receives the QDateTime itself for its driver to bind. Elsewhere an invalid
    // date-time becomes a null string, so it binds as NULL.
    if (value.typeId() == QMetaType::QDateTime && FEngine != SQLServer) {
        const QDateTime moment = value.toDateTime();
        if (!moment.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return DateTimeText(moment);
    }
    return value;
}
