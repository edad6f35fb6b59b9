#pragma once

#include "platform/AppError.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace db {

class Connection;

// Runs database calls with a deadline and a cancel.
//
// Where a slow call waits. The call runs on the connection's own long-lived thread
// (db::CallThread), while the caller's thread (a window's) waits in run(); between short
// ticks run() hands that thread to the caller's `waiting` function, which keeps every window
// painted behind one modal wait window that alone takes input, and delivers no timer: nothing
// of the window runs while it waits.
// The other way, the call on the window's thread with a watchdog thread that cancels at the
// deadline, was rejected: no window paints while its thread sits in the engine, and a server
// that does not answer even the cancel would freeze them all.
// The connection is lent to that thread for exactly one call, and the caller's thread leaves it
// alone until the call is back (the hand-over is ordered by the runner's lock), so no statement
// runs on two threads at once: SQLite (built thread-safe) and libpq ask no more of a connection.
//
// Promises:
// - a call that does not end by the deadline, or that cancel() stops (from any thread), is
//   cancelled on the server (ServerCancel); one that does not end within the grace after that
//   gives up its connection (connectionLost), whose next statement reopens it;
// - a cancelled call runs nothing again on a reopened connection;
// - a call that fails leaves no transaction open: it is rolled back;
// - a COMMIT whose wait for a synchronous standby was cancelled is reported as what it is,
//   committed on the main server (Outcome::SavedUnconfirmed), never as not saved;
// - a COMMIT whose answer never came (the connection lost during it) may have committed: that
//   is ConnectionLost, and only the saved row itself can tell.
class StatementRunner final
{
public:
    enum class Outcome
    {
        Done,
        Failed,          // the server refused the call
        Cancelled,       // cancel() stopped it
        TimedOut,        // the deadline passed
        ConnectionLost,  // the server could not be reached
        SavedUnconfirmed // committed on the main server; its synchronous standby did not confirm it
    };
    struct Result
    {
        Outcome outcome = Outcome::Done;
        std::optional<platform::AppError> error; // the engine's word, when the call failed
        bool connectionLost = false;             // given up or gone; the next statement reopens it
        std::chrono::milliseconds deadline{};    // the one applied; zero when the call ended first
    };
    using Call = std::function<void(Connection&)>;
    // Called on the caller's thread about every tick while the call runs.
    using Waiting = std::function<void(std::chrono::milliseconds elapsed)>;

    explicit StatementRunner(Connection& connection);
    StatementRunner(const StatementRunner&) = delete;
    StatementRunner& operator=(const StatementRunner&) = delete;

    // Runs `call` with the connection and returns once it has ended; no deadline when it is zero.
    // A failure of the call other than platform::AppError is thrown again here. A run asked for
    // while this runner's call runs (a handler reached from `waiting`) is refused: Failed.
    Result run(const Call& call, std::chrono::milliseconds deadline, const Waiting& waiting = {});
    // The same, with the deadline asked for only once the call has run a tick: finding it may
    // cost more than a short call (a settings file read), which most calls then never pay.
    using Deadline = std::function<std::chrono::milliseconds()>;
    Result run(const Call& call, const Deadline& deadline, const Waiting& waiting = {});
    // Stops the call that runs now; any thread may ask.
    void cancel();
    // Asked on the caller's thread from inside `waiting` (something there needs the connection
    // now): cancels the call as cancel() does and returns once it has let go of the connection,
    // calling `waiting` meanwhile; run() then reports it Cancelled. Returns at once when no
    // call runs or it has ended. True when it stopped a call that ran.
    bool giveWay(const Waiting& waiting);
    // Whether this connection's engine can stop a statement (ODBC cannot: its DSN's time-out holds).
    bool canCancel() const;
    // How long a cancelled call may take to end before its connection is given up.
    void setGrace(std::chrono::milliseconds grace) { m_grace = grace; }
    // Whether some thread waits for a call now: a timer's handler that reached it anyway stays out.
    static bool anyWaiting();

    enum class Stop
    {
        None,
        Cancelled,
        TimedOut
    };
    // How a call's ending reads: whether it failed and how, what stopped it, and whether the server
    // said that a COMMIT stopped waiting for its standby.
    static Outcome outcomeOf(std::optional<platform::AppError::Kind> failure, Stop stop,
                             bool commitUnconfirmed);

private:
    struct Ending;
    struct Watch;
    void work(const Call& call, Ending& ending);
    // Until the call ends: stops it at the deadline or when asked, gives up its connection after
    // the grace, and hands the caller's thread to `waiting` between ticks. Holds `lock` except
    // in `waiting`.
    void watchOver(std::unique_lock<std::mutex>& lock, Watch& watch, const Waiting& waiting);

    Connection& m_connection;
    std::chrono::milliseconds m_grace{2000};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_cancelAsked = false;
    bool m_running = false;   // only the caller's thread reads and writes it
    Watch* m_watch = nullptr; // the running call's, while run() waits for it; the caller's thread's
};

} // namespace db
