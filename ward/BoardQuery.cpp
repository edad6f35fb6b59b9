/*
 * Builds one SQL statement that lists the undischarged patients, each joined to at most two of its
 * newest takings by a per-engine join. readBoard runs the statement and folds the rows into
 * BoardPatients keyed by IDNum. A patient without takings still yields one row, whose Marker is
 * null. Because rows arrive newest first per patient, the first taking seen becomes latest and the
 * second becomes before.
 */
#include "ward/BoardQuery.h"

#include "db/Connection.h"
#include "db/RecordSet.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace ward {
namespace {

constexpr QStringView TakingColumns =
    u"Marker, BP, Temperature, PulseRate, RespRate, O2Sat, EmployeeCode, TransDate";
constexpr QStringView ObservationColumns =
    u"Oxygen, OxygenRate, OxygenUnit, OxygenDevice, Consciousness, Spo2Scale, "
    u"ScaleSetBy, ScaleSetAt, PainScore, WeightKg, HeightCm, GlucoseMmol";

// "x.Marker, x.BP, ...": the columns as read from `alias`.
QString columnsOf(QStringView columns, QStringView alias)
{
    QStringList named;
    // Example: columnsOf("Marker, BP", "v") gives "v.Marker, v.BP"; both column lists are split on
    // ", " exactly.
    for (const QStringView column : columns.split(u", "))
        named << alias.toString() + u'.' + column.toString();
    return named.join(u", "_s);
}

// The latest two takings of the admission, each with its observations. PostgreSQL and SQL Server
// read them per patient from the end of the Marker index (a lateral join); SQLite, which has
// none, picks their Markers from the same index in a subquery.
QString latestTwoTakings(db::Engine engine, bool withObservations)
{
    // In this form the observations are joined outside the subquery, so their columns stay under
    // alias o, which is why the outer select uses o for SQLite.
    if (engine == db::Engine::SQLite) {
        QString join = u" LEFT JOIN Station..tbNurseVitalSigns v ON v.IDNum = p.IDNum AND v.Marker IN ("
                       u"SELECT x.Marker FROM Station..tbNurseVitalSigns x WHERE x.IDNum = p.IDNum "
                       u"ORDER BY CAST(x.Marker AS Int) DESC LIMIT 2)"_s;
        if (withObservations)
            join +=
                u" LEFT JOIN Station..tbNurseObservation o ON o.IDNum = v.IDNum AND o.Marker = v.Marker"_s;
        return join;
    }
    QString inner = columnsOf(TakingColumns, u"x");
    if (withObservations)
        inner += u", "_s + columnsOf(ObservationColumns, u"o");
    inner += u" FROM Station..tbNurseVitalSigns x"_s;
    if (withObservations)
        inner += u" LEFT JOIN Station..tbNurseObservation o ON o.IDNum = x.IDNum AND o.Marker = x.Marker"_s;
    inner += u" WHERE x.IDNum = p.IDNum ORDER BY CAST(x.Marker AS Int) DESC"_s;
    // OUTER APPLY and LEFT JOIN LATERAL ... ON TRUE both keep a patient with no takings as a
    // single row of nulls; SQL Server caps the rows with TOP 2, the other engine with LIMIT 2.
    if (engine == db::Engine::SqlServer)
        return u" OUTER APPLY (SELECT TOP 2 "_s + inner + u") v"_s;
    return u" LEFT JOIN LATERAL (SELECT "_s + inner + u" LIMIT 2) v ON TRUE"_s;
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    // Example: 3 gives "?, ?, ?".
    marks.fill(u"?"_s, count);
    return marks.join(u", "_s);
}

QDateTime admittedAt(const QString& text)
{
    QString iso = text.trimmed();
    // A stored text with a space between date and time becomes ISO form. Parsing is tried with
    // milliseconds first, then without; if neither works, the result is invalid.
    iso.replace(u' ', u'T');
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return time.isValid() ? time : QDateTime::fromString(iso, Qt::ISODate);
}

void addTaking(BoardPatient& patient, const db::RecordSet& rows, int row, bool withObservations)
{
    // A null Marker is the left join's empty row: the patient is kept, but with no taking.
    if (rows.isNull(row, u"Marker"))
        return;
    const vitals::Taking taking = vitals::Taking::fromRow(rows, row);
    // Without observation columns, or with a null Spo2Scale, the taking gets empty Observations.
    const vitals::Observations observations = withObservations && !rows.isNull(row, u"Spo2Scale")
                                                  ? vitals::Observations::fromRow(rows, row)
                                                  : vitals::Observations{};
    // The rows of one patient come newest first.
    if (!patient.latest) {
        patient.latest = taking;
        patient.latestObservations = observations;
    } else if (!patient.before) {
        patient.before = taking;
        patient.beforeObservations = observations;
    }
}

} // namespace

QString boardStatement(db::Engine engine, qsizetype rooms, bool withObservations)
{
    QString sql =
        u"SELECT p.IDNum, p.RoomID, p.AdmDate, m.LastName AS PatientLast, m.FirstName AS PatientFirst, "_s +
        columnsOf(TakingColumns, u"v");
    if (withObservations)
        sql += u", "_s + columnsOf(ObservationColumns, engine == db::Engine::SQLite ? u"o" : u"v");
    // The nurses' names are not shown on the board: none is read.
    sql += u", NULL AS LastName, NULL AS FirstName "
           u"FROM Patient_Data..tbpatient p JOIN Patient_Data..tbmaster m ON m.HospNum = p.HospNum"_s +
           latestTwoTakings(engine, withObservations) + u" WHERE p.DischargeDate IS NULL"_s;
    // With no rooms, no room filter is added, so every room's patients are read.
    if (rooms > 0)
        sql += u" AND p.RoomID IN (%1)"_s.arg(placeholders(rooms));
    // This order keeps each patient's rows together and newest first, which addTaking relies on;
    // IDNum separates patients who share room and name.
    return sql + u" ORDER BY p.RoomID, m.LastName, m.FirstName, p.IDNum, CAST(v.Marker AS Int) DESC"_s;
}

QList<BoardPatient> readBoard(db::Connection& connection, const QStringList& rooms)
{
    // The observation columns are selected only when their table is available on this connection.
    const bool withObservations = vitals::ObservationStore::available(connection);
    QVariantList params;
    for (const QString& room : rooms)
        params << room;
    const db::RecordSet rows =
        connection.query(boardStatement(connection.engine(), rooms.size(), withObservations), params);
    QList<BoardPatient> patients;
    QHash<QString, qsizetype> index;
    for (int row = 0; row < rows.recordCount(); ++row) {
        // The hash maps the trimmed IDNum to the patient's position in the list, so every row
        // lands on its patient.
        const QString idNum = rows.text(row, u"IDNum").trimmed();
        auto found = index.constFind(idNum);
        if (found == index.cend()) {
            BoardPatient patient;
            patient.idNum = idNum;
            patient.room = rows.text(row, u"RoomID").trimmed();
            patient.name = rows.text(row, u"PatientLast").trimmed().toUpper() + u", "_s +
                           rows.text(row, u"PatientFirst").trimmed();
            patient.admitted = admittedAt(rows.text(row, u"AdmDate"));
            // The stored position is patients.size() before the append, which is exactly where the
            // new patient goes.
            found = index.insert(idNum, patients.size());
            patients.append(patient);
        }
        addTaking(patients[*found], rows, row, withObservations);
    }
    return patients;
}

} // namespace ward
