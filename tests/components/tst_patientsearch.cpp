/*
 * Exercises PatientSearch and its helpers on fresh demo databases for each engine, with a fixed
 * clock and scripted message boxes set up before every test. Most tests add a Fixture patient
 * through the owner connection, hand the runtime connection to a PatientSearch and call
 * ValidateAdmission with typed text. They then inspect Admission() and what the Chooser recorder
 * or MsgBox received. Statement hooks, set through a raw connection pointer kept before ownership
 * moves into the search, count or fail chosen SQL. The remaining tests drive PatientChoiceDialog
 * through ModalDriver and cover connection strings, the component registry and injected
 * choose/tell callbacks.
 */
#include "components/CurrentAdmission.h"
#include "components/PatientSearch.h"
#include "components/widgets/BuiltInComponents.h"
#include "components/widgets/ComponentDialogs.h"
#include "components/widgets/PatientChoiceDialog.h"
#include "db/Connection.h"
#include "hospital/Generator.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "tests/components/ModalDriver.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using components::AdmissionChoice;
using components::PatientSearch;

namespace {

// A patient of our own beside the demo data, with every field the admission offers
// and a second history row that must not win over the admitting one.
struct Fixture
{
    QString hospNum = u"H-777"_s;
    // currentId is given no discharge date, so a name search may select it; dischargedId has ended
    // and is reached only by its number.
    QString currentId = u"2690001"_s;
    QString dischargedId = u"2680001"_s;
    QString lastName = u"Villareal-Ong"_s;
    QString birthDate = u"1992-03-15"_s;
    // Room of the current admission; the discharged one is stored in room 202.
    QString room = u"ICU-2"_s;

    // A fresh demo database with the patient in it, reached as the program's role.
    std::unique_ptr<db::Connection> database(db::Engine engine) const
    {
        // Built before insert runs, so the fixture's rows are added to the newly built demo
        // content; they go in through the owner connection while the returned connection has the
        // runtime role.
        auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
        insert(*testsupport::ownerConnection());
        return c;
    }

    // Adds lookup rows under code 90 and zip 9999, one master row, a current and a discharged
    // admission, and two history rows for the current one; the first history row carries every
    // admitting field with CourseWard NULL.
    void insert(db::Connection& c) const
    {
        // The zip code row supplies town and province for the address; the barangay is left empty
        // so the completed address drops it.
        c.execute(u"INSERT INTO Build_File..tbCoAddress (ZipCode, Town, Province) VALUES ('9999', 'Tarrow', "
                  u"'North Ebris')"_s);
        c.execute(
            u"INSERT INTO Build_File..tbCoCivilStatus (CivilStatusID, Description) VALUES ('90', 'Married')"_s);
        c.execute(
            u"INSERT INTO Build_File..tbCoReligion (ReligionID, Description) VALUES ('90', 'AGLIPAYAN')"_s);
        c.execute(
            u"INSERT INTO Build_File..tbCoNationality (NationalityID, Description) VALUES ('90', 'KOREAN')"_s);
        c.execute(u"INSERT INTO Patient_Data..tbmaster (HospNum, LastName, FirstName, MiddleName, BirthDate, "
                  u"CivilStatusID, ReligionID, NationalityID, HouseStreet, Barangay, ZipCode) "
                  u"VALUES (?, ?, 'Liza', 'Tan', ?, '90', '90', '90', '7 Acacia St.', '', '9999')"_s,
                  {hospNum, lastName, birthDate});
        c.execute(u"INSERT INTO Patient_Data..tbpatient (IDNum, HospNum, AdmDate, RoomID, DischargeDate) "
                  u"VALUES (?, ?, '2026-12-10 09:00:00', ?, NULL)"_s,
                  {currentId, hospNum, room});
        c.execute(u"INSERT INTO Patient_Data..tbpatient (IDNum, HospNum, AdmDate, RoomID, DischargeDate) "
                  u"VALUES (?, ?, '2025-01-02 09:00:00', '202', '2025-01-09 10:00:00')"_s,
                  {dischargedId, hospNum});
        c.execute(u"INSERT INTO Patient_Data..tbpatienthistory (IDNum, AdmDiagnosis, ChiefComplaint, "
                  u"AdmImpression, "
                  u"CourseWard) VALUES (?, 'Admitting dx', 'Chief complaint', 'Impression', NULL)"_s,
                  {currentId});
        // A later history row for the same admission with other text; admissionCarriesEveryField
        // expects the first row's values, not these.
        c.execute(u"INSERT INTO Patient_Data..tbpatienthistory (IDNum, AdmDiagnosis, ChiefComplaint) "
                  u"VALUES (?, 'Transfer dx', 'Transfer complaint')"_s,
                  {currentId});
    }
};

// Records every list of choices and every prompt the search offers, and answers with a preset
// index; -1 stands for giving up.
struct Chooser
{
    QList<QList<AdmissionChoice>> offered;
    QStringList prompts;
    int answer = -1;

