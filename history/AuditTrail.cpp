#include "history/AuditTrail.h"

#include "components/Session.h"
#include "db/Connection.h"
#include "history/Revisions.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <QHash>
#include <QMutex>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

void insert(db::Connection& connection, const components::audit::Entry& entry)
{
    connection.execute(AuditTrail::insertStatement(), AuditTrail::values(entry));
}

// Sets SQLite's Station file to commit without waiting for the disk until destroyed.
class UnsyncedStation final
{
public:
    explicit UnsyncedStation(db::Connection& connection) : m_connection(connection)
    {
        m_connection.execute(u"PRAGMA Station.synchronous = NORMAL"_s);
    }
    ~UnsyncedStation()
    {
        try {
            m_connection.execute(u"PRAGMA Station.synchronous = FULL"_s);
        } catch (const platform::AppError&) {
            // The connection is gone; the next one is opened with FULL.
        }
    }
    UnsyncedStation(const UnsyncedStation&) = delete;
    UnsyncedStation& operator=(const UnsyncedStation&) = delete;

private:
    db::Connection& m_connection;
};

// An event in a transaction of its own commits without waiting for the disk: opening a
// record, logging in or printing must not queue behind a flush, nor (SQLite) hold the
// write lock through one while other stations wait to save. A crash of the server, a
// fail-over to its standby or a power cut may lose the last fraction of a second of such
// events, never half of one. A save's own event is part of the save's transaction and as
// durable as the save.
void insertAlone(db::Connection& connection, const components::audit::Entry& entry)
{
    switch (connection.engine()) {
    case db::Engine::PostgreSQL:
        connection.execute(AuditTrail::insertStatement(
                               u"(SELECT set_config('synchronous_commit', 'off', true)) AS unsynced"_s),
                           AuditTrail::values(entry));
        return;
    case db::Engine::SQLite: {
        const UnsyncedStation unsynced(connection);
        insert(connection, entry);
        return;
    }
    default:
        insert(connection, entry);
    }
}

} // namespace

QString AuditTrail::insertStatement(const QString& source)
{
    return u"INSERT INTO Station..tbAuditEvent (EventAt, Event, EmployeeCode, Workstation, IDNum, Detail) "
           u"SELECT ?, ?, ?, ?, ?, ?"_s +
           (source.isEmpty() ? QString() : u" FROM "_s + source);
}

QVariantList AuditTrail::values(const components::audit::Entry& entry)
{
    return {platform::Clock::nowUtc().toString(Qt::ISODateWithMs),
            components::audit::eventName(entry.event),
            entry.employeeCode.left(60),
            components::audit::workstationName().left(64),
            entry.idNum.isEmpty() ? QVariant() : QVariant(entry.idNum),
            entry.detail.left(200)};
}

const QString AuditTrail::Table = u"Station..tbAuditEvent"_s;

void AuditTrail::install(components::Session& session)
{
    session.setAuditSink([](db::Connection& connection, const components::audit::Entry& entry) {
        if (available(connection))
            write(connection, entry);
    });
    session.setLoginNotice(&AuditTrail::notice);
}

void AuditTrail::write(db::Connection& connection, const components::audit::Entry& entry)
{
    if (!connection.inTransaction())
        return insertAlone(connection, entry);
    // SQLite undoes a failed statement alone; the servers abort the whole transaction unless
    // the statement ran under a savepoint of its own.
    if (connection.engine() == db::Engine::SQLite)
        return insert(connection, entry);
    const bool sqlServer = connection.engine() == db::Engine::SqlServer;
    connection.execute(sqlServer ? u"SAVE TRANSACTION audit_event"_s : u"SAVEPOINT audit_event"_s);
    try {
        insert(connection, entry);
    } catch (const platform::AppError&) {
        connection.execute(sqlServer ? u"ROLLBACK TRANSACTION audit_event"_s
                                     : u"ROLLBACK TO SAVEPOINT audit_event"_s);
        throw;
    }
    if (!sqlServer)
        connection.execute(u"RELEASE SAVEPOINT audit_event"_s);
}

bool AuditTrail::writeJoined(db::Connection& connection, const components::audit::Entry& entry) noexcept
{
    try {
        insert(connection, entry);
        return true;
    } catch (const platform::AppError& error) {
        components::audit::logFailure(entry.event, error);
        return connection.engine() == db::Engine::SQLite;
    }
}

bool AuditTrail::available(db::Connection& connection)
{
    // Keyed by the database too, as a connection object may be opened on another one;
    // stations of a load run ask from many threads.
    static QMutex lock;
    static QHash<QString, bool> known;
    const QString key = QString::number(reinterpret_cast<quintptr>(&connection)) + u'|' +
                        connection.profile().connectionString() + u'|' + connection.profile().sqliteDir;
    {
        const QMutexLocker locked(&lock);
        if (const auto it = known.constFind(key); it != known.cend())
            return *it;
    }
    bool present = true;
    for (const QString& table : {Revisions::Table, Table})
        present = present && connection.hasTable(table);
    const QMutexLocker locked(&lock);
    known.insert(key, present);
    return present;
}

QString AuditTrail::notice(db::Connection& connection)
{
    if (available(connection))
        return {};
    return u"The record history is off (no revisions, no check for saves from other stations, no audit) "
           u"until the database is upgraded with: hospital-admin upgrade"_s;
}

} // namespace history
