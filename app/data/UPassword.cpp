/*
 * Hashes and checks user passwords with libsodium's crypto_pwhash string format at its interactive
 * limits. HashPassword gives the self-describing string to store; VerifyPassword accepts such a
 * string or an older plain-text value and sets needsRehash when the stored value should be
 * replaced by a new hash. Both fail when the library cannot start.
 */
#include "UPassword.h"

#include <QByteArray>

#include <sodium.h>

namespace {

bool SodiumReady()
{
    // sodium_init runs once and its result is cached; 1 (already started) also counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

TResult<QString> HashPassword(const QString &password)
{
    if (!SodiumReady())
        return RError {QStringLiteral("the password library could not start")};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return RError {QStringLiteral("not enough memory to hash the password")};
    // The output is a NUL-terminated ASCII string, read up to the NUL.
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored)
{
    // A hash string must also leave room for the NUL within crypto_pwhash_STRBYTES.
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX))
        && stored.size() < crypto_pwhash_STRBYTES;
}

bool VerifyPassword(const QString &stored, const QString &password, bool *needsRehash)
{
    if (needsRehash)
        *needsRehash = false;
    if (!SodiumReady())
        return false;
    const QByteArray given = password.toUtf8();
    if (IsPasswordHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        if (crypto_pwhash_str_verify(hash.constData(), given.constData(),
                                     static_cast<unsigned long long>(given.size()))
            != 0)
            return false;
        // True when the stored hash was made with limits other than the current interactive ones.
        if (needsRehash)
            *needsRehash
                = crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                 crypto_pwhash_MEMLIMIT_INTERACTIVE)
                != 0;
        return true;
    }
    // An earlier plain-text value: exact match, without an early exit on the first difference.
    const QByteArray plain = stored.toUtf8();
    if (plain.size() != given.size())
        return false;
    // Two empty values count as a match, so an empty stored value accepts only an empty password.
    if (!plain.isEmpty()
        && sodium_memcmp(plain.constData(), given.constData(), static_cast<size_t>(plain.size())) != 0)
        return false;
    // A plain-text match always asks the caller to store a real hash.
    if (needsRehash)
        *needsRehash = true;
    return true;
}
