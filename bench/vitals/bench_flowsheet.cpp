// The flowsheet of an admission with 1,000 takings opened and drawn, charts included,
// against the bare query of the same rows, in the same run on the same database.
// AR_BENCH_ENGINE=postgres runs on the test server of AR_TEST_PG instead of SQLite.
#include "db/Connection.h"
#include "tests/support/TestDatabase.h"
#include "vitals/Taking.h"
#include "vitals/widgets/FlowsheetWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Admission = u"2612002"_s;
constexpr int Takings = 1000;

db::Connection* connection = nullptr;

// Four takings a day, values wandering around normal, a few outside the ranges.
void addTakings(db::Connection& c)
{
    QList<QVariantList> columns(9);
    const QDateTime start(QDate(2026, 9, 1), QTime(6, 0));
    for (int i = 0; i < Takings; ++i) {
        const int wave = (i * 7) % 23;
        columns[0] << Admission;
        columns[1] << QString::number(i + 1);
        columns[2] << u"%1/%2"_s.arg(110 + wave * 2).arg(70 + wave);
        columns[3] << QString::number(36.4 + wave * 0.1, 'f', 1);
        columns[4] << QString::number(70 + wave * 2);
        columns[5] << QString::number(16 + wave % 6);
        columns[6] << QString::number(99 - wave % 7);
        columns[7] << u"N100%1"_s.arg(1 + i % 3);
        columns[8] << start.addSecs(i * 6 * 3600).toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    }
    c.executeBatch(
        u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, RespRate, "
        u"O2Sat, EmployeeCode, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        columns);
}

void BM_BareQueryOfTakings(benchmark::State& state)
{
    for (auto _ : state) {
        const db::RecordSet rows = connection->query(vitals::takingsStatement(), {Admission});
        benchmark::DoNotOptimize(rows.recordCount());
    }
}

// Read, built and drawn once on screen (an offscreen one): what the nurse waits for.
void BM_OpenFlowsheet(benchmark::State& state)
{
    for (auto _ : state) {
        vitals::FlowsheetWindow window(*connection,
                                       {.idNum = Admission, .name = u"Doe, Jane"_s, .room = u"301"_s});
        window.resize(1280, 700);
        const QPixmap drawn = window.grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
    }
}

// The same without drawing: the rows read and the table and charts built.
void BM_BuildFlowsheet(benchmark::State& state)
{
    for (auto _ : state) {
        vitals::FlowsheetWindow window(*connection,
                                       {.idNum = Admission, .name = u"Doe, Jane"_s, .room = u"301"_s});
        benchmark::DoNotOptimize(window.takings().size());
    }
}

// Reading the rows into takings, the first part of the build.
void BM_LoadTakings(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(vitals::loadTakings(*connection, Admission).size());
}

} // namespace

BENCHMARK(BM_LoadTakings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFlowsheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQueryOfTakings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFlowsheet)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const db::Engine engine =
        qEnvironmentVariable("AR_BENCH_ENGINE") == u"postgres" ? db::Engine::PostgreSQL : db::Engine::SQLite;
    const auto database = testsupport::freshDatabase(engine, testsupport::Content::Demo);
    connection = database.get();
    addTakings(*connection);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
