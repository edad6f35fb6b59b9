/*
 * Reads and writes the applied-saves table through the caller's connection. contains() looks up an
 * outbox id. claim() inserts a bare row for a window's own save. record() inserts the full row of
 * a kept save and then writes two audit events. revisionKeptBefore() finds the highest revision
 * among the matching saves kept no later than the given one. Times are stored as UTC ISO text with
 * milliseconds and ids without braces, so lookups and the KeptAt comparison use text built the
 * same way.
 */
#include "workstation/AppliedSaves.h"

#include "components/Audit.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "platform/Clock.h"

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

QString utcText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString idText(const QUuid& id)
{
    // Without braces: the one form in which ids are written to and looked up in the table.
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

const QString AppliedSaves::Table = u"Station..tbNurseOutboxApplied"_s;

bool AppliedSaves::contains(db::Connection& connection, const QUuid& id)
{
    // True when at least one row carries the id.
    return connection.query(u"SELECT OutboxID FROM %1 WHERE OutboxID = ?"_s.arg(Table), {idText(id)})
               .recordCount() > 0;
}

void AppliedSaves::claim(db::Connection& connection, const QUuid& id, const QString& admission,
                         const QString& employeeCode)
{
    // A database without the table skips the claim, and the window's save goes on.
    if (!connection.hasTable(Table))
        return;
    // One timestamp serves as taken, kept and sent time: the save was never kept, so all three are
    // the moment of the save.
    const QString now = utcText(platform::Clock::nowUtc());
    connection.execute(
        u"INSERT INTO %1 (OutboxID, IDNum, TakenAt, KeptAt, SentAt, EmployeeCode, Workstation) "
        u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s.arg(Table),
        {idText(id), admission, now, now, now, employeeCode, components::audit::workstationName()});
}

int AppliedSaves::revisionKeptBefore(db::Connection& connection, const KeptSave& save)
{
    const QVariant revision =
        connection
            .query(u"SELECT MAX(Revision) AS Revision FROM %1 WHERE IDNum = ? AND EmployeeCode = ? AND "
                   u"Workstation = ? AND KeptAt <= ?"_s.arg(Table),
                   {save.admission, save.employeeCode, save.station, utcText(save.keptAt)})
            .value(0, u"Revision");
    // MAX over no matching rows is NULL, read as -1; e.g. earlier saves that wrote revisions 3 and
    // 5 give 5.
    return revision.isNull() ? -1 : revision.toInt();
}

void AppliedSaves::record(db::Connection& connection, const KeptSave& save, const Wrote& wrote,
                          const QDateTime& sentAt)
{
    // Marker and revision go in as NULL when the save wrote none, that is an empty marker or a
    // revision of 0 or less.
    connection.execute(u"INSERT INTO %1 (OutboxID, IDNum, Marker, Revision, TakenAt, KeptAt, SentAt, "
                       u"EmployeeCode, Workstation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(Table),
                       {idText(save.id), save.admission,
                        wrote.marker.isEmpty() ? QVariant() : QVariant(wrote.marker),
                        wrote.revision > 0 ? QVariant(wrote.revision) : QVariant(), utcText(save.takenAt),
                        utcText(save.keptAt), utcText(sentAt), save.employeeCode, save.station});
    // Written only now: while it was kept, the server could not take them.
    namespace audit = components::audit;
    const QString taken =
        u"outbox %1, taken %2 at %3"_s.arg(idText(save.id), utcText(save.takenAt), save.station);
    // The two audit events follow the row, kept first and then sent; if the insert throws, neither
    // is written.
    audit::record(connection, {audit::Event::SaveKept, save.employeeCode, save.admission,
                               taken + u", kept %1"_s.arg(utcText(save.keptAt))});
    audit::record(connection, {audit::Event::KeptSaveSent, save.employeeCode, save.admission,
                               taken + u", sent %1"_s.arg(utcText(sentAt))});
}

} // namespace workstation
