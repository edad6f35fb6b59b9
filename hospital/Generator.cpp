/*
 * Fills the patient, admission, history, nurse-profile, vital-sign and image tables with synthetic
 * rows computed only from running numbers, so any value can be recomputed from the admission index
 * k or the patient index p. generate() finds how many admissions earlier runs left and derives the
 * matching admission and patient ranges. On PostgreSQL it sends one INSERT ... SELECT per table,
 * which repeats the same arithmetic in SQL; on other engines it builds client-side column batches.
 * The row functions and the SQL texts must stay in step: tables and pgInserts list the same six
 * tables in the same order, with the patient table first in both.
 */
#include "hospital/Generator.h"

#include "db/Connection.h"
#include "hospital/Vocabulary.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace hospital {
namespace {

// The word lists of the generated data. PostgreSQL receives them as bound texts
// joined with '|' and computes the same values as the functions below.
const QStringList syllables = {u"ba"_s, u"ca"_s, u"da"_s, u"ga"_s, u"la"_s, u"ma"_s, u"na"_s, u"pa"_s,
                               u"ra"_s, u"sa"_s, u"ta"_s, u"ya"_s, u"bi"_s, u"di"_s, u"li"_s, u"mi"_s,
                               u"ni"_s, u"ri"_s, u"si"_s, u"ti"_s, u"bo"_s, u"co"_s, u"lo"_s, u"mo"_s,
                               u"no"_s, u"ro"_s, u"to"_s, u"bu"_s, u"lu"_s, u"nu"_s};
// The names, streets, zip codes and rooms are the demo hospital's, so generated rows
// join to its code tables.
const QStringList& firstNames = Vocabulary::firstNames();
const QStringList& middleNames = Vocabulary::middleNames();
const QStringList& streets = Vocabulary::streets();
const QStringList& barangays = Vocabulary::barangays();
const QStringList zipCodes = Vocabulary::zipCodes();
const QStringList rooms = Vocabulary::roomIds();
const QStringList diagnoses = {
    u"Community-acquired pneumonia"_s, u"Acute appendicitis"_s,        u"Dengue fever"_s,
    u"Hypertensive urgency"_s,         u"Acute gastroenteritis"_s,     u"Closed fracture, left radius"_s,
    u"Type 2 diabetes mellitus"_s,     u"Symptomatic cholelithiasis"_s};
const QStringList complaints = {u"Cough and fever"_s,       u"Abdominal pain"_s,      u"High-grade fever"_s,
                                u"Severe headache"_s,       u"Loose watery stools"_s, u"Pain after a fall"_s,
                                u"Polyuria and weakness"_s, u"Epigastric pain"_s};

const QDate birthBase(1940, 1, 1);
const QDate admissionBase(2019, 1, 1);
constexpr qint64 chunk = 20000;

// Multiplicative hash modulo 2^32, the same formula that pgSeries writes as h; e.g. mix(1) =
// 2654435761 and mix(2) = 5308871522 - 4294967296 = 1013904226.
quint64 mix(qint64 n)
{
    return static_cast<quint64>(n) * 2654435761ULL % 4294967296ULL;
}

// Wraps any index into the list, so with 30 syllables an index of 31 picks entry 1; the list must
// not be empty.
QString at(const QStringList& list, quint64 i)
{
    return list.at(static_cast<qsizetype>(i % list.size()));
}

// Pads to seven digits, so number("GH", 12) gives "GH0000012"; numbers above 9999999 simply grow
// longer.
QString number(const QString& prefix, qint64 n)
{
    return prefix + QString::number(n).rightJustified(7, u'0');
}

// Admissions spread over 2900 days from the base and then repeat, so k = 2905 falls on the same
// day as k = 5.
QString admissionDate(qint64 k)
{
    return admissionBase.addDays(k % 2900).toString(Qt::ISODate) + u" 08:00:00"_s;
}

// About one admission in a thousand is still in the ward, as in a hospital of a few
// hundred beds with years of admissions behind it.
bool discharged(qint64 k)
{
    // Admissions k = 999, 1999, 2999, ... stay undischarged and get neither a discharge date nor a
    // final diagnosis.
    return k % 1000 != 999;
}

// Fills `columns` for the rows of one running number; a row function may add none or several.
using RowFunction = void (*)(qint64 n, QList<QVariantList>& columns);

// Appends the i-th value of the row to columns[i], building the column-wise lists that
// executeBatch takes; columns must hold at least as many lists as the row has values, which
// Table::columns provides.
void append(QList<QVariantList>& columns, std::initializer_list<QVariant> row)
{
    qsizetype i = 0;
    for (const QVariant& v : row)
        columns[i++] << v;
}

void patientRow(qint64 p, QList<QVariantList>& c)
{
    // Sex alternates with parity, the birth date falls up to 29000 days after 1940, and p / 8
    // gives eight consecutive patients the same barangay; the hash h varies the birth date and
    // house number apart from p's short cycles.
    const quint64 h = mix(p);
    append(c,
           {Generator::hospitalNumber(p), Generator::lastName(p), Generator::firstName(p), at(middleNames, p),
            p % 2 ? u"F"_s : u"M"_s, birthBase.addDays(static_cast<qint64>(h % 29000)).toString(Qt::ISODate),
            QString::number(1 + p % 4), QString::number(1 + p % 5), u"1"_s,
            QString::number(1 + h % 500) + u' ' + at(streets, p), at(barangays, p / 8), at(zipCodes, p)});
}

void admissionRow(qint64 k, QList<QVariantList>& c)
{
    // Undischarged admissions get a null text value, not an empty string; the others leave 1 to 9
    // days after admission, e.g. k = 10 is admitted 2019-01-11 and discharged 2019-01-13.
    const QVariant dischargeDate =
        discharged(k)
            ? QVariant(admissionBase.addDays(k % 2900 + 1 + k % 9).toString(Qt::ISODate) + u" 10:00:00"_s)
            : QVariant(QMetaType::fromType<QString>());
    // The patient comes from patientOf, so an admission whose index is a multiple of four, from 4
    // on, reuses the previous admission's patient.
    append(c, {Generator::admissionNumber(k), Generator::hospitalNumber(Generator::patientOf(k)),
               admissionDate(k), at(rooms, k), u"Dr. Elena Marquez"_s, dischargeDate});
}

void historyRow(qint64 k, QList<QVariantList>& c)
{
    const QVariant none(QMetaType::fromType<QString>());
    // CourseWard is filled only for every third admission, and only discharged admissions carry a
    // final diagnosis; the admission diagnosis and the impression are the same picked text.
    append(c, {Generator::admissionNumber(k), at(diagnoses, k), at(complaints, k), at(diagnoses, k),
               k % 3 == 0 ? QVariant(u"Stable during the stay."_s) : none,
               discharged(k) ? QVariant(at(diagnoses, k)) : none});
}

void profileRow(qint64 k, QList<QVariantList>& c)
{
    // Admissions without a nurse profile add no row, so a whole chunk can leave the columns empty,
    // which insertBatches checks before executing.
    if (!Generator::hasNurseProfile(k))
        return;
    append(c, {Generator::admissionNumber(k), Generator::hospitalNumber(Generator::patientOf(k)),
               u"Apparently well until a few days prior to admission."_s, u"warm, moist"_s, at(complaints, k),
               at(diagnoses, k), at(diagnoses, k), u"N1001"_s, u"Conscious, coherent"_s, admissionDate(k)});
}

void vitalSignsRow(qint64 k, QList<QVariantList>& c)
{
    // One row per taking, numbered from 1 in Marker, with the pulse rising by one per taking.
    for (int t = 1; t <= Generator::takings(k); ++t)
        append(c, {Generator::admissionNumber(k), QString::number(t), u"120/80"_s, u"37.0"_s,
                   QString::number(78 + t), u"20"_s, u"98"_s, u"N1001"_s, admissionDate(k)});
}

// A small blank view, so that generated admissions with a nurse profile also have a
// stored diagram row for the image lookups (the program reads it like any other).
const QByteArray& placeholderView()
{
    // Encoded once on first use and shared by every client-side image row and by the PostgreSQL
    // image insert, which binds it to its bytea parameter.
    static const QByteArray bytes = [] {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    }();
    return bytes;
}

void imageRow(qint64 k, QList<QVariantList>& c)
{
    // Image rows exist only for the admissions that also get a nurse profile row.
    if (!Generator::hasNurseProfile(k))
        return;
    append(c, {Generator::hospitalNumber(Generator::patientOf(k)), Generator::admissionNumber(k), u"N1001"_s,
               admissionDate(k), u"ER_frontback"_s, u"image/jpg"_s, 100, u"Photo"_s, placeholderView()});
}

struct Table
{
    QString insert;
    // Must equal both the number of ? placeholders in insert and the number of values the row
    // function appends per row.
    int columns;
    RowFunction row;
    // Selects the patient range [patientFrom, patientTo) instead of the admission range; only the
    // tbmaster entry sets it.
    bool perPatient;
};

// Patients come first, then admissions and their dependent rows; pgInserts follows the same order,
// and generateOnServer relies on the patient insert being at index 0.
const Table tables[] = {
    {u"INSERT INTO Patient_Data..tbmaster (HospNum, LastName, FirstName, MiddleName, Sex, BirthDate, "
     u"CivilStatusID, ReligionID, NationalityID, HouseStreet, Barangay, ZipCode) "
     u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
     12, patientRow, true},
    {u"INSERT INTO Patient_Data..tbpatient (IDNum, HospNum, AdmDate, RoomID, AttendingDoctor, DischargeDate) "
     u"VALUES (?, ?, ?, ?, ?, ?)"_s,
     6, admissionRow, false},
    {u"INSERT INTO Patient_Data..tbpatienthistory (IDNum, AdmDiagnosis, ChiefComplaint, AdmImpression, "
     u"CourseWard, FinalDiagnosis) VALUES (?, ?, ?, ?, ?, ?)"_s,
     6, historyRow, false},
    {u"INSERT INTO Station..tbNurseProfile (IDNum, HospNum, briefhistory, PEskin, ChiefComplaint, "
     u"AdmDiagnosis, "
     u"Impression, EmployeeCode, GeneralSurvey, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
     10, profileRow, false},
    {u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, RespRate, O2Sat, "
     u"EmployeeCode, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
     9, vitalSignsRow, false},
    {u"INSERT INTO Patient_Data..tbpatientimage (HospNum, IDNum, DoctorID, TransDate, FileName, FileType, "
     u"FileSize, imgnote, PatImage) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
     9, imageRow, false},
};

// Client side: one prepared statement per table and chunk of rows (SQLite, SQL Server).
void insertBatches(db::Connection& c, const Table& table, qint64 from, qint64 to,
                   const std::function<void()>& step)
{
    // Each pass covers at most 20000 running numbers, e.g. the range 0 to 45000 gives passes
    // starting at 0, 20000 and 40000.
    for (qint64 start = from; start < to; start += chunk) {
        QList<QVariantList> columns(table.columns);
        for (QVariantList& column : columns)
            column.reserve(chunk);
        for (qint64 n = start; n < std::min(to, start + chunk); ++n)
            table.row(n, columns);
        // All columns grow together, so checking the first one is enough to skip chunks in which a
        // row function added nothing.
        if (!columns.first().isEmpty())
            c.executeBatch(table.insert, columns);
        // Progress advances once per chunk, empty ones included, so done reaches the total that
        // generate() counts in advance.
        step();
    }
}

// Server side on PostgreSQL: the same values computed by INSERT ... SELECT over generate_series.
const QString pgLists = u"(SELECT string_to_array(?, '|') AS s, string_to_array(?, '|') AS f, "
                        u"string_to_array(?, '|') AS m, string_to_array(?, '|') AS st, "
                        u"string_to_array(?, '|') AS b, string_to_array(?, '|') AS z, "
                        u"string_to_array(?, '|') AS r, string_to_array(?, '|') AS dg, "
                        u"string_to_array(?, '|') AS cc) w"_s;

// Joins the lists in the order of the aliases in pgLists (s, f, m, st, b, z, r, dg, cc) because
// they bind to its nine placeholders by position; no entry may contain '|', or it would split into
// two array elements.
QVariantList pgListValues()
{
    QVariantList values;
    for (const QStringList* list : {&syllables, &firstNames, &middleNames, &streets, &barangays, &zipCodes,
                                    &rooms, &diagnoses, &complaints})
        values << list->join(u'|');
    return values;
}

QString pgSeries(const QString& n)
{
    // Yields the inclusive range of the two bound values as column n together with its hash h,
    // computed as in mix; these two ? come before the nine list texts in each statement's
    // parameters.
    return u"(SELECT %1, (%1 * 2654435761) % 4294967296 AS h FROM generate_series(CAST(? AS bigint), "
           u"CAST(? AS bigint)) AS %1) g"_s.arg(n);
}

const QString pgAdmissionDate =
    u"to_char(date '2019-01-01' + CAST(k % 2900 AS integer), 'YYYY-MM-DD') || ' 08:00:00'"_s;
// The SQL form of admissionNumber().
const QString pgAdmission = u"CAST(%1 + k AS text)"_s.arg(Generator::firstAdmissionNumber);
// The SQL form of hospitalNumber(patientOf(k)): k - k / 4, padded to seven digits after GH.
const QString pgHospNumOfK = u"'GH' || lpad(CAST(k - k / 4 AS text), 7, '0')"_s;

QStringList pgInserts()
{
    // Array subscripts must be integers; the running numbers are bigint.
    const auto pick = [](const QString& list, const QString& index) {
        // PostgreSQL arrays start at 1, hence the 1 +; with the syllable picks at h, h / 30 and h
        // / 900, this reproduces at() and lastName().
        return u"%1[CAST(1 + %2 % cardinality(%1) AS integer)]"_s.arg(list, index);
    };
    // The profile, vital-sign and image inserts keep only k % 10 = 0, and vital signs take 1 to 3
    // rows from generate_series(1, 3) through t <= k / 10 % 3 + 1.
    return {
        u"INSERT INTO Patient_Data..tbmaster (HospNum, LastName, FirstName, MiddleName, Sex, BirthDate, "
        u"CivilStatusID, ReligionID, NationalityID, HouseStreet, Barangay, ZipCode) "
        u"SELECT 'GH' || lpad(CAST(p AS text), 7, '0'), initcap(%1 || %2 || %3), %4, %5, "
        u"CASE WHEN p % 2 = 1 THEN 'F' ELSE 'M' END, "
        u"to_char(date '1940-01-01' + CAST(h % 29000 AS integer), 'YYYY-MM-DD'), "
        u"CAST(1 + p % 4 AS text), CAST(1 + p % 5 AS text), '1', CAST(1 + h % 500 AS text) || ' ' || %6, %7, "
        u"%8 "
        u"FROM "_s.arg(pick(u"s"_s, u"h"_s), pick(u"s"_s, u"(h / 30)"_s), pick(u"s"_s, u"(h / 900)"_s),
                       pick(u"f"_s, u"(h / 27000)"_s), pick(u"m"_s, u"p"_s), pick(u"st"_s, u"p"_s),
                       pick(u"b"_s, u"(p / 8)"_s), pick(u"z"_s, u"p"_s)) +
            pgSeries(u"p"_s) + u", "_s + pgLists,
        u"INSERT INTO Patient_Data..tbpatient (IDNum, HospNum, AdmDate, RoomID, AttendingDoctor, "
        u"DischargeDate) "
        u"SELECT "_s +
            pgAdmission + u", "_s + pgHospNumOfK + u", "_s + pgAdmissionDate + u", "_s +
            pick(u"r"_s, u"k"_s) +
            u", 'Dr. Elena Marquez', CASE WHEN k % 1000 <> 999 THEN to_char(date '2019-01-01' + "
            u"CAST(k % 2900 + 1 + k % 9 AS integer), 'YYYY-MM-DD') || ' 10:00:00' END FROM "_s +
            pgSeries(u"k"_s) + u", "_s + pgLists,
        u"INSERT INTO Patient_Data..tbpatienthistory (IDNum, AdmDiagnosis, ChiefComplaint, AdmImpression, "
        u"CourseWard, FinalDiagnosis) SELECT "_s +
            pgAdmission + u", "_s + pick(u"dg"_s, u"k"_s) + u", "_s + pick(u"cc"_s, u"k"_s) + u", "_s +
            pick(u"dg"_s, u"k"_s) +
            u", CASE WHEN k % 3 = 0 THEN 'Stable during the stay.' END, "
            u"CASE WHEN k % 1000 <> 999 THEN "_s +
            pick(u"dg"_s, u"k"_s) + u" END FROM "_s + pgSeries(u"k"_s) + u", "_s + pgLists,
        u"INSERT INTO Station..tbNurseProfile (IDNum, HospNum, briefhistory, PEskin, ChiefComplaint, "
        u"AdmDiagnosis, Impression, EmployeeCode, GeneralSurvey, TransDate) SELECT "_s +
            pgAdmission + u", "_s + pgHospNumOfK +
            u", 'Apparently well until a few days prior to admission.', 'warm, moist', "_s +
            pick(u"cc"_s, u"k"_s) + u", "_s + pick(u"dg"_s, u"k"_s) + u", "_s + pick(u"dg"_s, u"k"_s) +
            u", 'N1001', 'Conscious, coherent', "_s + pgAdmissionDate + u" FROM "_s + pgSeries(u"k"_s) +
            u", "_s + pgLists + u" WHERE k % 10 = 0"_s,
        u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, RespRate, "
        u"O2Sat, "
        u"EmployeeCode, TransDate) SELECT "_s +
            pgAdmission +
            u", CAST(t AS text), '120/80', '37.0', CAST(78 + t AS text), '20', '98', 'N1001', "_s +
            pgAdmissionDate + u" FROM "_s + pgSeries(u"k"_s) + u", "_s + pgLists +
            u", generate_series(1, 3) AS t WHERE k % 10 = 0 AND t <= k / 10 % 3 + 1"_s,
        u"INSERT INTO Patient_Data..tbpatientimage (HospNum, IDNum, DoctorID, TransDate, FileName, FileType, "
        u"FileSize, imgnote, PatImage) SELECT "_s +
            pgHospNumOfK + u", "_s + pgAdmission + u", 'N1001', "_s + pgAdmissionDate +
            u", 'ER_frontback', 'image/jpg', 100, 'Photo', CAST(? AS bytea) FROM "_s + pgSeries(u"k"_s) +
            u", "_s + pgLists + u" WHERE k % 10 = 0"_s,
    };
}

void generateOnServer(db::Connection& c, qint64 from, qint64 to, qint64 patientFrom, qint64 patientTo,
                      const std::function<void()>& step)
{
    // Index 0 is the tbmaster insert, the only statement that runs over patients instead of
    // admissions.
    const QStringList inserts = pgInserts();
    for (qsizetype i = 0; i < inserts.size(); ++i) {
        const bool perPatient = i == 0;
        QVariantList params;
        // In the image insert the bytea placeholder comes before the series bounds in the SQL
        // text, so the PNG bytes must be bound first.
        if (inserts.at(i).contains(u"bytea"_s))
            params << placeholderView();
        // generate_series includes its upper bound, hence the - 1 on the half-open end; an empty
        // range gives an upper bound below the lower one, and no rows are inserted.
        params << (perPatient ? patientFrom : from) << (perPatient ? patientTo : to) - 1;
        c.execute(inserts.at(i), params + pgListValues());
        step();
    }
}

} // namespace

