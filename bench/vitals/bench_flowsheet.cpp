// The flowsheet of an admission with 1,000 takings opened and drawn, charts included,
// against the bare query of the same rows, in the same run on the same database.
// AR_BENCH_ENGINE=postgres runs on the test server of AR_TEST_PG instead of SQLite.
#include "bench/support/BareDriver.h"
#include "db/BinaryStatement.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "platform/Clock.h"
#include "tests/support/TestDatabase.h"
#include "vitals/Taking.h"
#include "vitals/widgets/FlowsheetWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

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

// Each value of a row, as its text: what any reader of the rows touches.
qsizetype touchRow(sqlite3_stmt* row)
{
    qsizetype length = 0;
    for (int c = 0; c < sqlite3_column_count(row); ++c) {
        benchmark::DoNotOptimize(sqlite3_column_text(row, c));
        length += sqlite3_column_bytes(row, c);
    }
    return length;
}

// The floor: the flowsheet's statement prepared once on the engine's own client library, every
// value of every row read as the engine gives it. What it leaves out: the values made into
// QVariants and a RecordSet, and the program's error handling.
void BM_BareQueryOfTakings(benchmark::State& state)
{
    const db::Engine engine = connection->engine();
    const QString statement = db::Dialect::rewrite(vitals::takingsStatement(), engine);
    const QByteArray admission = Admission.toUtf8();
    if (engine == db::Engine::SQLite) {
        bare::SqliteHospital hospital(testsupport::lastProfile().sqliteDir);
        sqlite3_stmt* query = hospital.prepare(statement.toUtf8());
        for (auto _ : state) {
            qsizetype length = 0;
            sqlite3_bind_text(query, 1, admission.constData(), int(admission.size()), SQLITE_STATIC);
            hospital.run(
                query, [](sqlite3_stmt* row, void* sum) { *static_cast<qsizetype*>(sum) += touchRow(row); },
                &length);
            benchmark::DoNotOptimize(length);
        }
        return;
    }
    bare::PostgresServer server(testsupport::lastProfile());
    server.prepare("takings", db::BinaryStatement::numbered(statement));
    const char* values[] = {admission.constData()};
    for (auto _ : state) {
        PGresult* rows = PQexecPrepared(server.handle(), "takings", 1, values, nullptr, nullptr, 0);
        for (int r = 0; r < PQntuples(rows); ++r)
            for (int c = 0; c < PQnfields(rows); ++c)
                benchmark::DoNotOptimize(PQgetvalue(rows, r, c));
        PQclear(rows);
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
    platform::Clock::readZoneFileOnce();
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
