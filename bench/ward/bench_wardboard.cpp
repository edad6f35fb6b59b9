// The ward board of a ward of 60 admitted patients on a generated hospital: the program's read
// (the one statement, its rows into patients with their latest two takings and observations,
// each one's score, and the board's order) against the bare statement through the engine's own
// client library, every value of every row read as text.
//   bench_wardboard --sqlite DIR   or   bench_wardboard --postgres "host=… dbname=…"
// The first run moves 60 admitted patients into a room of their own ("W60") and gives each three
// takings with their observations, so use a hospital kept for benchmarks.
#include "bench/support/BareDriver.h"
#include "db/BinaryStatement.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "ward/BoardQuery.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Room = u"W60"_s;
constexpr int WardSize = 60;

db::Profile profile;
std::unique_ptr<db::Connection> connection;

db::Profile profileFrom(const QStringList& args)
{
    const auto option = [&args](const QString& name) {
        const qsizetype at = args.indexOf(name);
        return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    if (const QString pg = option(u"--postgres"_s); !pg.isEmpty())
        return db::Profile::fromConnectionString(u"postgres:"_s + pg);
    db::Profile p;
    p.sqliteDir = option(u"--sqlite"_s);
    return p;
}

// Sixty of the admitted patients in a room of their own, each with three takings and their
// observations after whatever the generator gave them.
void prepareWard(db::Connection& c)
{
    const int inRoom = c.query(u"SELECT COUNT(*) AS n FROM Patient_Data..tbpatient WHERE RoomID = ? "
                               u"AND DischargeDate IS NULL"_s,
                               {Room})
                           .value(0, u"n")
                           .toInt();
    if (inRoom >= WardSize)
        return;
    const db::RecordSet admitted =
        c.query(u"SELECT IDNum FROM Patient_Data..tbpatient WHERE DischargeDate IS NULL ORDER BY IDNum"_s);
    if (admitted.recordCount() < WardSize)
        throw platform::AppError(u"The hospital has fewer than 60 admitted patients: generate more."_s);
    db::Transaction t(c);
    const QDateTime now = platform::Clock::now();
    for (int i = 0; i < WardSize; ++i) {
        const QString idNum = admitted.text(i, u"IDNum");
        c.execute(u"UPDATE Patient_Data..tbpatient SET RoomID = ? WHERE IDNum = ?"_s, {Room, idNum});
        const int last = c.query(u"SELECT MAX(CAST(Marker AS Int)) AS m FROM Station..tbNurseVitalSigns "
                                 u"WHERE IDNum = ?"_s,
                                 {idNum})
                             .value(0, u"m")
                             .toInt();
        for (int k = 1; k <= 3; ++k) {
            const QString marker = QString::number(last + k);
            const QDateTime at = now.addSecs(-3600 * (4 * (4 - k) + i % 4));
            c.execute(u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, "
                      u"RespRate, O2Sat, EmployeeCode, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                      {idNum, marker, u"%1/80"_s.arg(100 + (i + k) % 30), u"37.%1"_s.arg((i * k) % 10),
                       QString::number(70 + (i * 3 + k) % 50), QString::number(14 + (i + k) % 12),
                       QString::number(92 + (i + k) % 8), u"N1001"_s,
                       at.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)});
            c.execute(u"INSERT INTO Station..tbNurseObservation (IDNum, Marker, Oxygen, Consciousness, "
                      u"Spo2Scale, EmployeeCode, RecordedAt) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                      {idNum, marker, i % 5 == 0 ? u"oxygen"_s : u"air"_s, i % 11 == 0 ? u"V"_s : u"A"_s,
                       u"1"_s, u"N1001"_s, at.toUTC().toString(Qt::ISODate)});
        }
    }
    t.commit();
    if (c.engine() == db::Engine::PostgreSQL)
        for (const QString& table : {u"Patient_Data..tbpatient"_s, u"Station..tbNurseVitalSigns"_s,
                                     u"Station..tbNurseObservation"_s})
            c.execute(u"ANALYZE "_s + table);
}

// What the window does with a reading, short of drawing it: read, score and order.
void BM_WardBoard_Program(benchmark::State& state)
{
    for (auto _ : state) {
        QList<ward::BoardPatient> patients = ward::readBoard(*connection, {Room});
        ward::sortForBoard(patients, platform::Clock::now());
        if (patients.size() != WardSize) {
            state.SkipWithError("the ward is not 60 patients");
            return;
        }
        benchmark::DoNotOptimize(patients.constData());
    }
}

void readSqliteRow(sqlite3_stmt* statement, void* total)
{
    for (int column = 0; column < sqlite3_column_count(statement); ++column)
        *static_cast<qint64*>(total) +=
            sqlite3_column_bytes(statement, column) + (sqlite3_column_text(statement, column) ? 1 : 0);
}

// The floor: the same one statement, prepared once on the engine's own client library, every
// value read. It leaves out the program's rows as QVariants, the patients, their scores and order.
void BM_WardBoard_Bare(benchmark::State& state)
{
    const QByteArray sql =
        db::Dialect::rewrite(ward::boardStatement(profile.engine, 1, true), profile.engine).toUtf8();
    const QByteArray room = Room.toUtf8();
    qint64 total = 0;
    if (profile.engine == db::Engine::SQLite) {
        bare::SqliteHospital hospital(profile.sqliteDir);
        sqlite3_stmt* statement = hospital.prepare(sql);
        for (auto _ : state) {
            sqlite3_bind_text(statement, 1, room.constData(), int(room.size()), SQLITE_STATIC);
            hospital.run(statement, readSqliteRow, &total);
        }
    } else {
        bare::PostgresServer server(profile);
        server.prepare("board", db::BinaryStatement::numbered(QString::fromUtf8(sql)));
        const char* values[] = {room.constData()};
        for (auto _ : state) {
            PGresult* result = PQexecPrepared(server.handle(), "board", 1, values, nullptr, nullptr, 0);
            if (PQresultStatus(result) != PGRES_TUPLES_OK) {
                state.SkipWithError(PQerrorMessage(server.handle()));
                PQclear(result);
                return;
            }
            for (int row = 0; row < PQntuples(result); ++row)
                for (int column = 0; column < PQnfields(result); ++column)
                    total += PQgetlength(result, row, column) + (PQgetisnull(result, row, column) ? 0 : 1);
            PQclear(result);
        }
    }
    benchmark::DoNotOptimize(total);
}

} // namespace

BENCHMARK(BM_WardBoard_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WardBoard_Bare)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    platform::Clock::readZoneFileOnce();
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    profile = profileFrom(app.arguments());
    if (profile.engine == db::Engine::SQLite && profile.sqliteDir.isEmpty()) {
        std::fprintf(stderr,
                     "usage: bench_wardboard --sqlite DIR | --postgres CONNINFO [benchmark options]\n");
        return 2;
    }
    try {
        profile.loadPassword();
        connection = std::make_unique<db::Connection>(profile);
        connection->open();
        prepareWard(*connection);
    } catch (const platform::AppError& e) {
        std::fprintf(stderr, "bench_wardboard: %s\n", qPrintable(e.description()));
        return 1;
    }
    benchmark::AddCustomContext("engine", db::engineName(profile.engine).toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    connection.reset();
    return 0;
}
