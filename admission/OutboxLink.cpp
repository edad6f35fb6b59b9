/*
 * Ties the admission window to the workstation outbox. The constructor creates the sender on the
 * session's server watch and shows its status on every change. start, for a logged-in and
 * connected nurse, starts the sender with her outbox and a callback that applies each save through
 * saves::apply, its conflict questions run in the foreground. It then sets aside week-old saves,
 * takes over those sealed under an earlier password, and offers the rest for sending. offerToKeep
 * turns a Save lost to an unreachable server into a kept save.
 */
#include "admission/OutboxLink.h"

#include "admission/KeptSaves.h"
#include "components/Session.h"
#include "components/WindowCall.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "workstation/DraftKeyring.h"
#include "workstation/Outbox.h"
#include "workstation/OutboxSender.h"
#include "workstation/widgets/EarlierPassword.h"

#include <QLabel>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace admission {
namespace {

// The questions a send asks are the nurse's: what runs while she answers is the window's own.
saves::Questions askedInTheForeground(const saves::Questions& ask)
{
    // Each question runs while a Foreground object lives; a question that is not set answers
    // Cancel, so the save is not written.
    return {[record = ask.record](const history::Revision& theirs, const history::Fields& mine) {
                const components::WindowCall::Foreground hers;
                return record ? record(theirs, mine) : history::EditConflict::Answer::Cancel;
            },
            [view = ask.view](const QString& text) {
                const components::WindowCall::Foreground hers;
                return view ? view(text) : history::EditConflict::Answer::Cancel;
            }};
}

QString listOf(const QList<workstation::KeptSave>& saves)
{
    QStringList lines;
    for (const workstation::KeptSave& save : saves)
        lines.append(u"%1, kept %2"_s.arg(
            save.title(), QLocale::c().toString(save.keptAt.toLocalTime(), u"d MMM yyyy HH:mm"_s)));
    return lines.join(u'\n');
}

} // namespace

OutboxLink::OutboxLink(components::Session& session, QLabel* status, saves::Questions ask, QWidget* window)
    : QObject(window), m_session(session), m_status(status), m_ask(std::move(ask)), m_window(window),
      m_sender(std::make_unique<workstation::OutboxSender>(session.serverWatch()))
{
    connect(m_sender.get(), &workstation::OutboxSender::changed, this, &OutboxLink::showStatus);
}

OutboxLink::~OutboxLink() = default;

void OutboxLink::start()
{
    components::ICurrentUser* user = m_session.currentUser();
    // Without a user or a connection, nothing starts and the nurse is asked nothing.
    if (!user || !user->Connected())
        return;
    const saves::Questions ask = askedInTheForeground(m_ask);
    m_sender->start(
        workstation::DraftKeyring::outboxFor(user->EmployeeCode()), user->sqlconnection(),
        [ask](db::Connection& on, const workstation::KeptSave& save) { return saves::apply(on, save, ask); });
    // When the sender did not start, none of the questions below are asked.
    if (!m_sender->isStarted())
        return;
    try {
        // Expired saves go aside first, so she is neither asked her earlier password for them nor
        // offered them. Saves taken over under her present key come before the offer, so they can
        // be among those offered.
        setAsideWeekOld();
        takeOverSavesOfEarlierPassword();
        offerEarlierSaves();
    } catch (const platform::AppError& error) {
        platform::showError(error, u"The saves kept on this workstation could not be read."_s);
    }
}

// Saves she kept before her password changed are sealed with the key of her earlier one: with that
// password they are sealed again under her present key, and sent as the others; without, they
// stay kept, counted on the status line, until a week has gone and they go aside.
void OutboxLink::takeOverSavesOfEarlierPassword()
{
    const int sealed = m_sender->sealedEarlier();
    if (sealed == 0)
        return;
    const std::optional<QString> earlier = workstation::askEarlierPassword(m_window, sealed);
    if (!earlier)
        return;
    const auto outbox = workstation::DraftKeyring::earlierOutboxFor(m_sender->employeeCode(), *earlier);
    // A password that opens no earlier outbox and one whose outbox yields no save get the same
    // warning.
    if (!outbox || m_sender->takeOver(*outbox) == 0)
        platform::MsgBox::show(
            u"That password does not open the saves you kept before your password changed. "
            u"They stay kept on this workstation; you are asked again at your next log-in."_s,
            {}, platform::Icon::Warning, platform::Buttons::Ok);
}

// Week-old saves go aside, before she is asked about any, and she is told.
void OutboxLink::setAsideWeekOld()
{
    const workstation::OutboxSender::SetAside aside = m_sender->setAsideExpired();
    if (aside.isEmpty())
        return;
    QStringList which;
    if (!aside.saves.isEmpty())
        which << listOf(aside.saves);
    // Saves sealed under an earlier password cannot be read, so only their count is listed.
    if (aside.sealedEarlier > 0)
        which << u"%1 kept before your password changed"_s.arg(aside.sealedEarlier);
    platform::MsgBox::show(u"These saves were kept on this workstation for more than %1 days and could "
                           u"not be sent. They were moved aside, not deleted; please tell the ward's "
                           u"administrator:\n\n%2"_s.arg(workstation::Outbox::KeepDays)
                               .arg(which.join(u'\n')),
                           {}, platform::Icon::Warning, platform::Buttons::Ok);
}

// Those kept at an earlier session are offered.
void OutboxLink::offerEarlierSaves()
{
    const auto earlier = m_sender->waiting();
    if (earlier.isEmpty())
        return;
    // Only a Yes sends now; on No the saves stay waiting in the outbox.
    if (platform::MsgBox::show(u"You kept saves on this workstation while the server could not be reached:"
                               u"\n\n%1\n\nSend them now?"_s.arg(listOf(earlier)),
                               {}, platform::Icon::Question,
                               platform::Buttons::YesNo) == platform::Answer::Yes)
        m_sender->sendNow(workstation::OutboxSender::Asked::ByTheNurse);
}

bool OutboxLink::offerToKeep(const platform::AppError& error,
                             const std::function<workstation::KeptSave()>& kept)
{
    // Only a lost server with a started sender is offered; any other error returns false and is
    // left to the caller.
    if (error.kind() != platform::AppError::Kind::ServerLost || !m_sender->isStarted())
        return false;
    // The server watch is told the server is unreachable before the question, whatever the nurse
    // answers.
    m_session.serverWatch().unreachable(platform::Clock::now());
    if (platform::MsgBox::show(
            u"The server cannot be reached. Keep this save on this workstation and send it "
            u"when the server is back?"_s,
            {}, platform::Icon::Question, platform::Buttons::YesNo) != platform::Answer::Yes)
        return false;
    try {
        // kept is called only after a Yes, so the kept save is built only when it will be kept.
        m_sender->keep(kept());
    } catch (const platform::AppError& keepError) {
        platform::showError(keepError, u"The save could not be kept on this workstation."_s);
        // When keeping fails, false is returned, as for No: the window treats the save as not
        // done.
        return false;
    }
    return true;
}

void OutboxLink::showStatus()
{
    const QString text = m_sender->statusText();
    m_status->setText(text);
    // An empty status text hides the status line.
    m_status->setVisible(!text.isEmpty());
}

} // namespace admission
