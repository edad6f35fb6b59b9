#include "db/StatementRunner.h"

#include "db/Connection.h"
#include "db/ServerCancel.h"

#include <QScopedValueRollback>
#include <atomic>
#include <thread>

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
    // Joined before `ending` and `server` go, whatever happens here.
    std::jthread worker([this, &call, &ending] { work(call, ending); });
    const Clock::time_point start = Clock::now();
    Clock::time_point stoppedAt;
    Stop stop = Stop::None;
    bool gaveUp = false;
    bool abandoned = false;
    while (!ending.finished) {
        if (stop == Stop::None && (m_cancelAsked || (deadline > 0ms && since(start) >= deadline))) {
            stop = m_cancelAsked ? Stop::Cancelled : Stop::TimedOut;
            stoppedAt = Clock::now();
            m_connection.withholdRetry(true);
            server.request();
        } else if (stop != Stop::None && !gaveUp && since(stoppedAt) >= m_grace) {
            gaveUp = true;
            abandoned = server.abandon();
        } else if (stop != Stop::None) {
            server.remind();
        }
        if (waiting) {
            lock.unlock();
            waiting(since(start));
            lock.lock();
        }
        m_changed.wait_for(lock, Tick,
                           [&] { return ending.finished || (stop == Stop::None && m_cancelAsked); });
    }
    lock.unlock();
    worker.join();
    m_connection.withholdRetry(false);
    if (ending.other)
        std::rethrow_exception(ending.other);
    const auto failure = ending.error ? std::optional(ending.error->kind()) : std::nullopt;
    return {outcomeOf(failure, stop, server.commitUnconfirmed()), ending.error,
            abandoned || failure == platform::AppError::Kind::ServerLost};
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
