#pragma once

#include <QString>

#include <functional>

namespace db {
class Connection;
}
namespace platform {
class AppError;
}

// The seam through which the windows and components below the record's history report
// what a nurse did (log-in, record opened, document printed...). The history library
// sets the current session's sink at start-up; until then, without a current session,
// and where the database has no audit table, recording does nothing. Recording never fails the nurse's
// action: a sink that cannot write leaves its reason in the failure log.
namespace components::audit {

enum class Event
{
    LogIn,
    FailedLogIn, // the typed name only, never the password
    LockOut,
    LogOut,
    Unlock, // the lock screen let the logged-in nurse back in
    RecordOpened,
    RecordSaved, // the revision
    HistoryUpdated,
    DiagramStored,
    DiagramDeleted,
    DocumentPrinted,  // which document
    DocumentSaved,    // as PDF: which document
    ConflictAnswered, // which answer
    SaveKept,         // on the workstation while the server could not be reached: both times
    KeptSaveSent,     // a kept save applied: both times
    WristbandChecked, // the scanned band named the open record
    WristbandMismatch // the scanned band named another admission: which, and the nurse's answer
};

// The name stored for the event ("log-in", "record saved", ...).
QString eventName(Event event);

struct Entry
{
    Event event = Event::LogIn;
    QString employeeCode; // empty: the logged-in user's
    QString idNum;
    QString detail;
};

using Sink = std::function<void(db::Connection& connection, const Entry& entry)>;

// Records the entry on the connection. Never throws.
void record(db::Connection& connection, const Entry& entry) noexcept;
// Puts an event that could not be written, with the reason, in the failure log.
void logFailure(Event event, const platform::AppError& error) noexcept;
// Records on the logged-in user's shared connection; nothing when no one is logged in.
void record(const Entry& entry) noexcept;

// The line the log-in window shows once the connection is open (such as a feature that is
// off until the database is upgraded); empty when there is nothing to say.
using Notice = std::function<QString(db::Connection& connection)>;
QString loginNotice(db::Connection& connection) noexcept;

// This workstation's name as the audit trail and the revisions store it: the host name,
// unless set (tests run two stations on one host).
QString workstationName();
void setWorkstationName(const QString& name);

} // namespace components::audit
