#pragma once

#include "history/RecordFields.h"

#include <QDateTime>
#include <optional>

namespace db {
class Connection;
}

namespace history {

// One saved version of an admission's record.
struct Revision
{
    QString idNum;
    int number = 0;
    QString kind;  // Revisions::RecordKind or Revisions::HistoryKind
    Fields fields; // the record as it stood after this revision (read: folded over the earlier ones)
    QString employeeCode;
    QString employeeName; // "Maria Reyes" once named (nameEmployees); until then, the code
    QString workstation;
    QDateTime savedAt; // UTC
    // A save kept on a workstation while the server could not be reached: when it was saved
    // there (UTC); invalid for a save that reached the server at once.
    QDateTime keptSince{};
};

// The revisions table (Station..tbNurseProfileRevision): numbered 1, 2, 3... per
// admission, appended, never changed. Every member throws AppError on a database error.
class Revisions final
{
public:
    static const QString Table;
    static const QString RecordKind;  // a save of the admission record
    static const QString HistoryKind; // the course in the ward written to the patient's history

    // Takes the lock that serialises the saves of this admission, until the transaction ends.
    static void lock(db::Connection& connection, const QString& idNum);
    // 0 when the admission has none.
    static int latestNumber(db::Connection& connection, const QString& idNum);
    static std::optional<Revision> latest(db::Connection& connection, const QString& idNum);
    // Every revision of the admission, oldest first.
    static QList<Revision> all(db::Connection& connection, const QString& idNum);
    // Fills in the employees' names ("Maria Reyes"), one read per employee.
    static void nameEmployees(db::Connection& connection, QList<Revision>& revisions);
    // Writes the revision as given: its number, the fields that save wrote, its stamp.
    // False when that number is taken: another station saved since the caller's revision
    // number - 1. Numbers are gapless, so the primary key is the whole check; a station
    // writing the same number meanwhile holds this one until its transaction ends.
    static bool append(db::Connection& connection, const Revision& revision);

    // The insert of one revision, its values bound in the order of values().
    static const QString InsertStatement;
    static QVariantList values(const Revision& revision);

    // The reads, for the plan test: the latest number, all of an admission.
    static const QString SelectLatestNumber;
    static const QString SelectAll;

private:
    static void readKeptSince(db::Connection& connection, const QString& idNum, QList<Revision>& revisions);
};

} // namespace history
