/*
 * Locks the workstation after a number of idle minutes. tick() compares the clock with the last
 * activity, and lock() emits locking, locks the draft keyring, covers every visible top-level
 * window and shows a full-screen LockScreen. The lock screen checks the typed password through the
 * Authenticator, records each answer in the audit trail and resumes the keyring on success. Its
 * unlocked signal calls release(), which removes the covers, restores the titles and gives focus
 * back. Activity while locked is ignored, and release restarts the idle clock.
 */
#include "workstation/widgets/IdleLock.h"

#include "components/Audit.h"
#include "components/Authenticator.h"
#include "components/Session.h"
#include "components/SessionSettings.h"
#include "components/WindowCall.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "workstation/DraftKeyring.h"
#include "workstation/widgets/LockScreen.h"

#include <QApplication>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

const QString LockedTitle = u"Admission Record - Locked"_s;

// Larger than any window can grow while the lock lasts; the window clips it.
constexpr int CoverSize = 1 << 14;

// The lock screen's answers go to the audit trail as the log-in window's do, under the
// logged-in nurse's code; what was typed never does.
void audit(components::Authenticator::Outcome outcome)
{
    using components::Authenticator;
    using components::audit::Event;
    // Accepted is recorded as an unlock, Locked as a lock-out, and any other outcome as a failed
    // log-in.
    const Event event = outcome == Authenticator::Outcome::Accepted ? Event::Unlock
                        : outcome == Authenticator::Outcome::Locked ? Event::LockOut
                                                                    : Event::FailedLogIn;
    components::audit::record({event, {}, {}, u"lock screen"_s});
}

} // namespace

IdleLock::IdleLock(int minutes, QObject* parent)
    : QObject(parent), m_minutes(minutes), m_lastActivity(platform::Clock::now())
{}

IdleLock::~IdleLock()
{
    release();
}

void IdleLock::noteActivity()
{
    if (!isLocked())
        m_lastActivity = platform::Clock::now();
}

void IdleLock::tick()
{
    // A value of zero minutes or less turns the lock off, and 60LL keeps the product in 64 bits.
    // Example: with 10 minutes, the first tick at least 600 seconds after the last activity locks.
    if (m_minutes > 0 && !isLocked() && platform::Clock::now() >= m_lastActivity.addSecs(m_minutes * 60LL))
        lock();
}

bool IdleLock::isLocked() const
{
    // Locked means the screen is visible, so the screen object can outlive a release without
    // counting as locked.
    return m_screen && m_screen->isVisible();
}

void IdleLock::cover(QWidget* window)
{
    auto* cover = new QWidget(window);
    cover->setObjectName(u"lockCover"_s);
    cover->setAutoFillBackground(true);
    QPalette plain = cover->palette();
    plain.setColor(QPalette::Window, QColor(32, 48, 64));
    cover->setPalette(plain);
    cover->setGeometry(0, 0, CoverSize, CoverSize);
    cover->raise();
    cover->show();
    // The window's title is remembered so that release can put it back.
    m_covered.append({window, cover, window->windowTitle()});
    window->setWindowTitle(LockedTitle);
}

void IdleLock::lock()
{
    if (isLocked())
        return;
    // Emitted before the keyring locks, so directly connected receivers still have it when they
    // run.
    emit locking();
    DraftKeyring::lock(); // after the draft was kept
    // The lock screen is built once and reused for later locks.
    if (!m_screen) {
        const QString name =
            components::objCurrentUser ? components::objCurrentUser->employeename() : QString();
        m_screen = std::make_unique<LockScreen>(
            name, [this](const QString& password) { return checkPassword(password); });
        connect(m_screen.get(), &LockScreen::unlocked, this, &IdleLock::release);
        connect(m_screen.get(), &LockScreen::switchUserRequested, this, &IdleLock::switchUserRequested);
    }
    // Taken before the covers go up, so that release can return focus to the dialog or window the
    // nurse was in.
    m_active =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != m_screen.get())
            cover(window);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_screen->setGeometry(screen->geometry());
    m_screen->showFullScreen();
    m_screen->raise();
    m_screen->activateWindow();
}

void IdleLock::release()
{
    for (const Covered& covered : std::as_const(m_covered)) {
        delete covered.cover;
        if (covered.window)
            covered.window->setWindowTitle(covered.title);
    }
    m_covered.clear();
    if (m_screen)
        m_screen->hide();
    if (m_active) {
        m_active->raise();
        m_active->activateWindow();
    }
    m_lastActivity = platform::Clock::now();
}

QString IdleLock::checkPassword(const QString& password) const
{
    if (!components::objCurrentUser)
        return u"No user is logged in."_s;
    try {
        const QString department = components::SessionSettings::departmentCode();
        const QString employee = components::objCurrentUser->EmployeeCode();
        auto outcome = components::Authenticator::Outcome::Refused;
        QString message;
        components::WindowCall::run(components::objCurrentUser->sqlconnection(), [&](db::Connection& c) {
            components::Authenticator authenticator(c, department);
            const auto result = authenticator.logIn(employee, password);
            audit(result.outcome);
            outcome = result.outcome;
            message = authenticator.message(result);
        });
        // The keyring resumes with the typed password only when the Authenticator accepted it.
        if (outcome == components::Authenticator::Outcome::Accepted)
            DraftKeyring::resume(password);
        // No user name is typed here: a refusal is the password's.
        if (outcome == components::Authenticator::Outcome::Refused)
            return u"The password is not correct."_s;
        // Other outcomes, such as a lock-out, show the authenticator's own message; a failed call
        // shows the error's summary.
        return message;
    } catch (const platform::AppError& error) {
        return error.summary();
    }
}

} // namespace workstation
