/*
 * Reads, writes and converts the observations kept beside each taking. fromRow turns a row of
 * loadStatement's result into Observations, used by both load and ofTaking; record inserts one row
 * under the Marker latestMarker finds. Glucose always stays mmol/L in the table and is converted
 * on entry and display by the station's unit setting. scoreInputOf joins a taking's signs with
 * these observations for the early warning score.
 */
#include "vitals/Observations.h"

#include "components/SessionSettings.h"
#include "db/Connection.h"
#include "platform/Clock.h"
#include "platform/FailureLog.h"
#include "vitals/LeadingNumber.h"

#include <QLocale>

#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

// The Oxygen column's stored texts; on reading, any non-empty text other than "oxygen" counts as
// air.
constexpr QStringView OnOxygen = u"oxygen";
// Glucose's molar mass (180.16 g/mol) over ten.
constexpr double MgPerDlPerMmol = 18.016;
constexpr QStringView OnAir = u"air";

QString utcText(const QDateTime& time)
{
    // An invalid time gives an empty text, which textOrNull then stores as NULL.
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString nameOf(const db::RecordSet& rows, int row)
{
    const QString last = rows.text(row, u"LastName").trimmed();
    const QString first = rows.text(row, u"FirstName").trimmed();
    // "Last, First" only when both exist; otherwise whichever one is present, or empty.
    return first.isEmpty() || last.isEmpty() ? last + first : last + u", "_s + first;
}

Observations fromRow(const db::RecordSet& rows, int row)
{
    Observations o;
    o.marker = rows.text(row, u"Marker").trimmed();
    const QString oxygen = rows.text(row, u"Oxygen").trimmed();
    // An empty column leaves onOxygen as none, meaning not recorded.
    if (!oxygen.isEmpty())
        o.onOxygen = oxygen == OnOxygen;
    o.oxygenRate = rows.text(row, u"OxygenRate");
    o.oxygenUnit = rows.text(row, u"OxygenUnit");
    o.oxygenDevice = rows.text(row, u"OxygenDevice");
    const QString level = rows.text(row, u"Consciousness").trimmed();
    // Only the first character is read; a letter that names no level gives none.
    if (!level.isEmpty())
        o.consciousness = consciousnessOfLetter(level.front());
    // Anything but "2", empty included, reads as scale 1.
    o.scale = rows.text(row, u"Spo2Scale").trimmed() == u"2" ? Spo2Scale::Two : Spo2Scale::One;
    o.scaleSetBy = rows.text(row, u"ScaleSetBy").trimmed();
    // An empty or unparseable text gives an invalid time.
    o.scaleSetAt = QDateTime::fromString(rows.text(row, u"ScaleSetAt"), Qt::ISODate);
    o.scaleSetByName = nameOf(rows, row);
    o.pain = rows.text(row, u"PainScore");
    o.weightKg = rows.text(row, u"WeightKg");
    o.heightCm = rows.text(row, u"HeightCm");
    o.glucoseMmol = rows.text(row, u"GlucoseMmol");
    return o;
}

} // namespace

Observations Observations::fromRow(const db::RecordSet& rows, int row)
{
    return vitals::fromRow(rows, row);
}

std::optional<double> Observations::bmi() const
{
    const std::optional<double> weight = numberIn(weightKg);
    const std::optional<double> height = numberIn(heightCm);
    // A text without a number reads as none, not 0; a zero height is refused so the division
    // cannot run on it.
    if (!weight || !height || *height <= 0)
        return std::nullopt;
    const double metres = *height / 100.0;
    // 70 kg and 175 cm: 1.75 m squared is 3.0625, so the BMI is about 22.9.
    return *weight / (metres * metres);
}

QString Observations::oxygenText() const
{
    // Not recorded gives an empty text; false gives "Air".
    if (!onOxygen)
        return {};
    if (!*onOxygen)
        return u"Air"_s;
    QStringList parts{u"Oxygen"_s};
    // The rate and unit join the first part ("Oxygen 2 L/min"); the device follows after a comma.
    if (!oxygenRate.isEmpty())
        parts.last() += u' ' + oxygenRate + u' ' + oxygenUnit;
    if (!oxygenDevice.isEmpty())
        parts.append(oxygenDevice);
    return parts.join(u", ");
}

QString Observations::scaleText() const
{
    const QString scaleName = u"Scale %1"_s.arg(static_cast<int>(scale));
    // With no recorded setter only "Scale 1" or "Scale 2" is shown, without who or when.
    if (scaleSetBy.isEmpty())
        return scaleName;
    const QString who = scaleSetByName.isEmpty() ? scaleSetBy : scaleSetByName;
    const QString when = QLocale(QLocale::English).toString(scaleSetAt.toLocalTime(), u"d MMM yyyy HH:mm"_s);
    return u"%1, set by %2 on %3"_s.arg(scaleName, who, when);
}

GlucoseUnit glucoseUnit()
{
    const QString unit = components::SessionSettings::text(u"Vitals/GlucoseUnit", {});
    // Only "mg/dL", in any letter case, selects mg/dL; an empty or other setting means mmol/L.
    return unit.compare(u"mg/dL", Qt::CaseInsensitive) == 0 ? GlucoseUnit::MgPerDl : GlucoseUnit::MmolPerL;
}

QString unitName(GlucoseUnit unit)
{
    return unit == GlucoseUnit::MgPerDl ? u"mg/dL"_s : u"mmol/L"_s;
}

QString glucoseToStore(const QString& typed, GlucoseUnit unit)
{
    const std::optional<double> value = numberIn(typed);
    // A mmol/L value, or a text with no number, is stored exactly as typed.
    if (unit == GlucoseUnit::MmolPerL || !value)
        return typed;
    // 180 mg/dL over 18.016 is 9.99, stored as "10.0".
    return QString::number(*value / MgPerDlPerMmol, 'f', 1);
}

