#pragma once

#include "vitals/Sign.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace db {
class Connection;
class RecordSet;
} // namespace db

namespace vitals {

// One taking of vital signs as stored: the texts exactly as the nurse left them.
struct Taking
{
    QString marker;
    QDateTime time; // the workstation's local time of the save; invalid when unreadable
    // A save kept on the workstation while the server was away: `time` is when it was taken
    // there, not when it reached the server.
    bool keptOnStation = false;
    QString employeeCode;
    QString nurse; // "Last, First" from the employee file; empty when unknown
    QString bloodPressure;
    QString temperature;
    QString pulseRate;
    QString respiratoryRate;
    QString o2Saturation;

    // The stored text of one sign: the blood pressure splits at its first "/"; a value
    // stored in the one-box form is all systolic.
    QString text(Sign sign) const;
    // The leading number of that text; none when it starts with no digit.
    std::optional<double> number(Sign sign) const;

    // A row of a result holding the columns of Station..tbNurseVitalSigns; EmployeeCode,
    // LastName and FirstName of the employee, and TakenAt of a kept save, where the result has them.
    static Taking fromRow(const db::RecordSet& rows, int row);
};

// A taking moves in memory as its bytes: a long list of takings grows without copying each one.
} // namespace vitals
Q_DECLARE_TYPEINFO(vitals::Taking, Q_RELOCATABLE_TYPE);
namespace vitals {

// Every taking of an admission, newest (highest Marker) first, with its nurse's name where
// the hospital's table records the employee. One statement, through the Marker index.
QList<Taking> loadTakings(db::Connection& connection, const QString& idNum);

// Whether a taking's nurse can be read: the table has an EmployeeCode column or not.
enum class Nurse
{
    Named,
    Unknown
};
// Whether the database has the program's table of applied kept saves, which holds the station's
// time of their takings.
enum class StationTimes
{
    Read,
    Missing
};
// The statement loadTakings runs (one parameter, the admission number); the benchmark
// and the query-plan test run it bare.
QString takingsStatement(Nurse nurse = Nurse::Named, StationTimes times = StationTimes::Read);
// The program's table of applied kept saves.
extern const QString KeptTakingsTable;

} // namespace vitals
