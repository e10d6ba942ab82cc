#pragma once
// Statement helpers shared by the data modules: every statement runs through Exec, which
// binds each value by name and turns a driver failure into an error value.

#include "UResult.h"
#include "USqlDialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

struct RBind {
    QString Name; // without the leading colon
    QVariant Value;
};
using TBinds = QList<RBind>;

class TDataSystemConfig {
public:
    // Prepares sql on db, binds every value (in the dialect's stored form) and executes it.
    // The query is forward-only; on failure the error is the driver's text.
    static TResult<QSqlQuery> Exec(const QSqlDatabase &db, const TSqlDialect &dialect, const QString &sql,
                                   const TBinds &binds = {});

    // Key (idField) of the first row of table whose field equals value; 0 when there is none.
    // Table and field names are program constants, never outside text.
    static TResult<int> LookDataExist(const QSqlDatabase &db, const TSqlDialect &dialect,
                                      const QString &field, const QString &idField, const QString &table,
                                      const QVariant &value);

    // Whether a row of table has field equal to value.
    static TResult<bool> LookTable(const QSqlDatabase &db, const TSqlDialect &dialect, const QString &field,
                                   const QVariant &value, const QString &table);

    // The driver's error as an error value; a value refused by a unique key or index is
    // marked TErrorKind::Duplicate.
    static RError Failure(const QSqlError &error);

    // A plain identifier (letters, digits, underscore; not starting with a digit).
    static bool IsIdentifier(const QString &name);
};
