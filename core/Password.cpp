/*
 * Hashes passwords with libsodium and checks typed ones, comparing as plain text when the stored
 * value has no Argon2 prefix.
 */
#include "core/Password.h"

#include <sodium.h>
#include <stdexcept>

namespace password {

namespace {
void ensureInit()
{
    // Runs once; sodium_init() returns 1 when already initialised, so only a negative result is a
    // failure.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium failed to initialise");
}
}  // namespace

bool isHash(const QString &stored)
{
    return stored.startsWith(QStringLiteral("$argon2id$")) || stored.startsWith(QStringLiteral("$argon2i$"));
}

QString hash(const QString &plain)
{
    ensureInit();
    const QByteArray p = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output string carries its own salt and cost settings, so hashing the same password twice
    // gives different strings, and checking needs nothing else stored.
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool matches(const QString &typed, const QString &stored)
{
    if (!isHash(stored))
        return typed == stored;
    ensureInit();
    const QByteArray p = typed.toUtf8();
    const QByteArray s = stored.toLatin1();
    return crypto_pwhash_str_verify(s.constData(), p.constData(), quint64(p.size())) == 0;
}

}  // namespace password
