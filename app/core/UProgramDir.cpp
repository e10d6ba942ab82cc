/*
 * Finds where the program's read-only resources and its writable data live. ProgramDir takes a
 * test override first, then the running application's folder, then the target of /proc/self/exe.
 * DataDir applies DataDirFor once per process, then prepares the chosen folder by copying missing
 * defaults from the share folder, and caches the result in a function-local static. The
 * mutex-guarded override takes priority over that cache in both ProgramDir and DataDir.
 */
#include "UProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex OverrideLock;
QString Override;

QString WithSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString ExecutableDir()
{
    char buf[4096];
    // readlink does not add a terminating zero, so the length n is used instead. One byte is held
    // back from the buffer.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QStringLiteral("./");
    // This is the folder of the executable with no trailing slash; callers add the slash.
    return QFileInfo(QFile::decodeName(QByteArray(buf, n))).absolutePath();
}

QString OverrideDir()
{
    QMutexLocker locker(&OverrideLock);
    return Override;
}

QString ShareDirOf(const QString &programDir)
{
    // programDir already ends in '/', and cleanPath resolves the "..", so "/opt/x/bin/" leads to
    // "/opt/x/share/" plus the program's folder name.
    return WithSlash(QDir::cleanPath(programDir + QStringLiteral("../share/lumora")));
}

bool MakeOwnerOnlyDir(const QString &dir)
{
    // The 0700 mode is still reduced by the umask. EEXIST counts as success even when the existing
    // path is not a folder.
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST;
}

struct RDataDir {
    QString dir;
    bool created = false;
};

const RDataDir &RealDataDir()
{
    static const RDataDir data = [] {
        RDataDir d;
        const QString program = ProgramDir();
        d.dir = DataDirFor(program, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        // For a writable build or portable copy, the data folder is the program folder: nothing is
        // copied and created stays false.
        if (d.dir == program)
            return d;
        const TResult<bool> prepared = PrepareDataDir(d.dir, ShareDirOf(program) + QStringLiteral("defaults"));
        if (!prepared)
            qWarning("lumora: %s", qUtf8Printable(prepared.error()));
        // If preparation fails, the warning is printed and the folder is treated as not newly
        // created.
        d.created = prepared.valueOr(false);
        return d;
    }();
    return data;
}

} // namespace

QString ProgramDir()
{
    const QString over = OverrideDir();
    if (!over.isEmpty())
        return over;
    // Once an application object exists, its folder is used; before that, the executable's folder
    // is computed once and kept.
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    static const QString exeDir = WithSlash(ExecutableDir());
    return exeDir;
}

QString InstalledShareDir()
{
    return ShareDirOf(ProgramDir());
}

bool IsInstalledProgram()
{
    return QFileInfo(InstalledShareDir()).isDir();
}

QString ProgramResource(const QString &relative)
{
    const QString beside = ProgramDir() + relative;
    if (QFileInfo::exists(beside))
        return beside;
    const QString shared = InstalledShareDir() + relative;
    // If the file is in neither place, the path beside the program is returned, so a caller's
    // error names that path.
    return QFileInfo::exists(shared) ? shared : beside;
}

QString DataDir()
{
    const QString over = OverrideDir();
    return over.isEmpty() ? RealDataDir().dir : over;
}

bool DataDirIsNew()
{
    // With a test override, the folder never counts as new.
    return OverrideDir().isEmpty() && RealDataDir().created;
}

QString DataDirFor(const QString &programDir, const QString &dataHome)
{
    const QString program = WithSlash(programDir);
    // Run by root, every folder is writable: an installed layout alone says "installed".
    const bool writable = ::access(QFile::encodeName(program).constData(), W_OK) == 0;
    if (writable && !QFileInfo(ShareDirOf(program)).isDir())
        return program;
    return WithSlash(QDir::cleanPath(dataHome + QStringLiteral("/Lumora")));
}

TResult<bool> PrepareDataDir(const QString &dataDir, const QString &defaultsDir)
{
    const QString dir = QDir::cleanPath(dataDir);
    // Whether the folder existed beforehand decides the returned value.
    const bool existed = QFileInfo(dir).isDir();
    if (!existed) {
        const QString parent = QFileInfo(dir).absolutePath();
        // Parent folders get the default mode; only the data folder itself is made owner-only.
        if (!QDir().mkpath(parent) || !MakeOwnerOnlyDir(dir))
            return RError {QStringLiteral("cannot create the data folder %1: %2")
                               .arg(dir, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    QStringList failed;
    QDirIterator it(defaultsDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = QDir(defaultsDir).relativeFilePath(from);
        const QString to = dir + QLatin1Char('/') + relative;
        // A broken symbolic link does not count as existing, so it is tested on its own and
        // skipped rather than copied through.
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
            continue;
        // Folders below the data folder are owner-only too.
        QString sub = dir;
        // Example: for "a/b/c.ini" the folder part is "a/b", so dir/a and then dir/a/b are made. A
        // file at the top level makes no folders.
        for (const QString &part : relative.section(QLatin1Char('/'), 0, -2, QString::SectionSkipEmpty)
                                       .split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            sub += QLatin1Char('/') + part;
            MakeOwnerOnlyDir(sub);
        }
        // Each copy is made owner read/write only. A failed copy is noted and the loop goes on.
        if (QFile::copy(from, to))
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        else
            failed << to;
    }
    if (!failed.isEmpty())
        return RError {QStringLiteral("cannot copy the default files to %1").arg(failed.join(u", "))};
    // A missing defaultsDir yields no files, so the result depends only on whether the folder was
    // created.
    return !existed;
}

void SetProgramDirForTest(const QString &dir)
{
    QMutexLocker locker(&OverrideLock);
    // A non-empty folder is stored with a trailing '/'.
    Override = dir.isEmpty() ? QString() : WithSlash(dir);
}