    PatientSearch::Chooser function()
    {
        // Captures this, so the Chooser must stay alive while the search can call the function.
        return [this](const QList<AdmissionChoice>& choices, const QString& prompt) {
            offered << choices;
            prompts << prompt;
            return answer;
        };
    }
};

// Lists undischarged admission numbers whose last name equals lastName exactly, sorted so the
// result compares equal to idsOf whatever order the query returns.
QStringList admittedWithLastName(db::Connection& c, const QString& lastName)
{
    const db::RecordSet rs =
        c.query(u"SELECT p.IDNum FROM Patient_Data..tbpatient p JOIN Patient_Data..tbmaster m "
                u"ON m.HospNum = p.HospNum WHERE m.LastName = ? AND p.DischargeDate IS NULL"_s,
                {lastName});
    QStringList ids;
    for (int row = 0; row < rs.recordCount(); ++row)
        ids << rs.text(row, u"IDNum");
    ids.sort();
    return ids;
}

// Sorted for the same order-free comparison against admittedWithLastName.
QStringList idsOf(const QList<AdmissionChoice>& choices)
{
    QStringList ids;
    for (const AdmissionChoice& c : choices)
        ids << c.idNum;
    ids.sort();
    return ids;
}

} // namespace

// Each slot with a _data partner runs once per data row; those filled by engines() run once per
// database engine.
class TestPatientSearch final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ageText_data();
    void ageText();
    void completeAddress_data();
    void completeAddress();

    void admissionCarriesEveryField_data() { engines(); }
    void admissionCarriesEveryField();
    void lastNameSelectsTheOneCurrentAdmission_data() { engines(); }
    void lastNameSelectsTheOneCurrentAdmission();
    void severalMatchesOfferAChoice_data() { engines(); }
    void severalMatchesOfferAChoice();
    void emptyTextOffersEveryAdmittedPatient_data() { engines(); }
    void emptyTextOffersEveryAdmittedPatient();
    void noMatchSaysSoAndKeepsTheCurrent_data();
    void noMatchSaysSoAndKeepsTheCurrent();
    void failedReadKeepsTheWholeCurrent_data();
    void failedReadKeepsTheWholeCurrent();
    void refreshTakesTheLookupsReadOnce_data() { engines(); }
    void refreshTakesTheLookupsReadOnce();
    void generatedAdmissionFoundByItsNumber_data() { engines(); }
    void generatedAdmissionFoundByItsNumber();
    void choiceWindowFiltersAndTakesEnter();
    void choiceWindowEscapeGivesUp();
    void initConnectionFromTheConnectionString();
    void registryCreatesThePatientSearch();
    void asksOnlyThroughWhatItIsGiven();

private:
    // Adds the engine column and one row per engine, shared by every test declared with an inline
    // _data slot.
    static void engines()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
};

void TestPatientSearch::initTestCase()
{
    // Scripted message boxes record what they would show instead of opening a window, so tests
    // read them back through takeShown.
    platform::MsgBox::setScripted(true);
}

