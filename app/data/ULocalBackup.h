#pragma once
// Backups of the local database file. A site's whole card state lives in that one file:
// copies are taken while the program runs (a consistent snapshot, never a file copy of a
// database in use), checked before anybody relies on them, and put back only after the
// chosen copy has proved to be a sound database of this program's schema.

#include "UResult.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TDataSystem;

// Owner-only, from the first byte: creates path (which must not exist) with mode 0600.
TStatus CreateOwnerOnlyFile(const QString &path);

// Checks that file is a SQLite database that passes the integrity check, whose size fits its
// own header (a truncated copy fails), and that holds every table and column of the schema
// this program creates.
TStatus CheckLocalBackup(const QString &file);

// The folder of the automatic copies: "Backup" beside the database file.
QString LocalBackupFolder(const QString &databaseFile);

class TLocalBackup {
public:
    explicit TLocalBackup(TDataSystem &data);

    // The session's local database file; empty when the session is not on the local file.
    QString DatabaseFile() const;

    // A consistent copy of the open database into target (owner-only; an existing target is
    // replaced only once the new copy is complete and checked).
    TStatus Backup(const QString &target);

    // Puts the checked copy of backup in place of the database and reconnects. The current
    // file is kept in the backup folder (its name in keptAside). On any failure the
    // database in use before stays in use.
    TStatus Restore(const QString &backup, QString *keptAside = nullptr);

    // The copy of the day: at most one per day in the backup folder, the newest keep copies
    // kept (0: no copies at all). Gives the new file, or an empty text when none was due.
    TResult<QString> AutoBackup(int keep, const QDate &today);

    // The automatic copies, oldest first.
    QStringList AutoBackups() const;

private:
    TDataSystem &FData;
};
