#pragma once

#include <QString>

namespace platform {

// Argon2id password hashes (libsodium). A password is never stored or compared in
// the clear: only its hash is kept, and verification is constant-time.
class PasswordHash final
{
public:
    // Throws AppError when the hash cannot be made (out of memory).
    static QString hash(const QString& password);
    static bool verify(const QString& storedHash, const QString& password);
};

} // namespace platform
