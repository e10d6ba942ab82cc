#pragma once
// Changes run many times in a row on the local database, straight through SQLite's statement
// interface on the connection Qt opened. For the wide rows of bulk work Qt's per-value
// binding costs more than SQLite's insert itself. The statements stay prepared until Clear,
// which must come before the connection closes (SQLite keeps a file with unfinished
// statements open).

#include "UDatabaseConfig.h"
#include "UResult.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class TSqliteStatements {
public:
    TSqliteStatements() = default;
    ~TSqliteStatements();
    TSqliteStatements(const TSqliteStatements &) = delete;
    TSqliteStatements &operator=(const TSqliteStatements &) = delete;

    // Takes the handle of db; false (and nothing to run) when db is not an open SQLite
    // connection.
    bool Attach(const QSqlDatabase &db);
    bool Attached() const { return FHandle != nullptr; }
    // Whether handle (a driver's handle) is the one attached.
    bool Owns(const QVariant &handle) const;
    // Finalises every statement and lets go of the handle.
    void Clear();

    // Runs sql with each value bound to its placeholder (":" + Name) as Qt's SQLite driver
    // binds it (dates as the dialect's text) and gives the number of rows it changed. A value
    // refused by a unique key or index is a TErrorKind::Duplicate error.
    TResult<qint64> Changes(const QString &sql, const TBinds &binds);
    // The same for a statement that returns a row (an insert's RETURNING): its first column.
    TResult<qint64> Returned(const QString &sql, const TBinds &binds);
    // Whether the key column of table is its row number (INTEGER PRIMARY KEY).
    bool KeyIsRowNumber(const QString &table, const QString &key);
    // An insert into such a table: the new key, without the cost of a RETURNING clause.
    TResult<qint64> Insert(const QString &sql, const TBinds &binds);
    // Changes for a text whose placeholders are :p0, :p1, ... in this order.
    TResult<qint64> RunNumbered(const QString &sql, const QVariantList &values);

private:
    struct RStatement {
        sqlite3_stmt *stmt = nullptr;
        QStringList names; // the bind names the parameter numbers were found for
        std::vector<int> parameters; // SQLite's number of each bind's placeholder (0: none)
        bool complete = false; // every placeholder gets a value each time
    };
    enum class TWant { Changes, FirstColumn, NewRow };
    TResult<RStatement *> Prepared(const QString &sql);
    RStatement &Numbered(RStatement &s, const TBinds &binds);
    TResult<qint64> Run(const QString &sql, const TBinds &binds, TWant want);
    template <typename ValueAt>
    TResult<qint64> Step(RStatement &s, qsizetype count, ValueAt valueAt, TWant want);
    int Bind(sqlite3_stmt *stmt, int at, const QVariant &v);
    int BindText(sqlite3_stmt *stmt, int at, const QString &text);
    RError Failure(int code) const;
    void FinalizeAll();

    sqlite3 *FHandle = nullptr;
    std::unordered_map<QString, RStatement> FStatements;
    // The statement run last, found again without hashing its text.
    QString FLastSql;
    RStatement *FLast = nullptr;
    // Texts bound without a copy, kept until the statement has run.
    std::vector<QByteArray> FHeld;
};
