#include "hospital/DemoData.h"

#include "db/Connection.h"
#include "hospital/Employees.h"
#include "hospital/Vocabulary.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace hospital {
namespace {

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
    return QString::number(2612001 + i).rightJustified(7, u'0');
}
QString hospitalNumber(int i)
{
    return QString::number(100231 + i * 37).rightJustified(8, u'0');
}

QVariant orNull(const char16_t* text)
{
    return text ? QVariant(QString::fromUtf16(text)) : QVariant();
}
template <class A> QString pick(const A& array, int i)
{
    return QString::fromUtf16(array[i % array.size()]);
}
QString pick(const QStringList& list, int i)
{
    return list.at(i % list.size());
}

void seedCodes(db::Connection& c)
{
    for (const TownRow& t : Vocabulary::towns())
        c.execute(u"INSERT INTO Build_File..tbCoAddress (ZipCode, Town, Province) VALUES (?, ?, ?)"_s,
                  {t.zipCode, t.town, t.province});
    for (const RoomRow& r : Vocabulary::rooms())
        c.execute(u"INSERT INTO Build_File..tbCoRoom (RoomID, Station, RoomType) VALUES (?, ?, ?)"_s,
                  {r.roomId, r.station, r.roomType});
    const auto codes = [&c](const QString& table, const QString& key, const auto& values) {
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
    const QDate birth = QDate(1941, 1, 1).addDays((i * 7919) % 27000);
    const TownRow& town = Vocabulary::towns().at(i % Vocabulary::towns().size());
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
    const QDate admitted = QDate(2026, 12, 1).addDays(i % 11);
    c.execute(u"INSERT INTO Patient_Data..tbpatient (IDNum, HospNum, AdmDate, RoomID, AttendingDoctor, "
              u"DischargeDate) VALUES (?, ?, ?, ?, ?, NULL)"_s,
              {idNum, hospNum, admitted.toString(Qt::ISODate) + u" 08:30:00"_s,
               pick(Vocabulary::roomIds(), i), u"Dr. Elena Marquez"_s});
    const Case& k = cases[i % cases.size()];
    const bool complete = i % 4 == 0;
    c.execute(u"INSERT INTO Patient_Data..tbpatienthistory (IDNum, AdmDiagnosis, ChiefComplaint, "
              u"AdmImpression, CourseWard, FinalDiagnosis) VALUES (?, ?, ?, ?, ?, ?)"_s,
              {idNum, orNull(k.diagnosis), orNull(k.complaint), orNull(k.impression),
               complete || i % 3 == 0 ? QVariant(u"Admitted stable; responded to treatment. Afebrile for "
                                                 u"48 hours prior to discharge."_s)
                                      : QVariant(),
               complete || i % 5 == 0 ? orNull(k.finalDiagnosis) : QVariant()});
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
    for (int t = 0; t <= i % 3; ++t)
        c.executeNamed(u"UpdateVitalSigns", {idNum, takings[t][0], takings[t][1], takings[t][2],
                                             takings[t][3], nurse, takings[t][4]});
}

// A set of signs and observations by how ill the patient is: NEWS2 0, 2, 6 and 14.
struct Signs
{
    const char16_t* bp;
    const char16_t* temperature;
    const char16_t* pulse;
    const char16_t* resp;
    const char16_t* o2;
    bool oxygen;
};
constexpr std::array severities{Signs{u"120/80", u"36.8", u"78", u"16", u"97", false},
                                Signs{u"112/76", u"37.6", u"96", u"20", u"95", false},
                                Signs{u"104/68", u"38.4", u"108", u"22", u"94", false},
                                Signs{u"94/60", u"39.3", u"124", u"26", u"91", true}};

// How ill a patient of an observed stay is, `hours` before the demo was made.
enum class Course
{
    Deteriorating, // well, then worse over the last 12 hours to a high score
    Improving,     // high at first, then better to a low score
    Overdue,       // well, but the last taking was 14 hours ago
    Steady
};

int severityAt(Course course, double hours, int taking)
{
    switch (course) {
    case Course::Deteriorating:
        return hours > 12 ? 0 : hours > 8 ? 1 : hours > 4 ? 2 : 3;
    case Course::Improving:
        return hours > 24 ? 3 : hours > 12 ? 2 : hours > 4 ? 1 : 0;
    case Course::Overdue:
        return 0;
    case Course::Steady:
        break;
    }
    return taking % 3 == 1 ? 1 : 0;
}

// The patients of the demo ward whose stays are charted every 4 to 6 hours with the further
// observations, so the flowsheet and the ward board show trends: admission numbers the
// patients above leave without takings.
struct ObservedStay
{
    int patient;
    Course course;
};
constexpr std::array observedStays{
    ObservedStay{7, Course::Deteriorating}, ObservedStay{11, Course::Improving},
    ObservedStay{13, Course::Overdue},      ObservedStay{15, Course::Steady},
    ObservedStay{17, Course::Steady},       ObservedStay{19, Course::Steady}};

// The times of a stay's takings, oldest first: back from shortly before `now` every 4 to 6 hours
// (never on the same minute twice) to the admission, at most three days back.
QList<QDateTime> takingTimes(const ObservedStay& stay, const QDateTime& admitted, const QDateTime& now)
{
    const QDateTime start = std::max(admitted, now.addDays(-3));
    QDateTime at = now.addSecs(stay.course == Course::Overdue ? -14 * 3600 : -(20 + stay.patient * 7) * 60);
    QList<QDateTime> times;
    for (int k = 0; at > start; ++k) {
        times.prepend(at);
        at = at.addSecs(-(4 * 3600 + ((k * 37 + stay.patient * 11) % 121) * 60));
    }
    return times;
}

void seedObservedStay(db::Connection& c, const ObservedStay& stay, const QDateTime& now, const QString& nurse)
{
    const QString idNum = admissionNumber(stay.patient);
    const QDateTime admitted(QDate(2026, 12, 1).addDays(stay.patient % 11), QTime(8, 30));
    const QList<QDateTime> times = takingTimes(stay, admitted, now);
    for (int t = 0; t < times.size(); ++t) {
        const Signs& s = severities[severityAt(stay.course, times[t].secsTo(now) / 3600.0, t)];
        const QString marker = QString::number(t + 1);
        c.execute(
            u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, RespRate, "
            u"O2Sat, EmployeeCode, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {idNum, marker, QString::fromUtf16(s.bp), QString::fromUtf16(s.temperature),
             QString::fromUtf16(s.pulse), QString::fromUtf16(s.resp), QString::fromUtf16(s.o2), nurse,
             times[t].toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)});
        const bool first = t == 0;
        c.execute(u"INSERT INTO Station..tbNurseObservation (IDNum, Marker, Oxygen, OxygenRate, OxygenUnit, "
                  u"OxygenDevice, Consciousness, Spo2Scale, PainScore, WeightKg, HeightCm, GlucoseMmol, "
                  u"EmployeeCode, RecordedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                  {idNum, marker, s.oxygen ? u"oxygen"_s : u"air"_s, s.oxygen ? QVariant(u"2"_s) : QVariant(),
                   s.oxygen ? QVariant(u"L/min"_s) : QVariant(),
                   s.oxygen ? QVariant(u"nasal cannula"_s) : QVariant(), u"A"_s, u"1"_s,
                   QString::number((t * 3 + stay.patient) % 5),
                   first ? QVariant(QString::number(52 + stay.patient)) : QVariant(),
                   first ? QVariant(QString::number(150 + stay.patient)) : QVariant(),
                   t % 2 == 0 ? QVariant(QString::number(5.4 + 0.3 * (t % 4), 'f', 1)) : QVariant(), nurse,
                   times[t].toUTC().toString(Qt::ISODate)});
    }
}

} // namespace

