#include "workstation/OutboxSender.h"

#include "components/ServerWatch.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/FailureLog.h"
#include "workstation/AppliedSaves.h"
#include "workstation/DraftKeyring.h"
#include "workstation/Outbox.h"

#include <QScopedValueRollback>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace workstation {

OutboxSender::OutboxSender(components::ServerWatch& watch, QObject* parent) : QObject(parent), m_watch(watch)
{
    m_timer.setInterval(Interval);
    connect(&m_timer, &QTimer::timeout, this, [this] { sendNow(); });
    // Not inside the call that reached it: the window's work that made the call goes on first.
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, [this] { sendNow(); });
    connect(&m_watch, &components::ServerWatch::serverReached, &m_soon, qOverload<>(&QTimer::start));
    connect(&m_watch, &components::ServerWatch::reachabilityChanged, this, [this] { emit changed(); });
}

OutboxSender::~OutboxSender() = default;

void OutboxSender::start(std::unique_ptr<Outbox> outbox, db::Connection& connection, Apply apply)
{
    m_outbox = std::move(outbox);
    m_connection = &connection;
    m_apply = std::move(apply);
    m_putOff.clear();
    m_allSentAt = {};
    m_waiting = 0;
    if (m_outbox) {
        recount();
        m_timer.start();
    }
    emit changed();
}

void OutboxSender::stop()
{
    m_timer.stop();
    m_outbox.reset();
    m_connection = nullptr;
    m_apply = {};
    m_waiting = 0;
    emit changed();
}

void OutboxSender::keep(const KeptSave& save)
{
    if (!m_outbox)
        throw platform::AppError(u"No save can be kept on this workstation in this session."_s);
    m_outbox->keep(save);
    recount();
    m_allSentAt = {};
    emit changed();
}

QList<KeptSave> OutboxSender::waiting() const
{
    return m_outbox ? m_outbox->list() : QList<KeptSave>();
}

QString OutboxSender::employeeCode() const
{
    return m_outbox ? m_outbox->employeeCode() : QString();
}

int OutboxSender::sealedEarlier() const
{
    return m_outbox ? m_outbox->sealedEarlier() : 0;
}

int OutboxSender::takeOver(const Outbox& earlier)
{
    if (!m_outbox)
        return 0;
    const int taken = m_outbox->takeOver(earlier);
    recount();
    emit changed();
    return taken;
}

OutboxSender::SetAside OutboxSender::setAsideExpired()
{
    if (!m_outbox)
        return {};
    const QDateTime now = platform::Clock::nowUtc();
    const SetAside aside{m_outbox->setAsideExpired(now), m_outbox->setAsideSealedEarlier(now)};
    recount();
    emit changed();
    return aside;
}

int OutboxSender::sendNow(Asked asked)
{
    // A window waiting for the database owns the connection until its call ends; a locked
    // workstation holds no key to open the saves with.
    if (!m_outbox || m_sending || components::WindowCall::busy() || DraftKeyring::isLocked())
        return 0;
    const QScopedValueRollback sending(m_sending, true);
    std::optional<components::WindowCall::Background> background;
    if (asked == Asked::InBackground)
        background.emplace();
    int sent = 0;
    try {
        const QList<KeptSave> saves = m_outbox->list();
        // Nothing to send, but the status line still says the server is away: is it back?
        if (saves.isEmpty() && !m_watch.isReachable())
            components::WindowCall::run(*m_connection,
                                        [](db::Connection& c) { c.query(u"SELECT 1 AS Back"_s); });
        for (const KeptSave& save : saves) {
            if (m_putOff.contains(save.id))
                continue;
            if (sendOne(save))
                ++sent;
        }
        if (!m_watch.isReachable())
            m_watch.reached();
    } catch (const platform::AppError& error) {
        // Left kept; tried again at the next tick. A lost server is the status line's to tell,
        // at every tick of an outage; anything else goes to the log for the administrator.
        // One that gave way to the nurse is only put off.
        if (error.kind() == platform::AppError::Kind::ServerLost)
            m_watch.unreachable(platform::Clock::now());
        else if (!background || !background->gaveWay())
            platform::FailureLog::write(u"A kept save could not be sent."_s,
                                        error.details().isEmpty() ? error.description() : error.details());
    }
    const int before = m_waiting;
    recount();
    if (sent > 0 && m_waiting == 0)
        m_allSentAt = platform::Clock::now();
    if (sent > 0 || before != m_waiting)
        emit changed();
    return sent;
}

// A count that cannot be read (the folder gone, the key wiped) keeps the last one.
void OutboxSender::recount() noexcept
{
    try {
        if (m_outbox)
            m_waiting = static_cast<int>(m_outbox->list().size()) + m_outbox->sealedEarlier();
    } catch (const platform::AppError& error) {
        platform::FailureLog::write(u"The kept saves could not be counted."_s, error.description());
    }
}

// False when the nurse put it off: the next ones go on, each asks for itself. A save found
// applied already (sent before, its answer lost) is only removed.
bool OutboxSender::sendOne(const KeptSave& save)
{
    const bool applied = components::WindowCall::read(
        *m_connection, [&save](db::Connection& c) { return AppliedSaves::contains(c, save.id); });
    if (!applied && m_apply(*m_connection, save) == Applied::PutOff) {
        m_putOff.insert(save.id);
        return false;
    }
    m_outbox->remove(save);
    return true;
}

QString OutboxSender::statusText() const
{
    return statusText(m_watch.unreachableSince(), m_waiting, m_allSentAt);
}

QString OutboxSender::statusText(const QDateTime& unreachableSince, int waiting, const QDateTime& allSentAt)
{
    const QString saves = waiting == 1 ? u"1 save waiting"_s : u"%1 saves waiting"_s.arg(waiting);
    if (unreachableSince.isValid()) {
        const QString since =
            u"Server unreachable since %1"_s.arg(unreachableSince.toLocalTime().toString(u"HH:mm"_s));
        return waiting > 0 ? since + u" · "_s + saves : since;
    }
    if (waiting > 0)
        return saves;
    if (allSentAt.isValid())
        return u"All kept saves sent %1"_s.arg(allSentAt.toLocalTime().toString(u"HH:mm"_s));
    return {};
}

} // namespace workstation
