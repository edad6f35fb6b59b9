/*
 * Runs one bench station's outbox the way a workstation does. The constructor unlocks the station
 * nurse's draft keyring under the folder and starts an OutboxSender on the given connection, with
 * an apply callback that answers every edit conflict with SaveMine; it throws if the sender did
 * not start. keep() accepts only ServerLost errors: it marks the session's server watch
 * unreachable and hands the built save to the sender. The sender's changed signal drives
 * noteChange, which records when the outbox emptied once the server was reachable again. drain()
 * runs the event loop in slices until nothing waits or the limit passes.
 */
#include "bench/stations/StationOutbox.h"

#include "admission/KeptSaves.h"
#include "components/Audit.h"
#include "components/ServerWatch.h"
#include "components/Session.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "workstation/DraftKeyring.h"
#include "workstation/Outbox.h"
#include "workstation/OutboxSender.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace stations {
namespace {

const QString Password = u"bench-outage"_s;

components::ServerWatch& serverWatch()
{
    // The watch is looked up through the current session on every call, so a session must be made
    // current before a StationOutbox is built; without one, construction and keep() throw.
    components::Session* session = components::Session::current();
    if (!session)
        throw platform::AppError(u"A station with an outbox needs the process's session."_s);
    return session->serverWatch();
}

// A nurse who meets a colleague's save while hers is sent keeps her own, as the stations do at a Save.
admission::saves::Questions saveMine()
{
    // Both questions get the same answer: the first lambda is for a colleague's newer revision,
    // the second for a question keyed by a string.
    return {[](const history::Revision&, const history::Fields&) {
                return history::EditConflict::Answer::SaveMine;
            },
            [](const QString&) { return history::EditConflict::Answer::SaveMine; }};
}

} // namespace

StationOutbox::StationOutbox(const QString& folder, int station, db::Connection& connection)
    : m_nurse(nurseOf(station)), m_sender(std::make_unique<workstation::OutboxSender>(serverWatch()))
{
    // Station 7 gives "BENCH-0007". The width is only a minimum, so 12345 gives "BENCH-12345".
    components::audit::setWorkstationName(u"BENCH-%1"_s.arg(station, 4, 10, QChar(u'0')));
    workstation::DraftKeyring::unlock(m_nurse, Password, folder);
    // The questions are captured by value in the callback, so they live as long as the sender
    // keeps it.
    m_sender->start(workstation::DraftKeyring::outboxFor(m_nurse), connection,
                    [ask = saveMine()](db::Connection& on, const workstation::KeptSave& save) {
                        return admission::saves::apply(on, save, ask);
                    });
    if (!m_sender->isStarted())
        throw platform::AppError(u"No key could be made for the outbox of %1."_s.arg(m_nurse));
    // The sender itself is the context object, so the connection goes away with m_sender and never
    // calls into a destroyed station.
    QObject::connect(m_sender.get(), &workstation::OutboxSender::changed, m_sender.get(),
                     [this] { noteChange(); });
}

StationOutbox::~StationOutbox()
{
    // The sender is stopped first, so it is no longer running when the keyring is forgotten.
    m_sender->stop();
    workstation::DraftKeyring::forget();
}

QString StationOutbox::nurseOf(int station)
{
    return u"B%1"_s.arg(station, 4, 10, QChar(u'0'));
}

bool StationOutbox::keep(const platform::AppError& error, const std::function<workstation::KeptSave()>& kept)
{
    // Any other kind of error returns false without touching the outbox or the watch, and `kept`
    // is never called, so the save is built only when it will be kept.
    if (error.kind() != platform::AppError::Kind::ServerLost)
        return false;
    serverWatch().unreachable(platform::Clock::now());
    m_held = true;
    // The old empty time is cleared, so emptiedAt() reports 0 until this newly held save has been
    // sent.
    m_emptiedAt = 0;
    m_sender->keep(kept());
    return true;
}

void StationOutbox::wait(qint64 ms)
{
    // A local event loop quit by a one-shot timer, so the thread's timers and queued signals, the
    // sender's included, run during the wait.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

int StationOutbox::drain(qint64 limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (waiting() > 0 && !clock.hasExpired(limitMs))
        wait(std::clamp<qint64>(limitMs - clock.elapsed(), 1, 500));
    // This can be above 0 when the limit ran out first.
    return waiting();
}

int StationOutbox::waiting() const
{
    return static_cast<int>(m_sender->waiting().size());
}

// The time the sender sent the last kept save, for the time from the server's return to an empty
// outbox. Nothing is sent while the server is away: the outbox is not read again then.
void StationOutbox::noteChange()
{
    // All three must hold: m_held limits the time to an outbox that actually kept saves, and
    // reachability plus an empty outbox means the saves went out after the server came back.
    if (m_held && serverWatch().isReachable() && waiting() == 0) {
        m_held = false;
        m_emptiedAt = QDateTime::currentMSecsSinceEpoch();
    }
}

} // namespace stations
