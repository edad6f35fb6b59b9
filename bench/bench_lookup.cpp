// Patient lookups, the record load and the save on a generated hospital: what the program does,
// against the same statements bare on the engine's own client library (sqlite3, libpq).
#include "bench/support/BareDriver.h"
#include "components/CurrentAdmission.h"
#include "components/PatientSearch.h"
#include "components/widgets/ComponentDialogs.h"
#include "db/Catalogue.h"
#include "db/Connection.h"
#include "db/ReadTogether.h"
#include "hospital/Generator.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using hospital::Generator;

namespace {

// What the window's search runs for a number: the admission with its patient and history.
const QString byAdmission = components::CurrentAdmission::readStatement();
const QString byLastName =
    u"Select * from Patient_Data..tbmaster where UPPER(TRIM(LastName)) = UPPER(TRIM(?))"_s;
const QString nurseProfile = u"Select * from Station..tbNurseProfile where IDNum = ?"_s;

// The latest taking as the window asks for it: one row, in the engine's own words.
QString latestVitals(const db::Connection& c)
{
    return db::Catalogue::text(u"LatestVitalSigns", c.engine());
}

struct Hospital
{
    db::Profile profile;
    std::unique_ptr<db::Connection> connection;
    // The patient search's own connection, as the program has it.
    std::unique_ptr<components::PatientSearch> search;
    qint64 admissions = 0;
};

Hospital& hospitalData()
{
    static Hospital h;
    return h;
}

// Admissions spread over the whole range, so lookups do not hit one cached page.
qint64 admission(qint64 i)
{
    return i * 7919 % hospitalData().admissions;
}

QString key(const QString& statement, qint64 k)
{
    if (statement == byLastName)
        return Generator::lastName(Generator::patientOf(k));
    if (statement == byAdmission)
        return Generator::admissionNumber(k);
    return Generator::admissionNumber(k / 10 * 10); // one with a nurse profile
}

void throughConnection(benchmark::State& state, const QString& statement)
{
    db::Connection& c = *hospitalData().connection;
    qint64 i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const db::RecordSet rs = c.query(statement, {key(statement, admission(i++))});
        rows += rs.recordCount();
        benchmark::DoNotOptimize(rs.text(0, u"HospNum"));
    }
    state.counters["rows/lookup"] = static_cast<double>(rows) / static_cast<double>(i);
}

// A floor's statements fail only when the hospital is not what the bench expects.
template <typename Work> void floorOf(benchmark::State& state, Work work)
{
    try {
        work();
    } catch (const bare::Failure& failure) {
        state.SkipWithError(failure.what());
    }
}

// The floor: the statement prepared once on the engine's own client library, every value of
// every row read as the engine gives it.
void bareQuery(benchmark::State& state, const QString& statement)
{
    floorOf(state, [&] {
        bare::Session session(hospitalData().profile);
        const int lookup = session.prepare(statement);
        qint64 i = 0;
        for (auto _ : state)
            benchmark::DoNotOptimize(session.run(lookup, {key(statement, admission(i++)).toUtf8()}));
    });
}

// What the admission window does after a lookup: the nurse profile and the latest vital signs.
void loadNurseRecord(benchmark::State& state)
{
    db::Connection& c = *hospitalData().connection;
    qint64 i = 0;
    for (auto _ : state) {
        const QString id = key(nurseProfile, admission(i++));
        benchmark::DoNotOptimize(c.query(nurseProfile, {id}).text(0, u"briefhistory"));
        benchmark::DoNotOptimize(c.query(latestVitals(c), {id}).text(0, u"BP"));
    }
}

// What a save binds: the window's seven vital-sign values and nineteen record values.
QVariantList vitalSignValues(const QString& id)
{
    return {id, u"120/80"_s, u"36.8"_s, u"78"_s, u"18"_s, u"N1001"_s, u"98"_s};
}