QString DemoData::nursingDepartment()
{
    return u"14"_s;
}

QList<DemoLogin> DemoData::logins()
{
    return {
        {u"N1001"_s, u"mreyes"_s, u"ward-demo-1"_s, u"Maria Reyes, RN"_s, u"14"_s},
        {u"N1002"_s, u"jcruz"_s, u"ward-demo-2"_s, u"Jose Cruz, RN"_s, u"14"_s},
        {u"N1003"_s, u"aramos"_s, u"ward-demo-3"_s, u"Ana Ramos, RN"_s, u"14"_s},
        {u"P2001"_s, u"lgarcia"_s, u"pharmacy-demo"_s, u"Luis Garcia, RPh"_s, u"31"_s},
    };
}

void DemoData::seed(db::Connection& c)
{
    if (!c.query(u"SELECT EmployeeCode FROM Build_File..tbEmployee"_s).isEmpty())
        throw platform::AppError(
            u"The database already holds employees; demo data is only added to an empty one."_s);
    for (const DemoLogin& login : logins()) {
        const QStringList name = login.name.section(u',', 0, 0).split(u' ');
        Employees::add(c,
                       {login.employeeCode, login.userName, name.value(1), name.value(0),
                        login.name.section(u", "_s, 1), login.departments.split(u',')},
                       login.password);
    }
    db::Transaction transaction(c);
    seedCodes(c);
    constexpr int patients = 40;
    for (int i = 0; i < patients; ++i)
        seedPatient(c, i);
    for (int i = 0; i < patients; i += 2)
        seedNurseRecord(c, i, logins().at(i % 3).employeeCode);
    // Where the hospital has the program's table of the further observations.
    if (c.hasTable(u"Station..tbNurseObservation"_s)) {
        const QDateTime now = platform::Clock::now();
        for (const ObservedStay& stay : observedStays)
            seedObservedStay(c, stay, now, logins().at(stay.patient % 3).employeeCode);
    }
    transaction.commit();
}

} // namespace hospital
