#pragma once
// Backups of the local database file. A site's whole card state lives in that one file:
// copies are taken while the program runs (a consistent snapshot, never a file copy of a
// database in use), checked before anybody relies on them, and put back only after the
// chosen copy has proved to be a sound database of this program's schema.

#include "UResult.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QThread;
class TDataSystem;

// Owner-only, from the first byte: creates path (which must not exist) with mode 0600.
TStatus CreateOwnerOnlyFile(const QString &path);

// Checks that file is a SQLite database that passes the integrity check, whose size fits its
// own header (a truncated copy fails), and that holds every table and column of the schema
// this program creates.
TStatus CheckLocalBackup(const QString &file);

// The folder of the automatic copies: "Backup" beside the database file.
QString LocalBackupFolder(const QString &databaseFile);

// A consistent copy of the local database file into target (owner-only; an existing target is
// replaced only once the new copy is complete and checked), through a connection of its own:
// callable on any thread while the program works on.
TStatus BackupLocalFile(const QString &databaseFile, const QString &target);

// The day's copy of databaseFile in its backup folder, one file per day, the newest keep days
// kept (0: no copies at all). Made when the day has none; with refresh also made again when
// the database changed since the day's copy was taken. Gives the new file, or an empty text
// when none was due. Any thread.
TResult<QString> AutoBackupLocalFile(const QString &databaseFile, int keep, const QDate &today, bool refresh);

// How the last automatic copy went, for the home screen and the status bar.
struct RAutoBackupStatus {
    bool ran = false;
    bool ok = true;
    QString text; // the copy made, or what failed
    QDateTime when;
};
RAutoBackupStatus LastAutoBackup();
void SetLastAutoBackup(const RAutoBackupStatus &status);

// The automatic copy on a worker thread with its own connection, so that the operator works
// on meanwhile. Finished arrives on the thread of this object.
class TAutoBackupTask : public QObject {
    Q_OBJECT

public:
    explicit TAutoBackupTask(QObject *parent = nullptr);
    ~TAutoBackupTask() override; // waits for a copy that runs

    // Starts the copy unless one runs (false then).
    bool Start(const QString &databaseFile, int keep, const QDate &today, bool refresh);
    bool Running() const;
    // Until the running copy has ended; its Finished is then not delivered (the caller waited).
    void Wait();

signals:
    void Finished(bool ok, const QString &madeOrError);

private:
    QThread *FThread = nullptr;
    bool FOk = true;
    QString FText;
};

class TLocalBackup {
public:
    explicit TLocalBackup(TDataSystem &data);

    // The session's local database file; empty when the session is not on the local file.
    QString DatabaseFile() const;

    // A consistent copy of the open database into target (owner-only; an existing target is
    // replaced only once the new copy is complete and checked).
    TStatus Backup(const QString &target);

    // Puts the checked copy of backup (a plain file) in place of the database and reconnects.
    // The swap is one exchange of names where the file system offers it; elsewhere the
    // current file is first linked into the backup folder and the copy renamed over it: at
    // every moment the database file is a whole database. The current file is kept in the
    // backup folder (its name in keptAside). On any failure the database in use before stays
    // in use. Messages name the chosen file and the database, never a working file.
    TStatus Restore(const QString &backup, QString *keptAside = nullptr);

    // AutoBackupLocalFile of the session's database file (nothing for a server database).
    TResult<QString> AutoBackup(int keep, const QDate &today, bool refresh = false);

    // Called between the two steps of the swap with the step done ("exchanged" or "linked").
    static void SetRestoreStepHookForTest(std::function<void(const QString &step)> hook);
    // false: the swap takes the way of file systems without an exchange of names.
    static void SetRestoreExchangeForTest(bool allowed);

    // The automatic copies, oldest first.
    QStringList AutoBackups() const;

private:
    TDataSystem &FData;
};
