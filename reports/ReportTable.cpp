/*
 * Binds a report table to the current user's shared database connection and runs the table's query
 * on it. SetLogOnInfo must succeed before read: it checks that someone is logged in and that their
 * connection is open, then keeps the server, database and user names for display along with a
 * pointer to that connection. read picks the SQL for the connection's engine, runs it with the
 * given values through WindowCall, and rethrows any AppError with the table's name added.
 */
#include "reports/ReportTable.h"

#include "components/Session.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "platform/AppError.h"

using namespace Qt::Literals::StringLiterals;

namespace reports {
namespace {
// The engine's number for a table that cannot reach its database.
constexpr int LogOnFailed = 599;
} // namespace

ReportTable::ReportTable(ReportDefinition::Table definition) : m_definition(std::move(definition)) {}

void ReportTable::SetLogOnInfo(const QString& serverName, const QString& databaseName, const QString& userId,
                               const QString& password)
{
    Q_UNUSED(password) // the shared connection has authenticated already; never stored or shown
    m_connection = nullptr;
    // The earlier connection is cleared first, so if either check throws, the table is left not
    // logged on and IsLoggedOn is false.
    if (!components::objCurrentUser)
        throw platform::AppError(u"The report table %1 cannot log on: nobody is logged in."_s.arg(Name()),
                                 LogOnFailed);
    db::Connection& connection = components::objCurrentUser->sqlconnection();
    if (!connection.isOpen())
        throw platform::AppError(
            u"The report table %1 cannot log on to %2: the database connection is closed."_s.arg(
                Name(), databaseName.isEmpty() ? serverName : databaseName),
            LogOnFailed);
    m_server = serverName;
    m_database = databaseName;
    m_user = userId;
    m_connection = &connection;
}

db::RecordSet ReportTable::read(const QVariantList& values) const
{
    if (!m_connection)
        throw platform::AppError(u"The report table %1 has not been logged on."_s.arg(Name()), LogOnFailed);
    try {
        // A window's call: a hanging server shows the wait window here too.
        return components::WindowCall::read(*m_connection, [&](db::Connection& c) {
            return c.query(m_definition.sqlFor(c.engine()), values);
        });
    } catch (const platform::AppError& e) {
        // The rethrow keeps the error's number and native code; only the description gains the
        // table's name.
        throw platform::AppError(u"The report table %1 cannot be read: %2"_s.arg(Name(), e.description()),
                                 e.number(), e.nativeCode());
    }
}

} // namespace reports
