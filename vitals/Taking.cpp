#include "vitals/Taking.h"

#include "db/Connection.h"
#include "vitals/LeadingNumber.h"

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

// The form the program writes TransDate in, "2026-12-13 08:00:00.000", read straight from its
// digits; nullopt for any other form. Read for every taking of a flowsheet.
std::optional<QDateTime> programTime(QStringView text)
{
    constexpr QStringView form = u"0000-00-00 00:00:00.000";
    if (text.size() != form.size())
        return std::nullopt;
    for (qsizetype i = 0; i < form.size(); ++i)
        if (form[i] == u'0' ? text[i] < u'0' || text[i] > u'9' : text[i] != form[i])
            return std::nullopt;
    const auto number = [&text](qsizetype from, qsizetype length) {
        int n = 0;
        for (const QChar digit : text.mid(from, length))
            n = n * 10 + (digit.unicode() - u'0');
        return n;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// TransDate is text on two engines ("2026-12-13 08:00:00.000") and a datetime on the third.
QDateTime timeOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    QString text = value.toString().trimmed();
    if (const std::optional<QDateTime> time = programTime(text))
        return *time;
    text.replace(u' ', u'T');
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time : QDateTime::fromString(text, Qt::ISODate);
}

// Where a result holds a taking's columns, looked up once for all its rows; -1 for one the
// result may lack (TransDate is asked for only where a taking was not kept on a station).
struct Columns
{
    explicit Columns(const db::RecordSet& rows)
        : marker(rows.requiredColumn(u"Marker")), transDate(rows.columnIndex(u"TransDate")),
          takenAt(rows.columnIndex(u"TakenAt")), employeeCode(rows.columnIndex(u"EmployeeCode")),
          lastName(rows.columnIndex(u"LastName")),
          firstName(lastName < 0 ? -1 : rows.requiredColumn(u"FirstName")),
          bloodPressure(rows.requiredColumn(u"BP")), temperature(rows.requiredColumn(u"Temperature")),
          pulseRate(rows.requiredColumn(u"PulseRate")), respiratoryRate(rows.requiredColumn(u"RespRate")),
          o2Saturation(rows.requiredColumn(u"O2Sat"))
    {}
    int marker, transDate, takenAt, employeeCode, lastName, firstName;
    int bloodPressure, temperature, pulseRate, respiratoryRate, o2Saturation;
};

QString nurseName(const db::RecordSet& rows, int row, const Columns& columns)
{
    if (columns.lastName < 0)
        return {};
    const QString last = rows.text(row, columns.lastName).trimmed();
    const QString first = rows.text(row, columns.firstName).trimmed();
    if (last.isEmpty() || first.isEmpty())
        return last + first;
    return last + u", "_s + first;
}

Taking takingOf(const db::RecordSet& rows, int row, const Columns& columns)
{
    const bool kept = columns.takenAt >= 0 && !rows.isNull(row, columns.takenAt);
    return {.marker = rows.text(row, columns.marker).trimmed(),
            .time =
                kept ? QDateTime::fromString(rows.text(row, columns.takenAt), Qt::ISODateWithMs).toLocalTime()
                     : timeOf(rows.value(row, columns.transDate >= 0 ? columns.transDate
                                                                     : rows.requiredColumn(u"TransDate"))),
            .keptOnStation = kept,
            .employeeCode =
                columns.employeeCode >= 0 ? rows.text(row, columns.employeeCode).trimmed() : QString(),
            .nurse = nurseName(rows, row, columns),
            .bloodPressure = rows.text(row, columns.bloodPressure),
            .temperature = rows.text(row, columns.temperature),
            .pulseRate = rows.text(row, columns.pulseRate),
            .respiratoryRate = rows.text(row, columns.respiratoryRate),
            .o2Saturation = rows.text(row, columns.o2Saturation)};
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
    return takingOf(rows, row, Columns(rows));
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
    if (rows.isEmpty())
        return takings;
    const Columns columns(rows);
    for (int row = 0; row < rows.recordCount(); ++row)
        takings.append(takingOf(rows, row, columns));
    return takings;
}

} // namespace vitals
