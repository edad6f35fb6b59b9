#include "vitals/Taking.h"

#include "db/Connection.h"
#include "vitals/LeadingNumber.h"

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

// TransDate is text on two engines ("2026-12-13 08:00:00.000") and a datetime on the third.
QDateTime timeOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    QString text = value.toString().trimmed();
    text.replace(u' ', u'T');
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time : QDateTime::fromString(text, Qt::ISODate);
}

QString nurseName(const db::RecordSet& rows, int row)
{
    if (!rows.hasColumn(u"LastName"))
        return {};
    const QString last = rows.text(row, u"LastName").trimmed();
    const QString first = rows.text(row, u"FirstName").trimmed();
    if (last.isEmpty() || first.isEmpty())
        return last + first;
    return last + u", "_s + first;
}

} // namespace

QString Taking::text(Sign sign) const
{
    const qsizetype slash = bloodPressure.indexOf(u'/');
    switch (sign) {
    case Sign::Systolic:
        return slash < 0 ? bloodPressure : bloodPressure.left(slash);
    case Sign::Diastolic:
        return slash < 0 ? QString() : bloodPressure.mid(slash + 1);
    case Sign::Temperature:
        return temperature;
    case Sign::PulseRate:
        return pulseRate;
    case Sign::RespiratoryRate:
        return respiratoryRate;
    case Sign::O2Saturation:
        return o2Saturation;
    }
    return {};
}

std::optional<double> Taking::number(Sign sign) const
{
    return numberIn(text(sign));
}

Taking Taking::fromRow(const db::RecordSet& rows, int row)
{
    const bool kept = rows.hasColumn(u"TakenAt") && !rows.isNull(row, u"TakenAt");
    return {.marker = rows.text(row, u"Marker").trimmed(),
            .time = kept ? QDateTime::fromString(rows.text(row, u"TakenAt"), Qt::ISODateWithMs).toLocalTime()
                         : timeOf(rows.value(row, u"TransDate")),
            .keptOnStation = kept,
            .employeeCode =
                rows.hasColumn(u"EmployeeCode") ? rows.text(row, u"EmployeeCode").trimmed() : QString(),
            .nurse = nurseName(rows, row),
            .bloodPressure = rows.text(row, u"BP"),
            .temperature = rows.text(row, u"Temperature"),
            .pulseRate = rows.text(row, u"PulseRate"),
            .respiratoryRate = rows.text(row, u"RespRate"),
            .o2Saturation = rows.text(row, u"O2Sat")};
}

const QString KeptTakingsTable = u"Station..tbNurseOutboxApplied"_s;

QString takingsStatement(Nurse nurse, StationTimes times)
{
    // The cast is written as the Marker index is, so every engine reads the rows in
    // index order.
    QString columns = u"v.Marker, v.TransDate, v.BP, v.Temperature, v.PulseRate, v.RespRate, v.O2Sat"_s;
    QString from = u" FROM Station..tbNurseVitalSigns v"_s;
    if (nurse == Nurse::Named) {
        columns += u", v.EmployeeCode, e.LastName, e.FirstName"_s;
        from += u" LEFT JOIN Build_File..tbEmployee e ON e.EmployeeCode = v.EmployeeCode"_s;
    }
    if (times == StationTimes::Read) {
        columns += u", k.TakenAt"_s;
        from += u" LEFT JOIN %1 k ON k.IDNum = v.IDNum AND k.Marker = v.Marker"_s.arg(KeptTakingsTable);
    }
    return u"SELECT "_s + columns + from + u" WHERE v.IDNum = ? ORDER BY CAST(v.Marker AS Int) DESC"_s;
}

QList<Taking> loadTakings(db::Connection& connection, const QString& idNum)
{
    // The employee is the program's own addition to the hospital's table: named where it is there.
    const Nurse nurse = connection.hasColumn(u"Station..tbNurseVitalSigns"_s, u"EmployeeCode")
                            ? Nurse::Named
                            : Nurse::Unknown;
    const StationTimes times =
        connection.hasTable(KeptTakingsTable) ? StationTimes::Read : StationTimes::Missing;
    const db::RecordSet rows = connection.query(takingsStatement(nurse, times), {idNum});
    QList<Taking> takings;
    takings.reserve(rows.recordCount());
    for (int row = 0; row < rows.recordCount(); ++row)
        takings.append(Taking::fromRow(rows, row));
    return takings;
}

} // namespace vitals
