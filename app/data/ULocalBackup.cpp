#include "ULocalBackup.h"

#include "UAllLanguage.h"
#include "UClock.h"
#include "UDataConn.h"
#include "ULocalDatabase.h"

#include <QAtomicInt>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <stdio.h> // renameat2
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(const QString &path)
{
    return QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + path;
}

bool RenameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void RemoveWithSidecars(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// A private connection to one file, closed and removed with the object.
class TPrivateSqlite {
public:
    explicit TPrivateSqlite(const QString &file, bool readOnly)
    {
        static QAtomicInt counter;
        FName = QStringLiteral("LumoraBackupCheck%1").arg(counter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        if (file.isEmpty()) {
            db.setDatabaseName(QStringLiteral(":memory:"));
        } else {
            db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded)
                               + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        }
        FOpen = db.open();
        if (!FOpen)
            FError = db.lastError().text().trimmed();
    }
    ~TPrivateSqlite()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(FName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
    TPrivateSqlite(const TPrivateSqlite &) = delete;
    TPrivateSqlite &operator=(const TPrivateSqlite &) = delete;

    bool IsOpen() const { return FOpen; }
    const QString &Error() const { return FError; }
    QSqlDatabase Db() const { return QSqlDatabase::database(FName, false); }

private:
    QString FName;
    bool FOpen = false;
    QString FError;
};

// Table name -> column names (lower case: SQLite compares names without case).
using TSchemaShape = QHash<QString, QSet<QString>>;

TResult<TSchemaShape> ShapeOf(const QSqlDatabase &db)
{
    TSchemaShape shape;
    QSqlQuery tables(db);
    if (!tables.exec(QStringLiteral("select name from sqlite_master where type = 'table' "
                                    "and name not like 'sqlite_%'")))
        return RError {tables.lastError().text().trimmed()};
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    tables.finish();
    for (const QString &name : names) {
        if (!TDataSystemConfig::IsIdentifier(name))
            continue; // not one of ours; never spliced into SQL
        QSqlQuery columns(db);
        if (!columns.exec(QStringLiteral("pragma table_info(%1)").arg(name)))
            return RError {columns.lastError().text().trimmed()};
        QSet<QString> set;
        while (columns.next())
            set.insert(columns.value(1).toString().toLower());
        shape.insert(name.toLower(), set);
    }
    return shape;
}

// What this program creates, read from its own schema script once.
const TSchemaShape &ProgramShape()
{
    static const TSchemaShape shape = [] {
        TPrivateSqlite memory(QString(), false);
        QSqlDatabase db = memory.Db();
        for (const QString &statement : SplitSqlScript(LocalSchemaScript())) {
            QSqlQuery q(db);
            q.exec(statement);
        }
        const auto read = ShapeOf(db);
        return read ? read.value() : TSchemaShape {};
    }();
    return shape;
}

QString NotABackup(const QString &file, const QString &why)
{
    return LangStr(QStringLiteral("BackupFileInvalid"), QStringLiteral("不是可用的数据库备份: ")) + file
        + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
}

// The header's page size and page count must account for the whole file: a copy cut short
// is caught even where the missing pages would only be read later.
TStatus CheckHeader(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return RError {NotABackup(file, f.errorString())};
    const QByteArray head = f.read(100);
    const qint64 size = f.size();
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return RError {NotABackup(file, QString())};
    const auto byte = [&head](int i) { return quint32(quint8(head.at(i))); };
    quint32 pageSize = (byte(16) << 8) | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = (byte(28) << 24) | (byte(29) << 16) | (byte(30) << 8) | byte(31);
    if (pageSize < 512 || pages == 0 || qint64(pageSize) * pages != size)
        return RError {NotABackup(file, LangStr(QStringLiteral("BackupTruncated"), QStringLiteral("文件不完整")))};
    return {};
}

std::function<void(const QString &)> &RestoreStepHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

bool &RestoreExchangeAllowed()
{
    static bool allowed = true;
    return allowed;
}

RAutoBackupStatus &AutoBackupStatus()
{
    static RAutoBackupStatus status;
    return status;
}

// Copies the bytes of a plain file into the owner-only file made for it. A FIFO or a device
// is refused before a byte is read (opening a FIFO would wait for a writer, /dev/zero never
// ends); what is opened is the file that was checked.
TStatus CopyPlainFile(const QString &from, const QString &to, const QString &shownName)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return RError {NotABackup(shownName, QString::fromLocal8Bit(std::strerror(errno)))};
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return RError {NotABackup(shownName, LangStr(QStringLiteral("BackupNotPlainFile"), QStringLiteral("不是普通文件")))};
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    QFile source;
    QFile out(to);
    const QString copyFailed = LangStr(QStringLiteral("RestoreCopyFailed"), QStringLiteral("无法复制备份文件: ")) + shownName;
    if (!source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(in);
        return RError {copyFailed};
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return RError {copyFailed};
    for (;;) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            return RError {copyFailed + QStringLiteral(" (") + out.errorString() + QLatin1Char(')')};
    }
    if (source.error() != QFileDevice::NoError || !out.flush() || ::fsync(out.handle()) != 0)
        return RError {copyFailed};
    return {};
}

// A copy of the file in place beside it under another name (same file system), for the
// file systems without hard links.
bool LinkOrCopy(const QString &from, const QString &to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (!QFile::copy(from, to))
        return false;
    QFile copy(to);
    return copy.open(QIODevice::ReadWrite) && ::fsync(copy.handle()) == 0;
}

void SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString DayStamp(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

// The daily copies of the database file, oldest first (the date in the name sorts them).
QStringList DailyCopies(const QString &databaseFile)
{
    const QString base = QFileInfo(databaseFile).completeBaseName();
    const QRegularExpression daily(QStringLiteral("^") + QRegularExpression::escape(base)
                                   + QStringLiteral("-\\d{8}\\.db$"));
    QStringList files;
    const QDir dir(LocalBackupFolder(databaseFile));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (daily.match(name).hasMatch())
            files << dir.filePath(name);
    return files;
}

TStatus EnsureOwnerFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return RError {SystemError(folder)};
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return {};
}

} // namespace

