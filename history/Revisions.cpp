/*
 * Reads and appends rows of the per-admission revisions table. Every read goes through the one
 * SELECT prefix, and readRow turns each row into a Revision. all() folds each row's stored fields
 * over those before it, so each returned revision holds the whole record as it then stood, and it
 * adds when kept saves were taken where the applied-outbox table exists. latest() is built on
 * all(), so it reads every revision. append() reports a taken number as false for the caller's
 * conflict check.
 */
#include "history/Revisions.h"

#include "db/Connection.h"
#include "platform/AppError.h"

#include <QHash>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

// Ends in a space so the WHERE clause appended in SelectAll joins onto it.
const QString selectRevisions =
    u"SELECT r.IDNum, r.Revision, r.Kind, r.Fields, r.EmployeeCode, r.Workstation, r.SavedAt "
    u"FROM Station..tbNurseProfileRevision r "_s;

Revision readRow(const db::RecordSet& rows, int row)
{
    Revision r;
    r.idNum = rows.text(row, u"IDNum").trimmed();
    r.number = rows.value(row, u"Revision").toInt();
    r.kind = rows.text(row, u"Kind").trimmed();
    r.fields = RecordFields::fromJson(rows.text(row, u"Fields"));
    r.employeeCode = rows.text(row, u"EmployeeCode").trimmed();
    // Stands in until nameEmployees replaces it with the employee's name.
    r.employeeName = r.employeeCode;
    r.workstation = rows.text(row, u"Workstation").trimmed();
    r.savedAt = QDateTime::fromString(rows.text(row, u"SavedAt").trimmed(), Qt::ISODateWithMs);
    // setTimeZone relabels the parsed wall time as UTC rather than converting it, matching
    // values(), which writes savedAt in UTC; text that fails to parse leaves savedAt invalid.
    r.savedAt.setTimeZone(QTimeZone::utc());
    return r;
}

} // namespace

const QString Revisions::Table = u"Station..tbNurseProfileRevision"_s;
const QString Revisions::SelectLatestNumber =
    u"SELECT MAX(Revision) AS Latest FROM Station..tbNurseProfileRevision WHERE IDNum = ?"_s;
const QString Revisions::SelectAll = selectRevisions + u"WHERE r.IDNum = ? ORDER BY r.Revision"_s;
const QString Revisions::RecordKind = u"record"_s;
const QString Revisions::HistoryKind = u"history"_s;

void Revisions::lock(db::Connection& connection, const QString& idNum)
{
    // The key carries the admission number, so only saves of the same admission contend; ViewGuard
    // uses the same named statement with a "view:" key, which cannot collide with this one.
    connection.executeNamed(u"LockRecordHistory", {u"tbNurseProfileRevision:"_s + idNum});
}

int Revisions::latestNumber(db::Connection& connection, const QString& idNum)
{
    const db::RecordSet rows = connection.query(SelectLatestNumber, {idNum});
    // An admission without revisions gives 0 whether the result set is empty or MAX returns NULL.
    return rows.isEmpty() ? 0 : rows.value(0, u"Latest").toInt();
}

std::optional<Revision> Revisions::latest(db::Connection& connection, const QString& idNum)
{
    // Asked only when a save met another station's: the whole record needs every revision.
    QList<Revision> revisions = all(connection, idNum);
    if (revisions.isEmpty())
        return std::nullopt;
    // Rows are ordered by revision number, so the last one is the newest, already folded into the
    // whole record.
    return revisions.takeLast();
}

QList<Revision> Revisions::all(db::Connection& connection, const QString& idNum)
{
    const db::RecordSet rows = connection.query(SelectAll, {idNum});
    QList<Revision> revisions;
    revisions.reserve(rows.recordCount());
    Fields record;
    for (int row = 0; row < rows.recordCount(); ++row) {
        revisions.append(readRow(rows, row));
        // A revision stores what its save wrote (earlier ones stored the whole record,
        // which folds the same); the record after it is the fold of all up to it.
        record.insert(revisions.last().fields);
        revisions.last().fields = record;
    }
    readKeptSince(connection, idNum, revisions);
    return revisions;
}

// From the program's table of applied kept saves, where the database has it.
void Revisions::readKeptSince(db::Connection& connection, const QString& idNum, QList<Revision>& revisions)
{
    static const QString kept = u"Station..tbNurseOutboxApplied"_s;
    // Leaves every keptSince invalid when there is nothing to mark or the table is absent.
    if (revisions.isEmpty() || !connection.hasTable(kept))
        return;
    const db::RecordSet rows = connection.query(
        u"SELECT Revision, TakenAt FROM %1 WHERE IDNum = ? AND Revision IS NOT NULL"_s.arg(kept), {idNum});
    QHash<int, QDateTime> takenAt;
    for (int row = 0; row < rows.recordCount(); ++row)
        takenAt.insert(rows.text(row, u"Revision").toInt(),
                       QDateTime::fromString(rows.text(row, u"TakenAt"), Qt::ISODateWithMs).toUTC());
    for (Revision& r : revisions)
        r.keptSince = takenAt.value(r.number);
}

void Revisions::nameEmployees(db::Connection& connection, QList<Revision>& revisions)
{
    QHash<QString, QString> names;
    for (Revision& r : revisions) {
        // Caches by code, so a code that appears in many revisions is read once.
        if (!names.contains(r.employeeCode)) {
            const db::RecordSet e = connection.query(
                u"SELECT FirstName, LastName FROM Build_File..tbEmployee WHERE EmployeeCode = ?"_s,
                {r.employeeCode});
            const QString name =
                e.isEmpty()
                    ? QString()
                    : (e.text(0, u"FirstName").trimmed() + u' ' + e.text(0, u"LastName").trimmed()).trimmed();
            // An unknown employee or a blank name falls back to the code.
            names.insert(r.employeeCode, name.isEmpty() ? r.employeeCode : name);
        }
        r.employeeName = names.value(r.employeeCode);
    }
}

const QString Revisions::InsertStatement =
    u"INSERT INTO Station..tbNurseProfileRevision (IDNum, Revision, Kind, Fields, EmployeeCode, Workstation, "
    u"SavedAt) VALUES (?, ?, ?, ?, ?, ?, ?)"_s;

QVariantList Revisions::values(const Revision& r)
{
    // The order must match the placeholders of InsertStatement; savedAt goes out as UTC ISO text
    // with milliseconds, the form readRow parses back.
    return {r.idNum,
            r.number,
            r.kind,
            RecordFields::toJson(r.fields),
            r.employeeCode,
            r.workstation,
            r.savedAt.toUTC().toString(Qt::ISODateWithMs)};
}

bool Revisions::append(db::Connection& connection, const Revision& r)
try {
    connection.execute(InsertStatement, values(r));
    return true;
} catch (const platform::AppError& error) {
    // Only a duplicate key becomes false; any other database error is rethrown.
    if (connection.isDuplicateKey(error))
        return false;
    throw;
}

} // namespace history
