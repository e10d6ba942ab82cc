#pragma once
// Operator passwords at rest: Argon2id strings from libsodium (salted, self-describing),
// with interactive cost so that a login stays well under a second.

#include "UResult.h"

#include <QString>

// The stored form of a password.
TResult<QString> HashPassword(const QString &password);

// Whether a stored value is a hash (anything else is an earlier plain-text password).
bool IsPasswordHash(const QString &stored);

// Checks a password against a stored value, in constant time for a hash; a plain-text
// stored value is compared exactly (case-sensitive). needsRehash: the value should be
// stored again (plain text, or a hash of outdated cost).
bool VerifyPassword(const QString &stored, const QString &password, bool *needsRehash = nullptr);
