// The record's history against the save it guards: the same save of the nurse's record
// (both procedures in one transaction) bare on the engine's own client library (the floor),
// through the program without and with its revision and audit rows,
// on the same database in the same run, and with its revision row alone (the floor of
// any history that keeps revisions); and the Record History window of an admission
// with 200 revisions. SQLite: a fresh demo hospital; PostgreSQL: a fresh demo database
// when AR_TEST_PG names a server (scripts/pg-server.sh start).
#include "bench/support/BareDriver.h"
#include "components/Audit.h"
#include "components/Session.h"
#include "db/Catalogue.h"
#include "history/AuditTrail.h"
#include "history/RecordHistory.h"
#include "history/widgets/frmRecordHistory.h"
#include "platform/Clock.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Admission = u"2612005"_s;

db::Engine engineOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? db::Engine::SQLite : db::Engine::PostgreSQL;
}

bool skipUnavailable(benchmark::State& state)
{
    if (engineOf(state) == db::Engine::PostgreSQL && !qEnvironmentVariableIsSet("AR_TEST_PG")) {
        state.SkipWithError("AR_TEST_PG not set");
        return true;
    }
    return false;
}

// One database per engine, shared by the saves so they measure the same data, and the profile
// that reaches it (for the floor's own connection).
struct Hospital
{
    std::unique_ptr<db::Connection> connection;
    db::Profile profile;
};

Hospital& hospital(db::Engine engine)
{
    static std::map<db::Engine, Hospital> made;
    Hospital& h = made[engine];
    if (!h.connection) {
        h.connection = testsupport::freshDatabase(engine);
        h.profile = testsupport::lastProfile();
    }
    return h;
}

db::Connection& database(db::Engine engine)
{
    return *hospital(engine).connection;
}

struct Save
{
    QVariantList record;
    QVariantList vitals;
    Save()
    {
        record = {u"00100379"_s, Admission};
        for (int i = 0; i < 14; ++i)
            record << u"A few lines of the nurse's notes, as a ward writes them (%1)."_s.arg(i);
        record << u"N1001"_s << u"remarks"_s << u"general survey"_s;
        vitals = {Admission, u"120/80"_s, u"37.2"_s, u"84"_s, u"20"_s, u"N1001"_s, u"98"_s};
    }
    void write(db::Connection& c) const
    {
        c.executeNamed(u"UpdateVitalSigns", vitals);
        c.executeNamed(u"SaveAdmissionRecord", record);
    }
};

void BM_SavePlain(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    db::Connection& c = database(engineOf(state));
    const Save save;
    for (auto _ : state) {
        db::Transaction transaction(c);
        save.write(c);
        transaction.commit();
    }
}

void BM_SaveWithHistory(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    db::Connection& c = database(engineOf(state));
    const Save save;
    history::RecordHistory record(nullptr);
    record.loaded(c, u"N1001"_s, Admission);
    const history::Fields fields = history::RecordFields::fromSave(save.record, save.vitals);
    for (auto _ : state)
        record.save(c, {u"N1001"_s, Admission, history::Revisions::RecordKind, fields},
                    [&] { save.write(c); });
}

// The bare save, the floor of the plain one: the hospital's two statements (its procedures on
// PostgreSQL, their equivalents on SQLite) prepared once on the engine's own client library, in a
// transaction of BEGIN and COMMIT. It leaves out the program's statement cache, its values as
// QVariants, its error handling and its Transaction guard.
void BM_SaveBare(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    const db::Engine engine = engineOf(state);
    const Save save;
    try {
        bare::Session session(hospital(engine).profile);
        const int statements[] = {session.prepare(db::Catalogue::text(u"UpdateVitalSigns", engine)),
                                  session.prepare(db::Catalogue::text(u"SaveAdmissionRecord", engine))};
        const QList<QByteArray> values[] = {bare::texts(save.vitals), bare::texts(save.record)};
        for (auto _ : state) {
            session.exec("BEGIN");
            for (int s = 0; s < 2; ++s)
                session.run(statements[s], values[s]);
            session.exec("COMMIT");
        }
    } catch (const bare::Failure& failure) {
        state.SkipWithError(failure.what());
    }
}

// The floor of any history that keeps a revision: the save with its revision row alone,
// numbered on from the latest, no audit row and no question.
void BM_SaveRevisionOnly(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    db::Connection& c = database(engineOf(state));
    const Save save;
    history::Revision revision{Admission,
                               history::Revisions::latestNumber(c, Admission),
                               history::Revisions::RecordKind,
                               history::RecordFields::fromSave(save.record, save.vitals),
                               u"N1001"_s,
                               {},
                               components::audit::workstationName(),
                               {}};
    for (auto _ : state) {
        db::Transaction transaction(c);
        ++revision.number;
        revision.savedAt = platform::Clock::nowUtc();
        if (!history::Revisions::append(c, revision))
            state.SkipWithError("revision number taken");
        save.write(c);
        transaction.commit();
    }
}

void BM_HistoryWindow200(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    auto c = testsupport::freshDatabase(engineOf(state));
    const Save save;
    history::RecordHistory record(nullptr);
    Save changing = save;
    for (int i = 0; i < 200; ++i) {
        changing.record[2 + i % 14] = u"Changed in save %1."_s.arg(i);
        record.save(*c,
                    {u"N100%1"_s.arg(1 + i % 3), Admission, history::Revisions::RecordKind,
                     history::RecordFields::fromSave(changing.record, changing.vitals)},
                    [&] { changing.write(*c); });
    }
    for (auto _ : state) {
        history::frmRecordHistory window(*c, Admission, u"Villanueva, Roberto"_s);
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.lstRevisions->rowCount());
    }
}

} // namespace

BENCHMARK(BM_SaveBare)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlain)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithHistory)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRevisionOnly)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryWindow200)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    platform::Clock::readZoneFileOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    components::Session session;
    session.makeCurrent();
    history::AuditTrail::install(session);
    components::audit::setWorkstationName(u"WARD3-PC"_s);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
