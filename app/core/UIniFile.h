#pragma once
// INI files in Windows profile-file form: [Section] / Key=Value, names compared without
// regard to case, every assignment written through to disk at once, everything else kept.

#include "UResult.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TIniText;

class TIniFile {
public:
    explicit TIniFile(QString fileName);
    ~TIniFile();
    TIniFile(TIniFile &&) noexcept;
    TIniFile &operator=(TIniFile &&) noexcept;

    const QString &fileName() const { return FFileName; }

    // A missing file, section or key gives the default; so does an integer that does not parse.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const; // decimal or 0x hex
    bool ReadBool(const QString &section, const QString &key, bool def) const; // true when non-zero

    // Write-through; creates the folder and the file on first write. A refused write is an
    // error value naming the file.
    TStatus WriteString(const QString &section, const QString &key, const QString &value);
    TStatus WriteInteger(const QString &section, const QString &key, int value);
    TStatus WriteBool(const QString &section, const QString &key, bool value); // 1 / 0

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const; // the keys of a section, in file order
    TStatus EraseSection(const QString &section);
    TStatus DeleteKey(const QString &section, const QString &key);

    // Permissions of a file this object creates (an existing file keeps its own). For files
    // holding secrets, e.g. owner read/write only.
    void SetCreatePermissions(QFileDevice::Permissions permissions);

private:
    struct TCache;
    const TIniText &FreshText() const; // the parsed file, reloaded when it changed; lock held
    TStatus Modify(const std::function<bool(TIniText &)> &change);

    QString FFileName;
    std::unique_ptr<TCache> FCache;
};
