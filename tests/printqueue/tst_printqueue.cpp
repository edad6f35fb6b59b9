/*
 * Drives real printing of reports, diagram pages and identification documents through a CUPS queue
 * whose PDF backend writes each job into a folder, then reads the resulting PDF back. Each case
 * first lists the PDFs already in that folder and then starts printing. Where a preview and the
 * system print dialog would block, timers are queued before the call so they can answer them. The
 * case then waits for exactly one new PDF with the queue drained, moves it into its own temporary
 * folder, and checks its pages, text, layout or scanned barcodes. initTestCase must run first,
 * since it points libcups at the private server and checks which printer is the default.
 */
#include "components/Session.h"
#include "diagram/DiagramStore.h"
#include "diagram/widgets/DiagramPrinter.h"
#include "diagram/widgets/DiagramSaving.h"
#include "identification/widgets/IdentificationPrinting.h"
#include "platform/widgets/MsgBox.h"
#include "reports/AdmissionPrinting.h"
#include "reports/ReportAccess.h"
#include "tests/diagram/DiagramTestSession.h"
#include "tests/identification/Decoding.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/PrintedPage.h"

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QPrinterInfo>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// These registrations let the types serve as data-table columns that the cases read back with
// QFETCH.
Q_DECLARE_METATYPE(DiagramView)
Q_DECLARE_METATYPE(identification::Symbology)
Q_DECLARE_METATYPE(identification::Document)
Q_DECLARE_METATYPE(testsupport::PrintedGrid)

namespace {

// The folder the cups-pdf queue writes into, and its queue name (scripts/cups-server.sh).
QString pdfFolder()
{
    // Read afresh on each call, so it always reflects the environment as initTestCase left it.
    return qEnvironmentVariable("AR_CUPS_PDF_DIR");
}

QStringList pdfsInFolder()
{
    // Returns bare file names, not paths, so takeQueuedPdf can compare them against the earlier
    // listing by name.
    return QDir(pdfFolder()).entryList({u"*.pdf"_s}, QDir::Files);
}

bool queueIsEmpty()
{
    // lpstat -o lists the jobs still outstanding on the queue.
    QProcess lpstat;
    lpstat.start(u"lpstat"_s, {u"-o"_s});
    lpstat.waitForFinished(30000);
    // The queue counts as empty only when lpstat exits with 0 and prints nothing once trimmed.
    return lpstat.exitCode() == 0 && lpstat.readAllStandardOutput().trimmed().isEmpty();
}

// The PDF the queue wrote for the job just sent: the file that was not there before,
// once the queue has finished. Removed from the user's folder after reading.
QString takeQueuedPdf(const QStringList& before, const QString& keepIn)
{
    // Polls for up to two minutes, every 200 ms; qWait keeps processing events in between.
    const QDeadlineTimer deadline(120 * 1000);
    while (!deadline.hasExpired()) {
        QStringList added = pdfsInFolder();
        // Drops every name present in the earlier listing, leaving only the files added since
        // then.
        added.removeIf([&](const QString& name) { return before.contains(name); });
        // Requires exactly one new file and an empty queue, so a PDF still being written is not
        // taken too early. With two new files the loop keeps waiting until the deadline passes.
        if (added.size() == 1 && queueIsEmpty()) {
            const QString kept = QDir(keepIn).filePath(added.first());
            // Moving the file out of the queue's folder keeps later listings free of it, and the
            // temporary folder owns it from then on.
            QFile::rename(QDir(pdfFolder()).filePath(added.first()), kept);
            return kept;
        }
        QTest::qWait(200);
    }
    // An empty path means the deadline passed; each caller asserts against it.
    return {};
}

int pageCount(const QString& pdf)
{
    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    info.waitForFinished(30000);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // MultilineOption anchors ^ at each line, matching pdfinfo's "Pages:" line. With no match the
    // capture is empty and toInt gives 0, which the callers' checks reject.
    static const QRegularExpression pages(uR"(^Pages:\s+(\d+))"_s, QRegularExpression::MultilineOption);
    return pages.match(text).captured(1).toInt();
}

// Answers the system print dialog with the default queue after noting the queues it lists.
void acceptPrintDialog(QStringList& listed, int attempts = 200)
{
    // The timer fires inside the event loop that the blocked print call is running. Until a modal
    // whose title contains "Print" is active, it re-arms every 10 ms, up to 200 times. listed is
    // captured by reference, so the caller's list must live until the dialog has been answered.
    QTimer::singleShot(10, qApp, [&listed, attempts] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->windowTitle().indexOf(u"Print"_s) < 0) {
            if (attempts > 0)
                acceptPrintDialog(listed, attempts - 1);
            return;
        }
        // Gathers every combo box entry, which includes the dialog's printer choices, so the
        // caller can check that the private queue was offered.
        for (const QComboBox* box : dialog->findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                listed << box->itemText(i);
        // Accepting without changing anything prints to the default printer that initTestCase
        // verified.
        dialog->accept();
    });
}

