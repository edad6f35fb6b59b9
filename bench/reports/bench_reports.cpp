// Render time of the admission record and the discharge summary from the demo data,
// against the bare Qt work of laying out and printing the same HTML.
// AR_REPORTS_SAVE_TO=<folder> also writes both documents on A4 and Letter there.
#include "components/Session.h"
#include "platform/Clock.h"
#include "reports/ReportAccess.h"
#include "tests/support/FakeCurrentUser.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The one demo admission both reports are filled from; the discharge summary takes it as its last
// parameter, after five other values.
const QString admission = u"2612005"_s;

// Report files are resolved against a bin folder next to the executable's directory, so the result
// depends on where the binary lives, not on the working directory.
QString reportPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"../bin/"_s + name);
}

// Each call prepares reports::objReport afresh, so it must run before every export that wants this
// document.
void prepareAdmissionRecord()
{
    reports::PrepareReport(reportPath(u"NewClaimForm3_Front.rpt"_s), {admission});
}

void prepareDischargeSummary()
{
    reports::PrepareReport(reportPath(u"Discharge Summary.rpt"_s),
                           {u"Married"_s, u"Filipino"_s, u"Roman catholic"_s,
                            u"12 Rizal St., Poblacion, Qarvel"_s, u"Maria Reyes, RN"_s, admission});
}

// The static QTemporaryDir is made on first call and removed at exit; every PDF benchmark
// overwrites the same bench.pdf there.
QString scratchPdf()
{
    static QTemporaryDir dir;
    return dir.filePath(u"bench.pdf"_s);
}

void BM_PrepareAdmissionRecord(benchmark::State& state)
{
    for (auto _ : state)
        prepareAdmissionRecord();
}

void BM_RenderAdmissionRecordA4(benchmark::State& state)
{
    for (auto _ : state) {
        // Prepare plus export; subtracting BM_PrepareAdmissionRecord leaves the export cost.
        prepareAdmissionRecord();
        reports::objReport->exportPdf(scratchPdf());
    }
}

void BM_RenderDischargeSummaryA4(benchmark::State& state)
{
    for (auto _ : state) {
        prepareDischargeSummary();
        reports::objReport->exportPdf(scratchPdf());
    }
}

// The floor: the same filled HTML laid out and printed by QTextDocument alone.
void BM_BareQtPrintOfAdmissionRecordHtml(benchmark::State& state)
{
    // The report is prepared once, outside the loop, so only layout and printing are timed.
    prepareAdmissionRecord();
    const QString html = reports::objReport->html();
    for (auto _ : state) {
        // A fresh writer is made each pass; 300 dpi on A4 matches the A4 render it is set against.
        QPdfWriter writer(scratchPdf());
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QTextDocument document;
        document.setHtml(html);
        document.print(&writer);
    }
}

void saveSamples(const QString& folder)
{
    QDir().mkpath(folder);
    const std::pair<const char*, QPageSize::PageSizeId> papers[] = {{"A4", QPageSize::A4},
                                                                    {"Letter", QPageSize::Letter}};
    // Two papers times two documents gives four files, such as admission-record-A4.pdf. Each
    // document is prepared again before its export because objReport holds only the last one
    // prepared.
    for (const auto& [paper, id] : papers) {
        prepareAdmissionRecord();
        reports::objReport->exportPdf(
            QDir(folder).filePath(u"admission-record-%1.pdf"_s.arg(QLatin1StringView(paper))), QPageSize(id));
        prepareDischargeSummary();
        reports::objReport->exportPdf(
            QDir(folder).filePath(u"discharge-summary-%1.pdf"_s.arg(QLatin1StringView(paper))),
            QPageSize(id));
    }
}

} // namespace

BENCHMARK(BM_PrepareAdmissionRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAdmissionRecordA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDischargeSummaryA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQtPrintOfAdmissionRecordHtml)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    platform::Clock::readZoneFileOnce();
    // The offscreen platform must be set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    components::Session session(std::make_unique<testsupport::FakeCurrentUser>(testsupport::freshDatabase(
                                    db::Engine::SQLite, testsupport::Content::Demo)),
                                nullptr);
    // The session must be current before any report is prepared, samples included.
    session.makeCurrent();
    if (const QString folder = qEnvironmentVariable("AR_REPORTS_SAVE_TO"); !folder.isEmpty())
        saveSamples(folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The report is released while the session and application still exist; both are destroyed
    // only after return.
    reports::objReport.reset();
    return 0;
}
