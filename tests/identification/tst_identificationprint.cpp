// The wristband and the label sheet as the report engine prints them: every barcode on the
// page reads back, with a real decoder, as the admission number; the strip and the grid are
// the settings' own.

#include "components/SessionSettings.h"
#include "identification/IdentificationPages.h"
#include "identification/widgets/IdentificationPrinting.h"
#include "platform/widgets/PrintDialogs.h"
#include "reports/ReportAccess.h"
#include "tests/identification/Decoding.h"
#include "tests/reports/ReportTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace identification;

namespace {

// The one patient every test prints; each barcode must decode to its idNum, and the text check
// counts "Adm. No." followed by this same number.
const PatientIdentity Patient{.idNum = u"2612005"_s,
                              .hospNum = u"00100379"_s,
                              .lastName = u"Villanueva"_s,
                              .firstName = u"Roberto"_s,
                              .middleName = u"Cruz"_s,
                              .sex = u"M"_s,
                              .birthDate = QDate(1961, 4, 2)};

// Wraps a document and its settings with the fixed patient and a fixed today, so the printed dates
// never depend on the machine's clock.
Printout printout(Document document, const LabelSettings& settings)
{
    return {.document = document, .patient = Patient, .settings = settings, .today = QDate(2026, 12, 13)};
}

// The document's report saved as a PDF on `paper`, as the viewer's Save as PDF does.
void writePdf(const QString& path, const Printout& printout, const QPageSize& paper)
{
    // prepareReport leaves the report in reports::objReport, which the next line exports on the
    // given paper; resetting it afterwards means each row starts without a report.
    prepareReport(printout);
    reports::objReport->exportPdf(path, paper);
    reports::objReport.reset();
}

} // namespace

