#include "UProgramDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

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
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QStringLiteral("./");
    return QFileInfo(QFile::decodeName(QByteArray(buf, n))).absolutePath();
}

} // namespace

QString ProgramDir()
{
    {
        QMutexLocker locker(&OverrideLock);
        if (!Override.isEmpty())
            return Override;
    }
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    static const QString exeDir = WithSlash(ExecutableDir());
    return exeDir;
}

void SetProgramDirForTest(const QString &dir)
{
    QMutexLocker locker(&OverrideLock);
    Override = dir.isEmpty() ? QString() : WithSlash(dir);
}
