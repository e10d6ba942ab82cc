#pragma once
// Everything in which the three engines differ, in one place: driver, first-row limit,
// key retrieval after an insert, and the stored form of bound values. Statements elsewhere
// use plain SQL with named parameters only; Boolean and date values are always bound.

#include <QString>
#include <QStringList>
#include <QVariant>

class TSqlDialect {
public:
    enum TEngine { SQLite, SQLServer, PostgreSQL };

    explicit TSqlDialect(TEngine engine = SQLite)
        : FEngine(engine)
    {
    }
    static TSqlDialect ForDBType(int dbType);

    TEngine Engine() const { return FEngine; }
    QString DriverName() const; // Qt SQL driver

    // "select <columns> from <rest>" giving at most the first row.
    QString SelectFirst(const QString &columns, const QString &rest) const;

    // An insert of the named columns (bound as :Column) that yields the new key as its one
    // row: RETURNING on SQLite and PostgreSQL, OUTPUT INSERTED on SQL Server.
    QString InsertReturningKey(const QString &table, const QStringList &columns, const QString &key) const;
    // The same insert without the key.
    QString Insert(const QString &table, const QStringList &columns) const;

    // The value as it is bound: date-times become "yyyy-MM-dd HH:mm:ss" text on SQLite
    // (sortable, the form the schema documents) and on PostgreSQL (a timestamp without
    // zone taken literally, whatever the session's time zone); null stays null.
    QVariant Bind(const QVariant &value) const;

    // A condition that column holds the moment bound as :param, to the millisecond (what a
    // read gives back); with null, that the column is null (nothing to bind then).
    QString SameMoment(const QString &column, const QString &param, bool null) const;

    // Date-time text as stored; milliseconds only when there are any.
    static QString DateTimeText(const QDateTime &moment);

private:
    TEngine FEngine;
};