TStatus CreateOwnerOnlyFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return RError {SystemError(path)};
    ::close(fd);
    return {};
}

TStatus CheckLocalBackup(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return RError {NotABackup(file, QString())};
    if (const TStatus head = CheckHeader(file); !head)
        return head;
    TPrivateSqlite link(file, true);
    if (!link.IsOpen())
        return RError {NotABackup(file, link.Error())};
    QSqlQuery check(link.Db());
    if (!check.exec(QStringLiteral("pragma integrity_check")))
        return RError {NotABackup(file, check.lastError().text().trimmed())};
    QStringList problems;
    while (check.next())
        problems << check.value(0).toString();
    check.finish();
    if (problems != QStringList {QStringLiteral("ok")})
        return RError {NotABackup(file, problems.mid(0, 3).join(QStringLiteral("; ")))};
    const auto shape = ShapeOf(link.Db());
    if (!shape)
        return RError {NotABackup(file, shape.error())};
    const TSchemaShape &wanted = ProgramShape();
    for (auto t = wanted.cbegin(); t != wanted.cend(); ++t) {
        const auto found = shape.value().find(t.key());
        const QSet<QString> have = found == shape.value().cend() ? QSet<QString> {} : *found;
        if (found == shape.value().cend() || !have.contains(t.value()))
            return RError {NotABackup(
                file, LangStr(QStringLiteral("BackupWrongSchema"), QStringLiteral("不是本程序的数据库")) + QStringLiteral(": ")
                    + t.key())};
    }
    return {};
}

QString LocalBackupFolder(const QString &databaseFile)
{
    return QFileInfo(databaseFile).absolutePath() + QStringLiteral("/Backup");
}

TLocalBackup::TLocalBackup(TDataSystem &data)
    : FData(data)
{
}

QString TLocalBackup::DatabaseFile() const
{
    return FData.SessionDBType() == DBTYPE_LOCAL ? FData.SessionLocalFile() : QString();
}

namespace {

// The copy of src into target by a VACUUM INTO on db: it grows beside its target and takes
// the target's name only once it is sound.
TStatus VacuumInto(const QString &src, const QString &target,
                   const std::function<TStatus(const QString &tmp)> &vacuum)
{
    const QString absTarget = QFileInfo(target).absoluteFilePath();
    if (absTarget == QFileInfo(src).absoluteFilePath())
        return RError {LangStr(QStringLiteral("BackupOverDatabase"), QStringLiteral("不能备份到正在使用的数据库文件: "))
                       + absTarget};
    const QString tmp = absTarget + QStringLiteral(".part");
    RemoveWithSidecars(tmp);
    if (const TStatus made = CreateOwnerOnlyFile(tmp); !made)
        return made;
    // One statement reads one snapshot: writers on other connections go on meanwhile.
    if (const TStatus copied = vacuum(tmp); !copied) {
        RemoveWithSidecars(tmp);
        return copied;
    }
    if (const TStatus sound = CheckLocalBackup(tmp); !sound) {
        RemoveWithSidecars(tmp);
        return sound;
    }
    if (!RenameFile(tmp, absTarget)) {
        const TStatus failed = RError {SystemError(absTarget)};
        RemoveWithSidecars(tmp);
        return failed;
    }
    return {};
}

} // namespace

