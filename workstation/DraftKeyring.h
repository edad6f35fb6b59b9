#pragma once

#include <QString>
#include <memory>

namespace workstation {

class DraftKey;
class DraftStore;

// The logged-in nurse's draft key, for the session: made from her password the moment
// the log-in accepts it, forgotten at Switch User. Without a key (no log-in with a
// password, or no key could be made) there are no drafts and nothing else changes.
class DraftKeyring final
{
public:
    // Derives the key of `employeeCode` from `password`; the password is not kept.
    static void unlock(const QString& employeeCode, const QString& password,
                       const QString& directory = {}); // default: DraftStore::defaultDirectory()
    static void forget();

    // The nurse's draft store, or none when no key is held for her.
    static std::unique_ptr<DraftStore> storeFor(const QString& employeeCode);
};

} // namespace workstation
