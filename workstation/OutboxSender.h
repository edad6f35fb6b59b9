#pragma once

#include "workstation/KeptSave.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace components {
class ServerWatch;
}
namespace db {
class Connection;
}

namespace workstation {

class Outbox;

// Sends the logged-in nurse's kept saves to the server: every Interval and whenever a call
// reached it, oldest first, each in its own transaction with its outbox id (AppliedSaves). It
// stays out while a window waits for the database, and stops at the first save the server
// cannot take, so that the order holds. What a save writes is the window's business (`Apply`):
// it runs the save's transaction as a Save would, the conflict question included.
// Every statement of a send is a window's call (components::WindowCall), with its deadline and
// cancel; one nobody asked for runs in the background (WindowCall::Background): no wait window,
// the window goes on, and the nurse's own work stops it. One she asked for shows its wait.
class OutboxSender final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutboxSender)

public:
    static constexpr std::chrono::seconds Interval{15};

    enum class Applied
    {
        Written,
        PutOff // another station saved the record since; the nurse did not save hers over it now
    };
    // Writes the save and its AppliedSaves row in one transaction; throws AppError when it fails.
    using Apply = std::function<Applied(db::Connection& connection, const KeptSave& save)>;

    explicit OutboxSender(components::ServerWatch& watch, QObject* parent = nullptr);
    ~OutboxSender() override;

    // The nurse logged in: her outbox, the connection her saves go through, and how they are
    // written. Nothing is sent until sendNow() or the next tick.
    void start(std::unique_ptr<Outbox> outbox, db::Connection& connection, Apply apply);
    // She logged out: nothing of hers is sent or listed any more.
    void stop();
    bool isStarted() const { return m_outbox != nullptr; }
    // Whose saves it sends; empty when not started.
    QString employeeCode() const;

    // Into her outbox; throws AppError when it cannot be kept.
    void keep(const KeptSave& save);
    // Her saves waiting, oldest first (those she put off included).
    QList<KeptSave> waiting() const;
    // Her saves sealed under her earlier password: counted as waiting, not opened.
    int sealedEarlier() const;
    // Takes over those of `earlier` (her outbox under the key of her earlier password); returns how
    // many it took.
    int takeOver(const Outbox& earlier);
    // What went aside: her saves kept longer than a week, and how many of those sealed under an
    // earlier password of hers, which she cannot open (their files' time tells).
    struct SetAside
    {
        QList<KeptSave> saves;
        int sealedEarlier = 0;
        bool isEmpty() const { return saves.isEmpty() && sealedEarlier == 0; }
    };
    SetAside setAsideExpired();
    enum class Asked
    {
        InBackground, // nobody waits for it
        ByTheNurse    // she said to send them now, and waits
    };
    // Sends what waits now, unless a call is waiting or a send runs; returns how many it sent.
    int sendNow(Asked asked = Asked::InBackground);

    // "Server unreachable since 10:42 · 2 saves waiting", "All kept saves sent 10:58", or "".
    QString statusText() const;
    static QString statusText(const QDateTime& unreachableSince, int waiting, const QDateTime& allSentAt);

signals:
    // A save was kept or sent, or the server's reachability changed: the status line reads again.
    void changed();

private:
    bool sendOne(const KeptSave& save);
    void recount() noexcept;

    components::ServerWatch& m_watch;
    QTimer m_timer;
    QTimer m_soon; // after a call that reached the server, once that call's work is done
    std::unique_ptr<Outbox> m_outbox;
    db::Connection* m_connection = nullptr;
    Apply m_apply;
    QSet<QUuid> m_putOff; // until her next log-in
    int m_waiting = 0;
    QDateTime m_allSentAt;
    bool m_sending = false;
};

} // namespace workstation
