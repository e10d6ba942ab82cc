/*
 * Runs statements repeatedly on the SQLite connection Qt opened, through SQLite's C interface.
 * Attach takes the raw handle from Qt's driver. Prepared keeps one prepared statement per SQL
 * text, and Numbered or RunNumbered map each value to SQLite's parameter number. Step then binds,
 * steps to the end and resets. Text and blobs are bound without a copy, so FHeld keeps their bytes
 * until the reset at the end of each run. Failures return as RError, with unique and primary-key
 * violations marked as duplicates.
 */
#include "USqliteStatements.h"

#include "USqlDialect.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Statements of a few fixed texts; a bound keeps a caller with ever new texts small.
constexpr std::size_t MaxStatements = 32;

// Null as Qt's drivers take it: no value, or a null text, bytes, date or time.
bool IsNull(const QVariant &v)
{
    // Besides an empty QVariant, typed values that exist but are null (a QString() or an invalid
    // QDateTime) bind as SQL NULL rather than as empty text.
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(v.constData())->isValid();
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(v.constData())->isNull();
    default:
        return false;
    }
}

} // namespace

TSqliteStatements::~TSqliteStatements()
{
    Clear();
}

// As UTF-8, the file's own encoding (SQLite's conversion from UTF-16 costs more than the
// rest of the binding), and without a copy: the bytes stay held until the statement ran.
int TSqliteStatements::BindText(sqlite3_stmt *stmt, int at, const QString &text)
{
    // SQLITE_STATIC makes SQLite use the pointer as given, so the array in FHeld must live until
    // the statement is reset. Step reserves one slot per value, so pushing never reallocates
    // during a run.
    FHeld.push_back(text.toUtf8());
    const QByteArray &utf8 = FHeld.back();
    return sqlite3_bind_text(stmt, at, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

int TSqliteStatements::Bind(sqlite3_stmt *stmt, int at, const QVariant &v)
{
    if (IsNull(v))
        return sqlite3_bind_null(stmt, at);
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        FHeld.push_back(*static_cast<const QByteArray *>(v.constData()));
        return sqlite3_bind_blob(stmt, at, FHeld.back().constData(), int(FHeld.back().size()), SQLITE_STATIC);
    case QMetaType::Int:
    // Booleans bind as 0 or 1.
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, at, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, at, v.toDouble());
    // An unsigned int may exceed int's range, so it binds as 64-bit.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, at, v.toLongLong());
    case QMetaType::QDateTime:
        // Date-times get the same text as TSqlDialect::Bind gives on SQLite, so rows written
        // either way compare equal.
        return BindText(stmt, at, TSqlDialect::DateTimeText(v.toDateTime()));
    case QMetaType::QTime:
        // Times always carry milliseconds: "08:30:00.000".
        return BindText(stmt, at, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    case QMetaType::QString:
        return BindText(stmt, at, *static_cast<const QString *>(v.constData()));
    default:
        return BindText(stmt, at, v.toString());
    }
}

bool TSqliteStatements::Attach(const QSqlDatabase &db)
{
    Clear();
    // Clearing first finalises statements tied to an earlier handle; on any refusal below, the
    // object stays detached.
    if (!db.isOpen() || !db.driver())
        return false;
    const QVariant handle = db.driver()->handle();
    // Qt's SQLite driver exposes its connection as a QVariant named "sqlite3*"; any other driver's
    // handle is refused by this name check.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    FHandle = *static_cast<sqlite3 *const *>(handle.constData());
    return FHandle != nullptr;
}

bool TSqliteStatements::Owns(const QVariant &handle) const
{
    return FHandle && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
        && *static_cast<sqlite3 *const *>(handle.constData()) == FHandle;
}

void TSqliteStatements::FinalizeAll()
{
    // FLast points into the map, so it is dropped along with the statements.
    for (auto &[sql, s] : FStatements)
        sqlite3_finalize(s.stmt);
    FStatements.clear();
    FLast = nullptr;
    FLastSql.clear();
}

void TSqliteStatements::Clear()
{
    FinalizeAll();
    FHandle = nullptr;
    FHeld.clear();
}

RError TSqliteStatements::Failure(int code) const
{
    // The extended code separates UNIQUE and PRIMARY KEY violations from other constraint
    // failures. Without a handle only the plain code is there, and it never equals those extended
    // values.
    const int extended = FHandle ? sqlite3_extended_errcode(FHandle) : code;
    const bool duplicate = extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY;
    QString text = FHandle ? QString::fromUtf8(sqlite3_errmsg(FHandle)) : QString();
    if (text.isEmpty())
        text = QString::fromUtf8(sqlite3_errstr(code));
    return {text, duplicate ? TErrorKind::Duplicate : TErrorKind::Other};
}

TResult<TSqliteStatements::RStatement *> TSqliteStatements::Prepared(const QString &sql)
{
    if (!FHandle)
        return RError {QStringLiteral("the database connection is closed")};
    // Equal data pointer and size mean the very same shared text, so hashing is skipped. An equal
    // text in separate storage still takes the map lookup.
    if (FLast && sql.constData() == FLastSql.constData() && sql.size() == FLastSql.size())
        return FLast; // the same shared text: the same statement
    auto found = FStatements.find(sql);
    if (found == FStatements.end()) {
        // At the limit every cached statement is finalised, not just one: the 33rd distinct text
        // empties all 32. Any RStatement pointer handed out earlier is invalid afterwards.
        if (FStatements.size() >= MaxStatements)
            FinalizeAll();
        sqlite3_stmt *stmt = nullptr;
        // On failure stmt may still be null; finalising null does nothing.
        const int code = sqlite3_prepare_v2(FHandle, sql.toUtf8().constData(), -1, &stmt, nullptr);
        if (code != SQLITE_OK || !stmt) {
            sqlite3_finalize(stmt);
            FLast = nullptr;
            return Failure(code);
        }
        // A new statement has no parameter mapping yet, so its first run always computes one.
        found = FStatements.emplace(sql, RStatement {stmt, {}, {}, false}).first;
    }
    // FLastSql shares the map key's data, which the pointer comparison above relies on.
    FLastSql = found->first;
    FLast = &found->second;
    return FLast;
}

template <typename ValueAt>
TResult<qint64> TSqliteStatements::Step(RStatement &s, qsizetype count, ValueAt valueAt, TWant want)
{
    FHeld.clear();
    FHeld.reserve(std::size_t(count));
    // Runs on every exit from Step. The reset makes the statement runnable again. Bindings are
    // cleared only when some placeholder may go unbound next run, so a stale value never carries
    // over; a complete mapping overwrites them all anyway.
    const auto done = [&s, this] {
        sqlite3_reset(s.stmt);
        if (!s.complete)
            sqlite3_clear_bindings(s.stmt); // nothing left from this run for the next
        FHeld.clear();
    };
    for (qsizetype i = 0; i < count; ++i) {
        const int at = s.parameters[std::size_t(i)];
        if (at <= 0)
            continue; // a value the text does not ask for, as Qt ignores it
        const int code = Bind(s.stmt, at, valueAt(i));
        if (code != SQLITE_OK) {
            const RError failed = Failure(code);
            // Bindings set before the failing one are removed whatever complete says.
            sqlite3_clear_bindings(s.stmt);
            done();
            return failed;
        }
    }
    int code = sqlite3_step(s.stmt);
    const bool row = code == SQLITE_ROW;
    // Only the first row's first column is kept, as a RETURNING key. Stepping on lets the change
    // finish.
    const qint64 first = row ? sqlite3_column_int64(s.stmt, 0) : 0;
    while (code == SQLITE_ROW)
        code = sqlite3_step(s.stmt); // the change completes with its last row
    // Starts as a failure for code and is replaced only when stepping ended with SQLITE_DONE.
    TResult<qint64> outcome = Failure(code);
    if (code == SQLITE_DONE && want == TWant::FirstColumn)
        outcome = row ? TResult<qint64>(first) : TResult<qint64>(RError {QStringLiteral("no row was returned")});
    else if (code == SQLITE_DONE)
        outcome = want == TWant::NewRow        ? sqlite3_last_insert_rowid(FHandle)
            : sqlite3_stmt_readonly(s.stmt) ? 0 // the count would be the previous change's
                                            : sqlite3_changes(FHandle);
    done();
    return outcome;
}

TSqliteStatements::RStatement &TSqliteStatements::Numbered(RStatement &s, const TBinds &binds)
{
    // The mapping is reused when the bind names match the previous run's names in count and order;
    // otherwise it is rebuilt.
    const qsizetype n = binds.size();
    bool same = s.names.size() == n;
    for (qsizetype i = 0; same && i < n; ++i)
        same = s.names[i] == binds[i].Name;
    if (!same) {
        s.names.clear();
        s.parameters.clear();
        // Indexed by SQLite's parameter numbers, which start at 1, so slot 0 stays unused. Text
        // ":A, :B" with binds {A} leaves slot 2 false, and complete becomes false.
        std::vector<bool> covered(std::size_t(sqlite3_bind_parameter_count(s.stmt)) + 1, false);
        for (const RBind &b : binds) {
            s.names.append(b.Name);
            const int at = sqlite3_bind_parameter_index(s.stmt, (QLatin1Char(':') + b.Name).toUtf8().constData());
            s.parameters.push_back(at);
            if (at > 0)
                covered[std::size_t(at)] = true;
        }
        s.complete = std::find(covered.begin() + 1, covered.end(), false) == covered.end();
    }
    return s;
}

TResult<qint64> TSqliteStatements::Run(const QString &sql, const TBinds &binds, TWant want)
{
    auto prepared = Prepared(sql);
    if (!prepared)
        return prepared.failure();
    RStatement &s = Numbered(*prepared.value(), binds);
    return Step(s, binds.size(), [&binds](qsizetype i) -> const QVariant & { return binds[i].Value; }, want);
}

TResult<qint64> TSqliteStatements::Changes(const QString &sql, const TBinds &binds)
{
    return Run(sql, binds, TWant::Changes);
}

TResult<qint64> TSqliteStatements::Returned(const QString &sql, const TBinds &binds)
{
    return Run(sql, binds, TWant::FirstColumn);
}

bool TSqliteStatements::KeyIsRowNumber(const QString &table, const QString &key)
{
    if (!FHandle)
        return false;
    // AUTOINCREMENT is allowed on the row number alone (a key of several columns could
    // otherwise be taken for it).
    int primary = 0;
    int autoIncrement = 0;
    const int code = sqlite3_table_column_metadata(FHandle, "main", table.toUtf8().constData(),
                                                   key.toUtf8().constData(), nullptr, nullptr, nullptr, &primary,
                                                   &autoIncrement);
    // Only a column that is both the primary key and AUTOINCREMENT counts, so last_insert_rowid is
    // its value. An error, or a missing table or column, gives false.
    return code == SQLITE_OK && primary && autoIncrement;
}

TResult<qint64> TSqliteStatements::Insert(const QString &sql, const TBinds &binds)
{
    return Run(sql, binds, TWant::NewRow);
}

TResult<qint64> TSqliteStatements::RunNumbered(const QString &sql, const QVariantList &values)
{
    auto prepared = Prepared(sql);
    if (!prepared)
        return prepared.failure();
    RStatement &s = *prepared.value();
    // The placeholder names are fixed (:p0, :p1, ...), so the mapping depends only on the number
    // of values. Three values look up :p0, :p1 and :p2, and complete holds when the text has
    // exactly three parameters.
    if (s.parameters.size() != std::size_t(values.size())) {
        s.parameters.clear();
        for (qsizetype i = 0; i < values.size(); ++i)
            s.parameters.push_back(
                sqlite3_bind_parameter_index(s.stmt, QStringLiteral(":p%1").arg(i).toUtf8().constData()));
        s.complete = sqlite3_bind_parameter_count(s.stmt) == values.size();
    }
    return Step(s, values.size(), [&values](qsizetype i) -> const QVariant & { return values[i]; }, TWant::Changes);
}
