// Storing and loading one diagram view (a 1000 x 752 drawing) against the work it
// cannot avoid: the bare BMP encode and decode, and the bare blob write and read on the
// engine's own client library, on the same image and database in the same run. SQLite: the generated hospital
// of
// --sqlite DIR (or AR_BENCH_SQLITE), else a fresh demo hospital; PostgreSQL: a fresh
// demo database when AR_TEST_PG names a server (scripts/pg-server.sh start).
#include "diagram/DiagramStore.h"
#include "diagram/widgets/DiagramSaving.h"
#include "platform/Clock.h"
#include "tests/diagram/DiagramTestSession.h"

#include "bench/support/BareDriver.h"
#include "db/BinaryStatement.h"
#include "db/Dialect.h"

#include <QBuffer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QImage drawing()
{
    QImage image(1000, 752, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::red, 3));
    for (int i = 0; i < 60; ++i)
        p.drawLine(i * 16, 40 + (i * 37) % 600, 980 - i * 9, 700 - (i * 53) % 600);
    return image;
}

QByteArray encode(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

db::Engine engineOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? db::Engine::SQLite : db::Engine::PostgreSQL;
}

QString& generatedHospital()
{
    static QString dir;
    return dir;
}

// Where the floors connect: the generated hospital, or the demo database made last (as its owner,
// who may write the image table; the program's role writes it through its function).
db::Profile hospitalProfile(db::Engine engine)
{
    if (engine == db::Engine::SQLite && !generatedHospital().isEmpty()) {
        db::Profile profile;
        profile.sqliteDir = generatedHospital();
        return profile;
    }
    return testsupport::lastProfile();
}

std::unique_ptr<db::Connection> hospital(db::Engine engine)
{
    if (engine != db::Engine::SQLite || generatedHospital().isEmpty())
        return testsupport::freshDatabase(engine);
    auto connection = std::make_unique<db::Connection>(hospitalProfile(engine));
    connection->open();
    return connection;
}

// One admission's window, its front-and-back view stored once; the row goes again at
// the end, so a generated hospital is left as it was.
struct Fixture
{
    explicit Fixture(db::Engine engine)
        : session(hospital(engine)), idNum(session.admissionWithVitalSigns()),
          views(idNum, session.hospNum(idNum)), store(views), saving(views, store)
    {
        views.images[0] = drawing();
        views.draw(DiagramView::FrontBack, Qt::red);
        saving.SaveDiagramImage(DiagramView::FrontBack);
    }
    ~Fixture() { store.DeleteDiagramImage(DiagramStore::fileName(DiagramView::FrontBack)); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
    DiagramTestSession session;
    QString idNum;
    FakeDiagramViews views;
    DiagramStore store;
    DiagramSaving saving;
};

bool skipUnavailable(benchmark::State& state)
{
    if (engineOf(state) == db::Engine::PostgreSQL && !qEnvironmentVariableIsSet("AR_TEST_PG")) {
        state.SkipWithError("AR_TEST_PG not set");
        return true;
    }
    return false;
}

void BM_BareEncodeDecode(benchmark::State& state)
{
    const QImage image = drawing();
    for (auto _ : state) {
        const QByteArray bytes = encode(image);
        benchmark::DoNotOptimize(QImage::fromData(bytes));
    }
}

// The floors' row of the image table on the engine's own client library (sqlite3, libpq), prepared
// once: the bytes bound as a blob or sent as a binary parameter, read back the same way. It updates
// the columns a store writes, in one statement; the function's lock, the program's guard and its
// error handling are what it leaves out.
class BareImageRow final
{
public:
    BareImageRow(db::Engine engine, const QString& idNum) : m_idNum(idNum.toUtf8())
    {
        const db::Profile profile = hospitalProfile(engine);
        const QString write = db::Dialect::rewrite(writeSql, engine);
        const QString read = db::Dialect::rewrite(readSql, engine);
        if (engine == db::Engine::SQLite) {
            m_sqlite = std::make_unique<bare::SqliteHospital>(profile.sqliteDir);
            m_write = m_sqlite->prepare(write.toUtf8());
            m_read = m_sqlite->prepare(read.toUtf8());
            return;
        }
        m_postgres = std::make_unique<bare::PostgresServer>(profile);
        m_postgres->prepare("floor_write", db::BinaryStatement::numbered(write));
        m_postgres->prepare("floor_read", db::BinaryStatement::numbered(read));
    }

