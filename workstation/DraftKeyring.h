#pragma once

#include <QString>
#include <memory>

namespace workstation {

class DraftKey;
class DraftStore;
class Outbox;

// The logged-in nurse's draft key, for the session: made from her password the moment
// the log-in accepts it, wiped while the workstation is locked and made again when her
// password unlocks it, forgotten at Switch User. Without a key (no log-in with a
// password, no key could be made, or locked) there are no drafts and nothing else changes.
class DraftKeyring final
{
public:
    // Derives the key of `employeeCode` from `password`; the password is not kept.
    static void unlock(const QString& employeeCode, const QString& password,
                       const QString& directory = {}); // default: DraftStore::defaultDirectory()
    static void forget();
    // The workstation locks: the key is wiped, her code and folder are kept.
    static void lock();
    // Her password unlocked the workstation: the key is derived again.
    static void resume(const QString& password);
    static bool isLocked();

    // The nurse's draft store, or none when no key is held for her.
    static std::unique_ptr<DraftStore> storeFor(const QString& employeeCode);
    // Her kept saves, sealed with the same key, in the "outbox" folder beside her drafts;
    // none when no key is held for her.
    static std::unique_ptr<Outbox> outboxFor(const QString& employeeCode);
    // Her kept saves sealed under the key of `earlierPassword`, her password before it changed, for
    // outboxFor's to take over; none when no key is held for her.
    static std::unique_ptr<Outbox> earlierOutboxFor(const QString& employeeCode,
                                                    const QString& earlierPassword);
};

} // namespace workstation
