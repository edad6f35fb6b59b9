/*
 * Holds one nurse's draft key in libsodium's guarded memory as three key-sized parts in a row: the
 * Argon2id key from the password, then two subkeys derived from it, one for sealing and one for
 * naming. derive() fills all three and leaves the block read-only, wipe() zeroes it and makes it
 * unreadable, and m_held tells the other members whether the parts may be used. seal() and open()
 * use the sealing subkey with XChaCha20-Poly1305, openFirstForm() uses the password key with
 * crypto_secretbox, and name() makes a keyed BLAKE2b hash with the naming subkey.
 */
#include "workstation/DraftKey.h"

#include "platform/AppError.h"

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

constexpr size_t KeyBytes = crypto_secretbox_KEYBYTES;
// The password's key (kept only for drafts of the first form), then one subkey per use, so
// no key serves two algorithms.
enum Part
{
    // Each value indexes a part of the block; Sealing and Naming also serve as the KDF subkey ids.
    // With Parts = 3, the block is 3 × 32 = 96 bytes.
    Derived,
    Sealing,
    Naming,
    Parts
};
// Part of every subkey's derivation: a different context gives different subkeys, and boxes sealed
// earlier would no longer open.
constexpr char KdfContext[crypto_kdf_CONTEXTBYTES + 1] = "ARdrafts";
// 16 hash bytes give names of 32 hex characters.
constexpr size_t NameBytes = 16;

