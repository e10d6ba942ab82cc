#include "ULocalBackup.h"

#include "UAllLanguage.h"
#include "UClock.h"
#include "UDataConn.h"
#include "ULocalDatabase.h"

#include <QAtomicInt>
#include <QDir>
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

QString DayStamp(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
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

TStatus TLocalBackup::Backup(const QString &target)
{
    const QString src = DatabaseFile();
    if (src.isEmpty())
        return RError {LangStr(QStringLiteral("BackupOnlyLocal"), QStringLiteral("只能备份本地数据库文件"))};
    if (const TStatus open = FData.EnsureOpen(); !open)
        return open;
    const QString absTarget = QFileInfo(target).absoluteFilePath();
    if (absTarget == QFileInfo(src).absoluteFilePath())
        return RError {LangStr(QStringLiteral("BackupOverDatabase"), QStringLiteral("不能备份到正在使用的数据库文件: "))
                       + absTarget};
    // The copy grows beside its target and takes the target's name only once it is sound.
    const QString tmp = absTarget + QStringLiteral(".part");
    RemoveWithSidecars(tmp);
    if (const TStatus made = CreateOwnerOnlyFile(tmp); !made)
        return made;
    // One statement reads one snapshot: writers on other connections go on meanwhile.
    auto q = TDataSystemConfig::Exec(FData.Connection(), FData.Dialect(), QStringLiteral("vacuum into :Target"),
                                     {{QStringLiteral("Target"), tmp}});
    if (!q) {
        RemoveWithSidecars(tmp);
        return q.failure();
    }
    q.value().finish();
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

TStatus TLocalBackup::Restore(const QString &backup, QString *keptAside)
{
    const QString current = DatabaseFile();
    if (current.isEmpty())
        return RError {LangStr(QStringLiteral("BackupOnlyLocal"), QStringLiteral("只能备份本地数据库文件"))};
    const QString folder = LocalBackupFolder(current);
    if (const TStatus made = EnsureOwnerFolder(folder); !made)
        return made;

    // The file that goes in place is a private copy, checked after it was copied: the
    // chosen file may change or vanish meanwhile without harm.
    const QString incoming = current + QStringLiteral(".restore");
    RemoveWithSidecars(incoming);
    if (const TStatus made = CreateOwnerOnlyFile(incoming); !made)
        return made;
    {
        QFile in(backup);
        QFile out(incoming);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            RemoveWithSidecars(incoming);
            return RError {NotABackup(backup, in.errorString())};
        }
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
                RemoveWithSidecars(incoming);
                return RError {SystemError(incoming)};
            }
        }
        if (!out.flush() || ::fsync(out.handle()) != 0) {
            RemoveWithSidecars(incoming);
            return RError {SystemError(incoming)};
        }
    }
    if (const TStatus sound = CheckLocalBackup(incoming); !sound) {
        RemoveWithSidecars(incoming);
        return RError {NotABackup(backup, sound.error())};
    }

    FData.CloseConnection();
    // Another program holding the file keeps a write-ahead log that belongs to it.
    if (QFileInfo(current + QStringLiteral("-wal")).size() > 0) {
        RemoveWithSidecars(incoming);
        FData.EnsureOpen();
        return RError {LangStr(QStringLiteral("CampDataBaseInUse"), QStringLiteral("数据库文件正被其它程序使用: "))
                       + current};
    }
    const QString aside = folder + QLatin1Char('/') + QFileInfo(current).completeBaseName()
        + QStringLiteral("-before-restore-") + Now().toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".db");
    if (!RenameFile(current, aside)) {
        const TStatus failed = RError {SystemError(aside)};
        RemoveWithSidecars(incoming);
        FData.EnsureOpen();
        return failed;
    }
    QFile::remove(current + QStringLiteral("-shm"));
    const auto putBack = [&](const QString &why) -> TStatus {
        QFile::remove(current);
        RenameFile(aside, current);
        RemoveWithSidecars(incoming);
        FData.EnsureOpen();
        return RError {why};
    };
    if (!RenameFile(incoming, current))
        return putBack(SystemError(current));
    // What the read-only check of a copy in WAL mode may have left beside it holds nothing.
    QFile::remove(incoming + QStringLiteral("-shm"));
    QFile::remove(incoming + QStringLiteral("-wal"));
    if (const TStatus reopened = FData.EnsureOpen(); !reopened)
        return putBack(reopened.error());
    if (keptAside)
        *keptAside = aside;
    return {};
}

QStringList TLocalBackup::AutoBackups() const
{
    const QString current = DatabaseFile();
    if (current.isEmpty())
        return {};
    const QString base = QFileInfo(current).completeBaseName();
    const QRegularExpression daily(QStringLiteral("^") + QRegularExpression::escape(base)
                                   + QStringLiteral("-\\d{8}\\.db$"));
    QStringList files;
    const QDir dir(LocalBackupFolder(current));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (daily.match(name).hasMatch())
            files << dir.filePath(name);
    return files; // the date in the name sorts them oldest first
}

TResult<QString> TLocalBackup::AutoBackup(int keep, const QDate &today)
{
    const QString current = DatabaseFile();
    if (current.isEmpty() || keep <= 0)
        return QString();
    if (const TStatus made = EnsureOwnerFolder(LocalBackupFolder(current)); !made)
        return made.failure();
    const QString target = LocalBackupFolder(current) + QLatin1Char('/') + QFileInfo(current).completeBaseName()
        + QLatin1Char('-') + DayStamp(today) + QStringLiteral(".db");
    QString made;
    if (!QFileInfo::exists(target)) {
        if (const TStatus copied = Backup(target); !copied)
            return copied.failure();
        made = target;
    }
    QStringList files = AutoBackups();
    while (files.size() > keep)
        QFile::remove(files.takeFirst());
    return made;
}
