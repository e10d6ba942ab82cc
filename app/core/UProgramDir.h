#pragma once
// The program folder: INI files, language and style folders and the local database live
// beside the executable.

#include <QString>

// Folder of the executable with a trailing '/'.
QString ProgramDir();

// Points ProgramDir() at another folder (tests); an empty text restores the real one.
void SetProgramDirForTest(const QString &dir);