void TestPatientSearch::init()
{
    // Clears messages recorded by the previous test, so each takeShown sees only its own test's
    // messages.
    platform::MsgBox::reset();
    platform::MsgBox::setScripted(true);
    // Fixes now at 2026-12-12 21:00, two days after the fixture admission, so ages and other
    // clock-based values repeat exactly.
    platform::Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(21, 0)));
}

void TestPatientSearch::cleanup()
{
    // An empty date-time lifts the fixed clock.
    platform::Clock::setFixed({});
}

void TestPatientSearch::ageText_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("age");
    const QDate today(2026, 12, 12);
    // Ages count whole completed years: 1992-03-15 to 2026-12-12 is 34 years, while a birthday
    // still a day ahead (1992-12-13) gives 33.
    QTest::newRow("birthday passed") << QDate(1992, 3, 15) << today << u"34 Y"_s;
    QTest::newRow("birthday tomorrow") << QDate(1992, 12, 13) << today << u"33 Y"_s;
    QTest::newRow("birthday today") << QDate(1992, 12, 12) << today << u"34 Y"_s;
    QTest::newRow("one year exactly") << QDate(2025, 12, 12) << today << u"1 Y"_s;
    // Under a year the age falls to months: 2026-07-01 to 2026-12-12 is 5 full months. Under a
    // month it falls to days: 2026-11-13 gives 29 days, one short of a month.
    QTest::newRow("infant") << QDate(2026, 7, 1) << today << u"5 M"_s;
    QTest::newRow("month not complete") << QDate(2026, 11, 13) << today << u"29 D"_s;
    QTest::newRow("newborn") << QDate(2026, 12, 9) << today << u"3 D"_s;
    // A 29 February birth has not reached its birthday on 28 February of a non-leap year, so the
    // age stays 25 rather than 26.
    QTest::newRow("leap-day birth before its day") << QDate(2000, 2, 29) << QDate(2026, 2, 28) << u"25 Y"_s;
    // An invalid or future birth date yields empty text rather than an age.
    QTest::newRow("unknown") << QDate() << today << QString();
    QTest::newRow("in the future") << QDate(2027, 1, 1) << today << QString();
}

void TestPatientSearch::ageText()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, today);
    QFETCH(QString, age);
    QCOMPARE(components::CurrentAdmission::ageText(birth, today), age);
}

void TestPatientSearch::completeAddress_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("address");
    QTest::newRow("all parts") << QStringList{u"12 Rizal St."_s, u"Poblacion"_s, u"Qarvel"_s, u"Ostrane"_s}
                               << u"12 Rizal St., Poblacion, Qarvel, Ostrane"_s;
    // Parts are trimmed and blank ones dropped before joining with a comma and space, so all-empty
    // parts give an empty string.
    QTest::newRow("blank barangay") << QStringList{u"12 Rizal St."_s, u"  "_s, u"Qarvel"_s, u"Ostrane"_s}
                                    << u"12 Rizal St., Qarvel, Ostrane"_s;
    QTest::newRow("padded parts") << QStringList{u" 12 Rizal St. "_s, QString(), QString(), u"Ostrane "_s}
                                  << u"12 Rizal St., Ostrane"_s;
    QTest::newRow("nothing known") << QStringList{QString(), QString(), QString(), QString()} << QString();
}

void TestPatientSearch::completeAddress()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, address);
    QCOMPARE(components::CurrentAdmission::completeAddress(parts), address);
}

