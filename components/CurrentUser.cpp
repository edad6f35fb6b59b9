#include "components/CurrentUser.h"

#include "components/Audit.h"
#include "components/Authenticator.h"
#include "components/FirstStart.h"
#include "components/ProfileFile.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "platform/AppError.h"

using namespace Qt::Literals::StringLiterals;

namespace components {

CurrentUser::CurrentUser(Asking asking) : CurrentUser(ProfileFile::defaultPath(), std::move(asking)) {}

CurrentUser::CurrentUser(QString profileFile, Asking asking)
    : m_profileFile(std::move(profileFile)), m_asking(std::move(asking))
{}

CurrentUser::CurrentUser(std::unique_ptr<db::Connection> open, Asking asking)
    : m_asking(std::move(asking)), m_connection(std::move(open))
{}

CurrentUser::~CurrentUser()
{
    if (m_connected && m_connection)
        audit::record(*m_connection, {audit::Event::LogOut, m_employeeCode, {}, {}});
}

bool CurrentUser::openConnection()
{
    if (m_connection && m_connection->isOpen())
        return true;
    try {
        db::Profile profile = m_connection ? m_connection->profile() : ProfileFile::read(m_profileFile);
        m_firstStart = !m_connection && FirstStart::applies(m_profileFile, profile);
        if (m_firstStart) {
            if (m_asking.explainFirstStart)
                m_asking.explainFirstStart(FirstStart::message(m_profileFile, m_departmentCode));
            return false;
        }
        profile.loadPassword();
        auto connection = std::make_unique<db::Connection>(std::move(profile));
        // A window's call: a server that does not answer shows the wait window (without Cancel: a
        // connection not yet made has nothing to cancel; the engine's connect time-out, the
        // calls' deadline, ends it).
        connection->setConnectTimeout(
            static_cast<int>(std::chrono::ceil<std::chrono::seconds>(WindowCall::deadline()).count()));
        WindowCall::run(*connection, [](db::Connection& c) { c.open(); });
        m_connection = std::move(connection);
        return true;
    } catch (const platform::AppError& error) {
        // A profile that cannot be used says so itself; an engine's failure says it could not reach the
        // server.
        if (m_asking.showFailure)
            m_asking.showFailure(error, error.kind() == platform::AppError::Kind::General
                                            ? u"The database cannot be reached."_s
                                            : QString());
        return false;
    }
}

void CurrentUser::ShowMain()
{
    m_connected = false;
    Authenticator::prepare();
    if (!openConnection())
        return;
    if (m_asking.logIn)
        m_asking.logIn(
            [this](const QString& user, const QString& password) { return tryLogIn(user, password); },
            describe(m_connection->profile()), audit::loginNotice(*m_connection));
}

namespace {

// What the audit trail keeps of a log-in attempt. Never the password. A name that is no
// employee's may be a password typed into the wrong box: it is kept only as its keyed hash,
// which still groups repeated attempts.
audit::Entry loggedEntry(const Authenticator::Result& result, const QString& user)
{
    if (result.outcome == Authenticator::Outcome::Accepted)
        return {audit::Event::LogIn, result.employeeCode, {}, {}};
    const bool locked = result.outcome == Authenticator::Outcome::Locked;
    const bool known = !result.employeeCode.isEmpty();
    return {locked ? audit::Event::LockOut : audit::Event::FailedLogIn,
            known ? result.employeeCode : u"?"_s + result.nameKey,
            {},
            known ? u"typed: %1"_s.arg(user.trimmed()) : u"unknown user name"_s};
}

} // namespace

bool CurrentUser::tryLogIn(const QString& user, const QString& password)
{
    Authenticator::Result result;
    QString refusal;
    WindowCall::run(sqlconnection(), [&](db::Connection& c) {
        Authenticator authenticator(c, m_departmentCode);
        result = authenticator.logIn(user, password);
        audit::record(c, loggedEntry(result, user));
        refusal = authenticator.message(result);
    });
    if (result.outcome != Authenticator::Outcome::Accepted) {
        if (m_asking.refuseAttempt)
            m_asking.refuseAttempt(refusal);
        return false;
    }
    m_employeeCode = result.employeeCode;
    m_employeeName = result.employeeName;
    m_connected = true;
    if (m_passwordAccepted)
        m_passwordAccepted(m_employeeCode, password);
    return true;
}

db::Connection& CurrentUser::sqlconnection()
{
    if (!m_connection)
        throw platform::AppError(u"There is no database connection: the log-in has not run."_s, 91);
    return *m_connection;
}

QString CurrentUser::connectionstr() const
{
    return m_connection ? m_connection->profile().connectionString() : QString();
}

QString CurrentUser::ServerName() const
{
    return m_connection ? m_connection->profile().host : QString();
}

QString CurrentUser::Database() const
{
    if (!m_connection)
        return {};
    const db::Profile& p = m_connection->profile();
    return p.engine == db::Engine::SQLite ? p.sqliteDir : p.database;
}

QString CurrentUser::ServerPassword() const
{
    return m_connection ? m_connection->profile().password : QString();
}

QString CurrentUser::describe(const db::Profile& profile)
{
    switch (profile.engine) {
    case db::Engine::PostgreSQL: {
        const QString host = profile.host.isEmpty() ? u"local server"_s : profile.host;
        return u"Database: %1 on %2 (PostgreSQL)"_s.arg(
            profile.database.isEmpty() ? profile.user : profile.database, host);
    }
    case db::Engine::SqlServer:
        // A full ODBC connection string may carry a password: only a DSN name is shown.
        return profile.odbcDsn.contains(u'=') ? u"Database: SQL Server (ODBC)"_s
                                              : u"Database: %1 (SQL Server)"_s.arg(profile.odbcDsn);
    case db::Engine::SQLite:
        break;
    }
    return u"Database: %1 (SQLite)"_s.arg(profile.sqliteDir);
}

} // namespace components