QString Generator::admissionNumber(qint64 k)
{
    return QString::number(firstAdmissionNumber + k);
}
qint64 Generator::patientOf(qint64 k)
{
    // k = 3 and k = 4 both give patient 3, and k = 7 and k = 8 both give 6, so there are about
    // three patients for every four admissions and the result never decreases as k grows.
    return k - k / 4;
}
QString Generator::hospitalNumber(qint64 patient)
{
    return number(u"GH"_s, patient);
}

QString Generator::lastName(qint64 patient)
{
    const quint64 h = mix(patient);
    // Takes three base-30 digits of the hash as syllables: mix(1) = 2654435761 gives indices 1, 2
    // and 13, so lastName(1) is "Cadadi".
    QString name = at(syllables, h) + at(syllables, h / 30) + at(syllables, h / 900);
    name[0] = name.at(0).toUpper();
    return name;
}

QString Generator::firstName(qint64 patient)
{
    // Dividing by 27000 = 30^3 uses the digits of the hash above those that the last name
    // consumed.
    return at(firstNames, mix(patient) / 27000);
}

qint64 Generator::existing(db::Connection& c)
{
    // Every generated number has ten digits, so as texts they sort as numbers do.
    const QString last =
        c.query(u"SELECT MAX(IDNum) AS last FROM Patient_Data..tbpatient WHERE IDNum >= ? AND IDNum <= ?"_s,
                {admissionNumber(0), QString::number(lastAdmissionNumber)})
            .text(0, u"last");
    // The count follows from the highest number in the generated range, assuming earlier runs
    // filled it from index 0 without gaps; with no such rows it is 0.
    return last.isEmpty() ? 0 : last.toLongLong() - firstAdmissionNumber + 1;
}

