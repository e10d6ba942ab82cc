/*
 * Creates the program's empty SQLite database from the embedded schema so that the file only ever
 * appears complete. SplitSqlScript cuts the script into statements, RunScript runs them in one
 * transaction on a connection of its own and then switches the file to WAL, and
 * CreateLocalDatabase builds everything in a hidden temporary file beside the target before
 * hard-linking it into place.
 */
#include "ULocalDatabase.h"

#include "LocalSchema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString LocalSchemaScript()
{
    return QString::fromUtf8(LocalSchemaSql);
}

// Works character by character. A "--" comment is dropped up to its newline, and only the newline
// is kept. A quoted run is copied whole, so semicolons inside it never split. For example, "a
// 'x;y'; b" yields "a 'x;y'" and "b". Empty statements are skipped.
QStringList SplitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            current += c;
            for (++i; i < n; ++i) {
                current += script.at(i);
                if (script.at(i) == c)
                    break; // a doubled quote simply reopens on the next character
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

namespace {

// Each call gets a distinct Qt connection name from a process-wide atomic counter, so scripts run
// at the same time on different threads never share a connection.
QString NewConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("LumoraCreate%1").arg(counter.fetchAndAddRelaxed(1));
}

// The inner block ends the QSqlDatabase handle's life before removeDatabase is called, so Qt
// releases a connection that nothing still refers to.
TStatus RunScript(const QString &file, const QString &defaultAccessName)
{
    const QString name = NewConnectionName();
    TStatus status;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) {
            status = RError {db.lastError().text()};
        } else {
            QSqlQuery q(db);
            const bool began = db.transaction();
            for (const QString &statement : SplitSqlScript(LocalSchemaScript())) {
                if (!q.exec(statement)) {
                    status = RError {q.lastError().text() + QStringLiteral(" in: ") + statement.left(80)};
                    break;
                }
            }
            // This runs only when every script statement succeeded. It renames permission 1, which
            // the script itself creates.
            if (status.ok() && !defaultAccessName.isEmpty()) {
                q.prepare(QStringLiteral("update TACCESS set AccessName = :Name where AccessID = 1"));
                q.bindValue(QStringLiteral(":Name"), defaultAccessName);
                if (!q.exec())
                    status = RError {q.lastError().text()};
            }
            // Releases the statement before commit, so no active query is left open while the
            // transaction ends.
            q.clear();
            if (status.ok() && began && !db.commit())
                status = RError {db.lastError().text()};
            if (!status.ok() && began)
                db.rollback();
            // The journal mode is set only after the commit, outside the transaction, because
            // SQLite does not change journal mode inside one. Its result is ignored.
            if (status.ok()) {
                QSqlQuery wal(db);
                wal.exec(QStringLiteral("pragma journal_mode=wal"));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return status;
}

} // namespace

TResult<bool> CreateLocalDatabase(const QString &path, const QString &defaultAccessName)
{
    const QFileInfo info(path);
    // An existing file is left untouched and reported as not created (false), not as an error.
    if (info.exists())
        return false;
    if (!QDir().mkpath(info.absolutePath()))
        return RError {QStringLiteral("cannot create the folder %1").arg(info.absolutePath())};

    // Built under a temporary name beside the target, then linked into place, which also
    // refuses to replace a file that appeared meanwhile.
    const QString tmp = info.absolutePath() + QStringLiteral("/.") + info.fileName()
        + QStringLiteral(".%1.tmp").arg(::getpid());
    // Any leftover temporary file from an earlier run is removed first. The process id in the name
    // keeps concurrent processes apart, and O_EXCL with mode 0600 makes the file owner-only from
    // creation.
    const QByteArray tmpName = QFile::encodeName(tmp);
    ::unlink(tmpName.constData());
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return RError {
            QStringLiteral("cannot create %1: %2").arg(tmp, QString::fromLocal8Bit(std::strerror(errno)))};
    ::close(fd);

    const TStatus script = RunScript(tmp, defaultAccessName);
    // On a failed script, the temporary file and any SQLite side files are deleted, so nothing
    // half-built remains.
    if (!script) {
        ::unlink(tmpName.constData());
        ::unlink(QByteArray(tmpName + "-wal").constData());
        ::unlink(QByteArray(tmpName + "-shm").constData());
        return RError {script.error()};
    }
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const int linked = ::link(tmpName.constData(), target.constData());
    // errno is saved before the unlink that follows, because that unlink may overwrite it.
    const int err = errno;
    ::unlink(tmpName.constData());
    if (linked != 0) {
        // Another creator won the race. link never replaces a target, so this counts as an
        // existing file, not an error.
        if (err == EEXIST)
            return false;
        return RError {
            QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)))};
    }
    return true;
}
