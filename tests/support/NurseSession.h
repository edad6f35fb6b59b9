#pragma once

#include "components/Session.h"
#include "db/Connection.h"
#include "tests/support/TestDatabase.h"

#include <memory>

namespace testsupport {

class FakeCurrentUser;

// Who is logged in: a demo nurse of the ward's department unless told otherwise.
struct Nurse
{
    QString code = QStringLiteral("N1001");
    QString name = QStringLiteral("Maria Reyes, RN");
};

// Makes the session current with the audit trail writing, as start-up does before the
// log-in: for the tests of what lies below the windows, which are handed their connection.
void auditOn(components::Session& session);

// A session of the test's own components (a recording user, a fake search), current while
// it lives; without the audit trail unless auditOn is called on it.
std::unique_ptr<components::Session> currentSession(std::unique_ptr<components::ICurrentUser> user,
                                                    std::unique_ptr<components::IPatientSearch> search = {});

// A nurse logged in at a ward workstation as start-up leaves her, over a hospital
// database: the current session with the current user on the program's connection, the
// real patient search on a connection of its own, and the audit trail writing. The test
// arranges and reads through `reader`, which sees only what has been committed.
class NurseSession
{
public:
    // A fresh demo hospital on the engine; the program runs as its runtime role, and the
    // reader is the tables' owner.
    explicit NurseSession(db::Engine engine, const Nurse& nurse = {});
    // The database just made by freshDatabase, reached through `fresh`; the reader is its owner.
    explicit NurseSession(std::unique_ptr<db::Connection> fresh, const Nurse& nurse = {});
    // A database that is already there, reached through `connection` (as the program) and
    // `profile` (for the patient search, and for the reader when no owner is given).
    NurseSession(std::unique_ptr<db::Connection> connection, const db::Profile& profile,
                 std::unique_ptr<db::Connection> owner = {}, const Nurse& nurse = {});
    virtual ~NurseSession();
    NurseSession(const NurseSession&) = delete;
    NurseSession& operator=(const NurseSession&) = delete;

    // Another nurse logs in here (after Switch User): a new session on new connections.
    void logIn(const Nurse& nurse);

    components::Session& session() { return *m_session; }
    db::Connection& shared(); // the logged-in user's, which every window uses
    FakeCurrentUser& user();

    db::Profile profile;                    // the database's, as the program's role
    db::Connection* search = nullptr;       // the patient search's own connection
    std::unique_ptr<db::Connection> reader; // the test's

private:
    void start(std::unique_ptr<db::Connection> connection, const Nurse& nurse);

    std::unique_ptr<components::Session> m_session;
};

} // namespace testsupport
