/*
 * Wraps libsodium's string-form hashing. hash() returns a self-contained string holding the
 * algorithm, limits and salt, and verify() reads those back from the stored string. Both start
 * libsodium first, and calling sodium_init again after it has succeeded is harmless.
 */
#include "platform/PasswordHash.h"

#include "platform/AppError.h"

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace platform {
namespace {
void ensureSodium()
{
    if (sodium_init() < 0)
        throw AppError(u"The password library could not be initialised."_s);
}
} // namespace

QString PasswordHash::hash(const QString& password)
{
    ensureSodium();
    QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_str writes a NUL-terminated ASCII string into this buffer, so fromLatin1 takes
    // it unchanged.
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // The UTF-8 copy of the password is wiped before rc is checked, so it is cleared on failure as
    // well.
    sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    if (rc != 0)
        throw AppError(u"The password could not be hashed (out of memory)."_s);
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString& storedHash, const QString& password)
{
    ensureSodium();
    const QByteArray stored = storedHash.toLatin1();
    QByteArray utf8 = password.toUtf8();
    // An empty stored hash fails at once, without calling the library.
    const bool ok = !stored.isEmpty() &&
                    crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                             static_cast<unsigned long long>(utf8.size())) == 0;
    sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    return ok;
}

} // namespace platform