void TestPatientSearch::admissionCarriesEveryField()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const Fixture f;
    auto c = f.database(engine);
    PatientSearch search(std::move(c), components::searchDialogs());

    // The number is padded with spaces, so the lookup must trim before matching.
    QVERIFY(search.ValidateAdmission(u"  "_s + f.currentId + u" "_s));
    // Refresh right after the lookup; refreshTakesTheLookupsReadOnce shows that it reuses the
    // lookup's read.
    search.Admission().Refresh();
    const components::IAdmission& a = search.Admission();
    QCOMPARE(a.IDNumber(), f.currentId);
    QCOMPARE(a.HospitalNumber(), f.hospNum);
    // The expected age uses the same function and the fixed clock date: 1992-03-15 on 2026-12-12
    // gives 34 Y.
    QCOMPARE(a.Age(), components::CurrentAdmission::ageText(QDate::fromString(f.birthDate, Qt::ISODate),
                                                            platform::Clock::now().date()));
    QCOMPARE(a.Room().RoomID, f.room);
    QCOMPARE(a.History().AdmittingDiagnosis, u"Admitting dx"_s);
    QCOMPARE(a.History().ChiefComplaint, u"Chief complaint"_s);
    QCOMPARE(a.History().AdmittingImpression, u"Impression"_s);
    // The history row stored NULL here, which reads back as a null QString.
    QCOMPARE(a.History().CourseWard, QString());
    QCOMPARE(a.Patient().LastName, f.lastName);
    QCOMPARE(a.Patient().FirstName, u"Liza"_s);
    QCOMPARE(a.Patient().MiddleName, u"Tan"_s);
    QCOMPARE(a.Patient().CivilStatus.Description, u"Married"_s);
    QCOMPARE(a.Patient().Religion.Description, u"AGLIPAYAN"_s);
    QCOMPARE(a.Patient().Nationality.Description, u"KOREAN"_s);
    // Street, then the town and province found by zip 9999; the empty barangay leaves no gap.
    QCOMPARE(a.Patient().Address.CompleteAddress, u"7 Acacia St., Tarrow, North Ebris"_s);
    // A successful lookup shows no message.
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
}

void TestPatientSearch::lastNameSelectsTheOneCurrentAdmission()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const Fixture f;
    auto c = f.database(engine);
    PatientSearch search(std::move(c), components::searchDialogs());
    Chooser chooser;
    search.setChooser(chooser.function());

    // The discharged admission of the same patient is not a candidate.
    QVERIFY(search.ValidateAdmission(u"  vILLAREAL-ong  "_s));
    QCOMPARE(search.Admission().IDNumber(), f.currentId);
    QVERIFY(chooser.offered.isEmpty());

    // An admission number still reaches a discharged admission.
    QVERIFY(search.ValidateAdmission(f.dischargedId));
    QCOMPARE(search.Admission().IDNumber(), f.dischargedId);
    // Room 202 confirms the whole record moved to the discharged admission, not only its number.
    QCOMPARE(search.Admission().Room().RoomID, u"202"_s);
}

void TestPatientSearch::severalMatchesOfferAChoice()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    // Demo data only, without the fixture, so the Santos matches come from the demo's own
    // admissions.
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    // Read before the connection moves into the search; at least two matches are needed for a
    // choice to be offered.
    const QStringList santos = admittedWithLastName(*c, u"Santos"_s);
    QVERIFY2(santos.size() >= 2, "the demo data should admit two patients named Santos");
    PatientSearch search(std::move(c), components::searchDialogs());
    Chooser chooser;
    search.setChooser(chooser.function());

    // Index 1 picks the second offered entry, so the admission must end on offered.at(1), whatever
    // order the list came in.
    chooser.answer = 1;
    QVERIFY(search.ValidateAdmission(u"santos"_s));
    QCOMPARE(chooser.offered.size(), 1);
    const QList<AdmissionChoice> offered = chooser.offered.first();
    // A lower-case name search offers exactly the undischarged Santos admissions.
    QCOMPARE(idsOf(offered), santos);
    for (const AdmissionChoice& choice : offered) {
        // Names are shown last name first, followed by a comma and a space.
        QVERIFY2(choice.name.startsWith(u"Santos, "_s), qPrintable(choice.name));
        QVERIFY(!choice.room.isEmpty());
        QVERIFY(!choice.admitted.isEmpty());
    }
    QCOMPARE(search.Admission().IDNumber(), offered.at(1).idNum);

    // Giving up keeps the admission chosen before.
    chooser.answer = -1;
    // A -1 answer makes ValidateAdmission return false and leaves the earlier choice in place,
    // with no message shown.
    QVERIFY(!search.ValidateAdmission(u"Santos"_s));
    QCOMPARE(search.Admission().IDNumber(), offered.at(1).idNum);
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
}

