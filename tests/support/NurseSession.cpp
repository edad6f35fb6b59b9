/*
 * Builds the logged-in nurse's session for tests: the program's connection goes to a
 * FakeCurrentUser, a second connection to the real patient search, and the session is made current
 * with the audit trail installed. The test's reader is the tables' owner when one is given, or
 * else a connection opened on the profile. The delegating constructors depend on freshDatabase
 * having just run, because lastProfile and ownerConnection read what it left behind. logIn tears
 * the old session down before start builds the next one.
 */
#include "tests/support/NurseSession.h"
#include "components/widgets/ComponentDialogs.h"

#include "components/PatientSearch.h"
#include "history/AuditTrail.h"
#include "tests/support/FakeCurrentUser.h"

namespace testsupport {
namespace {

// Every caller gets a connection of its own, opened here.
std::unique_ptr<db::Connection> openTo(const db::Profile& profile)
{
    auto connection = std::make_unique<db::Connection>(profile);
    connection->open();
    return connection;
}

} // namespace

void auditOn(components::Session& session)
{
    session.makeCurrent();
    history::AuditTrail::install(session);
}

std::unique_ptr<components::Session> currentSession(std::unique_ptr<components::ICurrentUser> user,
                                                    std::unique_ptr<components::IPatientSearch> search)
{
    auto session = std::make_unique<components::Session>(std::move(user), std::move(search));
    session->makeCurrent();
    return session;
}

// freshDatabase records the new database's profiles; the delegated constructor then reads them
// through lastProfile and ownerConnection.
NurseSession::NurseSession(db::Engine engine, const Nurse& nurse)
    : NurseSession(freshDatabase(engine, Content::Demo, Role::Runtime), nurse)
{}

// A step of its own: the profile and the owner are those of the database made before.
NurseSession::NurseSession(std::unique_ptr<db::Connection> fresh, const Nurse& nurse)
    : NurseSession(std::move(fresh), lastProfile(), ownerConnection(), nurse)
{}

// An owner connection given unopened is opened below, so the reader is always open before the
// session starts.
NurseSession::NurseSession(std::unique_ptr<db::Connection> connection, const db::Profile& profile,
                           std::unique_ptr<db::Connection> owner, const Nurse& nurse)
    : profile(profile), reader(owner ? std::move(owner) : openTo(profile))
{
    if (!reader->isOpen())
        reader->open();
    start(std::move(connection), nurse);
}

NurseSession::~NurseSession() = default;

void NurseSession::logIn(const Nurse& nurse)
{
    // The old session, with its user, search and both connections, goes before the new one is made
    // current.
    m_session.reset();
    start(openTo(profile), nurse);
}

void NurseSession::start(std::unique_ptr<db::Connection> connection, const Nurse& nurse)
{
    // The raw pointer is kept before ownership moves into PatientSearch; it stays valid only while
    // this session lives.
    auto searchConnection = openTo(profile);
    search = searchConnection.get();
    m_session = std::make_unique<components::Session>(
        std::make_unique<FakeCurrentUser>(std::move(connection), nurse.code, nurse.name),
        std::make_unique<components::PatientSearch>(std::move(searchConnection),
                                                    components::searchDialogs()));
    auditOn(*m_session);
}

db::Connection& NurseSession::shared()
{
    return user().sqlconnection();
}

FakeCurrentUser& NurseSession::user()
{
    // start is the only place m_session is set and always gives it a FakeCurrentUser, which makes
    // this cast hold.
    return static_cast<FakeCurrentUser&>(*m_session->currentUser());
}

} // namespace testsupport