TStatus BackupLocalFile(const QString &databaseFile, const QString &target)
{
    return VacuumInto(databaseFile, target, [&databaseFile](const QString &tmp) -> TStatus {
        TPrivateSqlite link(databaseFile, false);
        if (!link.IsOpen())
            return RError {link.Error()};
        QSqlQuery q(link.Db());
        q.prepare(QStringLiteral("vacuum into :Target"));
        q.bindValue(QStringLiteral(":Target"), tmp);
        if (!q.exec())
            return RError {q.lastError().text().trimmed()};
        return {};
    });
}

TStatus TLocalBackup::Backup(const QString &target)
{
    const QString src = DatabaseFile();
    if (src.isEmpty())
        return RError {LangStr(QStringLiteral("BackupOnlyLocal"), QStringLiteral("只能备份本地数据库文件"))};
    if (const TStatus open = FData.EnsureOpen(); !open)
        return open;
    return VacuumInto(src, target, [this](const QString &tmp) -> TStatus {
        auto q = TDataSystemConfig::Exec(FData.Connection(), FData.Dialect(), QStringLiteral("vacuum into :Target"),
                                         {{QStringLiteral("Target"), tmp}});
        if (!q)
            return q.failure();
        q.value().finish();
        return {};
    });
}

TStatus TLocalBackup::Restore(const QString &backup, QString *keptAside)
{
    const QString current = DatabaseFile();
    if (current.isEmpty())
        return RError {LangStr(QStringLiteral("BackupOnlyLocal"), QStringLiteral("只能备份本地数据库文件"))};
    if (!QFileInfo(backup).isFile())
        return RError {NotABackup(backup, LangStr(QStringLiteral("BackupNotPlainFile"), QStringLiteral("不是普通文件")))};
    const QString folder = LocalBackupFolder(current);
    if (const TStatus made = EnsureOwnerFolder(folder); !made)
        return made;

    // The file that goes in place is a private copy, checked after it was copied: the
    // chosen file may change or vanish meanwhile without harm. It lies beside the database
    // so that the names can be exchanged.
    const QString incoming = current + QStringLiteral(".restore");
    RemoveWithSidecars(incoming);
    if (const TStatus made = CreateOwnerOnlyFile(incoming); !made)
        return RError {LangStr(QStringLiteral("RestoreCopyFailed"), QStringLiteral("无法复制备份文件: ")) + backup};
    if (const TStatus copied = CopyPlainFile(backup, incoming, backup); !copied) {
        RemoveWithSidecars(incoming);
        return copied;
    }
    if (const TStatus sound = CheckLocalBackup(incoming); !sound) {
        RemoveWithSidecars(incoming);
        // The check names the working copy; the operator chose the backup.
        return RError {QString(sound.error()).replace(incoming, backup)};
    }

    FData.CloseConnection();
    const QString inUse = LangStr(QStringLiteral("CampDataBaseInUse"), QStringLiteral("数据库文件正被其它程序使用: ")) + current;
    // Another program holding the file keeps a write-ahead log that belongs to it.
    if (QFileInfo(current + QStringLiteral("-wal")).size() > 0) {
        RemoveWithSidecars(incoming);
        FData.EnsureOpen();
        return RError {inUse};
    }
    // A name no earlier restore took: a kept file is never replaced.
    const QString stem = folder + QLatin1Char('/') + QFileInfo(current).completeBaseName()
        + QStringLiteral("-before-restore-") + Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem + QStringLiteral(".db");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QStringLiteral("-%1.db").arg(n);
    const QByteArray currentName = QFile::encodeName(current);
    const QByteArray incomingName = QFile::encodeName(incoming);
    const auto failed = [&](const QString &why) -> TStatus {
        RemoveWithSidecars(incoming);
        FData.EnsureOpen();
        return RError {why};
    };
    const auto step = [](const QString &name) {
        if (RestoreStepHook())
            RestoreStepHook()(name);
    };

    // Step one leaves the database file whole: either the names are exchanged in one step
    // (the old file now under the working name), or the old file gets a second name in the
    // backup folder.
    if (RestoreExchangeAllowed()
        && ::renameat2(AT_FDCWD, incomingName.constData(), AT_FDCWD, currentName.constData(), RENAME_EXCHANGE) == 0) {
        step(QStringLiteral("exchanged"));
        // Step two: the old file goes into the backup folder under its kept name.
        if (!RenameFile(incoming, aside)) {
            if (!LinkOrCopy(incoming, aside)) {
                // Exchange back: nothing changed.
                ::renameat2(AT_FDCWD, incomingName.constData(), AT_FDCWD, currentName.constData(), RENAME_EXCHANGE);
                return failed(SystemError(folder));
            }
            QFile::remove(incoming);
        }
    } else {
        if (!LinkOrCopy(current, aside))
            return failed(SystemError(folder));
        SyncFolder(folder);
        step(QStringLiteral("linked"));
        // Step two: one rename puts the new file in place of the old.
        if (!RenameFile(incoming, current)) {
            QFile::remove(aside);
            return failed(SystemError(current));
        }
    }
    SyncFolder(QFileInfo(current).absolutePath());
    SyncFolder(folder);
    // The old file's shared-memory index and empty log must not be taken for the new file's.
    QFile::remove(current + QStringLiteral("-wal"));
    QFile::remove(current + QStringLiteral("-shm"));
    QFile::remove(current + QStringLiteral("-journal"));
    RemoveWithSidecars(incoming);
    if (const TStatus reopened = FData.EnsureOpen(); !reopened) {
        // Back to the old file, which the backup folder holds whole.
        FData.CloseConnection();
        const bool back = LinkOrCopy(aside, incoming) && RenameFile(incoming, current);
        RemoveWithSidecars(incoming);
        FData.EnsureOpen();
        return RError {reopened.error() + (back ? QString() : QStringLiteral("; ") + SystemError(current))};
    }
    if (keptAside)
        *keptAside = aside;
    return {};
}