void TestPatientSearch::emptyTextOffersEveryAdmittedPatient()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const Fixture f;
    auto c = f.database(engine);
    // Counted before the move, so the count includes the fixture's current admission.
    const db::RecordSet admitted =
        c->query(u"SELECT IDNum FROM Patient_Data..tbpatient WHERE DischargeDate IS NULL"_s);
    PatientSearch search(std::move(c), components::searchDialogs());
    Chooser chooser;
    chooser.answer = 0;
    search.setChooser(chooser.function());

    // Empty text means no filter: every undischarged admission is offered once, and answer 0 takes
    // the first entry.
    QVERIFY(search.ValidateAdmission(QString()));
    QCOMPARE(chooser.offered.size(), 1);
    const QList<AdmissionChoice> offered = chooser.offered.first();
    QCOMPARE(offered.size(), admitted.recordCount());
    QVERIFY(idsOf(offered).contains(f.currentId));
    QVERIFY(!idsOf(offered).contains(f.dischargedId));
    // Sorted by name, so the nurse can scan it.
    for (int i = 1; i < offered.size(); ++i)
        QVERIFY2(offered.at(i - 1).name.compare(offered.at(i).name, Qt::CaseInsensitive) <= 0,
                 qPrintable(offered.at(i).name));
    // Answer 0 selects the first entry of the name-sorted list.
    QCOMPARE(search.Admission().IDNumber(), offered.first().idNum);
}

void TestPatientSearch::noMatchSaysSoAndKeepsTheCurrent_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("typed");
    // The quote and % texts must find nothing, so they are matched as literal text, not as SQL or
    // a pattern.
    const QList<std::pair<const char*, QString>> texts = {
        {"unknown number", u"9999999"_s},
        {"unknown name", u"Nobody"_s},
        {"discharged only", u"Villareal-Ong-Discharged"_s},
        {"quote injection", u"x' OR '1'='1"_s},
        {"wildcard", u"%"_s},
    };
    for (const auto& [name, text] : texts) {
        // Each text becomes one row per engine, named engine/text.
        QTest::newRow((QByteArray("sqlite/") + name).constData()) << db::Engine::SQLite << text;
        QTest::newRow((QByteArray("postgres/") + name).constData()) << db::Engine::PostgreSQL << text;
    }
}

void TestPatientSearch::noMatchSaysSoAndKeepsTheCurrent()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, typed);
    AR_REQUIRE_ENGINE(engine);
    const Fixture f;
    auto c = f.database(engine);
    // A patient whose only admission has ended.
    auto owner = testsupport::ownerConnection();
    // Its last name extends the fixture's, so the discharged-only text matches a patient but no
    // undischarged admission.
    owner->execute(
        u"INSERT INTO Patient_Data..tbmaster (HospNum, LastName) VALUES ('H-778', 'Villareal-Ong-Discharged')"_s);
    owner->execute(u"INSERT INTO Patient_Data..tbpatient (IDNum, HospNum, AdmDate, DischargeDate) "
                   u"VALUES ('2680002', 'H-778', '2025-02-01', '2025-02-03')"_s);
    PatientSearch search(std::move(c), components::searchDialogs());
    Chooser chooser;
    search.setChooser(chooser.function());
    // A first valid lookup sets a current admission that the failing lookup must leave in place.
    QVERIFY(search.ValidateAdmission(f.currentId));

    // The text is padded, while the expected message quotes it without spaces, so the message
    // shows the trimmed text.
    QVERIFY(!search.ValidateAdmission(u" "_s + typed + u" "_s));
    QCOMPARE(search.Admission().IDNumber(), f.currentId);
    QVERIFY(chooser.offered.isEmpty());
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // Exactly one message under the title Message, and no choice offered.
    QCOMPARE(shown.first().text, u"No admitted patient matches \"%1\"."_s.arg(typed));
    QCOMPARE(shown.first().title, u"Message"_s);
}

