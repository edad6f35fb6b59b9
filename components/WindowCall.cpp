/*
 * Runs each window's database call through a StatementRunner and turns its outcome into an Ending
 * or a thrown AppError. Two thread-local pointers steer run. waitingFor names the call this thread
 * already waits for, so a nested call either throws (a window's wait) or first makes a background
 * call give way. backgroundHere is set by a live Background and cleared by a Foreground, and it
 * sends calls to runInBackground. Every result is reported to the current session's ServerWatch
 * before ending reads it.
 */
#include "components/WindowCall.h"

#include "components/Session.h"
#include "components/SessionSettings.h"
#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QThread>

#include <utility>

using namespace Qt::Literals::StringLiterals;
using Outcome = db::StatementRunner::Outcome;
using Kind = platform::AppError::Kind;

namespace components {
namespace {

// The call this thread waits for now; one made while it waits (a handler reached from the wait)
// waits for it in turn.
struct CallWait final
{
    db::StatementRunner& runner;
    // giveWay dereferences this, so it is reached only for a CallWait made by runInBackground.
    WindowCall::Background* background; // null: a window's call, which the nurse waits for
    QString host;
    // Set while giveWay waits, so input arriving during that wait does not start a second
    // give-way.
    bool givingWay = false;
};
// Per thread, so a call on another thread's connection neither waits for nor gives way to this
// thread's calls.
thread_local CallWait* waitingFor = nullptr;
thread_local WindowCall::Background* backgroundHere = nullptr;

class WaitingFor final
{
public:
    // Keeps the outer call and restores it on destruction, so nested waits unwind in order.
    explicit WaitingFor(CallWait& call) : m_outer(std::exchange(waitingFor, &call)) {}
    ~WaitingFor() { waitingFor = m_outer; }
    WaitingFor(const WaitingFor&) = delete;
    WaitingFor& operator=(const WaitingFor&) = delete;

private:
    CallWait* m_outer;
};

// Only the window's thread shows a wait; a call made inside another call (on a connection of its
// own) just waits.
bool showsWaits()
{
    const QCoreApplication* application = QCoreApplication::instance();
    // False without an application object or off its thread, so a call on another thread shows no
    // wait.
    return application && QThread::currentThread() == application->thread();
}

WindowCall::ShowWait& showWait()
{
    static WindowCall::ShowWait show;
    return show;
}

ServerWatch* watch()
{
    Session* session = Session::current();
    return session ? &session->serverWatch() : nullptr;
}

void tellWatch(const db::StatementRunner::Result& result)
{
    ServerWatch* serverWatch = watch();
    if (!serverWatch)
        return;
    // A time-out or a lost connection marks the server unreachable now. A cancel tells nothing
    // either way, and any other outcome, Failed included, counts as reached.
    const bool unreachable = result.outcome == Outcome::TimedOut ||
                             result.outcome == Outcome::ConnectionLost || result.connectionLost;
    if (unreachable)
        serverWatch->unreachable(platform::Clock::now());
    else if (result.outcome != Outcome::Cancelled)
        serverWatch->reached();
}

QString detailsOf(const db::StatementRunner::Result& result)
{
    return result.error ? result.error->details() : QString();
}

QString hostOf(const db::Connection& connection)
{
    const QString host = connection.profile().host;
    return host.isEmpty() ? u"this computer"_s : host;
}

std::unique_ptr<WindowCall::Wait> shownWait(const QString& host, std::function<void()> cancel)
{
    // A null wait means callers simply skip ticking.
    if (showWait() && showsWaits())
        return showWait()(host, std::move(cancel));
    return nullptr;
}

// The nurse needs the connection: the background call stops and lets go of it, and she waits for
// that as for a call of her own (with no Cancel: it is being cancelled).
void giveWay(CallWait& call)
{
    if (call.givingWay)
        return;
    // Restores false even when the runner's giveWay throws.
    const QScopedValueRollback givingWay(call.givingWay, true);
    // An empty cancel: the wait offers no Cancel, since the runner is already being stopped.
    const std::unique_ptr<WindowCall::Wait> wait = shownWait(call.host, {});
    const auto start = std::chrono::steady_clock::now();
    // Blocks until the background statement lets go of the connection, ticking the wait with the
    // time since start; only a reported stop is noted on the Background.
    const bool stopped = call.runner.giveWay([&](std::chrono::milliseconds) {
        if (wait)
            wait->tick(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start));
    });
    if (stopped)
        call.background->noteGaveWay();
}

// What the nurse does that may reach the connection: a press of a key or a button, or a close.
bool nurseActs(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// While a background call lets the event loop run: whatever the nurse does is done with the
// connection free, so that what reaches it outside a window call is safe too.
class GiveWayOnInput final : public QObject
{
public:
    explicit GiveWayOnInput(CallWait& call) : m_call(call)
    {
        // Filters the events of every object in the application until the call ends.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~GiveWayOnInput() override { QCoreApplication::instance()->removeEventFilter(this); }
    GiveWayOnInput(const GiveWayOnInput&) = delete;
    GiveWayOnInput& operator=(const GiveWayOnInput&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (nurseActs(event->type()))
            giveWay(m_call);
        // The event is never swallowed: after the give-way it is delivered as usual, so the key or
        // click reaches its window with the connection free.
        return QObject::eventFilter(watched, event);
    }

private:
    CallWait& m_call;
};

} // namespace

// Each Background remembers the one outside it and restores it, so they must end in reverse order
// of creation.
WindowCall::Background::Background() : m_outer(std::exchange(backgroundHere, this)) {}

WindowCall::Background::~Background()
{
    backgroundHere = m_outer;
}

// Suspends the current Background for its lifetime, so calls made meanwhile run as window calls.
WindowCall::Foreground::Foreground() : m_suspended(std::exchange(backgroundHere, nullptr)) {}

WindowCall::Foreground::~Foreground()
{
    backgroundHere = m_suspended;
}

bool WindowCall::busy()
{
    return db::StatementRunner::anyWaiting();
}

std::chrono::milliseconds WindowCall::deadline()
{
    const double seconds = SessionSettings::positiveNumber(DeadlineKey, DefaultDeadlineSeconds);
    // Truncated to milliseconds: a setting of 2.5 gives 2500 ms; a missing, non-numeric or
    // non-positive one gives 30 s.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

void WindowCall::setShowWait(ShowWait show)
{
    showWait() = std::move(show);
}

QString WindowCall::unreachableText()
{
    const ServerWatch* serverWatch = watch();
    const QDateTime since = serverWatch ? serverWatch->unreachableSince() : QDateTime();
    if (!since.isValid())
        return u"The database server cannot be reached."_s;
    // The time of the first failure in this outage, as local HH:mm, for example "since 14:05".
    return u"The database server cannot be reached since %1."_s.arg(since.toLocalTime().toString(u"HH:mm"_s));
}

WindowCall::Ending WindowCall::run(db::Connection& connection, const Call& call)
{
    // A window's call being waited for makes this one throw without touching the connection. A
    // background one is stopped first, and this call then runs as a window call, even inside a
    // Background.
    if (waitingFor) {
        if (!waitingFor->background)
            throw platform::AppError(u"The database is still busy with the request before; try again."_s);
        giveWay(*waitingFor);
    } else if (backgroundHere) {
        return runInBackground(connection, call);
    }
    db::StatementRunner runner(connection);
    CallWait here{runner, nullptr, hostOf(connection)};
    const WaitingFor waiting(here);
    const std::unique_ptr<Wait> wait =
        shownWait(here.host, runner.canCancel() ? std::function<void()>([&runner] { runner.cancel(); })
                                                : std::function<void()>());
    const db::StatementRunner::Result result =
        runner.run(call, &WindowCall::deadline, [&wait](std::chrono::milliseconds elapsed) {
            if (wait)
                wait->tick(elapsed);
        });
    tellWatch(result);
    return ending(result, result.deadline);
}

WindowCall::Ending WindowCall::runInBackground(db::Connection& connection, const Call& call)
{
    db::StatementRunner runner(connection);
    CallWait here{runner, backgroundHere, hostOf(connection)};
    const WaitingFor waiting(here);
    std::unique_ptr<GiveWayOnInput> nurseFirst;
    const db::StatementRunner::Result result =
        runner.run(call, &WindowCall::deadline, [&](std::chrono::milliseconds elapsed) {
            // For the first BackgroundQuiet nothing else runs, as with a short window call; off
            // the window's thread nothing ever does.
            if (elapsed < BackgroundQuiet || !showsWaits())
                return;
            // Installed once, on the first tick past the quiet time.
            if (!nurseFirst)
                nurseFirst = std::make_unique<GiveWayOnInput>(here);
            // Timers and input run here; input reaching the filter makes this very call give way,
            // ending it as cancelled.
            QCoreApplication::processEvents();
        });
    tellWatch(result);
    return ending(result, result.deadline);
}

WindowCall::Ending WindowCall::ending(const db::StatementRunner::Result& result,
                                      std::chrono::milliseconds deadline)
{
    switch (result.outcome) {
    case Outcome::Done:
        return Ending::Done;
    case Outcome::SavedUnconfirmed:
        return Ending::SavedUnconfirmed;
    case Outcome::Failed:
        // The server's own error is rethrown unchanged; without one, a general database error.
        if (result.error)
            throw *result.error;
        throw platform::AppError(Kind::Database, u"The database could not carry out the request."_s, {});
    case Outcome::Cancelled:
        throw platform::AppError(Kind::General, u"The wait for the database server was cancelled."_s,
                                 detailsOf(result));
    case Outcome::TimedOut:
        // Rounded up to whole seconds: a 2500 ms deadline reads as 3 seconds.
        throw platform::AppError(Kind::ServerLost,
                                 u"The database server did not answer within %1 seconds. %2"_s
                                     .arg(std::chrono::ceil<std::chrono::seconds>(deadline).count())
                                     .arg(unreachableText()),
                                 detailsOf(result));
    case Outcome::ConnectionLost:
        // ConnectionLost leaves the switch for the throw below, as does any outcome not named
        // here.
        break;
    }
    throw platform::AppError(Kind::ServerLost, unreachableText(), detailsOf(result));
}

} // namespace components