void TLocalBackup::SetRestoreStepHookForTest(std::function<void(const QString &)> hook)
{
    RestoreStepHook() = std::move(hook);
}

void TLocalBackup::SetRestoreExchangeForTest(bool allowed)
{
    RestoreExchangeAllowed() = allowed;
}

QStringList TLocalBackup::AutoBackups() const
{
    const QString current = DatabaseFile();
    return current.isEmpty() ? QStringList() : DailyCopies(current);
}

TResult<QString> TLocalBackup::AutoBackup(int keep, const QDate &today, bool refresh)
{
    const QString current = DatabaseFile();
    if (current.isEmpty())
        return QString();
    return AutoBackupLocalFile(current, keep, today, refresh);
}

TResult<QString> AutoBackupLocalFile(const QString &databaseFile, int keep, const QDate &today, bool refresh)
{
    if (databaseFile.isEmpty() || keep <= 0)
        return QString();
    const QString folder = LocalBackupFolder(databaseFile);
    if (const TStatus made = EnsureOwnerFolder(folder); !made)
        return made.failure();
    const QString target = folder + QLatin1Char('/') + QFileInfo(databaseFile).completeBaseName() + QLatin1Char('-')
        + DayStamp(today) + QStringLiteral(".db");
    const QFileInfo day(target);
    bool due = !day.exists();
    if (!due && refresh) {
        // Changed since the copy began: the file or its write-ahead log written later.
        const QDateTime copied = day.lastModified();
        const QFileInfo db(databaseFile);
        const QFileInfo wal(databaseFile + QStringLiteral("-wal"));
        due = db.lastModified() > copied || (wal.exists() && wal.size() > 0 && wal.lastModified() > copied);
    }
    QString made;
    if (due) {
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        if (const TStatus copied = BackupLocalFile(databaseFile, target); !copied)
            return copied.failure();
        // The copy holds what was written before it began: later writes are newer than it.
        QFile copy(target);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(started, QFileDevice::FileModificationTime);
        made = target;
    }
    QStringList files = DailyCopies(databaseFile);
    while (files.size() > keep)
        QFile::remove(files.takeFirst());
    return made;
}

RAutoBackupStatus LastAutoBackup()
{
    return AutoBackupStatus();
}

void SetLastAutoBackup(const RAutoBackupStatus &status)
{
    AutoBackupStatus() = status;
}

TAutoBackupTask::TAutoBackupTask(QObject *parent)
    : QObject(parent)
{
}

TAutoBackupTask::~TAutoBackupTask()
{
    Wait();
}

bool TAutoBackupTask::Running() const
{
    return FThread && !FThread->isFinished();
}

bool TAutoBackupTask::Start(const QString &databaseFile, int keep, const QDate &today, bool refresh)
{
    if (Running())
        return false;
    Wait();
    FThread = QThread::create([this, databaseFile, keep, today, refresh] {
        const TResult<QString> r = AutoBackupLocalFile(databaseFile, keep, today, refresh);
        FOk = r.ok();
        FText = r.ok() ? r.value() : r.error();
    });
    FThread->setObjectName(QStringLiteral("LumoraAutoBackup"));
    QThread *thread = FThread;
    connect(thread, &QThread::finished, this, [this, thread] {
        if (thread != FThread)
            return;
        emit Finished(FOk, FText);
    }, Qt::QueuedConnection);
    FThread->start(QThread::LowPriority);
    return true;
}

void TAutoBackupTask::Wait()
{
    if (!FThread)
        return;
    FThread->wait();
    QThread *done = FThread;
    FThread = nullptr;
    // The queued Finished of a copy waited for here is not delivered: the caller has waited.
    done->deleteLater();
}