using PrintOperation = void (*)(QWidget*, const QString&);

} // namespace

class TestPrintQueue final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reportsPrintThroughTheQueue_data();
    void reportsPrintThroughTheQueue();
    void diagramPagesPrintThroughTheQueue_data();
    void diagramPagesPrintThroughTheQueue();
    void identificationPrintsThroughTheQueue_data();
    void identificationPrintsThroughTheQueue();

private:
    // Holds the PDFs taken from the queue's folder; QTemporaryDir removes them when the test
    // object goes away.
    QTemporaryDir m_kept;
    components::Session m_session; // the test's own; its cases give it the components they need
};

void TestPrintQueue::initTestCase()
{
    // Made current before any case installs its components into this session.
    m_session.makeCurrent();
    const QByteArray server = qgetenv("AR_CUPS_SERVER");
    // Without a server the whole test is skipped, unless AR_REQUIRE_CUPS is set; then a run that
    // needs the queue cannot pass by skipping.
    if (server.isEmpty()) {
        if (qEnvironmentVariableIsSet("AR_REQUIRE_CUPS"))
            QFAIL("a print queue is required (AR_REQUIRE_CUPS) but AR_CUPS_SERVER is not set");
        QSKIP("no private print queue (scripts/cups-server.sh start, as ./test.sh does)");
    }
    // Only this test talks to the private daemon: libcups (and so Qt) reads CUPS_SERVER.
    qputenv("CUPS_SERVER", server);
    // Checked only after CUPS_SERVER is set, so the default printer is the one the private daemon
    // reports. The accepted dialogs rely on that default.
    QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), qEnvironmentVariable("AR_CUPS_QUEUE"));
    // The folder must exist so that each case's first listing of it succeeds.
    QVERIFY(QDir().mkpath(pdfFolder()));
    // Scripted message boxes do not wait for a user; the diagram case reads what they showed
    // through takeShown.
    platform::MsgBox::setScripted(true);
}

void TestPrintQueue::cleanup()
{
    // Dropping the report object and the session's components lets each case start without state
    // left by the one before.
    reports::objReport.reset();
    components::ReleaseComponents();
    platform::MsgBox::reset();
    platform::MsgBox::setScripted(true);
}

void TestPrintQueue::reportsPrintThroughTheQueue_data()
{
    QTest::addColumn<PrintOperation>("print");
    QTest::addColumn<QString>("caption");
    // A lambda without captures converts to the function pointer type, adapting
    // PrintAdmissionRecord by passing {} as its third argument.
    QTest::newRow("admission record") << PrintOperation([](QWidget* parent, const QString& id) {
        reports::PrintAdmissionRecord(parent, id, {});
    }) << u"Admission Record"_s;
    QTest::newRow("discharge summary")
        << PrintOperation(&reports::PrintDischargeSummary) << u"Discharge Summary"_s;
}