Generator::Result Generator::generate(db::Connection& c, qint64 admissions, const Progress& progress)
{
    Result result;
    result.first = existing(c);
    const qint64 from = result.first;
    const qint64 to = from + admissions;
    // A patient whose earlier admission was generated by a previous run is already there.
    const qint64 patientFrom = from == 0 ? 0 : patientOf(from - 1) + 1;
    // Because patientOf never decreases, the patients of [from, to) end at patientOf(to - 1); with
    // no admissions the range is empty.
    const qint64 patientTo = admissions > 0 ? patientOf(to - 1) + 1 : patientFrom;

    const bool onServer = c.engine() == db::Engine::PostgreSQL;
    // On PostgreSQL each of the six tables is one statement and one progress step; on other
    // engines the steps are the chunks counted below.
    const qint64 steps = onServer ? static_cast<qint64>(std::size(tables)) : 0;
    qint64 done = 0;
    qint64 total = steps;
    if (!onServer)
        for (const Table& table : tables)
            total += ((table.perPatient ? patientTo - patientFrom : to - from) + chunk - 1) / chunk;
    const auto step = [&] {
        if (progress)
            progress(++done, total);
    };

    // Index pages of a million random keys do not fit SQLite's default 2 MB page cache;
    // without room they are read and written again and again.
    const QString cacheSize = u"PRAGMA Patient_Data.cache_size"_s;
    // Only SQLite is asked for its cache size, so an invalid variant marks every other engine and
    // both the change and the restore are skipped.
    const QVariant cacheBefore =
        c.engine() == db::Engine::SQLite ? c.query(cacheSize).value(0, u"cache_size") : QVariant();
    if (cacheBefore.isValid())
        c.execute(cacheSize + u" = -524288"_s); // 512 MB at most, taken only as needed
    db::Transaction transaction(c);
    if (onServer) {
        generateOnServer(c, from, to, patientFrom, patientTo, step);
    } else {
        for (const Table& table : tables)
            insertBatches(c, table, table.perPatient ? patientFrom : from, table.perPatient ? patientTo : to,
                          step);
    }
    transaction.commit();
    // The earlier size is restored only after the commit, once the bulk load is done.
    if (cacheBefore.isValid())
        c.execute(cacheSize + u" = "_s + QString::number(cacheBefore.toInt()));
    if (onServer)
        c.execute(u"ANALYZE"_s);

    result.admissions = admissions;
    result.patients = patientTo - patientFrom;
    // The counts are recomputed from the same per-admission rules rather than read back from the
    // database.
    for (qint64 k = from; k < to; ++k) {
        result.nurseProfiles += hasNurseProfile(k) ? 1 : 0;
        result.vitalSigns += takings(k);
    }
    return result;
}

} // namespace hospital
