// The printed flowsheet: the Print button previews "Vital Signs Flowsheet" through the
// report engine, with the admission record's patient heading, every taking newest
// first, and the charts as a picture; saved as PDF as the other documents are.
// AR_FLOWSHEET_PDF=<file> keeps the PDF for a look.
#include "reports/ReportAccess.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/vitals/VitalsFixture.h"
#include "vitals/FlowsheetWindow.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using vitalsfixture::Admission;

class tst_FlowsheetPrint final : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase()
    {
        reports::objReport.reset();
        components::ReleaseComponents();
    }
    void printButtonPreviewsTheDocument();
};

void tst_FlowsheetPrint::printButtonPreviewsTheDocument()
{
    const QString lastName = reporttest::logInOverDemoHospital(Admission);
    db::Connection& connection = components::objCurrentUser->sqlconnection();
    vitalsfixture::addTakings(connection, Admission,
                              {{u"1"_s, u"2026-12-11 08:00:00.000"_s, u"120/80"_s, u"37.0"_s, u"80"_s,
                                u"18"_s, u"97"_s, u"N1001"_s},
                               {u"2"_s, u"2026-12-11 14:00:00.000"_s, u"125 sitting"_s, u"38.2 axil"_s,
                                u"96"_s, u"22"_s, u"95"_s, u"N1002"_s},
                               {u"10"_s, u"2026-12-12 08:00:00.000"_s, u"210/120"_s, u"41.5"_s, u"130"_s,
                                u"24"_s, u"90"_s, u"N1003"_s}});
    vitals::FlowsheetWindow window(connection, {.idNum = Admission, .name = lastName, .room = u"301"_s});
    window.show();

    static QTemporaryDir dir;
    const QString path = qEnvironmentVariable("AR_FLOWSHEET_PDF", dir.filePath(u"flowsheet.pdf"_s));
    QStringList captions;
    QStringList parameters;
    reporttest::answerModal(captions, [&](QWidget*) {
        for (const reports::ParameterField& field : reports::objReport->ParameterFields())
            parameters << field.CurrentText().left(22);
        reports::objReport->exportPdf(path);
    });
    QTest::mouseClick(window.printButton(), Qt::LeftButton);

    QCOMPARE(captions, QStringList{u"Vital Signs Flowsheet"_s});
    QCOMPARE(parameters, (QStringList{Admission, u"data:image/png;base64,"_s}));
    const QString text = reporttest::pdfText(path).simplified();
    QVERIFY2(text.contains(u"VITAL SIGNS FLOWSHEET"_s), qPrintable(text));
    QVERIFY2(text.contains(lastName.toUpper()) || text.contains(lastName), qPrintable(text));
    // Newest first by the Marker as a number; values as stored; the nurse by name.
    const qsizetype newest = text.indexOf(u"210/120"_s);
    const qsizetype oneBox = text.indexOf(u"125 sitting"_s);
    const qsizetype first = text.indexOf(u"120/80"_s);
    QVERIFY2(newest >= 0 && oneBox > newest && first > oneBox, qPrintable(text));
    QVERIFY(text.contains(u"38.2 axil"_s));
    QVERIFY(text.contains(u"Ramos, Ana"_s));
    // The charts went onto the page as a picture.
    QProcess images;
    images.start(u"pdfimages"_s, {u"-list"_s, path});
    QVERIFY(images.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join(u'\n'))); // two heading lines, then one per image
}

QTEST_MAIN(tst_FlowsheetPrint)
#include "tst_flowsheetprint.moc"
