/*
 * Turns audit entries into calls on the current session's sink and keeps every failure away from
 * the caller. The connection-taking record hands the entry to the sink and sends any exception to
 * logFailure. The entry-only record fills in the logged-in user's code and goes through the first
 * one. loginNotice calls the session's notice hook with the same guard, and the workstation name
 * comes from a process-wide override when one is set.
 */
#include "components/Audit.h"

#include "components/Session.h"
#include "platform/AppError.h"
#include "platform/FailureLog.h"

#include <QSysInfo>

using namespace Qt::Literals::StringLiterals;

namespace components::audit {
namespace {

// A machine's name, not a session's: only tests running two stations on one host set it.
QString& workstationOverride()
{
    // A function-local static exists from the first call, whatever the order of static
    // initialisation; an empty value means no override.
    static QString name;
    return name;
}

} // namespace

QString eventName(Event event)
{
    switch (event) {
    case Event::LogIn:
        return u"log-in"_s;
    case Event::FailedLogIn:
        return u"failed log-in"_s;
    case Event::LockOut:
        return u"lock-out"_s;
    case Event::LogOut:
        return u"log-out"_s;
    case Event::Unlock:
        return u"unlock"_s;
    case Event::RecordOpened:
        return u"record opened"_s;
    case Event::RecordSaved:
        return u"record saved"_s;
    case Event::HistoryUpdated:
        return u"history updated"_s;
    case Event::DiagramStored:
        return u"diagram stored"_s;
    case Event::DiagramDeleted:
        return u"diagram deleted"_s;
    case Event::DocumentPrinted:
        return u"document printed"_s;
    case Event::DocumentSaved:
        return u"document saved"_s;
    case Event::SaveKept:
        return u"kept on workstation"_s;
    case Event::KeptSaveSent:
        return u"sent"_s;
    case Event::WristbandChecked:
        return u"wristband checked"_s;
    case Event::WristbandMismatch:
        return u"wristband mismatch"_s;
    case Event::ConflictAnswered:
        break;
    }
    // Reached by ConflictAnswered and by any value outside the listed cases, so every Event gets a
    // name.
    return u"conflict answered"_s;
}

void record(db::Connection& connection, const Entry& entry) noexcept
{
    const Session* session = Session::current();
    // With no session or no sink installed yet, the entry is dropped and the failure log gets
    // nothing.
    if (!session || !session->auditSink())
        return;
    try {
        session->auditSink()(connection, entry);
    } catch (const platform::AppError& error) {
        logFailure(entry.event, error);
    } catch (...) {
        // Anything that is not an AppError is logged under an AppError with an empty description,
        // so the event's name still reaches the log.
        logFailure(entry.event, platform::AppError(QString()));
    }
}

void logFailure(Event event, const platform::AppError& error) noexcept
{
    // The details are preferred, and the description is the reason only when the details are
    // empty.
    platform::FailureLog::write(u"The audit event \"%1\" was not written."_s.arg(eventName(event)),
                                error.details().isEmpty() ? error.description() : error.details());
}

void record(const Entry& entry) noexcept
{
    if (!objCurrentUser || !objCurrentUser->Connected())
        return;
    try {
        Entry withUser = entry;
        // An explicit code is kept; only an empty one takes the logged-in user's.
        if (withUser.employeeCode.isEmpty())
            withUser.employeeCode = objCurrentUser->EmployeeCode();
        record(objCurrentUser->sqlconnection(), withUser);
    } catch (...) {
        // No connection: nothing to record on.
    }
}

QString loginNotice(db::Connection& connection) noexcept
{
    const Session* session = Session::current();
    if (!session || !session->loginNotice())
        return {};
    try {
        return session->loginNotice()(connection);
    } catch (...) {
        return {};
    }
}

QString workstationName()
{
    return workstationOverride().isEmpty() ? QSysInfo::machineHostName() : workstationOverride();
}

void setWorkstationName(const QString& name)
{
    workstationOverride() = name;
}

} // namespace components::audit
