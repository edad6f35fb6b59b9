/*
 * Fills an empty database with a fixed demo set. It writes four logins, the code tables and forty
 * patients with admissions and clinical history. The even-numbered patients also get nurse
 * admission records and vital signs, and three patients get vital-sign trends dated back from the
 * clock's current time. seed checks for existing employees, adds the logins as employees, then
 * writes everything else in one transaction committed at the end. A patient's rows are derived
 * from its index i through modulo picks over the fixed arrays, and admissionNumber and
 * hospitalNumber tie those rows together across tables.
 */
#include "hospital/DemoData.h"

#include "db/Connection.h"
#include "hospital/Employees.h"
#include "hospital/Vocabulary.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <QDate>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace hospital {
namespace {

// The code tables are numbered by position from 1, so seedPatient's i % civil.size() + 1 names a
// row that seedCodes wrote.
constexpr std::array civil{u"Single", u"Married", u"Widowed", u"Separated"};
constexpr std::array religion{u"ROMAN CATHOLIC", u"PROTESTANT", u"ISLAM", u"IGLESIA NI CRISTO",
                              u"BORN AGAIN"};
constexpr std::array nationality{u"FILIPINO", u"CHINESE", u"AMERICAN", u"JAPANESE"};
constexpr std::array lastNames{u"Dela Cruz", u"Santos",  u"Reyes",   u"Bautista", u"Villanueva",
                               u"Mendoza",   u"Garcia",  u"Torres",  u"Castillo", u"Aquino",
                               u"Ramos",     u"Navarro", u"Salazar", u"Domingo",  u"Fernandez",
                               u"Pascual",   u"Soriano", u"Manalo",  u"Estrada",  u"Lim"};
struct Case
{
    const char16_t* diagnosis;
    const char16_t* complaint;
    const char16_t* impression;
    const char16_t* finalDiagnosis;
    const char16_t* operation;
};
// A null operation means the case has no procedure. orNull turns it into an empty QVariant, and
// seedPatient writes no operation row for it.
constexpr std::array cases{
    Case{u"Community-acquired pneumonia, moderate risk", u"Cough and fever for 5 days", u"CAP-MR",
         u"Community-acquired pneumonia, moderate risk, resolved", u"Thoracentesis, right"},
    Case{u"Acute appendicitis", u"Right lower quadrant abdominal pain",
         u"Acute appendicitis, t/c perforation", u"Acute appendicitis, suppurative", u"Appendectomy"},
    Case{u"Dengue fever with warning signs", u"High-grade fever, body malaise, gum bleeding",
         u"Dengue fever with warning signs", u"Dengue hemorrhagic fever grade II", nullptr},
    Case{u"Hypertensive urgency", u"Severe headache and dizziness", u"Hypertension stage 2, uncontrolled",
         u"Hypertensive urgency", nullptr},
    Case{u"Acute gastroenteritis with moderate dehydration", u"Loose watery stools and vomiting",
         u"AGE with moderate dehydration", u"Acute gastroenteritis, resolved", u"Upper GI endoscopy"},
    Case{u"Closed fracture, left radius, distal third", u"Pain and swelling of the left forearm after a fall",
         u"Closed fracture, left distal radius", u"Closed fracture, left distal radius",
         u"Closed reduction and cast application"},
    Case{u"Type 2 diabetes mellitus, uncontrolled", u"Polyuria, polydipsia and weakness",
         u"T2DM, uncontrolled; t/c DKA", u"Type 2 diabetes mellitus, uncontrolled", nullptr},
    Case{u"Symptomatic cholelithiasis", u"Recurrent epigastric pain after fatty meals", u"Cholelithiasis",
         u"Chronic calculous cholecystitis", u"Laparoscopic cholecystectomy"},
};

// Admission and hospital numbers of the i-th demo patient, zero-padded as the hospital prints them.
QString admissionNumber(int i)
{
    // Patient 5 gets 2612006. These numbers are already seven digits, so the padding only matters
    // for shorter ones.
    return QString::number(2612001 + i).rightJustified(7, u'0');
}
QString hospitalNumber(int i)
{
    // Patient 2 gets 100305, padded to "00100305".
    return QString::number(100231 + i * 37).rightJustified(8, u'0');
}

QVariant orNull(const char16_t* text)
{
    // A null pointer gives an empty QVariant rather than an empty string.
    return text ? QVariant(QString::fromUtf16(text)) : QVariant();
}
template <class A> QString pick(const A& array, int i)
{
    // The index wraps by modulo, so i may run past the array: with 20 last names, 23 picks the
    // fourth.
    return QString::fromUtf16(array[i % array.size()]);
}
QString pick(const QStringList& list, int i)
{
    return list.at(i % list.size());
}

void seedCodes(db::Connection& c)
{
    // Town and room rows come from Vocabulary, the same lists that seedPatient draws zip codes and
    // room IDs from.
    for (const TownRow& t : Vocabulary::towns())
        c.execute(u"INSERT INTO Build_File..tbCoAddress (ZipCode, Town, Province) VALUES (?, ?, ?)"_s,
                  {t.zipCode, t.town, t.province});
    for (const RoomRow& r : Vocabulary::rooms())
        c.execute(u"INSERT INTO Build_File..tbCoRoom (RoomID, Station, RoomType) VALUES (?, ?, ?)"_s,
                  {r.roomId, r.station, r.roomType});
    const auto codes = [&c](const QString& table, const QString& key, const auto& values) {
        // Each value's 1-based position becomes its ID text, so the third religion gets "3".
        for (size_t i = 0; i < values.size(); ++i)
            c.execute(u"INSERT INTO Build_File..%1 (%2, Description) VALUES (?, ?)"_s.arg(table, key),
                      {QString::number(i + 1), QString::fromUtf16(values[i])});
    };
    codes(u"tbCoCivilStatus"_s, u"CivilStatusID"_s, civil);
    codes(u"tbCoReligion"_s, u"ReligionID"_s, religion);
    codes(u"tbCoNationality"_s, u"NationalityID"_s, nationality);
}

void seedPatient(db::Connection& c, int i)
{
    const QString hospNum = hospitalNumber(i);
    const QString idNum = admissionNumber(i);
    // Two pairs of patients share a last name, so the choice window has work to do.
    const QString lastName = pick(lastNames, i < 36 ? i : i - 20);
    // Birth dates spread over fewer than 27000 days after the base date. Patient 3 falls 23757
    // days after it.
    const QDate birth = QDate(1941, 1, 1).addDays((i * 7919) % 27000);
    const TownRow& town = Vocabulary::towns().at(i % Vocabulary::towns().size());
    // Civil status follows i % 4 + 1, and religion changes every second patient, with 0 and 1
    // getting ID 1. Nationality varies only for every ninth patient: 9 gets 2, 18 gets 3, and the
    // rest get 1.
    c.execute(
        u"INSERT INTO Patient_Data..tbmaster (HospNum, LastName, FirstName, MiddleName, Sex, BirthDate, "
        u"CivilStatusID, ReligionID, NationalityID, HouseStreet, Barangay, ZipCode) "
        u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {hospNum, lastName, pick(Vocabulary::firstNames(), i * 3), pick(Vocabulary::middleNames(), i),
         i % 2 ? u"F"_s : u"M"_s, birth.toString(Qt::ISODate), QString::number(i % civil.size() + 1),
         QString::number((i / 2) % religion.size() + 1),
         QString::number(i % 9 == 0 ? i % nationality.size() + 1 : 1),
         u"%1 %2"_s.arg(12 + i * 7).arg(pick(Vocabulary::streets(), i)), pick(Vocabulary::barangays(), i * 5),
         town.zipCode});
    // Admissions spread over eleven days from the base date and repeat every eleven patients.
    const QDate admitted = QDate(2026, 12, 1).addDays(i % 11);
    c.execute(u"INSERT INTO Patient_Data..tbpatient (IDNum, HospNum, AdmDate, RoomID, AttendingDoctor, "
              u"DischargeDate) VALUES (?, ?, ?, ?, ?, NULL)"_s,
              {idNum, hospNum, admitted.toString(Qt::ISODate) + u" 08:30:00"_s,
               pick(Vocabulary::roomIds(), i), u"Dr. Elena Marquez"_s});
    const Case& k = cases[i % cases.size()];
    // Every fourth patient is complete, with a ward course, a final diagnosis and the discharge
    // rows.
    const bool complete = i % 4 == 0;
    // An incomplete patient still gets a course when i % 3 == 0 and a final diagnosis when i % 5
    // == 0. Patient 3 therefore has a course but no final diagnosis.
    c.execute(u"INSERT INTO Patient_Data..tbpatienthistory (IDNum, AdmDiagnosis, ChiefComplaint, "
              u"AdmImpression, CourseWard, FinalDiagnosis) VALUES (?, ?, ?, ?, ?, ?)"_s,
              {idNum, orNull(k.diagnosis), orNull(k.complaint), orNull(k.impression),
               complete || i % 3 == 0 ? QVariant(u"Admitted stable; responded to treatment. Afebrile for "
                                                 u"48 hours prior to discharge."_s)
                                      : QVariant(),
               complete || i % 5 == 0 ? orNull(k.finalDiagnosis) : QVariant()});
    // Every complete patient is even, so this writes an operation for each even patient whose case
    // names one, dated the day after admission.
    if (k.operation && (complete || i % 2 == 0))
        c.execute(
            u"INSERT INTO Medicare..tbOperationsDone (IDNum, OperationDate, Operation, Surgeon) "
            u"VALUES (?, ?, ?, ?)"_s,
            {idNum, admitted.addDays(1).toString(Qt::ISODate), orNull(k.operation), u"Dr. Paolo Lacson"_s});
    if (complete) {
        c.execute(
            u"INSERT INTO Medicare..tbDischargeInstruction (IDNum, Instructions, FollowUp) VALUES (?, ?, ?)"_s,
            {idNum, u"Take medications as prescribed. Return for fever, bleeding or pain."_s,
             u"Follow-up at the OPD after one week."_s});
        c.execute(u"INSERT INTO Medicare..tbDischargeMedication (IDNum, Medicine, Dosage, Frequency) "
                  u"VALUES (?, ?, ?, ?)"_s,
                  {idNum, u"Paracetamol"_s, u"500 mg tablet"_s, u"every 4 hours as needed for fever"_s});
    }
}

void seedNurseRecord(db::Connection& c, int i, const QString& nurse)
{
    const QString hospNum = hospitalNumber(i);
    const QString idNum = admissionNumber(i);
    const Case& k = cases[i % cases.size()];
    // The values go to the named statement SaveAdmissionRecord by position. The two empty strings
    // and the case's texts sit at fixed places in that list.
    c.executeNamed(u"SaveAdmissionRecord",
                   {hospNum, idNum, u"Patient was apparently well until a few days prior to admission."_s,
                    u"warm, moist, no pallor"_s, u"pink palpebral conjunctivae anicteric sclerae"_s,
                    u"symmetrical chest expansion clear breath sounds"_s, u"flabby soft"_s,
                    u"full and equal pulses"_s, u"no cervical lymphadenopathies"_s, QString(), QString(),
                    u"conscious coherent"_s, u"Received patient on bed, awake and responsive."_s,
                    orNull(k.complaint), orNull(k.diagnosis), orNull(k.impression), nurse,
                    u"For CBC and chest x-ray."_s,
                    u"Conscious, coherent, not in cardiorespiratory distress"_s});
    const QString takings[][5] = {{u"130/90"_s, u"37.8"_s, u"92"_s, u"22"_s, u"97"_s},
                                  {u"120/80"_s, u"37.2"_s, u"84"_s, u"20"_s, u"98"_s},
                                  {u"110/70"_s, u"36.8"_s, u"78"_s, u"18"_s, u"99"_s}};
    // Patient i gets i % 3 + 1 takings from the top of the table. Patient 4 gets the first two,
    // and patient 6 gets just one.
    for (int t = 0; t <= i % 3; ++t)
        c.executeNamed(u"UpdateVitalSigns", {idNum, takings[t][0], takings[t][1], takings[t][2],
                                             takings[t][3], nurse, takings[t][4]});
}

// A taking of the trend patients: minutes before the seed, the signs as typed, and the
// further observations (air or oxygen, ACVPU).
struct TrendTaking
{
    int minutesAgo;
    const char16_t* bp;
    const char16_t* temperature;
    const char16_t* pulse;
    const char16_t* resp;
    const char16_t* o2;
    const char16_t* oxygen; // "air" or "oxygen"
    const char16_t* level;  // A, C, V, P or U
};

struct TrendPatient
{
    int patient; // the demo patient, one without a nurse's record of its own
    const char16_t* scale;
    // A default-constructed entry has minutesAgo 0, so unused slots at the end stop the loop in
    // seedTrends.
    std::array<TrendTaking, 9> takings; // oldest first; minutesAgo 0 ends the list
};

// Takings every 4 to 6 hours, never on the same minute: one patient deteriorating over the
// last 12 hours to a high early warning score, one improving from high to low, and one on
// SpO2 scale 2, stable on oxygen at 2 (observations due 6-hourly), last seen 9 hours ago.
constexpr std::array TrendPatients{
    TrendPatient{31,
                 u"1",
                 {{{2379, u"124/78", u"37.0", u"84", u"16", u"97", u"air", u"A"},
                   {2074, u"122/80", u"37.2", u"86", u"18", u"97", u"air", u"A"},
                   {1771, u"120/76", u"37.4", u"88", u"18", u"96", u"air", u"A"},
                   {1468, u"118/74", u"37.6", u"88", u"19", u"96", u"air", u"A"},
                   {1163, u"118/74", u"37.7", u"90", u"19", u"96", u"air", u"A"},
                   {869, u"116/72", u"37.9", u"92", u"20", u"96", u"air", u"A"},
                   {571, u"112/70", u"38.4", u"98", u"21", u"96", u"air", u"A"},
                   {283, u"106/66", u"38.8", u"108", u"23", u"95", u"air", u"A"},
                   {32, u"96/60", u"39.2", u"118", u"26", u"92", u"oxygen", u"A"}}}},
    TrendPatient{33,
                 u"1",
                 {{{2404, u"94/58", u"39.4", u"124", u"25", u"91", u"oxygen", u"C"},
                   {2113, u"100/62", u"39.0", u"116", u"23", u"93", u"oxygen", u"A"},
                   {1808, u"106/66", u"38.6", u"108", u"22", u"94", u"oxygen", u"A"},
                   {1497, u"112/70", u"38.2", u"100", u"21", u"95", u"oxygen", u"A"},
                   {1206, u"116/72", u"37.9", u"94", u"20", u"96", u"air", u"A"},
                   {905, u"118/74", u"37.6", u"88", u"18", u"97", u"air", u"A"},
                   {611, u"120/76", u"37.3", u"84", u"18", u"97", u"air", u"A"},
                   {304, u"122/78", u"37.1", u"80", u"16", u"98", u"air", u"A"},
                   {}}}},
    TrendPatient{35,
                 u"2",
                 {{{1806, u"132/84", u"37.4", u"86", u"18", u"90", u"oxygen", u"A"},
                   {1502, u"134/86", u"37.5", u"84", u"18", u"91", u"oxygen", u"A"},
                   {1199, u"130/82", u"37.4", u"86", u"19", u"90", u"oxygen", u"A"},
                   {877, u"128/80", u"37.3", u"84", u"18", u"91", u"oxygen", u"A"},
                   {541, u"130/84", u"37.4", u"85", u"18", u"90", u"oxygen", u"A"},
                   {},
                   {},
                   {},
                   {}}}},
};

// The trend patients' takings and observations, written as the stations would have saved
// them over the last two days, before this seed.
void seedTrends(db::Connection& c)
{
    const QDateTime now = platform::Clock::now();
    for (const TrendPatient& p : TrendPatients) {
        const QString idNum = admissionNumber(p.patient);
        // marker counts the patient's takings from 1 and links each vital-signs row to its
        // observation row.
        int marker = 0;
        for (const TrendTaking& t : p.takings) {
            if (t.minutesAgo == 0)
                break;
            // Nurses rotate over the first three logins by taking, so the first and the fourth
            // takings both go to login 0.
            const QString nurse = DemoData::logins().at(marker % 3).employeeCode;
            // A taking 2379 minutes ago lands 142740 seconds before now.
            const QDateTime at = now.addSecs(-60LL * t.minutesAgo);
            const QString markerText = QString::number(++marker);
            // TransDate keeps the time as `at` holds it, with milliseconds. RecordedAt and
            // ScaleSetAt below are converted to UTC.
            c.execute(u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, "
                      u"RespRate, O2Sat, EmployeeCode, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                      {idNum, markerText, QString::fromUtf16(t.bp), QString::fromUtf16(t.temperature),
                       QString::fromUtf16(t.pulse), QString::fromUtf16(t.resp), QString::fromUtf16(t.o2),
                       nurse, at.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)});
            const bool onOxygen = QStringView(t.oxygen) == u"oxygen";
            // Scale 2 was set by the first nurse with the first taking.
            const bool scaleSet = QStringView(p.scale) == u"2";
            // scaleSetAt is the first taking's time, because the takings are oldest first. It and
            // scaleSet are the same for every taking of a patient, and only a scale 2 patient
            // records who set the scale and when.
            const QDateTime scaleSetAt = now.addSecs(-60LL * p.takings.front().minutesAgo);
            // Oxygen rate, unit and device are filled only for takings on oxygen. Pain score,
            // weight and height are filled only for the first taking. Glucose reads 6.1 for the
            // first taking and rises by marker, up to 6.9 for a ninth.
            c.execute(
                u"INSERT INTO Station..tbNurseObservation (IDNum, Marker, Oxygen, OxygenRate, OxygenUnit, "
                u"OxygenDevice, Consciousness, Spo2Scale, ScaleSetBy, ScaleSetAt, PainScore, WeightKg, "
                u"HeightCm, GlucoseMmol, EmployeeCode, RecordedAt) "
                u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {idNum, markerText, QString::fromUtf16(t.oxygen), onOxygen ? QVariant(u"2"_s) : QVariant(),
                 onOxygen ? QVariant(u"L/min"_s) : QVariant(),
                 onOxygen ? QVariant(u"nasal cannula"_s) : QVariant(), QString::fromUtf16(t.level),
                 QString::fromUtf16(p.scale),
                 scaleSet ? QVariant(DemoData::logins().at(0).employeeCode) : QVariant(),
                 scaleSet ? QVariant(scaleSetAt.toUTC().toString(Qt::ISODate)) : QVariant(),
                 marker == 1 ? QVariant(u"3"_s) : QVariant(), marker == 1 ? QVariant(u"64"_s) : QVariant(),
                 marker == 1 ? QVariant(u"162"_s) : QVariant(), QVariant(u"6.%1"_s.arg(marker)), nurse,
                 at.toUTC().toString(Qt::ISODate)});
        }
    }
}

} // namespace