void TestPatientSearch::failedReadKeepsTheWholeCurrent_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("failing"); // a table the failing statement reads
    // Rows cover the history read and the address lookup read, each on both engines.
    for (const char* table : {"tbpatienthistory", "tbCoAddress"}) {
        QTest::newRow(qPrintable(u"%1/sqlite"_s.arg(QLatin1StringView(table))))
            << db::Engine::SQLite << QString::fromLatin1(table);
        QTest::newRow(qPrintable(u"%1/postgres"_s.arg(QLatin1StringView(table))))
            << db::Engine::PostgreSQL << QString::fromLatin1(table);
    }
}

// A read that fails part-way leaves the current admission whole: never one patient's
// name with another's number.
void TestPatientSearch::failedReadKeepsTheWholeCurrent()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, failing);
    AR_REQUIRE_ENGINE(engine);
    const Fixture f;
    auto c = f.database(engine);
    // Raw pointer kept before ownership moves into the search, so hooks can be set on the
    // connection it uses.
    db::Connection* connection = c.get();
    PatientSearch search(std::move(c), components::searchDialogs());
    QVERIFY(search.ValidateAdmission(f.currentId));
    const components::IAdmission& a = search.Admission();
    // Snapshot of fields from the admission, patient, history and address reads; comparing it
    // proves none of them changed alone.
    const auto state = [&a] {
        return QStringList{a.IDNumber(),
                           a.HospitalNumber(),
                           a.Age(),
                           a.Room().RoomID,
                           a.Patient().LastName,
                           a.Patient().FirstName,
                           a.History().AdmittingDiagnosis,
                           a.Patient().Address.CompleteAddress};
    };
    const QStringList before = state();

    // Throws AppError for any statement whose SQL names the failing table, matched
    // case-insensitively.
    connection->setStatementHook([&failing](const QString& sql) {
        if (sql.contains(failing, Qt::CaseInsensitive))
            throw platform::AppError(u"injected failure"_s);
    });
    // The lookup of another demo admission fails part-way and must leave the snapshot as it was.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, search.ValidateAdmission(u"2612001"_s));
    QCOMPARE(state(), before);
    // A Refresh of the current admission hits the same failing read and must change nothing
    // either.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, search.Admission().Refresh());
    QCOMPARE(state(), before);

    connection->setStatementHook({});
    // With the hook cleared, the same number loads a different patient entirely, checked through
    // the same reference a.
    QVERIFY(search.ValidateAdmission(u"2612001"_s));
    QCOMPARE(a.IDNumber(), u"2612001"_s);
    QVERIFY(a.HospitalNumber() != f.hospNum);
    QVERIFY(a.Patient().LastName != f.lastName);
}

// The Refresh right after a lookup shows the lookup's read without reading again; any later
// Refresh reads what the database holds then.
void TestPatientSearch::refreshTakesTheLookupsReadOnce()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const Fixture f;
    auto c = f.database(engine);
    db::Connection* connection = c.get();
    PatientSearch search(std::move(c), components::searchDialogs());
    int reads = 0;
    connection->setStatementHook([&reads](const QString& sql) {
        // Counts statements containing this join text; the checks expect one after a lookup
        // followed by Refresh, and one more for each later Refresh.
        if (sql.contains(u"JOIN Patient_Data.tbmaster m"_s, Qt::CaseInsensitive))
            ++reads;
    });
    // Clears the hook on any exit, including a failed check's early return, so it never runs after
    // reads is gone.
    const auto guard = qScopeGuard([connection] { connection->setStatementHook({}); });

    QVERIFY(search.ValidateAdmission(f.currentId));
    search.Admission().Refresh();
    // Lookup plus the immediate Refresh make a single read.
    QCOMPARE(reads, 1);
    QCOMPARE(search.Admission().Room().RoomID, f.room);

    // Changed outside the search through the owner connection; only a new read can see ICU-9.
    testsupport::ownerConnection()->execute(
        u"UPDATE Patient_Data..tbpatient SET RoomID = ? WHERE IDNum = ?"_s, {u"ICU-9"_s, f.currentId});
    search.Admission().Refresh();
    QCOMPARE(reads, 2);
    QCOMPARE(search.Admission().Room().RoomID, u"ICU-9"_s);
}

