#pragma once

#include <QByteArray>
#include <QString>

namespace workstation {

// The key that seals one nurse's drafts, derived from her password at log-in with
// Argon2id (crypto_pwhash) and a salt kept beside the drafts. The password is never
// stored; the key lives only in locked memory, is wiped when the workstation locks or
// the key goes, and is derived again from the password at unlock.
class DraftKey final
{
public:
    static constexpr int SaltBytes = 16;

    // Throws AppError when the salt is malformed or memory runs out.
    DraftKey(const QString& password, const QByteArray& salt);
    ~DraftKey();
    DraftKey(const DraftKey&) = delete;
    DraftKey& operator=(const DraftKey&) = delete;

    // Derives the key again (after wipe()); throws as the constructor does.
    void derive(const QString& password, const QByteArray& salt);
    // Zeroes the key: until derive(), nothing can be sealed, opened or named.
    void wipe();
    bool isHeld() const { return m_held; }

    // Nonce + ciphertext + MAC of `plain`, bound to `associated` (XChaCha20-Poly1305):
    // the box opens only with the same associated data. Throws AppError when wiped.
    QByteArray seal(const QByteArray& plain, const QByteArray& associated) const;
    // False when the box was not sealed with this key and data, or was altered.
    bool open(const QByteArray& sealed, const QByteArray& associated, QByteArray& plain) const;
    // A box of the first form (crypto_secretbox, nothing bound), still read to rewrite it.
    bool openFirstForm(const QByteArray& sealed, QByteArray& plain) const;
    // A keyed hash of `text` in hex, for names that must not say what they name.
    // Throws AppError when wiped.
    QString name(const QByteArray& text) const;

    static QByteArray randomSalt();

private:
    unsigned char* part(int index) const;
    void requireHeld() const;
    bool makeRoom(const QByteArray& sealed, qsizetype overhead, QByteArray& plain) const;

    unsigned char* m_key = nullptr; // the derived key, then the subkeys for sealing and naming
    bool m_held = false;
};

} // namespace workstation
