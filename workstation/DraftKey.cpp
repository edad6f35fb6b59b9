#include "workstation/DraftKey.h"

#include "platform/AppError.h"

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

void ensureSodium()
{
    if (sodium_init() < 0)
        throw platform::AppError(u"The encryption library could not be initialised."_s);
}

auto bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

} // namespace

DraftKey::DraftKey(const QString& password, const QByteArray& salt)
{
    ensureSodium();
    static_assert(SaltBytes == crypto_pwhash_SALTBYTES);
    if (salt.size() != SaltBytes)
        throw platform::AppError(u"The salt of the draft key is damaged."_s);
    m_key = static_cast<unsigned char*>(sodium_malloc(crypto_secretbox_KEYBYTES));
    if (!m_key)
        throw platform::AppError(u"There is no memory for the draft key."_s);
    QByteArray utf8 = password.toUtf8();
    const int rc = crypto_pwhash(m_key, crypto_secretbox_KEYBYTES, utf8.constData(),
                                 static_cast<unsigned long long>(utf8.size()), bytes(salt),
                                 crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                 crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    if (rc != 0) {
        sodium_free(m_key);
        throw platform::AppError(u"The draft key could not be derived (out of memory)."_s);
    }
    sodium_mprotect_readonly(m_key);
}

DraftKey::~DraftKey()
{
    sodium_free(m_key); // wipes before freeing
}

QByteArray DraftKey::randomSalt()
{
    ensureSodium();
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    randombytes_buf(salt.data(), static_cast<size_t>(salt.size()));
    return salt;
}

QByteArray DraftKey::seal(const QByteArray& plain) const
{
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, bytes(plain),
                          static_cast<unsigned long long>(plain.size()), nonce, m_key);
    return sealed;
}

bool DraftKey::open(const QByteArray& sealed, QByteArray& plain) const
{
    constexpr qsizetype header = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < header)
        return false;
    plain.resize(sealed.size() - header);
    const unsigned char* nonce = bytes(sealed);
    return crypto_secretbox_open_easy(
               reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
               static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
               m_key) == 0;
}

} // namespace workstation