QString glucoseToShow(const QString& stored, GlucoseUnit unit)
{
    const std::optional<double> value = numberIn(stored);
    if (unit == GlucoseUnit::MmolPerL || !value)
        return stored;
    // Shown as whole mg/dL: a stored 5.5 times 18.016 is 99.09, shown as "99".
    return QString::number(std::round(*value * MgPerDlPerMmol));
}

ScoreInput scoreInputOf(const Taking& taking, const Observations& observations)
{
    // The five measured parameters come from the taking's signs; oxygen, consciousness and the
    // SpO2 scale come from the observations.
    return {.respirationRate = taking.number(Sign::RespiratoryRate),
            .spo2 = taking.number(Sign::O2Saturation),
            .onOxygen = observations.onOxygen,
            .systolic = taking.number(Sign::Systolic),
            .pulse = taking.number(Sign::PulseRate),
            .consciousness = observations.consciousness,
            .temperature = taking.number(Sign::Temperature),
            .scale = observations.scale};
}

QString latestMarker(db::Connection& connection, const QString& idNum)
{
    // The cast compares Markers as numbers, so "10" ranks above "9".
    const db::RecordSet latest = connection.query(
        u"SELECT MAX(CAST(Marker AS Int)) AS Marker FROM Station..tbNurseVitalSigns WHERE IDNum = ?"_s,
        {idNum});
    return latest.recordCount() > 0 ? latest.text(0, u"Marker").trimmed() : QString();
}

QString ObservationStore::table()
{
    return u"Station..tbNurseObservation"_s;
}

bool ObservationStore::available(db::Connection& connection)
{
    const bool there = connection.hasTable(table());
    // Said once per run, where the administrator looks; the nurse's save goes on.
    static bool said = false;
    // std::exchange returns the old flag and sets it, so only the first missing check of a run
    // writes the log, whatever connection later calls use.
    if (!there && !std::exchange(said, true))
        platform::FailureLog::write(u"The early warning score is off: the hospital database has no %1 table "
                                    u"(hospital-admin upgrade adds it)."_s.arg(table()),
                                    {});
    return there;
}

void ObservationStore::record(db::Connection& connection, const QString& idNum, const QString& employeeCode,
                              const Observations& o)
{
    if (!available(connection))
        return;
    // Oxygen is stored as "oxygen" or "air" and consciousness as its letter; either is NULL when
    // not recorded.
    const QVariant oxygen = o.onOxygen ? QVariant((*o.onOxygen ? OnOxygen : OnAir).toString()) : QVariant();
    const QVariant level = o.consciousness ? QVariant(QString(letterOf(*o.consciousness))) : QVariant();
    // The Marker comes from latestMarker, so this must follow the taking's insert; the scale is
    // stored as "1" or "2", and RecordedAt is the clock's current time in UTC.
    connection.execute(
        u"INSERT INTO %1 (IDNum, Marker, Oxygen, OxygenRate, OxygenUnit, OxygenDevice, Consciousness, "
        u"Spo2Scale, ScaleSetBy, ScaleSetAt, PainScore, WeightKg, HeightCm, GlucoseMmol, EmployeeCode, "
        u"RecordedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(table()),
        {idNum, latestMarker(connection, idNum), oxygen, textOrNull(o.oxygenRate), textOrNull(o.oxygenUnit),
         textOrNull(o.oxygenDevice), level, QString::number(static_cast<int>(o.scale)),
         textOrNull(o.scaleSetBy), textOrNull(utcText(o.scaleSetAt)), textOrNull(o.pain),
         textOrNull(o.weightKg), textOrNull(o.heightCm), textOrNull(o.glucoseMmol), employeeCode,
         utcText(platform::Clock::now())});
}

QString ObservationStore::loadStatement()
{
    // The join on ScaleSetBy names the nurse who set the scale; LEFT JOIN keeps rows with no
    // setter or an unknown code.
    return u"SELECT o.Marker, o.Oxygen, o.OxygenRate, o.OxygenUnit, o.OxygenDevice, o.Consciousness, "
           u"o.Spo2Scale, o.ScaleSetBy, o.ScaleSetAt, o.PainScore, o.WeightKg, o.HeightCm, o.GlucoseMmol, "
           u"e.LastName, e.FirstName FROM Station..tbNurseObservation o "
           u"LEFT JOIN Build_File..tbEmployee e ON e.EmployeeCode = o.ScaleSetBy WHERE o.IDNum = ?"_s;
}

std::optional<Observations> ObservationStore::ofTaking(db::Connection& connection, const QString& idNum,
                                                       const QString& marker)
{
    // The Marker condition is added to load's statement, parameters in order admission then
    // Marker; it does not check the table exists, and only the first row is used.
    const db::RecordSet rows = connection.query(loadStatement() + u" AND o.Marker = ?"_s, {idNum, marker});
    if (rows.recordCount() == 0)
        return std::nullopt;
    return fromRow(rows, 0);
}

QHash<QString, Observations> ObservationStore::load(db::Connection& connection, const QString& idNum)
{
    QHash<QString, Observations> byMarker;
    if (!available(connection))
        return byMarker;
    const db::RecordSet rows = connection.query(loadStatement(), {idNum});
    for (int row = 0; row < rows.recordCount(); ++row) {
        Observations o = fromRow(rows, row);
        // insert replaces, so when two rows share a Marker the last one read is kept.
        byMarker.insert(o.marker, o);
    }
    return byMarker;
}

} // namespace vitals
