#pragma once

#include "components/Audit.h"
#include "history/EditConflict.h"
#include "history/Revisions.h"

#include <functional>

namespace db {
class Connection;
}

namespace history {

// The record's history as one window sees it: the revision it loaded, and saves that
// write a revision in their own transaction and ask before overwriting what another
// station saved since the load. Where the database has no history tables a save runs
// as it always did: one transaction, no revision, no question.
class RecordHistory final
{
public:
    // The question, asked by the window that saves (history/widgets/ConflictQuestions.h); tests
    // answer it without a window. With none, a save over another station's is cancelled.
    using Ask = std::function<EditConflict::Answer(const Revision& theirs, const Fields& mine)>;

    explicit RecordHistory(Ask ask);
    void setAsk(Ask ask) { m_ask = std::move(ask); }

    // The window shows the admission's record as stored now: `readRecord` reads it, in one
    // snapshot with the latest revision, which is read first and remembered; then the opening
    // is recorded. A save that came after the snapshot is one the window has not seen.
    void loaded(db::Connection& connection, const QString& employeeCode, const QString& idNum,
                const std::function<void()>& readRecord = {});
    // The window shows the record as it stood at an earlier revision of the loaded admission
    // (a restored draft): a save asks about every revision after it.
    void showsRevision(int revision);
    // A save made earlier over `revision` of `idNum` (kept on the workstation while the server
    // was away): the next save asks about every revision after it; -1, over whatever is latest.
    void basedOn(const QString& idNum, int revision)
    {
        m_idNum = idNum;
        m_loaded = revision;
    }
    void closed();
    // The revision the window last loaded or saved; 0 before the first, -1 with no history.
    int loadedRevision() const { return m_loaded; }

    struct Save
    {
        QString employeeCode;
        QString idNum;
        QString kind; // Revisions::RecordKind or HistoryKind
        Fields mine;  // the fields the write stores
    };
    // Runs `write` and the revision in one transaction, a window's call (components::WindowCall); the
    // revision's key holds off other stations' saves of this admission until it ends. False when the nurse
    // cancelled the question: nothing was written. Throws AppError when the save failed (all rolled back).
    bool save(db::Connection& connection, const Save& save, const std::function<void()>& write);
    // As save(), for a write that may find nothing to change: `write` says whether it changed a
    // row, and when it did not, everything rolls back: no revision, no audit row.
    bool saveIfChanged(db::Connection& connection, const Save& save, const std::function<bool()>& write);
    // Whether the last save's COMMIT went through on the main server without its standby's word:
    // saved, and the nurse is told so.
    bool lastSaveUnconfirmed() const { return m_unconfirmed; }

private:
    // A save's write: true when it changed a row.
    using Write = std::function<bool()>;

    // One attempt at a save in one transaction.
    struct Attempt
    {
        enum Outcome
        {
            Written,   // as `revision`
            Conflict,  // another station saved since `expected`: nothing written
            AuditLost, // the audit row failed and took the transaction with it: nothing written
            Unsure,    // the write that carried the revision was refused for a table: nothing written
            Unchanged  // the write changed no row: nothing written
        } outcome;
        int revision = 0;
    };
    // How a save's audit row goes with it.
    enum class Audit
    {
        Off,         // it could not be written: the save goes on without it
        Apart,       // a statement of its own (PostgreSQL: together with the revision)
        OnFirstWrite // PostgreSQL: the revision and the row ride on the write's first statement
    };
    // expected < 0: over the latest revision.
    Attempt trySave(db::Connection& connection, const Save& save, int expected, Audit trail,
                    const Write& write);
    static Attempt::Outcome writeWithRevision(db::Connection& connection, const Revision& revision,
                                              const components::audit::Entry& event, Audit trail,
                                              const Write& write);
    static Attempt::Outcome writeLedByRevision(db::Connection& connection, const Revision& revision,
                                               const components::audit::Entry& event, const Write& write);
    static Attempt::Outcome appendWithEvent(db::Connection& connection, const Revision& revision,
                                            const components::audit::Entry& event);

    Ask m_ask;
    QString m_idNum;
    int m_loaded = -1;
    bool m_unconfirmed = false;
};

} // namespace history
