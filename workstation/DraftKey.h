#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace workstation {

// The key that seals one nurse's drafts, derived from her password at log-in with
// Argon2id (crypto_pwhash) and a salt kept beside the drafts. The password is never
// stored; the key lives only in locked memory and is wiped when the key goes.
class DraftKey final
{
public:
    static constexpr int SaltBytes = 16;

    // Throws AppError when the salt is malformed or memory runs out.
    DraftKey(const QString& password, const QByteArray& salt);
    ~DraftKey();
    DraftKey(const DraftKey&) = delete;
    DraftKey& operator=(const DraftKey&) = delete;

    // Nonce + MAC + ciphertext of `plain` (crypto_secretbox).
    QByteArray seal(const QByteArray& plain) const;
    // False when the box was not sealed with this key or was altered.
    bool open(const QByteArray& sealed, QByteArray& plain) const;

    static QByteArray randomSalt();

private:
    unsigned char* m_key = nullptr;
};

} // namespace workstation
