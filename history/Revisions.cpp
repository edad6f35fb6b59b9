#include "history/Revisions.h"

#include "db/Connection.h"

#include <QHash>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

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
    r.employeeName = r.employeeCode;
    r.workstation = rows.text(row, u"Workstation").trimmed();
    r.savedAt = QDateTime::fromString(rows.text(row, u"SavedAt").trimmed(), Qt::ISODateWithMs);
    r.savedAt.setTimeZone(QTimeZone::utc());
    return r;
}

} // namespace

const QString Revisions::Table = u"Station..tbNurseProfileRevision"_s;
const QString Revisions::SelectLatest =
    selectRevisions + u"WHERE r.IDNum = ? AND r.Revision = "
                      u"(SELECT MAX(Revision) FROM Station..tbNurseProfileRevision WHERE IDNum = ?)"_s;
const QString Revisions::SelectAll = selectRevisions + u"WHERE r.IDNum = ? ORDER BY r.Revision"_s;
const QString Revisions::RecordKind = u"record"_s;
const QString Revisions::HistoryKind = u"history"_s;

void Revisions::lock(db::Connection& connection, const QString& idNum)
{
    connection.executeNamed(u"LockRecordHistory", {u"tbNurseProfileRevision:"_s + idNum});
}

int Revisions::latestNumber(db::Connection& connection, const QString& idNum)
{
    const db::RecordSet rows = connection.query(
        u"SELECT MAX(Revision) AS Latest FROM Station..tbNurseProfileRevision WHERE IDNum = ?"_s, {idNum});
    return rows.isEmpty() ? 0 : rows.value(0, u"Latest").toInt();
}

std::optional<Revision> Revisions::latest(db::Connection& connection, const QString& idNum)
{
    const db::RecordSet rows = connection.query(SelectLatest, {idNum, idNum});
    if (rows.isEmpty())
        return std::nullopt;
    return readRow(rows, 0);
}

QList<Revision> Revisions::all(db::Connection& connection, const QString& idNum)
{
    const db::RecordSet rows = connection.query(SelectAll, {idNum});
    QList<Revision> revisions;
    revisions.reserve(rows.recordCount());
    for (int row = 0; row < rows.recordCount(); ++row)
        revisions.append(readRow(rows, row));
    return revisions;
}

void Revisions::nameEmployees(db::Connection& connection, QList<Revision>& revisions)
{
    QHash<QString, QString> names;
    for (Revision& r : revisions) {
        if (!names.contains(r.employeeCode)) {
            const db::RecordSet e = connection.query(
                u"SELECT FirstName, LastName FROM Build_File..tbEmployee WHERE EmployeeCode = ?"_s,
                {r.employeeCode});
            const QString name =
                e.isEmpty()
                    ? QString()
                    : (e.text(0, u"FirstName").trimmed() + u' ' + e.text(0, u"LastName").trimmed()).trimmed();
            names.insert(r.employeeCode, name.isEmpty() ? r.employeeCode : name);
        }
        r.employeeName = names.value(r.employeeCode);
    }
}

void Revisions::append(db::Connection& connection, const Revision& r)
{
    connection.execute(u"INSERT INTO Station..tbNurseProfileRevision "
                       u"(IDNum, Revision, Kind, Fields, EmployeeCode, Workstation, SavedAt) "
                       u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                       {r.idNum, r.number, r.kind, RecordFields::toJson(r.fields), r.employeeCode,
                        r.workstation, r.savedAt.toUTC().toString(Qt::ISODateWithMs)});
}

} // namespace history
