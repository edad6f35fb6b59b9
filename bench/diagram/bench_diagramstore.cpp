// Storing and loading one diagram view (a 1000 x 752 drawing) against the work it
// cannot avoid: the bare BMP encode and decode, and the bare blob write and read,
// on the same image and database in the same run. SQLite: the generated hospital of
// --sqlite DIR (or AR_BENCH_SQLITE), else a fresh demo hospital; PostgreSQL: a fresh
// demo database when AR_TEST_PG names a server (scripts/pg-server.sh start).
#include "diagram/DiagramStore.h"
#include "diagram/widgets/DiagramSaving.h"
#include "tests/diagram/DiagramTestSession.h"

#include "db/Dialect.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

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

std::unique_ptr<db::Connection> hospital(db::Engine engine)
{
    if (engine != db::Engine::SQLite || generatedHospital().isEmpty())
        return testsupport::freshDatabase(engine);
    db::Profile profile;
    profile.sqliteDir = generatedHospital();
    auto connection = std::make_unique<db::Connection>(profile);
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

void BM_BareBlobWrite(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    Fixture f(engineOf(state));
    const QByteArray bytes = encode(drawing());
    for (auto _ : state)
        f.session.connection().execute(
            u"update Patient_Data..tbpatientimage set PatImage = ? where IDNum = ? and FileName = ?"_s,
            {bytes, f.idNum, u"ER_frontback"_s});
}

// The floor of a store: the encode and one update of the row, prepared once on a bare
// QSqlQuery of the same connection.
void BM_BareEncodeAndWrite(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    Fixture f(engineOf(state));
    db::Connection& c = f.session.connection();
    const QImage image = drawing();
    QSqlQuery q(c.database());
    q.prepare(db::Dialect::rewrite(
        u"update Patient_Data..tbpatientimage set PatImage = ? where IDNum = ? and FileName = ?"_s,
        c.engine()));
    for (auto _ : state) {
        q.bindValue(0, encode(image));
        q.bindValue(1, f.idNum);
        q.bindValue(2, u"ER_frontback"_s);
        if (!q.exec()) {
            state.SkipWithError("the update failed");
            return;
        }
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

void BM_BareBlobReadDecode(benchmark::State& state)
{
    if (skipUnavailable(state))
        return;
    Fixture f(engineOf(state));
    for (auto _ : state) {
        const db::RecordSet rows = f.session.connection().query(
            u"select PatImage from Patient_Data..tbpatientimage where IDNum = ? and FileName = ?"_s,
            {f.idNum, u"ER_frontback"_s});
        benchmark::DoNotOptimize(QImage::fromData(rows.bytes(0, u"PatImage")));
    }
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