QVariantList recordValues(const QString& id)
{
    QVariantList values{
        Generator::hospitalNumber(Generator::patientOf(id.toLongLong() - Generator::firstAdmissionNumber)),
        id};
    for (int box = 0; box < 14; ++box)
        values.append(u"Bench text of box %1, a sentence or two as a nurse writes it."_s.arg(box));
    values << u"N1001"_s << u"Remarks"_s << u"Conscious, coherent"_s;
    return values;
}

// Admissions of a stay with `takings` takings of vital signs (every one with a nurse profile),
// the missing takings added once: the record load of a short and of a long stay.
QStringList stay(int takings)
{
    constexpr int count = 30;
    static std::map<int, QStringList> stays;
    QStringList& ids = stays[takings];
    if (!ids.isEmpty())
        return ids;
    db::Connection& c = *hospitalData().connection;
    db::Transaction transaction(c);
    // Generated admissions 10, 40, 70, ... have two takings; 20, 50, 80, ... three.
    for (qint64 k = takings <= 2 ? 10 : 20; k < hospitalData().admissions && ids.size() < count; k += 30) {
        const QString id = Generator::admissionNumber(k);
        const QString counted = u"SELECT COUNT(*) AS n FROM Station..tbNurseVitalSigns WHERE IDNum = ?"_s;
        int has = c.query(counted, {id}).value(0, u"n").toInt();
        for (; has < takings; ++has)
            c.executeNamed(u"UpdateVitalSigns", vitalSignValues(id));
        if (has == takings)
            ids << id;
    }
    transaction.commit();
    return ids;
}

// The admission window's whole record load, as LoadPatientRecord runs it: the search
// validates the number (reading the admission), Refresh takes that read, then the nurse
// profile and the latest vital signs on the session's connection.
void recordLoadThroughProgram(benchmark::State& state)
{
    Hospital& h = hospitalData();
    const QStringList ids = stay(static_cast<int>(state.range(0)));
    if (ids.isEmpty()) {
        state.SkipWithError("no admission of that stay");
        return;
    }
    qint64 i = 0;
    for (auto _ : state) {
        const QString id = ids.at(i++ % ids.size());
        if (!h.search->ValidateAdmission(id)) {
            state.SkipWithError("the admission was not found");
            return;
        }
        h.search->Admission().Refresh();
        benchmark::DoNotOptimize(h.search->Admission().Patient().LastName);
        // As the window reads the nurse's record: together.
        const db::ReadTogether together(*h.connection);
        benchmark::DoNotOptimize(h.connection->query(nurseProfile, {id}).text(0, u"briefhistory"));
        benchmark::DoNotOptimize(h.connection->query(latestVitals(*h.connection), {id}).text(0, u"BP"));
    }
}

// The floor of the record load: the admission, the nurse profile and the latest taking, each
// read once on one bare connection, prepared once.
void recordLoadBare(benchmark::State& state)
{
    const QStringList ids = stay(static_cast<int>(state.range(0)));
    if (ids.isEmpty()) {
        state.SkipWithError("no admission of that stay");
        return;
    }
    floorOf(state, [&] {
        bare::Session session(hospitalData().profile);
        const int reads[] = {session.prepare(components::CurrentAdmission::readStatement()),
                             session.prepare(nurseProfile),
                             session.prepare(latestVitals(*hospitalData().connection))};
        qint64 i = 0;
        for (auto _ : state) {
            const QList<QByteArray> id{ids.at(i++ % ids.size()).toUtf8()};
            for (const int read : reads)
                benchmark::DoNotOptimize(session.run(read, id));
        }
    });
}

// The save of the admission window: both procedures in one transaction.
void saveThroughProgram(benchmark::State& state)
{
    db::Connection& c = *hospitalData().connection;
    qint64 i = 0;
    for (auto _ : state) {
        const QString id = key(nurseProfile, admission(i++));
        db::Transaction transaction(c);
        c.executeNamed(u"UpdateVitalSigns", vitalSignValues(id));
        c.executeNamed(u"SaveAdmissionRecord", recordValues(id));
        transaction.commit();
    }
}

