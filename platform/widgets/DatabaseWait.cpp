#include "platform/widgets/DatabaseWait.h"

#include "platform/widgets/MsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace platform {
namespace {

// The wait window: Escape and the window's close ask Cancel, as the button does, and never just
// hide it while the call still runs.
class WaitDialog final : public QDialog
{
public:
    WaitDialog(QWidget* parent, std::function<void()> onReject)
        : QDialog(parent), m_onReject(std::move(onReject))
    {}
    void reject() override
    {
        if (m_onReject)
            m_onReject();
    }

private:
    std::function<void()> m_onReject;
};

} // namespace

DatabaseWait::DatabaseWait(QString host, std::function<void()> cancel)
    : m_host(std::move(host)), m_cancel(std::move(cancel))
{}

DatabaseWait::~DatabaseWait()
{
    delete m_window.data();
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

QString DatabaseWait::elapsedText(std::chrono::milliseconds elapsed)
{
    const auto seconds =
        static_cast<qlonglong>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

void DatabaseWait::tick(std::chrono::milliseconds elapsed)
{
    if (!m_busyCursor && elapsed >= CursorAfter) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    }
    if (!m_window && elapsed >= WindowAfter) {
        // Still busy, but the wait window's Cancel can be pressed.
        QApplication::changeOverrideCursor(Qt::BusyCursor);
        showWindow();
    }
    if (m_window)
        m_elapsed->setText(u"Time waited: %1"_s.arg(elapsedText(elapsed)));
    // Paint, and let the wait window alone take input once it shows; the windows' timers wait.
    QEventLoop::ProcessEventsFlags flags = QEventLoop::X11ExcludeTimers;
    if (!m_window)
        flags |= QEventLoop::ExcludeUserInputEvents;
    QCoreApplication::processEvents(flags);
}

void DatabaseWait::showWindow()
{
    auto* window = new WaitDialog(QApplication::activeWindow(), [this] { askCancel(); });
    m_window = window;
    window->setWindowTitle(MsgBox::applicationTitle());
    window->setWindowModality(Qt::ApplicationModal);
    // A title and nothing else: not to be closed, shrunk or put away while the call runs.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* text = new QLabel(u"Waiting for the database server (%1)…"_s.arg(m_host), window);
    m_elapsed = new QLabel(window);
    m_elapsed->setAlignment(Qt::AlignCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (m_cancel) {
        m_cancelButton = new QPushButton(u"Cancel"_s, window);
        QObject::connect(m_cancelButton, &QPushButton::clicked, window, [this] { askCancel(); });
        buttons->addWidget(m_cancelButton);
        buttons->addStretch();
    }
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(m_elapsed);
    layout->addLayout(buttons);
    window->setFixedSize(window->sizeHint());
    window->show();
    window->activateWindow();
}

void DatabaseWait::askCancel()
{
    if (!m_cancel || m_cancelAsked)
        return;
    m_cancelAsked = true;
    m_cancelButton->setEnabled(false);
    m_cancelButton->setText(u"Cancelling…"_s);
    m_cancel();
}

} // namespace platform
