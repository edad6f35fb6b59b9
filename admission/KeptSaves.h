#pragma once

#include "diagram/DiagramStore.h"
#include "history/RecordHistory.h"
#include "history/ViewGuard.h"
#include "record/NurseRecord.h"
#include "vitals/Confirmation.h"
#include "vitals/Escalation.h"
#include "vitals/Observations.h"
#include "workstation/KeptSave.h"
#include "workstation/OutboxSender.h"

namespace db {
class Connection;
}

// The window's saves as they are written, at Save and again from the outbox: a kept save
// writes exactly what its Save would have, plus its outbox id, in the same one transaction.
namespace admission::saves {

// Who saves, where, and what the window loaded: what every kept save carries besides its values.
struct Origin
{
    QString employeeCode;
    QString patient;  // "Santos, Ana"
    int basedOn = -1; // the revision the window loaded; -1 when none is known
    QUuid id;         // the id its Save claimed on the server; none: a new one
};

// What the taking records beyond the hospital's vital signs, and the nurse's response to its score.
struct Observed
{
    vitals::Observations observations;
    std::optional<vitals::EscalationAnswer> answer;
};

// The admission record's writes in the caller's transaction: the taking, its confirmations, its
// observations and response, the profile. `idNum` as the window names the admission (its box, trimmed).
void writeRecord(db::Connection& connection, const record::NurseRecord& entries, const QString& idNum,
                 const QString& employeeCode, const QList<vitals::Confirmation>& confirmations,
                 const Observed& observed);
// The course in the ward; true when it changed a row.
bool writeHistoryUpdate(db::Connection& connection, const QString& idNum, const QString& course);

workstation::KeptSave keptRecord(const record::NurseRecord& entries, const QString& idNum,
                                 const QList<vitals::Confirmation>& confirmations, const Observed& observed,
                                 const Origin& origin);
workstation::KeptSave keptHistoryUpdate(const QString& idNum, const QString& course, const Origin& origin);
// One view of the diagram, over the version of it the window loaded (none: not known).
workstation::KeptSave keptView(const DiagramStore::ImageKey& key, const QByteArray& bmp,
                               const std::optional<history::ViewGuard::Stamp>& loaded, const Origin& origin);

// The questions a Save asks when another station saved since: of the record, of a view.
struct Questions
{
    history::RecordHistory::Ask record;
    history::ViewGuard::Ask view;
};

// Writes a kept save as its Save would, over the version it was made on, asking when another
// station saved since. Throws AppError when it fails (all rolled back).
workstation::OutboxSender::Applied apply(db::Connection& connection, const workstation::KeptSave& save,
                                         const Questions& ask);

} // namespace admission::saves
