#pragma once

#include "workstation/KeptSave.h"

#include <QString>
#include <functional>
#include <memory>

namespace db {
class Connection;
}
namespace platform {
class AppError;
}
namespace workstation {
class OutboxSender;
}

namespace stations {

// A station's outbox as the admission window has it: a save the server could not take is kept
// in the nurse's outbox (a file sealed with her key) and sent by the program's sender, with its
// outbox id, at its ticks and after calls that reached the server. One per process: the nurse's
// key and the session's server watch are the process's, as on a workstation.
class StationOutbox final
{
public:
    // Logs the station's own nurse in (her key, her outbox under `folder`) and starts the sender
    // on `connection`.
    StationOutbox(const QString& folder, int station, db::Connection& connection);
    ~StationOutbox();
    StationOutbox(const StationOutbox&) = delete;
    StationOutbox& operator=(const StationOutbox&) = delete;

    // The nurse of a station: "B0007".
    static QString nurseOf(int station);

    const QString& nurse() const { return m_nurse; }
    // A save failed with `error`: when the server could not be reached, `kept` goes into the
    // outbox (the nurse says Yes) and true is returned; otherwise nothing is kept.
    bool keep(const platform::AppError& error, const std::function<workstation::KeptSave()>& kept);
    // The nurse thinks for `ms`: the event loop runs, and with it the sender's ticks.
    static void wait(qint64 ms);
    // After the run: waits, as the workstation would, for the sender to empty the outbox, at most
    // `limitMs`; returns how many saves are still kept.
    int drain(qint64 limitMs);
    // Wall-clock milliseconds since the epoch at which the outbox last became empty after holding
    // saves; 0 when it never held one or is not empty.
    qint64 emptiedAt() const { return m_emptiedAt; }
    int waiting() const;

private:
    void noteChange();

    QString m_nurse;
    std::unique_ptr<workstation::OutboxSender> m_sender;
    bool m_held = false; // saves were kept since the outbox was last empty
    qint64 m_emptiedAt = 0;
};

} // namespace stations