// Its floor: the same two statements prepared once, between a bare BEGIN and COMMIT.
void saveBare(benchmark::State& state)
{
    floorOf(state, [&] {
        const db::Engine engine = hospitalData().profile.engine;
        bare::Session session(hospitalData().profile);
        const int vitals = session.prepare(db::Catalogue::text(u"UpdateVitalSigns", engine));
        const int record = session.prepare(db::Catalogue::text(u"SaveAdmissionRecord", engine));
        qint64 i = 0;
        for (auto _ : state) {
            const QString id = key(nurseProfile, admission(i++));
            session.exec("BEGIN");
            session.run(vitals, bare::texts(vitalSignValues(id)));
            session.run(record, bare::texts(recordValues(id)));
            session.exec("COMMIT");
        }
    });
}

void registerAll()
{
    const auto both = [](const char* name, const QString& statement) {
        benchmark::RegisterBenchmark((std::string(name) + "/connection").c_str(), throughConnection,
                                     statement)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string(name) + "/bare").c_str(), bareQuery, statement)
            ->Unit(benchmark::kMicrosecond);
    };
    both("lookup_by_admission_number", byAdmission);
    both("lookup_by_last_name", byLastName);
    benchmark::RegisterBenchmark("load_nurse_record/connection", loadNurseRecord)
        ->Unit(benchmark::kMicrosecond);
    // A short and a long stay: the load costs the same whatever the takings.
    using Load = void (*)(benchmark::State&);
    const std::pair<const char*, Load> loads[] = {{"record_load/program", recordLoadThroughProgram},
                                                  {"record_load/bare", recordLoadBare}};
    for (const auto& [name, load] : loads)
        benchmark::RegisterBenchmark(name, load)
            ->ArgName("takings")
            ->Arg(2)
            ->Arg(200)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("save/program", saveThroughProgram)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("save/bare", saveBare)->Unit(benchmark::kMicrosecond);
}

int usage()
{
    std::fprintf(
        stderr,
        "usage: bench_lookup [benchmark options] --sqlite DIR | --postgres \"host=... dbname=... user=...\"\n"
        "       (or AR_BENCH_SQLITE=DIR)\n"
        "The hospital is made with: hospital-admin --sqlite DIR generate --admissions 1000000\n");
    return 2;
}

db::Profile profileFrom(const QStringList& args)
{
    const auto option = [&args](const QString& name) {
        const qsizetype at = args.indexOf(name);
        return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    if (const QString pg = option(u"--postgres"_s); !pg.isEmpty())
        return db::Profile::fromConnectionString(u"postgres:"_s + pg);
    db::Profile profile;
    profile.sqliteDir = option(u"--sqlite"_s);
    if (profile.sqliteDir.isEmpty())
        profile.sqliteDir = qEnvironmentVariable("AR_BENCH_SQLITE");
    return profile;
}

} // namespace

int main(int argc, char** argv)
{
    platform::Clock::readZoneFileOnce();
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    db::Profile profile = profileFrom(app.arguments());
    if (profile.engine == db::Engine::SQLite && profile.sqliteDir.isEmpty())
        return usage();
    try {
        profile.loadPassword();
        hospitalData().profile = profile;
        hospitalData().connection = std::make_unique<db::Connection>(profile);
        hospitalData().connection->open();
        hospitalData().admissions = Generator::existing(*hospitalData().connection);
        auto searchConnection = std::make_unique<db::Connection>(profile);
        searchConnection->open();
        hospitalData().search = std::make_unique<components::PatientSearch>(std::move(searchConnection),
                                                                            components::searchDialogs());
    } catch (const platform::AppError& e) {
        std::fprintf(stderr, "bench_lookup: %s\n", qPrintable(e.description()));
        return 1;
    }
    if (hospitalData().admissions == 0)
        return usage();
    benchmark::AddCustomContext("engine", db::engineName(profile.engine).toStdString());
    benchmark::AddCustomContext("admissions", std::to_string(hospitalData().admissions));
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    hospitalData().search.reset();
    hospitalData().connection.reset();
    return 0;
}
