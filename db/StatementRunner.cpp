#include "db/StatementRunner.h"

#include "db/CallThread.h"
#include "db/Connection.h"
#include "db/ServerCancel.h"

#include <QScopedValueRollback>
#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace db {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How often a waiting caller gets its thread back to paint.
constexpr std::chrono::milliseconds Tick = 50ms;

std::atomic_int waitingCalls = 0;

std::chrono::milliseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

struct Waiter final
{
    Waiter() { ++waitingCalls; }
    ~Waiter() { --waitingCalls; }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;
};

} // namespace

struct StatementRunner::Ending
{
    bool finished = false;
    std::optional<platform::AppError> error;
    std::exception_ptr other;
};

// How the wait for one call stands: when it started, and how it was stopped.
struct StatementRunner::Watch
{
    ServerCancel& server;
    Ending& ending;
    Clock::time_point start;
    const Deadline& deadlineOf;
    std::optional<std::chrono::milliseconds> deadline{}; // asked for after the first tick

    bool deadlinePassed()
    {
        const auto elapsed = since(start);
        if (elapsed < Tick)
            return false;
        if (!deadline)
            deadline = deadlineOf();
        return *deadline > std::chrono::milliseconds::zero() && elapsed >= *deadline;
    }
    Stop stop = Stop::None;
    Clock::time_point stoppedAt{};
    bool gaveUp = false;
    bool abandoned = false;
};

StatementRunner::StatementRunner(Connection& connection) : m_connection(connection) {}

bool StatementRunner::anyWaiting()
{
    return waitingCalls.load() > 0;
}

bool StatementRunner::canCancel() const
{
    return ServerCancel::available(m_connection.database(), m_connection.engine());
}

void StatementRunner::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_cancelAsked = true;
    m_changed.notify_all();
}

StatementRunner::Result StatementRunner::run(const Call& call, std::chrono::milliseconds deadline,
                                             const Waiting& waiting)
{
    return run(call, Deadline([deadline] { return deadline; }), waiting);
}

StatementRunner::Result StatementRunner::run(const Call& call, const Deadline& deadline,
                                             const Waiting& waiting)
{
    if (m_running)
        return {Outcome::Failed,
                platform::AppError(u"The database is still busy with the request before."_s)};
    const QScopedValueRollback running(m_running, true);
    // Taken before the call starts: the caller's thread does not touch the connection while it runs.
    ServerCancel server(m_connection.database(), m_connection.engine());
    Ending ending;
    std::unique_lock lock(m_mutex);
    m_cancelAsked = false;
    // Counted only now: whoever sees the call waiting can cancel it, and that cancel is not cleared.
    const Waiter waiter;
    Watch watch{server, ending, Clock::now(), deadline};
    CallThread& thread = m_connection.callThread();
    if (thread.isCurrent()) {
        // A call inside a call on the same connection: the outer call's watch stands over it.
        lock.unlock();
        work(call, ending);
        lock.lock();
    } else {
        thread.post([this, &call, &ending] { work(call, ending); });
    }
    m_watch = &watch;
    // Returns once the call has ended: the thread no longer touches `ending` or `server`.
    watchOver(lock, watch, waiting);
    m_watch = nullptr;
    lock.unlock();
    m_connection.withholdRetry(false);
    if (ending.other)
        std::rethrow_exception(ending.other);
    const auto failure = ending.error ? std::optional(ending.error->kind()) : std::nullopt;
    return {outcomeOf(failure, watch.stop, server.commitUnconfirmed()), ending.error,
            watch.abandoned || failure == platform::AppError::Kind::ServerLost,
            watch.deadline.value_or(std::chrono::milliseconds::zero())};
}

void StatementRunner::watchOver(std::unique_lock<std::mutex>& lock, Watch& watch, const Waiting& waiting)
{
    using namespace std::chrono_literals;
    while (!watch.ending.finished) {
        if (watch.stop == Stop::None && (m_cancelAsked || watch.deadlinePassed())) {
            watch.stop = m_cancelAsked ? Stop::Cancelled : Stop::TimedOut;
            watch.stoppedAt = Clock::now();
            m_connection.withholdRetry(true);
            watch.server.request();
        } else if (watch.stop != Stop::None && !watch.gaveUp && since(watch.stoppedAt) >= m_grace) {
            watch.gaveUp = true;
            watch.abandoned = watch.server.abandon();
        } else if (watch.stop != Stop::None) {
            watch.server.remind();
        }
        if (waiting) {
            lock.unlock();
            waiting(since(watch.start));
            lock.lock();
        }
        m_changed.wait_for(
            lock, Tick, [&] { return watch.ending.finished || (watch.stop == Stop::None && m_cancelAsked); });
    }
}

bool StatementRunner::giveWay(const Waiting& waiting)
{
    std::unique_lock lock(m_mutex);
    if (!m_watch || m_watch->ending.finished)
        return false;
    m_cancelAsked = true;
    watchOver(lock, *m_watch, waiting);
    // Ended: the connection is the caller's again, and what it runs now may reopen it.
    m_connection.withholdRetry(false);
    return true;
}

void StatementRunner::work(const Call& call, Ending& ending)
{
    std::optional<platform::AppError> error;
    std::exception_ptr other;
    try {
        call(m_connection);
    } catch (const platform::AppError& e) {
        error = e;
    } catch (...) {
        other = std::current_exception();
    }
    if ((error || other) && m_connection.inTransaction())
        m_connection.rollbackTrans();
    const std::lock_guard lock(m_mutex);
    ending.error = std::move(error);
    ending.other = other;
    ending.finished = true;
    m_changed.notify_all();
}

StatementRunner::Outcome StatementRunner::outcomeOf(std::optional<platform::AppError::Kind> failure,
                                                    Stop stop, bool commitUnconfirmed)
{
    // The server's word that the COMMIT went through outweighs whatever failed after it.
    if (commitUnconfirmed)
        return Outcome::SavedUnconfirmed;
    if (!failure)
        return Outcome::Done;
    switch (stop) {
    case Stop::Cancelled:
        return Outcome::Cancelled;
    case Stop::TimedOut:
        return Outcome::TimedOut;
    case Stop::None:
        break;
    }
    return *failure == platform::AppError::Kind::ServerLost ? Outcome::ConnectionLost : Outcome::Failed;
}

} // namespace db
