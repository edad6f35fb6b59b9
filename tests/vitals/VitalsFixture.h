#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>

// Takings written straight into a test database, as other workstations would have saved
// them: every column as given, Marker and time included.
namespace vitalsfixture {

// Demo admission with no taking of its own.
inline const QString Admission = QStringLiteral("2612002");

struct Row
{
    QString marker;
    QString time; // as stored: "2026-12-13 08:00:00.000"
    QString bp;
    QString temperature;
    QString pulse;
    QString resp;
    QString o2;
    QString employee;
};

inline void addTakings(db::Connection& connection, const QString& idNum, const QList<Row>& rows)
{
    for (const Row& r : rows)
        connection.execute(
            QStringLiteral(
                "INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, "
                "RespRate, O2Sat, EmployeeCode, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {idNum, r.marker, r.bp, r.temperature, r.pulse, r.resp, r.o2, r.employee, r.time});
}

} // namespace vitalsfixture