class TestIdentificationPrint final : public QObject
{
    Q_OBJECT

private slots:
    // Points user-scope INI settings into the temporary directory, so no profile's settings reach
    // the tests; the directory is kept after the run and its path printed, so the PDFs can be
    // opened afterwards.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dir.setAutoRemove(false);
        qWarning() << "DIR" << m_dir.path();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(u"settings"_s));
    }
    // Clears the scripted save answer and any report still held, so a row that fails midway leaves
    // neither for the next row.
    void cleanup()
    {
        platform::PrintDialogs::setSavePdfAnswer({});
        reports::objReport.reset();
    }

    // band, columns and rows go into the settings; page is the PDF page size expected in
    // millimetres.
    void everyCodeReadsAsTheAdmission_data()
    {
        QTest::addColumn<Document>("document");
        QTest::addColumn<Symbology>("symbology");
        QTest::addColumn<QPageSize::PageSizeId>("paper");
        QTest::addColumn<QSizeF>("band");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QSizeF>("page");
        // 280 x 25 mm is the default band, as settingsAreRead's first row shows.
        const QSizeF band(280, 25);
        const QSizeF a4(210, 297);
        // US Letter, 8.5 x 11 inches: 8.5 x 25.4 = 215.9 and 11 x 25.4 = 279.4.
        const QSizeF letter(215.9, 279.4);
        // The band's own strip on any paper; the grid is for the labels.
        QTest::newRow("wristband, Code 128")
            << Document::Wristband << Symbology::Code128 << QPageSize::A4 << band << 3 << 8 << band;
        QTest::newRow("wristband, DataMatrix")
            << Document::Wristband << Symbology::DataMatrix << QPageSize::Letter << band << 3 << 8 << band;
        // A band size other than the default shows the page follows the settings; for band rows
        // the page always equals the band, whatever the paper.
        QTest::newRow("shorter, wider wristband")
            << Document::Wristband << Symbology::Code128 << QPageSize::A4 << QSizeF(200, 30) << 3 << 8
            << QSizeF(200, 30);
        QTest::newRow("labels, A4, Code 128")
            << Document::Labels << Symbology::Code128 << QPageSize::A4 << band << 3 << 8 << a4;
        QTest::newRow("labels, A4, DataMatrix")
            << Document::Labels << Symbology::DataMatrix << QPageSize::A4 << band << 3 << 8 << a4;
        QTest::newRow("labels, Letter, Code 128")
            << Document::Labels << Symbology::Code128 << QPageSize::Letter << band << 3 << 8 << letter;
        QTest::newRow("labels, Letter, DataMatrix")
            << Document::Labels << Symbology::DataMatrix << QPageSize::Letter << band << 3 << 8 << letter;
        // The grid comes from the settings too: 2 x 5 means 10 codes expected rather than 24.
        QTest::newRow("labels, Letter, 2 x 5 grid")
            << Document::Labels << Symbology::Code128 << QPageSize::Letter << band << 2 << 5 << letter;
    }
    void everyCodeReadsAsTheAdmission()
    {
        QFETCH(Document, document);
        QFETCH(Symbology, symbology);
        QFETCH(QPageSize::PageSizeId, paper);
        QFETCH(QSizeF, band);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QSizeF, page);
        // Every row writes the same file name, so each row overwrites the last row's PDF.
        const QString pdf = m_dir.filePath(u"printout.pdf"_s);
        const LabelSettings settings{
            .symbology = symbology, .wristbandMillimetres = band, .columns = columns, .rows = rows};

        writePdf(pdf, printout(document, settings), QPageSize(paper));

        // Each half of the band, after its clasp end, and each label holds one code.
        const bool isBand = document == Document::Wristband;
        // Band: skip 15 mm at the left, then two cells side by side in one row. Labels: a 10 mm
        // margin all round, split into columns x rows cells; on A4 with 3 x 8 that is 190/3 ≈ 63.3
        // by 277/8 ≈ 34.6 mm per cell, 24 cells.
        const testsupport::PrintedGrid grid{isBand ? QMarginsF(15, 0, 0, 0) : QMarginsF(10, 10, 10, 10),
                                            isBand ? 2 : columns, isBand ? 1 : rows};
        const QStringList read = testsupport::decodedCodes(pdf, symbology, grid);
        // QList(n, value) holds n copies, so each cell must read exactly one code, and that code
        // must be the admission number.
        QCOMPARE(read, QStringList(QList<QString>(grid.columns * grid.rows, Patient.idNum)));
        // A decoder reads one code per cell; the printed numbers show every label's own.
        const QString text = testsupport::run(u"pdftotext"_s, {pdf, u"-"_s});
        // "-" makes pdftotext write to standard output, which run returns; the printed number must
        // appear once per cell.
        QCOMPARE(text.count(u"Adm. No. 2612005"_s), grid.columns * grid.rows);
        // pdfinfo reports points; an A4 page of 595.28 x 841.89 pt comes to about 210.0 x 297.0
        // mm, so 0.5 mm of slack covers the rounding in the conversion.
        const QSizeF printed = testsupport::pageSizeMillimetres(pdf);
        QVERIFY2(qAbs(printed.width() - page.width()) < 0.5 && qAbs(printed.height() - page.height()) < 0.5,
                 qPrintable(u"%1 x %2 mm"_s.arg(printed.width()).arg(printed.height())));
    }

    // The document opens in the report viewer, whose Save as PDF writes a PDF that scans back.
    void viewerSavesPdf_data()
    {
        QTest::addColumn<Document>("document");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<testsupport::PrintedGrid>("grid");
        // The caption is the viewer's title, and it must also start the file name the viewer
        // suggests.
        QTest::addColumn<bool>("paperChosen"); // whether the viewer offers A4 and Letter
        QTest::newRow("labels") << Document::Labels << u"Patient Labels"_s
                                << testsupport::PrintedGrid{QMarginsF(10, 10, 10, 10), 3, 8} << true;
        QTest::newRow("wristband") << Document::Wristband << u"Wristband"_s
                                   << testsupport::PrintedGrid{QMarginsF(15, 0, 0, 0), 2, 1} << false;
    }
    void viewerSavesPdf()
    {
        QFETCH(Document, document);
        QFETCH(QString, caption);
        QFETCH(testsupport::PrintedGrid, grid);
        QFETCH(bool, paperChosen);
        const QString chosen = m_dir.filePath(u"saved.pdf"_s);
        QString suggested;
        // The scripted save dialog records the path the viewer suggests and answers with chosen,
        // so the PDF lands in the test directory.
        platform::PrintDialogs::setSavePdfAnswer([&](const QString& path) {
            suggested = path;
            return chosen;
        });
        QStringList captions;
        // Starts opposite to the expected value, so the check passes only if a combo box with the
        // Paper tooltip is found and its visibility matches: shown for labels, hidden for the
        // wristband.
        bool paperShown = !paperChosen;
        // Runs on the modal viewer: records its caption, then triggers Save as PDF, matched by the
        // action text including its & access marker.
        reporttest::answerModal(captions, [&](QWidget* viewer) {
            for (const QComboBox* box : viewer->findChildren<QComboBox*>())
                if (box->toolTip() == u"Paper"_s)
                    paperShown = box->isVisibleTo(viewer);
            for (QAction* action : viewer->findChildren<QAction*>())
                if (action->text() == u"Save as &PDF..."_s)
                    action->trigger();
        });

        // Default settings; the decode below expects Code 128 in the grid given by the row.
        print(nullptr, printout(document, LabelSettings{}));

        // Exactly one modal window opened, and its caption matched the document.
        QCOMPARE(captions, QStringList{caption});
        QCOMPARE(paperShown, paperChosen);
        // For example "Patient Labels 2612005" must appear somewhere in the suggested path.
        QVERIFY2(suggested.contains(caption + u" 2612005"_s), qPrintable(suggested));
        QCOMPARE(testsupport::decodedCodes(chosen, Symbology::Code128, grid),
                 QStringList(QList<QString>(grid.columns * grid.rows, Patient.idNum)));
        // Once the viewer has closed, no report may be left in objReport.
        QVERIFY2(!reports::objReport, "the viewer kept the report");
    }

    void settingsAreRead_data()
    {
        // Alternating keys and values; a final key with no value is skipped by the loop's i + 1
        // bound.
        QTest::addColumn<QStringList>("written"); // key, value, key, value...
        QTest::addColumn<Symbology>("symbology");
        QTest::addColumn<QSizeF>("band");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("nothing set: Code 128, 280 x 25 mm, 3 x 8")
            << QStringList() << Symbology::Code128 << QSizeF(280, 25) << 3 << 8;
        QTest::newRow("DataMatrix, a child's band, 2 x 6")
            << QStringList{u"Barcode"_s,         u"datamatrix"_s, u"WristbandWidth"_s, u"180"_s,
                           u"WristbandHeight"_s, u"19"_s,         u"LabelColumns"_s,   u"2"_s,
                           u"LabelRows"_s,       u"6"_s}
            << Symbology::DataMatrix << QSizeF(180, 19) << 2 << 6;
        // An unknown symbology, a non-number width and a negative column count each fall back to
        // the default, and keys never written keep theirs.
        QTest::newRow("nonsense keeps the defaults")
            << QStringList{u"Barcode"_s, u"QR"_s, u"WristbandWidth"_s, u"wide"_s, u"LabelColumns"_s, u"-2"_s}
            << Symbology::Code128 << QSizeF(280, 25) << 3 << 8;
    }
    void settingsAreRead()
    {
        QFETCH(QStringList, written);
        QFETCH(Symbology, symbology);
        QFETCH(QSizeF, band);
        QFETCH(int, columns);
        QFETCH(int, rows);
        // Empties the user-scope INI store named admission-record, inside the directory set in
        // initTestCase, so a row never sees an earlier row's keys.
        QSettings(QSettings::IniFormat, QSettings::UserScope, u"admission-record"_s, u"admission-record"_s)
            .clear();
        // Each key goes under the Identification/ group, e.g. Identification/LabelColumns = 2.
        for (qsizetype i = 0; i + 1 < written.size(); i += 2)
            components::SessionSettings::write(u"Identification/"_s + written.at(i), written.at(i + 1));

        const LabelSettings read = LabelSettings::read();

        QCOMPARE(read.symbology, symbology);
        QCOMPARE(read.wristbandMillimetres, band);
        QCOMPARE(read.columns, columns);
        QCOMPARE(read.rows, rows);
    }

private:
    // Holds the settings and every PDF for the whole run.
    QTemporaryDir m_dir;
};

// QTEST_MAIN provides the application object that the widgets and the report viewer need.
QTEST_MAIN(TestIdentificationPrint)
#include "tst_identificationprint.moc"