// Benchmarks and load runs type generated admission numbers as a nurse types any: the
// search takes them for numbers and finds them beside the demo's.
void TestPatientSearch::generatedAdmissionFoundByItsNumber()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    // Adds 20 generated admissions next to the demo data through the owner connection.
    hospital::Generator::generate(*testsupport::ownerConnection(), 20);
    PatientSearch search(std::move(c), components::searchDialogs());
    using hospital::Generator;
    // One demo number and the generated number for index 7, each looked up as plain typed text.
    for (const QString& id : {u"2612001"_s, Generator::admissionNumber(7)}) {
        QVERIFY2(search.ValidateAdmission(id), qPrintable(id));
        QCOMPARE(search.Admission().IDNumber(), id);
        QVERIFY(!search.Admission().Patient().LastName.isEmpty());
    }
    // After the loop the admission is generated number 7, whose hospital number is that of the
    // patient the generator assigned to it.
    QCOMPARE(search.Admission().HospitalNumber(), Generator::hospitalNumber(Generator::patientOf(7)));
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
}

void TestPatientSearch::choiceWindowFiltersAndTakesEnter()
{
    const QList<AdmissionChoice> choices = {
        {u"2612001"_s, u"Dela Cruz, Juan Lopez"_s, u"201-A"_s, u"Dec 1, 2026"_s},
        {u"2612002"_s, u"Santos, Maria Cruz"_s, u"201-B"_s, u"Dec 2, 2026"_s},
        {u"2612021"_s, u"Santos, Pedro Gomez"_s, u"202"_s, u"Dec 10, 2026"_s},
        {u"2612003"_s, u"Reyes, Jose Rivera"_s, u"305"_s, u"Dec 3, 2026"_s},
    };
    bool driven = false;
    // Runs once the modal dialog opens, typing into it while choose waits.
    testsupport::whenModalOpens(this, [&driven](QWidget* dialog) {
        auto* filter = dialog->findChild<QLineEdit*>(u"txtFilter"_s);
        QVERIFY(filter);
        // Focus starts in the filter box.
        QCOMPARE(dialog->focusWidget(), filter);
        // Upper-case text still keeps the two Santos rows, so filtering ignores case.
        QTest::keyClicks(filter, u"SANTOS"_s);
        auto* table = dialog->findChild<QTableView*>(u"lstPatients"_s);
        QCOMPARE(table->model()->rowCount(), 2);
        // Down moves from the first filtered row to the second.
        QTest::keyClick(filter, Qt::Key_Down);
        QTest::keyClick(filter, Qt::Key_Down); // stays on the last row
        // Set before Return, which closes the dialog.
        driven = true;
        QTest::keyClick(filter, Qt::Key_Return);
    });
    const int chosen = components::PatientChoiceDialog::choose(choices, u"Admitted patients:"_s);
    QVERIFY(driven);
    // The result is 2, the index of Pedro Santos in the full choices list, not his row 1 in the
    // filtered view.
    QCOMPARE(chosen, 2);
}

