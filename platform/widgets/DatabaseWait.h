#pragma once

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

class QDialog;
class QLabel;
class QPushButton;

namespace platform {

// How a window waits for a slow database call: the call runs on a thread of its own and the
// window's thread calls tick() about every 50 ms until it ends.
// Promises:
// - nothing of the program's windows runs meanwhile: no timer fires (the event loop is asked for
//   none), and no input reaches them (kept for afterwards until the wait window shows, then
//   blocked by it, as by any modal window); every window keeps painting. A call posted to the
//   event queue (a queued signal, a zero-time single shot) is still delivered: a handler that can
//   be reached that way and touches the database stays out while a call is waited for;
// - after CursorAfter the wait cursor; after WindowAfter a small modal window "Waiting for the
//   database server (HOST)…" with the time waited and Cancel (Escape too), which asks `cancel`
//   once, and the busy cursor that still lets it be pressed; without `cancel` (an engine that
//   cannot stop a statement) it has no Cancel;
// - the cursor and the window go when this object goes.
class DatabaseWait final
{
public:
    static constexpr std::chrono::milliseconds CursorAfter{500};
    static constexpr std::chrono::milliseconds WindowAfter{3000};

    DatabaseWait(QString host, std::function<void()> cancel);
    ~DatabaseWait();
    DatabaseWait(const DatabaseWait&) = delete;
    DatabaseWait& operator=(const DatabaseWait&) = delete;

    void tick(std::chrono::milliseconds elapsed);
    // The wait window once it shows, else null.
    QDialog* window() const { return m_window; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // "0:07", "12:30": minutes and seconds waited.
    static QString elapsedText(std::chrono::milliseconds elapsed);

private:
    void showWindow();
    void askCancel();

    QString m_host;
    std::function<void()> m_cancel;
    bool m_busyCursor = false;
    bool m_cancelAsked = false;
    QPointer<QDialog> m_window;
    QLabel* m_elapsed = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace platform
