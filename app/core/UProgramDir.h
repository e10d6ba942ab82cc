#pragma once
// The program folder and the data folder. A build or a portable copy keeps its INI files,
// language and style folders, photos and the local database beside the executable; an
// installed program (read-only, or laid out as <prefix>/bin beside <prefix>/share/lumora)
// keeps them in the user's data folder instead. DataDir() alone decides which.

#include "UResult.h"

#include <QString>

// Folder of the executable with a trailing '/'.
QString ProgramDir();

// Folder of the installed read-only resources, <program folder>/../share/lumora/.
QString InstalledShareDir();

// True for a program laid out as installed: its folder beside <prefix>/share/lumora.
bool IsInstalledProgram();

// A read-only resource shipped with the program (language files, ChinaReader/...): the file
// beside the program when it is there, else the one in the installed share folder.
QString ProgramResource(const QString &relative);

// Folder of every file the program writes (Config.ini, DataConfig.ini, icLanguage/,
// icConfig/, Stype/, the local database, photos, backups), with a trailing '/'. Decided and
// prepared once per process; follows SetProgramDirForTest.
QString DataDir();

// True when DataDir() created the user's data folder during this start (the first start of
// an installed program for this user).
bool DataDirIsNew();

// The rule behind DataDir(), for a program in programDir: programDir itself when it is
// writable and not an installed layout, else <dataHome>/Lumora/. Both with a trailing '/'.
QString DataDirFor(const QString &programDir, const QString &dataHome);

// Makes the user's data folder (owner-only) when missing and copies into it every file of
// defaultsDir that it lacks; a user's own files are never replaced. The value: the folder was
// created now.
TResult<bool> PrepareDataDir(const QString &dataDir, const QString &defaultsDir);

// Points ProgramDir() and DataDir() at another folder (tests); an empty text restores them.
void SetProgramDirForTest(const QString &dir);
