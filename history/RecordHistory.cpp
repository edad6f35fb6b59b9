#include "history/RecordHistory.h"

#include "components/Audit.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "db/ReadTogether.h"
#include "history/AuditTrail.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace audit = components::audit;

namespace history {
namespace {

// PostgreSQL: a save's revision and its audit row as the common table expressions of one
// statement. The check stays the revision's primary key.
const QString& revisionWithEvent()
{
    static const QString with = u"revision AS (%1 RETURNING Revision), audited AS (%2)"_s.arg(
        Revisions::InsertStatement, AuditTrail::insertStatement(u"revision"_s));
    return with;
}

} // namespace

RecordHistory::RecordHistory(Ask ask) : m_ask(std::move(ask)) {}

void RecordHistory::loaded(db::Connection& connection, const QString& employeeCode, const QString& idNum,
                           const std::function<void()>& readRecord)
{
    int latest = -1;
    components::WindowCall::run(connection, [&](db::Connection& c) {
        // The revision first: even where the reads are no snapshot, a save between them then
        // shows in the record and is asked about, never taken for one the window has seen.
        db::ReadTogether::run(c, [&] {
            latest = AuditTrail::available(c) ? Revisions::latestNumber(c, idNum) : -1;
            if (readRecord)
                readRecord();
        });
        audit::record(c, {audit::Event::RecordOpened, employeeCode, idNum, {}});
    });
    m_loaded = latest;
    m_idNum = idNum;
}

void RecordHistory::showsRevision(int revision)
{
    if (m_loaded >= 0)
        m_loaded = std::min(m_loaded, revision);
}

void RecordHistory::closed()
{
    m_idNum.clear();
    m_loaded = -1;
}

bool RecordHistory::save(db::Connection& connection, const Save& save, const std::function<void()>& write)
{
    return saveIfChanged(connection, save, [&write] {
        write();
        return true;
    });
}

// Each attempt is a call of its own (components::WindowCall); the question between two attempts
// is asked on the window's thread, holding no transaction and no lock.
bool RecordHistory::saveIfChanged(db::Connection& connection, const Save& save, const Write& write)
{
    m_unconfirmed = false;
    const auto call = [this, &connection](const std::function<void(db::Connection&)>& part) {
        m_unconfirmed =
            components::WindowCall::run(connection, part) == components::WindowCall::Ending::SavedUnconfirmed;
    };
    bool available = false;
    call([&](db::Connection& c) {
        available = AuditTrail::available(c);
        if (available)
            return;
        db::Transaction transaction(c);
        write();
        transaction.commit();
    });
    if (!available)
        return true;
    // A window that did not load this admission (or loaded it before the tables existed)
    // has nothing to compare with: it saves over whatever is latest.
    int expected = save.idNum == m_idNum ? m_loaded : -1;
    Audit trail = connection.engine() == db::Engine::PostgreSQL ? Audit::OnFirstWrite : Audit::Apart;
    for (;;) {
        Attempt attempt{Attempt::Conflict};
        call([&](db::Connection& c) { attempt = trySave(c, save, expected, trail, write); });
        if (attempt.outcome == Attempt::Written) {
            m_idNum = save.idNum;
            m_loaded = attempt.revision;
            return true;
        }
        if (attempt.outcome == Attempt::Unchanged)
            return true; // nothing to keep: no revision, and nothing seen that was not before
        if (attempt.outcome == Attempt::AuditLost) {
            trail = Audit::Off; // logged; the save itself goes on
            continue;
        }
        if (attempt.outcome == Attempt::Unsure) {
            trail = Audit::Apart; // again, each part on its own, to learn which one failed
            continue;
        }
        if (expected < 0)
            continue; // another save came between this one's read and its write: over it again
        // Rolled back: the question is asked holding no lock.
        QList<Revision> named;
        call([&](db::Connection& c) {
            if (std::optional<Revision> latest = Revisions::latest(c, save.idNum)) {
                named.append(*latest);
                Revisions::nameEmployees(c, named);
            }
        });
        if (named.isEmpty())
            continue;
        const Revision& theirs = named.first();
        const EditConflict::Answer answer = m_ask ? m_ask(theirs, save.mine) : EditConflict::Answer::Cancel;
        call([&](db::Connection& c) {
            audit::record(c, {audit::Event::ConflictAnswered, save.employeeCode, save.idNum,
                              u"%1 (revision %2 by %3)"_s.arg(EditConflict::answerName(answer))
                                  .arg(theirs.number)
                                  .arg(theirs.employeeCode)});
        });
        if (answer == EditConflict::Answer::Cancel)
            return false;
        expected = theirs.number;
    }
}

RecordHistory::Attempt RecordHistory::trySave(db::Connection& connection, const Save& save, int expected,
                                              Audit trail, const Write& write)
{
    db::Transaction transaction(connection);
    if (expected < 0) {
        // Read, then write: on SQLite the write lock must come first, or another station's
        // commit in between makes this transaction's write fail instead of wait.
        Revisions::lock(connection, save.idNum);
        expected = Revisions::latestNumber(connection, save.idNum);
    }
    const Revision revision{save.idNum,
                            expected + 1,
                            save.kind,
                            save.mine,
                            save.employeeCode,
                            {},
                            audit::workstationName(),
                            platform::Clock::nowUtc()};
    const audit::Entry saved{save.kind == Revisions::HistoryKind ? audit::Event::HistoryUpdated
                                                                 : audit::Event::RecordSaved,
                             save.employeeCode, save.idNum, u"revision %1"_s.arg(revision.number)};
    if (const Attempt::Outcome outcome = writeWithRevision(connection, revision, saved, trail, write);
        outcome != Attempt::Written)
        return {outcome};
    transaction.commit();
    return {Attempt::Written, revision.number};
}

// The revision goes first: it is the check, and it holds off another station's save of
// this admission until the transaction ends.
RecordHistory::Attempt::Outcome RecordHistory::writeWithRevision(db::Connection& connection,
                                                                 const Revision& revision,
                                                                 const audit::Entry& event, Audit trail,
                                                                 const Write& write)
{
    const bool postgres = connection.engine() == db::Engine::PostgreSQL;
    if (trail == Audit::OnFirstWrite)
        return writeLedByRevision(connection, revision, event, write);
    if (trail == Audit::Apart && postgres) {
        if (const Attempt::Outcome appended = appendWithEvent(connection, revision, event);
            appended != Attempt::Written)
            return appended;
    } else if (!Revisions::append(connection, revision)) {
        return Attempt::Conflict;
    }
    if (!write())
        return Attempt::Unchanged; // the revision goes with the rollback
    if (trail == Audit::Apart && !postgres && !AuditTrail::writeJoined(connection, event))
        return Attempt::AuditLost;
    return Attempt::Written;
}

// The revision and its audit row in front of the write's first statement: a save costs
// the round trips of the write alone. A failure of that statement does not say which of
// the three failed.
RecordHistory::Attempt::Outcome RecordHistory::writeLedByRevision(db::Connection& connection,
                                                                  const Revision& revision,
                                                                  const audit::Entry& event,
                                                                  const Write& write)
{
    bool changed = false;
    {
        db::LeadingWrite lead(connection, revisionWithEvent(),
                              Revisions::values(revision) + AuditTrail::values(event));
        try {
            changed = write();
        } catch (const platform::AppError& error) {
            if (lead.state() != db::LeadingWrite::State::Failed)
                throw;
            if (connection.isDuplicateKey(error))
                return Attempt::Conflict;
            // A history table missing or refused: the parts on their own tell which.
            // Anything else (a lost server, a time-out, the write's own refusal) is the
            // save's failure, as it would be without the history.
            if (connection.isSchemaError(error))
                return Attempt::Unsure;
            throw;
        }
        if (!changed)
            return Attempt::Unchanged; // whatever rode on the write goes with the rollback
        if (lead.state() == db::LeadingWrite::State::Ran)
            return Attempt::Written;
    }
    // No statement of the write could carry it.
    return appendWithEvent(connection, revision, event);
}

// PostgreSQL, the revision and its audit row in a statement of their own.
RecordHistory::Attempt::Outcome RecordHistory::appendWithEvent(db::Connection& connection,
                                                               const Revision& revision,
                                                               const audit::Entry& event)
{
    static const QString statement = u"WITH "_s + revisionWithEvent() + u" SELECT Revision FROM revision"_s;
    try {
        connection.execute(statement, Revisions::values(revision) + AuditTrail::values(event));
        return Attempt::Written;
    } catch (const platform::AppError& error) {
        if (connection.isDuplicateKey(error))
            return Attempt::Conflict;
        // Most likely the audit table; the save runs again without its row, and if the
        // revision was at fault, fails there with its own reason.
        audit::logFailure(event.event, error);
        return Attempt::AuditLost;
    }
}

} // namespace history