    bool write(const QByteArray& bytes)
    {
        const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
        const QByteArray texts[] = {"GH1",   "N1001", stamp,   "image/jpg",   "100",
                                    "Photo", bytes,   m_idNum, "ER_frontback"};
        if (m_sqlite) {
            for (int i = 0; i < 9; ++i)
                i == 6
                    ? sqlite3_bind_blob(m_write, i + 1, bytes.constData(), int(bytes.size()), SQLITE_STATIC)
                    : sqlite3_bind_text(m_write, i + 1, texts[i].constData(), int(texts[i].size()),
                                        SQLITE_STATIC);
            m_sqlite->run(m_write);
            return true;
        }
        const char* values[9];
        int lengths[9];
        int formats[9];
        for (int i = 0; i < 9; ++i) {
            values[i] = texts[i].constData();
            lengths[i] = int(texts[i].size());
            formats[i] = i == 6 ? 1 : 0;
        }
        PGresult* result =
            PQexecPrepared(m_postgres->handle(), "floor_write", 9, values, lengths, formats, 0);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    }

    QByteArray read()
    {
        if (m_sqlite) {
            QByteArray bytes;
            sqlite3_bind_text(m_read, 1, m_idNum.constData(), int(m_idNum.size()), SQLITE_STATIC);
            m_sqlite->run(
                m_read,
                [](sqlite3_stmt* row, void* into) {
                    *static_cast<QByteArray*>(into) = QByteArray(
                        static_cast<const char*>(sqlite3_column_blob(row, 0)), sqlite3_column_bytes(row, 0));
                },
                &bytes);
            return bytes;
        }
        const char* values[] = {m_idNum.constData()};
        PGresult* result = PQexecPrepared(m_postgres->handle(), "floor_read", 1, values, nullptr, nullptr, 1);
        const QByteArray bytes = PQntuples(result) > 0
                                     ? QByteArray(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0))
                                     : QByteArray();
        PQclear(result);
        return bytes;
    }

private:
    static inline const QString writeSql =
        u"update Patient_Data..tbpatientimage set HospNum = ?, DoctorID = ?, TransDate = ?, FileType = ?, "
        u"FileSize = ?, imgnote = ?, PatImage = ? where IDNum = ? and FileName = ?"_s;
    static inline const QString readSql =
        u"select PatImage from Patient_Data..tbpatientimage where IDNum = ? and FileName = 'ER_frontback'"_s;

    QByteArray m_idNum;
    std::unique_ptr<bare::SqliteHospital> m_sqlite;
    std::unique_ptr<bare::PostgresServer> m_postgres;
    sqlite3_stmt* m_write = nullptr;
    sqlite3_stmt* m_read = nullptr;
};

void BM_BareBlobWrite(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    Fixture f(engineOf(state));
    BareImageRow row(engineOf(state), f.idNum);
    const QByteArray bytes = encode(drawing());
    for (auto _ : state)
        if (!row.write(bytes)) {
            state.SkipWithError("the update failed");
            return;
        }
}

// The floor of a store: the encode and one write of the row.
void BM_BareEncodeAndWrite(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    Fixture f(engineOf(state));
    BareImageRow row(engineOf(state), f.idNum);
    const QImage image = drawing();
    for (auto _ : state)
        if (!row.write(encode(image))) {
            state.SkipWithError("the update failed");
            return;
        }
}

void BM_StoreView(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    Fixture f(engineOf(state));
    for (auto _ : state)
        f.saving.SaveDiagramImage(DiagramView::FrontBack);
}

// The floor of a load: one read of the bytes and their decode.
void BM_BareBlobReadDecode(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    Fixture f(engineOf(state));
    BareImageRow row(engineOf(state), f.idNum);
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage::fromData(row.read()));
}

void BM_LoadView(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    Fixture f(engineOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            f.saving.LoadOnePictureFromDBOnly(DiagramView::FrontBack, u"ER_frontback"_s));
}

} // namespace

BENCHMARK(BM_BareEncodeDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBlobWrite)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEncodeAndWrite)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreView)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBlobReadDecode)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadView)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    platform::Clock::readZoneFileOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(u"--sqlite"_s);
    generatedHospital() =
        at > 0 && at + 1 < args.size() ? args.at(at + 1) : qEnvironmentVariable("AR_BENCH_SQLITE");
    benchmark::AddCustomContext("sqlite hospital",
                                generatedHospital().isEmpty() ? "demo" : generatedHospital().toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