// The nurse's way: the preview's Print button, the system dialog, the default queue.
void TestPrintQueue::reportsPrintThroughTheQueue()
{
    QFETCH(PrintOperation, print);
    QFETCH(QString, caption);
    // This admission must exist in the demo hospital; if logInOverDemoHospital finds no last name,
    // the check below fails.
    const QString id = u"2612004"_s;
    const QString lastName = reporttest::logInOverDemoHospital(m_session, id);
    auto search = std::make_unique<reporttest::FakePatientSearch>();
    search->admission.patient.Nationality.Description = u"GERMAN"_s;
    m_session.setPatientSearch(std::move(search));
    // Taken before printing, so takeQueuedPdf can tell the new job's file apart from older ones.
    const QStringList before = pdfsInFolder();

    QStringList captions;
    QStringList listed;
    // Queued before print() because print() blocks in the preview's modal loop. Inside it, the
    // print-dialog answerer is armed before Print... is triggered, since that dialog blocks in
    // turn. Once printing finishes, answerModal closes the preview and print() returns.
    reporttest::answerModal(captions, [&](QWidget* viewer) {
        acceptPrintDialog(listed);
        for (QAction* action : viewer->findChildren<QAction*>())
            if (action->text() == u"&Print..."_s)
                action->trigger();
    });
    print(nullptr, id);
    // Exactly one modal window must have appeared, and its caption must be the report's own.
    QCOMPARE(captions, QStringList{caption});
    // On failure the message lists every entry the dialog offered.
    QVERIFY2(listed.contains(qEnvironmentVariable("AR_CUPS_QUEUE")), qPrintable(listed.join(u", "_s)));

    const QString pdf = takeQueuedPdf(before, m_kept.path());
    QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
    QVERIFY(pageCount(pdf) >= 1);
    const QString text = reporttest::pdfText(pdf).simplified();
    QVERIFY2(!lastName.isEmpty() && text.contains(lastName, Qt::CaseInsensitive), qPrintable(text));
    // Both the patient's last name and the report's caption must survive into the text the queue
    // produced.
    QVERIFY2(text.contains(caption, Qt::CaseInsensitive), qPrintable(text));
}

void TestPrintQueue::diagramPagesPrintThroughTheQueue_data()
{
    QTest::addColumn<DiagramView>("view");
    QTest::newRow("front and back") << DiagramView::FrontBack;
    QTest::newRow("side") << DiagramView::Side;
}

// The diagram window's page printer on the default queue: one page, its heading
// centred on the paper the queue printed on.
void TestPrintQueue::diagramPagesPrintThroughTheQueue()
{
    QFETCH(DiagramView, view);
    DiagramTestSession session(db::Engine::SQLite);
    const QString idNum = session.admissionWithVitalSigns();
    FakeDiagramViews views(idNum, session.hospNum(idNum));
    DiagramStore store(views);
    DiagramSaving saving(views, store);
    DiagramPrinter printer(views, store, saving);
    views.draw(view, Qt::red);
    const QStringList before = pdfsInFolder();

    // No dialog is answered here; the command is expected to send its page straight to the default
    // queue.
    view == DiagramView::FrontBack ? printer.cmdPrintFrontBack_Click() : printer.cmdPrintSide_Click();
    // Any message shown through the scripted boxes counts as a printing failure.
    QVERIFY2(platform::MsgBox::takeShown().isEmpty(), "printing reported a failure");

    const QString pdf = takeQueuedPdf(before, m_kept.path());
    QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
    const testsupport::PrintedPage page = testsupport::readPdf(pdf);
    QCOMPARE(page.pages, 1);
    for (const QString& text :
         {u"MEDICAL EXAMINATION REPORT"_s, u"ANATOMICAL DIAGRAM"_s, u"(For Medico-Legal Injuries Only)"_s}) {
        // The line is found by its first word, for example "MEDICAL" for the first heading; its
        // full text is then compared.
        const QList<testsupport::Word> line = page.lineStartingWith(text.section(u' ', 0, 0));
        QCOMPARE(testsupport::PrintedPage::text(line), text);
        // The queue's own conversion may round positions by a point.
        const double middle = testsupport::PrintedPage::box(line).center().x();
        // Each heading's centre must lie within 1.5 points of half the page width. On a
        // 600-point-wide page, for example, that means between 298.5 and 301.5.
        QVERIFY2(qAbs(middle - page.width / 2) < 1.5,
                 qPrintable(u"%1 at %2 of %3"_s.arg(text).arg(middle).arg(page.width)));
    }
    // More than one word on the NAME: line shows that the patient's name printed after its label.
    QVERIFY(page.lineStartingWith(u"NAME:"_s).size() > 1);
}