QString DemoData::nursingDepartment()
{
    // This code matches the departments of the three nurse logins.
    return u"14"_s;
}

QList<DemoLogin> DemoData::logins()
{
    // Each entry holds employee code, user name, password, display name and comma-separated
    // departments. seedNurseRecord and seedTrends pick nurses by index from the first three.
    return {
        {u"N1001"_s, u"mreyes"_s, u"ward-demo-1"_s, u"Maria Reyes, RN"_s, u"14"_s},
        {u"N1002"_s, u"jcruz"_s, u"ward-demo-2"_s, u"Jose Cruz, RN"_s, u"14"_s},
        {u"N1003"_s, u"aramos"_s, u"ward-demo-3"_s, u"Ana Ramos, RN"_s, u"14"_s},
        {u"P2001"_s, u"lgarcia"_s, u"pharmacy-demo"_s, u"Luis Garcia, RPh"_s, u"31"_s},
    };
}

void DemoData::seed(db::Connection& c)
{
    // Any employee row at all stops the seed before anything is written, so a second run fails
    // instead of duplicating rows.
    if (!c.query(u"SELECT EmployeeCode FROM Build_File..tbEmployee"_s).isEmpty())
        throw platform::AppError(
            u"The database already holds employees; demo data is only added to an empty one."_s);
    for (const DemoLogin& login : logins()) {
        // The part before the first comma is split on spaces, and items 1 and 0 are passed as the
        // two name parts. value() gives an empty text when a part is missing, and the text after
        // ", " is passed next.
        const QStringList name = login.name.section(u',', 0, 0).split(u' ');
        Employees::add(c,
                       {login.employeeCode, login.userName, name.value(1), name.value(0),
                        login.name.section(u", "_s, 1), login.departments.split(u',')},
                       login.password);
    }
    // The employees above are added before the transaction opens. Everything from here on is
    // committed together at the end.
    db::Transaction transaction(c);
    seedCodes(c);
    constexpr int patients = 40;
    for (int i = 0; i < patients; ++i)
        seedPatient(c, i);
    // Only even patients get a nurse's record, with the nurse chosen by i % 3. The trend patients
    // 31, 33 and 35 are odd, so they have none.
    for (int i = 0; i < patients; i += 2)
        seedNurseRecord(c, i, logins().at(i % 3).employeeCode);
    // Runs after the patients exist, because it writes rows against their admission numbers.
    seedTrends(c);
    transaction.commit();
}

} // namespace hospital
