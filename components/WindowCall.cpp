#include "components/WindowCall.h"

#include "components/Session.h"
#include "components/SessionSettings.h"
#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::Literals::StringLiterals;
using Outcome = db::StatementRunner::Outcome;
using Kind = platform::AppError::Kind;

namespace components {
namespace {

// Calls this thread waits for now: the window's thread, reached again from its wait.
thread_local int waitingHere = 0;

struct WaitingHere final
{
    WaitingHere() { ++waitingHere; }
    ~WaitingHere() { --waitingHere; }
    WaitingHere(const WaitingHere&) = delete;
    WaitingHere& operator=(const WaitingHere&) = delete;
};

// Only the window's thread shows a wait; a call made inside another call (on a connection of its
// own) just waits.
bool showsWaits()
{
    const QCoreApplication* application = QCoreApplication::instance();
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

} // namespace

bool WindowCall::busy()
{
    return db::StatementRunner::anyWaiting();
}

std::chrono::milliseconds WindowCall::deadline()
{
    const double seconds = SessionSettings::positiveNumber(DeadlineKey, DefaultDeadlineSeconds);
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
    return u"The database server cannot be reached since %1."_s.arg(since.toLocalTime().toString(u"HH:mm"_s));
}

WindowCall::Ending WindowCall::run(db::Connection& connection, const Call& call)
{
    if (waitingHere > 0)
        throw platform::AppError(u"The database is still busy with the request before; try again."_s);
    const WaitingHere waiting;
    db::StatementRunner runner(connection);
    std::unique_ptr<Wait> wait;
    if (showWait() && showsWaits())
        wait = showWait()(hostOf(connection), runner.canCancel()
                                                  ? std::function<void()>([&runner] { runner.cancel(); })
                                                  : std::function<void()>());
    const std::chrono::milliseconds limit = deadline();
    const db::StatementRunner::Result result =
        runner.run(call, limit, [&wait](std::chrono::milliseconds elapsed) {
            if (wait)
                wait->tick(elapsed);
        });
    tellWatch(result);
    return ending(result, limit);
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
        if (result.error)
            throw *result.error;
        throw platform::AppError(Kind::Database, u"The database could not carry out the request."_s, {});
    case Outcome::Cancelled:
        throw platform::AppError(Kind::General, u"The wait for the database server was cancelled."_s,
                                 detailsOf(result));
    case Outcome::TimedOut:
        throw platform::AppError(Kind::ServerLost,
                                 u"The database server did not answer within %1 seconds. %2"_s
                                     .arg(std::chrono::ceil<std::chrono::seconds>(deadline).count())
                                     .arg(unreachableText()),
                                 detailsOf(result));
    case Outcome::ConnectionLost:
        break;
    }
    throw platform::AppError(Kind::ServerLost, unreachableText(), detailsOf(result));
}

} // namespace components