// One key size serves every use, so part() can step through the block by KeyBytes.
static_assert(KeyBytes == crypto_kdf_KEYBYTES && KeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

void ensureSodium()
{
    // sodium_init returns 1 when it has already run, so calling it before each use is harmless;
    // only a negative result is a failure.
    if (sodium_init() < 0)
        throw platform::AppError(u"The encryption library could not be initialised."_s);
}

auto bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

auto writable(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

} // namespace

DraftKey::DraftKey(const QString& password, const QByteArray& salt)
{
    ensureSodium();
    // Guarded memory that sodium_free releases in the destructor.
    m_key = static_cast<unsigned char*>(sodium_malloc(KeyBytes * Parts));
    if (!m_key)
        throw platform::AppError(u"There is no memory for the draft key."_s);
    try {
        // The destructor does not run for a constructor that throws, so the block is freed here
        // before the error passes on.
        derive(password, salt);
    } catch (...) {
        sodium_free(m_key);
        throw;
    }
}

DraftKey::~DraftKey()
{
    sodium_free(m_key); // wipes before freeing
}

unsigned char* DraftKey::part(int index) const
{
    // E.g. Naming (2) starts at byte 64 of the block.
    return m_key + KeyBytes * static_cast<size_t>(index);
}

void DraftKey::derive(const QString& password, const QByteArray& salt)
{
    static_assert(SaltBytes == crypto_pwhash_SALTBYTES);
    if (salt.size() != SaltBytes)
        throw platform::AppError(u"The salt of the draft key is damaged."_s);
    // Clearing first means a derive that fails leaves no old key and m_held false.
    wipe();
    // The block is unreadable after wipe(), so it must be opened before the hash can write into
    // it.
    sodium_mprotect_readwrite(m_key);
    QByteArray utf8 = password.toUtf8();
    const int rc = crypto_pwhash(
        part(Derived), KeyBytes, utf8.constData(), static_cast<unsigned long long>(utf8.size()), bytes(salt),
        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    // The password's UTF-8 copy is zeroed whether or not the hash succeeded.
    sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    if (rc != 0) {
        wipe();
        throw platform::AppError(u"The draft key could not be derived (out of memory)."_s);
    }
    // Both subkeys come from the password key with their own ids, so neither equals it or the
    // other.
    crypto_kdf_derive_from_key(part(Sealing), KeyBytes, Sealing, KdfContext, part(Derived));
    crypto_kdf_derive_from_key(part(Naming), KeyBytes, Naming, KdfContext, part(Derived));
    // Read-only between derivations; m_held is set only once all three parts are written.
    sodium_mprotect_readonly(m_key);
    m_held = true;
}

void DraftKey::wipe()
{
    // The block may be read-only or unreadable, so it is opened for writing before zeroing.
    sodium_mprotect_readwrite(m_key);
    sodium_memzero(m_key, KeyBytes * Parts);
    sodium_mprotect_noaccess(m_key);
    m_held = false;
}

void DraftKey::requireHeld() const
{
    if (!m_held)
        throw platform::AppError(
            u"The workstation is locked: unsaved entries are kept again after unlocking."_s);
}

QByteArray DraftKey::randomSalt()
{
    ensureSodium();
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    randombytes_buf(salt.data(), static_cast<size_t>(salt.size()));
    return salt;
}

QByteArray DraftKey::seal(const QByteArray& plain, const QByteArray& associated) const
{
    requireHeld();
    constexpr qsizetype nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // Nonce (24 bytes), then ciphertext, then tag (16 bytes); e.g. a 100-byte plain gives a
    // 140-byte box.
    QByteArray sealed(nonceBytes + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES,
                      Qt::Uninitialized);
    unsigned char* nonce = writable(sealed);
    // A fresh random nonce for each box, carried in the box itself so that open() can read it
    // back.
    randombytes_buf(nonce, nonceBytes);
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + nonceBytes, nullptr, bytes(plain), static_cast<unsigned long long>(plain.size()),
        bytes(associated), static_cast<unsigned long long>(associated.size()), nullptr, nonce, part(Sealing));
    return sealed;
}

// Room in `plain` for what `sealed` holds after its nonce and MAC; false when it cannot be a box
// or there is no key to open it with.
bool DraftKey::makeRoom(const QByteArray& sealed, qsizetype overhead, QByteArray& plain) const
{
    // A wiped key gives false here instead of the AppError that seal() and name() throw.
    if (!m_held || sealed.size() < overhead)
        return false;
    // E.g. a 140-byte box less 40 bytes of nonce and tag leaves room for 100.
    plain.resize(sealed.size() - overhead);
    return true;
}

bool DraftKey::open(const QByteArray& sealed, const QByteArray& associated, QByteArray& plain) const
{
    constexpr qsizetype nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    if (!makeRoom(sealed, nonceBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES, plain))
        return false;
    const unsigned char* nonce = bytes(sealed);
    // The ciphertext and its tag follow the nonce; the associated data must be the same bytes
    // given to seal().
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               writable(plain), nullptr, nullptr, nonce + nonceBytes,
               static_cast<unsigned long long>(sealed.size() - nonceBytes), bytes(associated),
               static_cast<unsigned long long>(associated.size()), nonce, part(Sealing)) == 0;
}

bool DraftKey::openFirstForm(const QByteArray& sealed, QByteArray& plain) const
{
    constexpr qsizetype nonceBytes = crypto_secretbox_NONCEBYTES;
    if (!makeRoom(sealed, nonceBytes + crypto_secretbox_MACBYTES, plain))
        return false;
    const unsigned char* nonce = bytes(sealed);
    // The password key itself, the part that derive() keeps for boxes of this form.
    return crypto_secretbox_open_easy(writable(plain), nonce + nonceBytes,
                                      static_cast<unsigned long long>(sealed.size() - nonceBytes), nonce,
                                      part(Derived)) == 0;
}

QString DraftKey::name(const QByteArray& text) const
{
    requireHeld();
    QByteArray hash(NameBytes, Qt::Uninitialized);
    crypto_generichash(writable(hash), NameBytes, bytes(text), static_cast<unsigned long long>(text.size()),
                       part(Naming), KeyBytes);
    // The hex of 16 bytes: 32 characters.
    return QString::fromLatin1(hash.toHex());
}

} // namespace workstation
