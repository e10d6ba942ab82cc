#pragma once
// Creation of the empty local database file from the schema script built into the program.

#include "UResult.h"

#include <QString>
#include <QStringList>

// The SQLite schema script (db/sqlite.sql), embedded at build time.
QString LocalSchemaScript();

// Splits a script into statements at the semicolons outside quotes and comments.
QStringList SplitSqlScript(const QString &script);

// Creates the database at path with the schema, the administrator and the predefined
// permission 1 when no file is there (owner-only permissions); leaves an existing file alone
// (created = false). The file appears complete or not at all. defaultAccessName names
// permission 1 (the program passes its language text DefaultAccess); empty keeps the
// script's "默认权限".
TResult<bool> CreateLocalDatabase(const QString &path, const QString &defaultAccessName = QString());
