/*
 * Keeps the logged-in nurse's draft key for the whole process in one static session and hands out
 * draft stores and outboxes that share it. unlock() replaces any earlier session and derives a key
 * from the password and the salt kept in the drafts directory; on failure it leaves no session and
 * only logs a warning. lock() wipes the shared key in place, resume() derives it again, and
 * forget() wipes it and drops the session. storeFor() and outboxFor() return nothing unless the
 * session holds an unwiped key for the same employee code; earlierOutboxFor() builds a separate
 * key from an earlier password.
 */
#include "workstation/DraftKeyring.h"

#include "platform/AppError.h"
#include "workstation/DraftKey.h"
#include "workstation/DraftStore.h"
#include "workstation/Outbox.h"

#include <QCryptographicHash>
#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

struct Held
{
    // The nurse whose key the session holds; stores and outboxes are given only for this code.
    QString employeeCode;
    QString directory;
    // Shared with the stores made from it; wiped in place, so that none of them keeps it.
    std::shared_ptr<DraftKey> key;
};

Held& held()
{
    static Held session;
    return session;
}

} // namespace

void DraftKeyring::unlock(const QString& employeeCode, const QString& password, const QString& directory)
{
    forget();
    // An empty directory means the store's default one, and that choice is kept for later salt
    // reads.
    const QString where = directory.isEmpty() ? DraftStore::defaultDirectory() : directory;
    try {
        auto key = std::make_shared<DraftKey>(password, DraftStore::salt(where, employeeCode));
        held() = {employeeCode, where, std::move(key)};
    } catch (const platform::AppError& error) {
        // The log-in itself stands; only the drafts are off for this session.
        qWarning("Unsaved entries will not be kept in this session: %s", qPrintable(error.description()));
    }
}

void DraftKeyring::forget()
{
    lock();
    // Wiped first, so stores still holding the shared key cannot use it after the session is
    // dropped.
    held() = {};
}

void DraftKeyring::lock()
{
    if (held().key)
        held().key->wipe();
}

void DraftKeyring::resume(const QString& password)
{
    const Held& session = held();
    // Nothing to do without a session or when the key is already held.
    if (!session.key || session.key->isHeld())
        return;
    try {
        session.key->derive(password, DraftStore::salt(session.directory, session.employeeCode));
    } catch (const platform::AppError& error) {
        qWarning("Unsaved entries will not be kept in this session: %s", qPrintable(error.description()));
    }
}

bool DraftKeyring::isLocked()
{
    // Locked only when a session key exists but is wiped; with no session at all this is false.
    return held().key && !held().key->isHeld();
}

namespace {
bool holdsKeyOf(const QString& employeeCode)
{
    const Held& session = held();
    return session.key && session.key->isHeld() && session.employeeCode == employeeCode;
}
} // namespace

std::unique_ptr<DraftStore> DraftKeyring::storeFor(const QString& employeeCode)
{
    if (!holdsKeyOf(employeeCode))
        return nullptr;
    return std::make_unique<DraftStore>(held().directory, employeeCode, held().key);
}

namespace {

QString outboxFolder()
{
    return held().directory + u"/outbox"_s;
}

// Named by her salt, which her password does not change and which names no one.
QString outboxKeysFile(const QString& employeeCode)
{
    const QByteArray salt = DraftStore::salt(held().directory, employeeCode);
    // The first 32 hex characters of SHA-256 over the salt and a fixed text; the same salt gives
    // the same file across password changes.
    return outboxFolder() + u'/' +
           QString::fromLatin1(QCryptographicHash::hash(salt + QByteArrayLiteral("kept saves' keys"),
                                                        QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(32)) +
           u".keys"_s;
}

} // namespace

std::unique_ptr<Outbox> DraftKeyring::outboxFor(const QString& employeeCode)
{
    if (!holdsKeyOf(employeeCode))
        return nullptr;
    return std::make_unique<Outbox>(outboxFolder(), employeeCode, held().key, outboxKeysFile(employeeCode));
}

std::unique_ptr<Outbox> DraftKeyring::earlierOutboxFor(const QString& employeeCode,
                                                       const QString& earlierPassword)
{
    if (!holdsKeyOf(employeeCode))
        return nullptr;
    auto earlier =
        std::make_shared<const DraftKey>(earlierPassword, DraftStore::salt(held().directory, employeeCode));
    // The earlier key is its own, not the session's, and this outbox is given no keys file.
    return std::make_unique<Outbox>(outboxFolder(), employeeCode, std::move(earlier));
}

} // namespace workstation
