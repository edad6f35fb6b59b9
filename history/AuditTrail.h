#pragma once

#include "components/Audit.h"

#include <QVariantList>

namespace components {
class Session;
}
namespace db {
class Connection;
}

namespace history {

// The audit trail (Station..tbAuditEvent): one append-only row per event, with the
// employee, the workstation and the UTC time. Installed as the components' audit sink.
class AuditTrail final
{
public:
    static const QString Table;

    // Sets the session's audit sink and the log-in window's notice to these.
    static void install(components::Session& session);

    // Writes the event; throws AppError when it cannot. Inside a transaction a failure
    // is kept to this statement, so the transaction it joins goes on.
    static void write(db::Connection& connection, const components::audit::Entry& entry);

    // Writes the event as one more statement of the caller's transaction, without the
    // savepoint write() spends on a server. When it cannot, the failure goes to the log and
    // the result says whether the transaction survived it: SQLite undoes the statement alone,
    // a server aborts the whole transaction (the caller runs it again without the event).
    static bool writeJoined(db::Connection& connection, const components::audit::Entry& entry) noexcept;

    // The insert of one event, its values bound in the order of values(); with a source,
    // one event per row of that source (a table or a WITH clause's name).
    static QString insertStatement(const QString& source = {});
    static QVariantList values(const components::audit::Entry& entry);

    // Whether the database has the history's tables, asked once per connection and database.
    static bool available(db::Connection& connection);
    // What the log-in window says where they are missing.
    static QString notice(db::Connection& connection);
};

} // namespace history
