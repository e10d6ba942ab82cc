/*
 * Gives case-insensitive INI access over a parsed TIniText that is kept in memory and parsed again
 * only when the file on disk changes. Every public method takes the cache mutex before doing
 * anything else. Reads go through FreshText, which compares a stat snapshot of the path with the
 * one taken at the last load. Writes go through Modify: it refreshes the text, lets a callback
 * edit it, and if the callback reports a change, replaces the whole file through QSaveFile. It
 * then stores the new stamp, so the process's own write is not parsed again.
 */
#include "UIniFile.h"

#include "UIniText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

// What identifies one version of the file on disk. A write through this class replaces the
// file by rename, so the inode alone already tells our own writes apart.
struct RFileStamp {
    // A failed stat and a path that is not a regular file both give the default stamp, so two
    // readings of a missing file compare equal and the empty text stays cached.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    // Both times are compared to the nanosecond, so two same-size edits within one second still
    // differ wherever the file system keeps finer times.
    timespec mtime {};
    timespec ctime {};

    bool operator==(const RFileStamp &o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size
            && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec
            && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// stat follows symbolic links, so the stamp describes the file a link points to.
RFileStamp StampOf(const QByteArray &path)
{
    RFileStamp stamp;
    struct stat st { };
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime = st.st_mtim;
    stamp.ctime = st.st_ctim;
    return stamp;
}

// On failure *out is left as it was; ReadInteger relies on this to fall back to def. Examples: "
// 42 " gives 42, "0x1F" gives 31, and "12abc" fails.
bool ParseInt(const QString &text, int *out)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Colours are 32-bit patterns: 0xFF000005 is a valid (negative) value.
        const uint v = t.mid(2).toUInt(&ok, 16);
        if (ok)
            *out = static_cast<int>(v);
        return ok;
    }
    // A signed hex text such as "-0x5" does not match the prefix check and fails here as a decimal
    // number.
    const int v = t.toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

// A line break inside a value would start a new line in the file and could forge keys.
QString OneLine(const QString &value)
{
    // Each CR and each LF becomes one space, so "a\r\nb" is stored as "a  b" with two spaces.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

// The state sits behind a unique_ptr so that the type can stay private to this file and TIniFile
// can be moved. The mutex guards every other field. An empty createPermissions means that none are
// applied.
struct TIniFile::TCache {
    QMutex lock;
    QByteArray path;
    RFileStamp stamp;
    bool loaded = false;
    TIniText text;
    QFileDevice::Permissions createPermissions;
};

TIniFile::TIniFile(QString fileName)
    : FFileName(std::move(fileName))
    , FCache(std::make_unique<TCache>())
{
    // The path is encoded once into the local file-name encoding, for use by stat.
    FCache->path = QFile::encodeName(FFileName);
}

TIniFile::~TIniFile() = default;
// A moved-from object holds a null FCache, so after the move only assignment or destruction may be
// used on it.
TIniFile::TIniFile(TIniFile &&) noexcept = default;
TIniFile &TIniFile::operator=(TIniFile &&) noexcept = default;

void TIniFile::SetCreatePermissions(QFileDevice::Permissions permissions)
{
    QMutexLocker locker(&FCache->lock);
    FCache->createPermissions = permissions;
}

// The caller must hold the lock. The cache can be changed from a const method because const
// applies only to the pointer, not to the TCache. If the file exists but cannot be opened, the
// text becomes empty under the new stamp, and reads give defaults until the file changes again.
const TIniText &TIniFile::FreshText() const
{
    TCache &c = *FCache;
    const RFileStamp now = StampOf(c.path);
    if (c.loaded && now == c.stamp)
        return c.text;
    QByteArray bytes;
    if (now.exists) {
        QFile file(FFileName);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // Empty bytes parse to a text holding only the unnamed leading section.
    c.text = TIniText::Parse(bytes);
    c.stamp = now;
    c.loaded = true;
    return c.text;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    QMutexLocker locker(&FCache->lock);
    // When a key appears more than once, FindKey gives its first occurrence in the section.
    const RIniLine *line = FreshText().FindKey(section, key);
    return line ? line->value : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    QMutexLocker locker(&FCache->lock);
    const RIniLine *line = FreshText().FindKey(section, key);
    int value = def;
    // Example: a stored "abc" fails ParseInt, so def is returned.
    if (line && ParseInt(line->value, &value))
        return value;
    return def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // Example: "0x0" reads as false and "7" as true, while "yes" does not parse and so gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString &section) const
{
    QMutexLocker locker(&FCache->lock);
    return FreshText().FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    QMutexLocker locker(&FCache->lock);
    return FreshText().FindKey(section, key) != nullptr;
}

QStringList TIniFile::ReadSections() const
{
    QMutexLocker locker(&FCache->lock);
    return FreshText().SectionNames();
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QMutexLocker locker(&FCache->lock);
    QStringList keys;
    // Comment, blank and unparsable lines have an empty key and are skipped. A duplicated key is
    // listed once for each line that holds it.
    if (const RIniSection *s = FreshText().FindSection(section))
        for (const RIniLine &line : s->lines)
            if (!line.key.isEmpty())
                keys.append(line.key);
    return keys;
}

TStatus TIniFile::Modify(const std::function<bool(TIniText &)> &change)
{
    // The lock is held across the whole read-modify-write, so two writers on one object cannot
    // interleave.
    QMutexLocker locker(&FCache->lock);
    TCache &c = *FCache;
    FreshText(); // another writer may have changed the file since we last read it
    // A callback that returns false means nothing changed; the file is left alone and success is
    // returned.
    if (!change(c.text))
        return {};

    const auto fail = [&](const QString &why) -> TStatus {
        // The callback has already edited c.text in memory, so the cache is marked stale to drop
        // those unsaved edits.
        c.loaded = false; // the cache no longer matches the disk: read it again next time
        return RError {QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(FFileName), why)};
    };
    const QFileInfo info(FFileName);
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1").arg(info.absolutePath()));

    // Written beside the original and renamed over it, so a crash never leaves half a file.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The permissions are applied only when the file was missing at the refresh just made.
    if (!c.stamp.exists && c.createPermissions)
        file.setPermissions(c.createPermissions);
    const QByteArray bytes = c.text.Serialize();
    // A short write is cancelled so the original file is left as it was, and the error text is
    // captured before cancelling.
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    // Reading the stamp again after commit lets the next FreshText treat this process's own write
    // as unchanged.
    c.stamp = StampOf(c.path);
    return {};
}

TStatus TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A name made only of blanks is refused before any file access.
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return RError {QStringLiteral("Cannot write %1: empty section or key name").arg(FFileName)};
    const QString v = OneLine(value);
    return Modify([&](TIniText &text) {
        const RIniLine *line = text.FindKey(section, key);
        // The comparison uses the sanitized value, so writing "a\nb" over a stored "a b" does
        // nothing.
        if (line && line->value == v)
            return false; // unchanged; no need to touch the disk
        text.SetValue(section, key, v);
        return true;
    });
}

TStatus TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    // A negative number is written as a decimal such as "-5", which ReadInteger parses back.
    return WriteString(section, key, QString::number(value));
}

TStatus TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

TStatus TIniFile::EraseSection(const QString &section)
{
    // Success is returned even when no section matched, because the callback's false skips the
    // write.
    return Modify([&](TIniText &text) { return text.EraseSection(section); });
}

TStatus TIniFile::DeleteKey(const QString &section, const QString &key)
{
    // The same holds here: a missing key gives success without any write.
    return Modify([&](TIniText &text) { return text.DeleteKey(section, key); });
}
