// Backups of the local database: consistent copies while another connection writes, checks
// that refuse anything but a sound database of this program, a restore that never leaves
// the site without a working database, and the daily copies.

#include "DbTestEnv.h"
#include "ULocalBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

class LocalBackup : public TDbTest {
protected:
    void AddLogRows(int n, const QString &title)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(DataSystem().Log(QStringLiteral("admin"), title, QString::number(i), true), 0);
    }
    // Rows of TLog in a file, read through a connection of its own.
    static int RowsIn(const QString &file, const QString &where = QStringLiteral("1=1"))
    {
        int rows = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("select count(*) from TLog where ") + where) && q.next())
                    rows = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        return rows;
    }
    static int Mode(const QString &path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

using LocalBackupOnly = LocalBackup;

TEST_P(LocalBackupOnly, CopyWhileAnotherConnectionWritesIsConsistentAndOwnerOnly)
{
    // Another connection commits batches of 50 rows while the copy is taken: the copy holds
    // whole batches only.
    constexpr int Batch = 50;
    std::atomic<bool> stop {false};
    std::atomic<int> batches {0};
    std::thread writer([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(DbFile);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            ASSERT_TRUE(db.open());
            while (!stop) {
                db.transaction();
                QSqlQuery q(db);
                q.prepare(QStringLiteral("insert into TLog (LogDateTime, UserCode, Event, msg, Result) "
                                         "values ('2026-12-13 10:00:00', 'w', 'batch', :m, 1)"));
                for (int i = 0; i < Batch; ++i) {
                    q.bindValue(QStringLiteral(":m"), i);
                    q.exec();
                }
                db.commit();
                ++batches;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    });
    while (batches < 3)
        std::this_thread::yield();
    const QString target = Dir.File(QStringLiteral("copies/site.db"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    const TStatus done = TLocalBackup(DataSystem()).Backup(target);
    stop = true;
    writer.join();
    ASSERT_TRUE(done.ok()) << done.error().toStdString();

    EXPECT_TRUE(CheckLocalBackup(target).ok());
    const int copied = RowsIn(target, QStringLiteral("Event = 'batch'"));
    EXPECT_GT(copied, 0);
    EXPECT_EQ(copied % Batch, 0) << copied;
    EXPECT_EQ(Mode(target), 0600);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
    // The database in use is no target.
    EXPECT_FALSE(TLocalBackup(DataSystem()).Backup(DbFile).ok());
}

TEST_P(LocalBackupOnly, RestoreRefusesWhatIsNoSoundDatabaseOfThisProgram)
{
    AddLogRows(3, QStringLiteral("current"));
    const QString good = Dir.File(QStringLiteral("good.db"));
    ASSERT_TRUE(TLocalBackup(DataSystem()).Backup(good).ok());

    const QString text = Dir.File(QStringLiteral("notes.db"));
    WriteFile(text, QByteArrayLiteral("these are not the rows you are looking for\n"));
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray whole = g.readAll();
    const QString truncated = Dir.File(QStringLiteral("truncated.db"));
    WriteFile(truncated, whole.left(whole.size() / 2));
    // A sound SQLite file of some other program.
    const QString foreign = Dir.File(QStringLiteral("foreign.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table Notes (id integer primary key, body text)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));

    const QString fifo = Dir.File(QStringLiteral("pipe.db"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &bad : {text, truncated, foreign, Dir.File(QStringLiteral("missing.db")), fifo,
                               QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(CheckLocalBackup(bad).ok());
        const TStatus restored = TLocalBackup(DataSystem()).Restore(bad);
        EXPECT_FALSE(restored.ok());
        // The message names the chosen file, never the working copy.
        EXPECT_TRUE(restored.error().contains(bad)) << restored.error().toStdString();
        EXPECT_FALSE(restored.error().contains(QStringLiteral(".restore"))) << restored.error().toStdString();
        // Still the same database, still in use.
        EXPECT_TRUE(DataSystem().IsOpen());
        EXPECT_EQ(Count(QStringLiteral("TLog where Event = 'current'")), 3);
        EXPECT_FALSE(QFileInfo::exists(DbFile + QStringLiteral(".restore")));
    }
    EXPECT_TRUE(QDir(LocalBackupFolder(DbFile)).entryList(QDir::Files).isEmpty());
    AddLogRows(1, QStringLiteral("current"));
    EXPECT_EQ(Count(QStringLiteral("TLog where Event = 'current'")), 4);
}

TEST_P(LocalBackupOnly, RestorePutsTheBackupInPlaceAndKeepsTheCurrentFile)
{
    AddLogRows(2, QStringLiteral("old"));
    const QString backup = Dir.File(QStringLiteral("monday.db"));
    ASSERT_TRUE(TLocalBackup(DataSystem()).Backup(backup).ok());
    AddLogRows(5, QStringLiteral("after"));

    QString aside;
    const TStatus restored = TLocalBackup(DataSystem()).Restore(backup, &aside);
    ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
    EXPECT_TRUE(DataSystem().IsOpen());
    EXPECT_EQ(Count(QStringLiteral("TLog where Event = 'old'")), 2);
    EXPECT_EQ(Count(QStringLiteral("TLog where Event = 'after'")), 0);
    EXPECT_EQ(RowsIn(aside, QStringLiteral("Event = 'after'")), 5);
    EXPECT_EQ(QFileInfo(aside).absolutePath(), LocalBackupFolder(DbFile));
    EXPECT_EQ(Mode(DbFile), 0600);
    EXPECT_EQ(Mode(LocalBackupFolder(DbFile)), 0700);
    AddLogRows(1, QStringLiteral("new"));
    EXPECT_EQ(Count(QStringLiteral("TLog where Event = 'new'")), 1);
}

// Each way of swapping the files, interrupted between its two steps: the database file is a
// whole database at that moment, and the file it replaces is kept whole somewhere.
TEST_P(LocalBackupOnly, RestoreSurvivesAnInterruptionBetweenItsSteps)
{
    for (const bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchange of names" : "link, then rename");
        const QString later = QStringLiteral("after%1").arg(exchange);
        AddLogRows(2, QStringLiteral("old"));
        const QString backup = Dir.File(QStringLiteral("copy%1.db").arg(exchange));
        ASSERT_TRUE(TLocalBackup(DataSystem()).Backup(backup).ok());
        AddLogRows(3, later);
        const QString where = QStringLiteral("Event = '") + later + QLatin1Char('\'');
        const int after = Count(QStringLiteral("TLog where ") + where);
        // Files beside the database that a crash would find.
        QStringList steps;
        TLocalBackup::SetRestoreExchangeForTest(exchange);
        TLocalBackup::SetRestoreStepHookForTest([&](const QString &step) {
            steps << step;
            EXPECT_TRUE(CheckLocalBackup(DbFile).ok());
            // The replaced database, whole, under one of the names.
            int kept = 0;
            for (const QString &f : QDir(Dir.Path()).entryList(QDir::Files) + QDir(LocalBackupFolder(DbFile)).entryList(QDir::Files)) {
                const QString path = QFileInfo::exists(Dir.File(f)) ? Dir.File(f) : LocalBackupFolder(DbFile) + QLatin1Char('/') + f;
                if (f.endsWith(QStringLiteral(".db")) || f.endsWith(QStringLiteral(".restore")))
                    kept = std::max(kept, RowsIn(path, where));
            }
            EXPECT_EQ(kept, after);
        });
        QString aside;
        const TStatus restored = TLocalBackup(DataSystem()).Restore(backup, &aside);
        TLocalBackup::SetRestoreStepHookForTest({});
        TLocalBackup::SetRestoreExchangeForTest(true);
        ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
        // Where the file system offers no exchange, the second way is taken anyway.
        ASSERT_EQ(steps.size(), 1);
        if (!exchange) {
            EXPECT_EQ(steps[0], QStringLiteral("linked"));
        }
        EXPECT_EQ(Count(QStringLiteral("TLog where ") + where), 0);
        EXPECT_EQ(RowsIn(aside, where), after);
        EXPECT_FALSE(QFileInfo::exists(DbFile + QStringLiteral(".restore")));
        AddLogRows(1, later);
        EXPECT_EQ(Count(QStringLiteral("TLog where ") + where), 1);
    }
}

TEST_P(LocalBackupOnly, DailyCopiesKeepExactlyN)
{
    TLocalBackup backup(DataSystem());
    const QDate first(2026, 12, 1);
    for (int day = 0; day < 6; ++day) {
        const auto made = backup.AutoBackup(3, first.addDays(day));
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
        EXPECT_FALSE(made.value().isEmpty());
    }
    // A second start on the same day takes no second copy.
    const auto again = backup.AutoBackup(3, first.addDays(5));
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value().isEmpty());
    QStringList names;
    for (const QString &f : backup.AutoBackups())
        names << QFileInfo(f).fileName();
    EXPECT_EQ(names, QStringList({"OrvoData-20261204.db", "OrvoData-20261205.db", "OrvoData-20261206.db"}));
    for (const QString &f : backup.AutoBackups()) {
        EXPECT_EQ(Mode(f), 0600);
        EXPECT_TRUE(CheckLocalBackup(f).ok());
    }
    // Fewer to keep from now on: the oldest go at the next copy.
    ASSERT_TRUE(backup.AutoBackup(1, first.addDays(6)).ok());
    EXPECT_EQ(backup.AutoBackups().size(), 1);
    // 0 switches the copies off and leaves what is there.
    const auto off = backup.AutoBackup(0, first.addDays(7));
    ASSERT_TRUE(off.ok());
    EXPECT_TRUE(off.value().isEmpty());
    EXPECT_EQ(backup.AutoBackups().size(), 1);
}

// The day's copy on a thread of its own while this thread goes on; at close it is taken
// again when the database changed since.
TEST_P(LocalBackupOnly, TheDaysCopyRunsBesideTheWorkAndAgainAfterChanges)
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    AddLogRows(2000, QStringLiteral("bulk"));
    const QDate today(2026, 12, 1);
    TAutoBackupTask task;
    bool finished = false;
    bool ok = false;
    QString made;
    QObject::connect(&task, &TAutoBackupTask::Finished, [&](bool success, const QString &text) {
        finished = true;
        ok = success;
        made = text;
    });
    // The event loop goes on during the copy: a timer fires and this thread's connection
    // writes.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        AddLogRows(1, QStringLiteral("meanwhile"));
    });
    tick.start(0);
    ASSERT_TRUE(task.Start(DbFile, 7, today, false));
    EXPECT_FALSE(task.Start(DbFile, 7, today, false)); // one at a time
    QEventLoop loop;
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QObject::connect(&task, &TAutoBackupTask::Finished, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(ok) << made.toStdString();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(CheckLocalBackup(made).ok());
    EXPECT_EQ(RowsIn(made, QStringLiteral("Event = 'bulk'")), 2000);

    // Nothing written since the copy began (the files' times put back before it): no copy; a
    // change: the day's copy is taken again and holds it.
    for (const QString &f : QStringList {DbFile, DbFile + QStringLiteral("-wal")}) {
        QFile file(f);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QFileInfo(made).lastModified().addSecs(-10), QFileDevice::FileModificationTime);
    }
    const auto same = AutoBackupLocalFile(DbFile, 7, today, true);
    ASSERT_TRUE(same.ok());
    EXPECT_TRUE(same.value().isEmpty()) << same.value().toStdString();
    AddLogRows(1, QStringLiteral("evening"));
    const auto again = AutoBackupLocalFile(DbFile, 7, today, true);
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    EXPECT_EQ(again.value(), made);
    EXPECT_EQ(RowsIn(made, QStringLiteral("Event = 'evening'")), 1);
    EXPECT_EQ(TLocalBackup(DataSystem()).AutoBackups().size(), 1); // one file per day
}

INSTANTIATE_TEST_SUITE_P(Local, LocalBackupOnly, testing::Values(TEngine::SQLite), EngineName);

// A server database has no file of ours to copy: every backup command refuses.
using LocalBackupServer = LocalBackup;

TEST_P(LocalBackupServer, ServerDatabasesAreNotCopied)
{
    TLocalBackup backup(DataSystem());
    EXPECT_TRUE(backup.DatabaseFile().isEmpty());
    EXPECT_FALSE(backup.Backup(Dir.File(QStringLiteral("x.db"))).ok());
    EXPECT_FALSE(backup.Restore(Dir.File(QStringLiteral("x.db"))).ok());
    const auto made = backup.AutoBackup(7, QDate(2026, 12, 1));
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(made.value().isEmpty());
    EXPECT_TRUE(DataSystem().IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Server, LocalBackupServer, testing::Values(TEngine::PostgreSQL), EngineName);

} // namespace
