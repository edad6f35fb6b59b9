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
    return {.marker = rows.text(row, u"Marker").trimmed(),
            .time = timeOf(rows.value(row, u"TransDate")),
            .employeeCode =
                rows.hasColumn(u"EmployeeCode") ? rows.text(row, u"EmployeeCode").trimmed() : QString(),
            .nurse = nurseName(rows, row),
            .bloodPressure = rows.text(row, u"BP"),
            .temperature = rows.text(row, u"Temperature"),
            .pulseRate = rows.text(row, u"PulseRate"),
            .respiratoryRate = rows.text(row, u"RespRate"),
            .o2Saturation = rows.text(row, u"O2Sat")};
}

QString takingsStatement(Nurse nurse)
{
    // The cast is written as the Marker index is, so every engine reads the rows in
    // index order.
    const QString signs = u"v.Marker, v.TransDate, v.BP, v.Temperature, v.PulseRate, v.RespRate, v.O2Sat"_s;
    const QString order = u" WHERE v.IDNum = ? ORDER BY CAST(v.Marker AS Int) DESC"_s;
    if (nurse == Nurse::Unknown)
        return u"SELECT "_s + signs + u" FROM Station..tbNurseVitalSigns v"_s + order;
    return u"SELECT "_s + signs +
           u", v.EmployeeCode, e.LastName, e.FirstName FROM Station..tbNurseVitalSigns v "
           u"LEFT JOIN Build_File..tbEmployee e ON e.EmployeeCode = v.EmployeeCode"_s +
           order;
}

QList<Taking> loadTakings(db::Connection& connection, const QString& idNum)
{
    // The employee is the program's own addition to the hospital's table: named where it is there.
    const Nurse nurse = connection.hasColumn(u"Station..tbNurseVitalSigns"_s, u"EmployeeCode")
                            ? Nurse::Named
                            : Nurse::Unknown;
    const db::RecordSet rows = connection.query(takingsStatement(nurse), {idNum});
    QList<Taking> takings;
    takings.reserve(rows.recordCount());
    for (int row = 0; row < rows.recordCount(); ++row)
        takings.append(Taking::fromRow(rows, row));
    return takings;
}

} // namespace vitals
