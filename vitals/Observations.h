#pragma once

#include "vitals/EarlyWarning.h"
#include "vitals/Taking.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace db {
class Connection;
class RecordSet;
} // namespace db

namespace vitals {

// What a taking records beyond the hospital's vital-signs table: the texts as the nurse
// left them, as Taking keeps its own.
struct Observations
{
    QString marker;
    std::optional<bool> onOxygen; // none: not recorded
    QString oxygenRate;           // "2", with oxygenUnit "L/min" or "%"
    QString oxygenUnit;
    QString oxygenDevice; // "nasal cannula", "Venturi 28%", ...
    std::optional<Consciousness> consciousness;
    Spo2Scale scale = Spo2Scale::One;
    QString scaleSetBy; // who put the patient on the scale in force, and when; empty for scale 1 by default
    QDateTime scaleSetAt;
    QString scaleSetByName; // "Last, First" when read back
    QString pain;           // 0–10
    QString weightKg;
    QString heightCm;
    QString glucoseMmol; // always mmol/L in the table, whatever unit the station shows

    // Weight over height squared; none without both. Derived, never stored.
    std::optional<double> bmi() const;
    // "Oxygen 2 L/min, nasal cannula", "Air", "": as the flowsheet and the print show it.
    QString oxygenText() const;
    // "Scale 2, set by Reyes, Maria on 13 Dec 2026 08:02"; "Scale 1" when nobody set one.
    QString scaleText() const;

    // A row of a result holding the columns of the observations' table, and LastName and
    // FirstName of the nurse who set the scale (NULL where not read).
    static Observations fromRow(const db::RecordSet& rows, int row);
};

// The unit capillary glucose is typed and shown in: mmol/L, or mg/dL where the station's
// setting [Vitals] GlucoseUnit says so. The table always holds mmol/L.
enum class GlucoseUnit
{
    MmolPerL,
    MgPerDl
};
GlucoseUnit glucoseUnit();
QString unitName(GlucoseUnit unit);
// A typed value in `unit` as stored (mmol/L, one decimal), and a stored value as shown in
// `unit`; a text with no number stays as it is.
QString glucoseToStore(const QString& typed, GlucoseUnit unit);
QString glucoseToShow(const QString& stored, GlucoseUnit unit);

// The score's parameters from one taking and its observations.
ScoreInput scoreInputOf(const Taking& taking, const Observations& observations);
inline EarlyWarning earlyWarningOf(const Taking& taking, const Observations& observations)
{
    return earlyWarningOf(scoreInputOf(taking, observations));
}

// The Marker of the taking with the highest one of an admission: inside a save's
// transaction, the taking that save just added. Empty when there is none.
QString latestMarker(db::Connection& connection, const QString& idNum);

// The program's own table of observations; a hospital without it records none, and the
// program says once that the early warning score is off.
class ObservationStore final
{
public:
    static QString table();
    static bool available(db::Connection& connection);
    // Inside the save's transaction, right after the taking was added: one row under its
    // Marker. Nothing when the table is missing.
    static void record(db::Connection& connection, const QString& idNum, const QString& employeeCode,
                       const Observations& observations);
    // Every taking's observations of an admission by Marker, with the names of the nurses who
    // set the scale; empty when the table is missing.
    static QHash<QString, Observations> load(db::Connection& connection, const QString& idNum);
    // The observations of one taking (the table must exist); none when it has no row.
    static std::optional<Observations> ofTaking(db::Connection& connection, const QString& idNum,
                                                const QString& marker);
    // The statement load runs (one parameter, the admission number).
    static QString loadStatement();
};

} // namespace vitals
