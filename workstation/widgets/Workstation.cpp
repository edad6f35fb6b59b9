/*
 * Ties one record window to a draft keeper, an idle lock and a half-second timer. An
 * application-wide event filter sees input on every widget: each event resets the idle time, and
 * each one except mouse moves also tells the draft keeper something may have changed. The timer
 * drives tick(), which lets drafts and the lock act unless a database call is under way. A focus
 * change away from the record window, and the lock's locking() signal, both have the draft kept at
 * once. Switch User keeps the draft, forgets the keyring and closes every window, leaving a
 * process-wide flag that the start-up reads once.
 */
#include "workstation/widgets/Workstation.h"

#include "components/SessionSettings.h"
#include "components/WindowCall.h"
#include "platform/widgets/MsgBox.h"
#include "workstation/DraftKeyring.h"
#include "workstation/widgets/DraftKeeper.h"
#include "workstation/widgets/IdleLock.h"
#include "workstation/widgets/RecordEntries.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

// Shared by every Workstation in the process; set by switchUser() and cleared by
// takeSwitchUserRequest().
bool s_switchUserRequested = false;

// Key presses, mouse presses, releases and moves, wheel turns and touch beginnings count as input;
// key releases and all other events do not.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

// The record window is the parent, so this object and everything it creates are destroyed with it.
// m_entries is built from m_window after the window has been moved in, which relies on m_window
// being declared first.
Workstation::Workstation(RecordWindow window, int idleLockMinutes)
    : QObject(window.window), m_window(std::move(window)),
      m_entries(new RecordEntries(m_window.entries, this)),
      m_drafts(new DraftKeeper(m_window, *m_entries, this)),
      m_lock(new IdleLock(
          idleLockMinutes < 0 ? components::SessionSettings::idleLockMinutes() : idleLockMinutes, this)),
      m_timer(new QTimer(this))
{
    // Installed on the application, so input to any widget is seen, the lock screen's included.
    qApp->installEventFilter(this);
    connect(m_timer, &QTimer::timeout, this, &Workstation::tick);
    m_timer->start(TickMilliseconds);
    // The focus went to another window (the diagram, a dialog, another program).
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        // A null focus means no window of this program is active. A focus change during a database
        // call keeps no draft.
        if ((!focus || focus != m_window.window->windowHandle()) && !components::WindowCall::busy())
            m_drafts->keepNow();
    });
    connect(m_lock, &IdleLock::locking, m_drafts, &DraftKeeper::keepNow);
    connect(m_lock, &IdleLock::switchUserRequested, this, &Workstation::switchUser);
}

Workstation::~Workstation()
{
    qApp->removeEventFilter(this);
}

bool Workstation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType() && isInput(event->type())) {
        m_lock->noteActivity();
        // Mouse moves only reset the idle time; they are not taken as a possible change to the
        // entries.
        if (event->type() != QEvent::MouseMove)
            m_drafts->noteChange();
    }
    // The base filter lets the event through, so no input is ever swallowed.
    return QObject::eventFilter(watched, event);
}

void Workstation::tick()
{
    // A draft or a lock in the middle of a database call would act on a window that waits for
    // it: the clock's work is done at the first tick after the call.
    if (components::WindowCall::busy())
        return;
    // The draft's clock runs before the lock's on each tick.
    m_drafts->tick();
    m_lock->tick();
}

bool Workstation::mayLeaveRecord(const std::function<bool()>& save)
{
    if (!m_drafts->hasUnsaved())
        return true;
    switch (platform::MsgBox::show(u"Save the changes to %1?"_s.arg(m_drafts->recordTitle()), u"Message"_s,
                                   platform::Icon::Question, platform::Buttons::YesNoCancel)) {
    case platform::Answer::Yes:
        // The save's result is returned, so a failed save keeps the nurse in the record.
        return save ? save() : m_window.save();
    case platform::Answer::No:
        m_drafts->discard();
        return true;
    default:
        // Cancel, or closing the box, keeps the nurse in the record.
        return false;
    }
}

void Workstation::recordLoaded()
{
    m_drafts->recordLoaded();
}

void Workstation::recordSaved()
{
    m_drafts->recordSaved();
}

void Workstation::recordClosed()
{
    m_drafts->recordClosed();
}

void Workstation::reloadRecord(const std::function<void()>& reload)
{
    // Captured before the reload overwrites the controls; keepTypedOverReload() needs both.
    const RecordEntries::Values before = m_entries->values();
    const RecordEntries::Values baseline = m_entries->baseline();
    reload();
    m_entries->keepTypedOverReload(before, baseline);
    // Restored typed text is unsaved again, so the draft keeper is told.
    m_drafts->noteChange();
}

// The nurse's entries stay as her draft; every window closes, innermost first, and
// the start-up asks for the next log-in.
void Workstation::switchUser()
{
    // The draft is kept before the keyring is told to forget.
    m_drafts->keepNow();
    DraftKeyring::forget();
    s_switchUserRequested = true;
    m_lock->release();
    // Closes whichever modal widget is active until none is left. The limit of 32 passes keeps a
    // widget that refuses to close from looping forever.
    for (int open = 0; open < 32; ++open) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }
    // The record window closes last, rejected if it is a dialog.
    if (m_window.window->isVisible()) {
        if (auto* dialog = qobject_cast<QDialog*>(m_window.window))
            dialog->done(QDialog::Rejected);
        else
            m_window.window->close();
    }
}

bool Workstation::takeSwitchUserRequest()
{
    // Returns the flag and clears it, so a second call gives false until the next Switch User.
    return std::exchange(s_switchUserRequested, false);
}

} // namespace workstation
