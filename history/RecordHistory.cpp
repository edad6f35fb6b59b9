#include "history/RecordHistory.h"

#include "components/Audit.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "platform/Clock.h"

using namespace Qt::Literals::StringLiterals;
namespace audit = components::audit;

namespace history {

RecordHistory::RecordHistory(QWidget* window)
    : m_window(window), m_ask([this](const Revision& theirs, const Fields& mine) {
          return EditConflict::ask(m_window, theirs, mine);
      })
{}

void RecordHistory::loaded(db::Connection& connection, const QString& employeeCode, const QString& idNum)
{
    m_idNum = idNum;
    m_loaded = AuditTrail::available(connection) ? Revisions::latestNumber(connection, idNum) : -1;
    audit::record(connection, {audit::Event::RecordOpened, employeeCode, idNum, {}});
}

void RecordHistory::closed()
{
    m_idNum.clear();
    m_loaded = -1;
}

bool RecordHistory::save(db::Connection& connection, const Save& save, const std::function<void()>& write)
{
    if (!AuditTrail::available(connection)) {
        db::Transaction transaction(connection);
        write();
        transaction.commit();
        return true;
    }
    // A window that did not load this admission (or loaded it before the tables existed)
    // has nothing to compare with: it saves over whatever is latest.
    int expected = save.idNum == m_idNum ? m_loaded : -1;
    for (;;) {
        std::optional<Revision> theirs;
        {
            db::Transaction transaction(connection);
            Revisions::lock(connection, save.idNum);
            theirs = Revisions::latest(connection, save.idNum);
            const int latest = theirs ? theirs->number : 0;
            if (expected < 0 || latest == expected || !theirs) {
                write();
                Revision revision{save.idNum,
                                  latest + 1,
                                  save.kind,
                                  theirs ? theirs->fields : Fields(),
                                  save.employeeCode,
                                  {},
                                  audit::workstationName(),
                                  platform::Clock::now().toUTC()};
                revision.fields.insert(save.mine);
                Revisions::append(connection, revision);
                audit::record(connection,
                              {save.kind == Revisions::HistoryKind ? audit::Event::HistoryUpdated
                                                                   : audit::Event::RecordSaved,
                               save.employeeCode, save.idNum, u"revision %1"_s.arg(revision.number)});
                transaction.commit();
                m_idNum = save.idNum;
                m_loaded = revision.number;
                return true;
            }
        } // rolled back: the question is asked holding no lock
        QList<Revision> named{*theirs};
        Revisions::nameEmployees(connection, named);
        const EditConflict::Answer answer = m_ask(named.first(), save.mine);
        audit::record(connection, {audit::Event::ConflictAnswered, save.employeeCode, save.idNum,
                                   u"%1 (revision %2 by %3)"_s.arg(EditConflict::answerName(answer))
                                       .arg(theirs->number)
                                       .arg(theirs->employeeCode)});
        if (answer == EditConflict::Answer::Cancel)
            return false;
        expected = theirs->number;
    }
}

} // namespace history
