#pragma once
// Test fixture: an empty temporary program folder with fresh configuration, language files
// and clock; everything is restored when it goes out of scope.

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UClock.h"
#include "UProgramDir.h"

#include <QString>
#include <QTemporaryDir>

class TTempProgramDir {
public:
    TTempProgramDir() { Reset(); }
    ~TTempProgramDir()
    {
        SetProgramDirForTest(QString());
        ResetConfigForTest();
        ResetLanguagesForTest();
        ResetClock();
    }
    TTempProgramDir(const TTempProgramDir &) = delete;
    TTempProgramDir &operator=(const TTempProgramDir &) = delete;

    // The folder, with a trailing '/'.
    QString Path() const { return FDir.path() + QLatin1Char('/'); }
    QString File(const QString &relative) const { return Path() + relative; }

    // Reads Config.ini and the language files again (after a test changed them on disk).
    void Reset()
    {
        SetProgramDirForTest(FDir.path());
        ResetConfigForTest();
        ResetLanguagesForTest();
        ResetClock();
    }

private:
    QTemporaryDir FDir;
};