void TestPatientSearch::choiceWindowEscapeGivesUp()
{
    const QList<AdmissionChoice> choices = {
        {u"2612001"_s, u"Dela Cruz, Juan"_s, u"201-A"_s, u"Dec 1, 2026"_s}};
    bool driven = false;
    testsupport::whenModalOpens(this, [&driven](QWidget* dialog) {
        driven = true;
        // Escape in the filter box closes the window, and choose returns -1.
        QTest::keyClick(dialog->findChild<QLineEdit*>(u"txtFilter"_s), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(components::PatientChoiceDialog::choose(choices, u"Admitted patients:"_s), -1);
    QVERIFY(driven);

    // A filter that hides every row leaves nothing for Enter to take.
    bool stayedOpen = false;
    testsupport::whenModalOpens(this, [&stayedOpen](QWidget* dialog) {
        auto* filter = dialog->findChild<QLineEdit*>(u"txtFilter"_s);
        QTest::keyClicks(filter, u"zzz"_s);
        QTest::keyClick(filter, Qt::Key_Return);
        // Read after Return to show that Return did not close the window.
        stayedOpen = dialog->isVisible();
    });
    QCOMPARE(components::PatientChoiceDialog::choose(choices, u"Admitted patients:"_s), -1);
    QVERIFY(stayedOpen);
}

void TestPatientSearch::initConnectionFromTheConnectionString()
{
    // Only the SQLite database is built; its connection string comes from the profile that
    // freshDatabase left.
    testsupport::freshDatabase(db::Engine::SQLite);
    const QString connectionString = testsupport::lastProfile().connectionString();

    // Built without a connection, so it stays unconnected until InitConnection succeeds.
    PatientSearch search(components::searchDialogs());
    QVERIFY(!search.isConnected());
    QVERIFY(search.InitConnection(connectionString, QString()));
    QVERIFY(search.isConnected());
    QVERIFY(search.ValidateAdmission(u"2612001"_s));
    QCOMPARE(search.Admission().IDNumber(), u"2612001"_s);

    PatientSearch nowhere(components::searchDialogs());
    // A missing database file and an unknown scheme both make InitConnection return false instead
    // of connecting.
    QVERIFY(!nowhere.InitConnection(u"sqlite:/nonexistent/admission-record"_s, QString()));
    QVERIFY(!nowhere.isConnected());
    QVERIFY(!nowhere.InitConnection(u"carrier-pigeon:coop"_s, QString()));
}

void TestPatientSearch::registryCreatesThePatientSearch()
{
    // The registry resolves the program identifier to the concrete PatientSearch type.
    auto created = components::builtInComponents().create<components::IPatientSearch>(
        QString::fromUtf16(components::PatientSearchProgId));
    QVERIFY(dynamic_cast<PatientSearch*>(created.get()));
}

// The component shows nothing itself: its choice and its message reach whoever it was given
// (the program's windows, or here a recording), so its logic links without the widgets.
void TestPatientSearch::asksOnlyThroughWhatItIsGiven()
{
    QStringList told;
    QStringList prompts;
    // The database is passed in directly, and the choose and tell callbacks replace the windows;
    // choose answers 0 unless nothing is offered.
    PatientSearch search(
        testsupport::freshDatabase(db::Engine::SQLite),
        {.choose =
             [&prompts](const QList<components::AdmissionChoice>& choices, const QString& prompt) {
                 prompts << prompt;
                 return choices.isEmpty() ? -1 : 0;
             },
         .tell = [&told](const QString& text) { told << text; }});

    // A name with no admitted match reaches tell once and never reaches choose.
    QVERIFY(!search.ValidateAdmission(u"Nobody"_s));
    QVERIFY(search.ValidateAdmission(QString()));

    QCOMPARE(told, QStringList{u"No admitted patient matches \"Nobody\"."_s});
    QCOMPARE(prompts, QStringList{u"Admitted patients:"_s});
    QVERIFY(!search.Admission().IDNumber().isEmpty());
    // Nothing goes through MsgBox, since the given tell received the only message.
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
}

QTEST_MAIN(TestPatientSearch)
#include "tst_patientsearch.moc"
