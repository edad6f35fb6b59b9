#pragma once

#include "workstation/widgets/RecordWindow.h"

#include <QObject>

#include <functional>

class QTimer;

namespace workstation {

class DraftKeeper;
class IdleLock;
class RecordEntries;

// What a shared ward workstation adds to the record window: the question before
// unsaved entries are left, the encrypted drafts, and the idle lock. The window
// creates one, tells it when a record is loaded, saved or closed, and asks
// mayLeaveRecord() on every way out of a record.
class Workstation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Workstation)

public:
    static constexpr int TickMilliseconds = 500;

    // `idleLockMinutes` < 0 reads the setting Station/IdleLockMinutes.
    explicit Workstation(RecordWindow window, int idleLockMinutes = -1);
    ~Workstation() override;

    // Only when entries differ from what was loaded: "Save the changes to …?" Yes
    // saves (a failed save stays), No discards, Cancel stays. True: go on. `save` is how
    // Yes saves where it differs from the window's Save.
    bool mayLeaveRecord(const std::function<bool()>& save = {});

    void recordLoaded();
    void recordSaved();
    void recordClosed();
    // Runs `reload`, which reads the open record again over the entries (after its course in the
    // ward went to the patient's history): what the nurse had typed stays in its box, unsaved
    // and asked about, whatever the reload read for that box.
    void reloadRecord(const std::function<void()>& reload);

    DraftKeeper& drafts() { return *m_drafts; }
    IdleLock& idleLock() { return *m_lock; }
    RecordEntries& entries() { return *m_entries; }

    // Runs the clock-driven work (draft due, idle time up); a timer calls it.
    void tick();

    // Set by Switch User: the start-up logs the next nurse in instead of ending.
    static bool takeSwitchUserRequest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void switchUser();

    RecordWindow m_window;
    RecordEntries* m_entries;
    DraftKeeper* m_drafts;
    IdleLock* m_lock;
    QTimer* m_timer;
};

} // namespace workstation