void TestPrintQueue::identificationPrintsThroughTheQueue_data()
{
    QTest::addColumn<identification::Document>("document");
    QTest::addColumn<identification::Symbology>("symbology");
    QTest::addColumn<testsupport::PrintedGrid>("grid"); // where the codes are
    // The decoder expects columns × rows codes: 3 × 8 = 24 on a label sheet and 2 × 1 = 2 on the
    // band, within the given margins.
    const testsupport::PrintedGrid sheet{QMarginsF(10, 10, 10, 10), 3, 8};
    const testsupport::PrintedGrid band{QMarginsF(15, 0, 0, 0), 2, 1};
    using identification::Document;
    using identification::Symbology;
    QTest::newRow("labels, Code 128") << Document::Labels << Symbology::Code128 << sheet;
    QTest::newRow("labels, DataMatrix") << Document::Labels << Symbology::DataMatrix << sheet;
    QTest::newRow("wristband, Code 128") << Document::Wristband << Symbology::Code128 << band;
}

// The Wristband button's documents through the viewer's Print button, the system dialog and
// the default queue, as the other documents print: every code scans back as the admission
// number. (This queue has sheets only: it fits the band's strip onto its paper, as a ward's
// office printer does; a band printer prints it as it is.)
void TestPrintQueue::identificationPrintsThroughTheQueue()
{
    QFETCH(identification::Document, document);
    QFETCH(identification::Symbology, symbology);
    QFETCH(testsupport::PrintedGrid, grid);
    identification::LabelSettings settings;
    settings.symbology = symbology;
    // A fixed patient and date make the printed content the same on every run.
    const identification::Printout printout{.document = document,
                                            .patient = {.idNum = u"2612005"_s,
                                                        .hospNum = u"00100379"_s,
                                                        .lastName = u"Villanueva"_s,
                                                        .firstName = u"Roberto"_s,
                                                        .middleName = {},
                                                        .sex = u"M"_s,
                                                        .birthDate = QDate(1953, 10, 21)},
                                            .settings = settings,
                                            .today = QDate(2026, 12, 13)};
    const QStringList before = pdfsInFolder();
    QStringList captions;
    QStringList listed;
    // Armed before identification::print, which blocks in the viewer's modal loop until the
    // answerer closes it.
    reporttest::answerModal(captions, [&](QWidget* viewer) {
        acceptPrintDialog(listed);
        for (QAction* action : viewer->findChildren<QAction*>())
            if (action->text() == u"&Print..."_s)
                action->trigger();
    });

    identification::print(nullptr, printout);

    QVERIFY2(listed.contains(qEnvironmentVariable("AR_CUPS_QUEUE")), qPrintable(listed.join(u", "_s)));
    const QString pdf = takeQueuedPdf(before, m_kept.path());
    QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
    // Every cell of the grid must decode to the admission number, so a code that is missing, extra
    // or misread changes the list and fails the comparison.
    QCOMPARE(testsupport::decodedCodes(pdf, symbology, grid),
             QStringList(QList<QString>(grid.columns * grid.rows, u"2612005"_s)));
}

QTEST_MAIN(TestPrintQueue)
#include "tst_printqueue.moc"
