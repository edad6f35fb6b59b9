// The printed flowsheet: the Print button previews "Vital Signs Flowsheet" through the
// report engine, with the admission record's patient heading, every taking newest
// first as the window shows it (values outside their range and confirmed values marked,
// the column headings on every page), and the charts as a picture; saved as PDF as the
// other documents are.
// AR_FLOWSHEET_PDF=<file> keeps the PDF for a look.
#include "reports/ReportAccess.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/vitals/VitalsFixture.h"
#include "vitals/widgets/FlowsheetWindow.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using vitalsfixture::Admission;

namespace {

QString pdfPath()
{
    static QTemporaryDir dir;
    return qEnvironmentVariable("AR_FLOWSHEET_PDF", dir.filePath(u"flowsheet.pdf"_s));
}

} // namespace

class tst_FlowsheetPrint final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.makeCurrent(); }
    void cleanupTestCase()
    {
        reports::objReport.reset();
        components::ReleaseComponents();
    }
    void printButtonPreviewsTheDocument();
    void everyPageHasTheHeadings();

private:
    components::Session m_session; // the test's own; its cases give it the components they need
    // Prints the window through its Print button; the PDF's text, pages split by form feeds.
    static QString printed(vitals::FlowsheetWindow& window, QStringList& captions, QStringList& parameters);
};

QString tst_FlowsheetPrint::printed(vitals::FlowsheetWindow& window, QStringList& captions,
                                    QStringList& parameters)
{
    window.show();
    const QString path = pdfPath();
    reporttest::answerModal(captions, [&](QWidget*) {
        for (const reports::ParameterField& field : reports::objReport->ParameterFields())
            parameters << field.CurrentText().left(22);
        reports::objReport->exportPdf(path);
    });
    QTest::mouseClick(window.printButton(), Qt::LeftButton);
    return reporttest::pdfText(path);
}

void tst_FlowsheetPrint::printButtonPreviewsTheDocument()
{
    const QString lastName = reporttest::logInOverDemoHospital(m_session, Admission);
    db::Connection& connection = components::objCurrentUser->sqlconnection();
    vitalsfixture::addTakings(connection, Admission,
                              {{u"1"_s, u"2026-12-11 08:00:00.000"_s, u"120/80"_s, u"37.0"_s, u"80"_s,
                                u"18"_s, u"97"_s, u"N1001"_s},
                               {u"2"_s, u"2026-12-11 14:00:00.000"_s, u"125 sitting"_s, u"38.2 axil"_s,
                                u"96"_s, u"22"_s, u"95"_s, u"N1002"_s},
                               {u"10"_s, u"2026-12-12 08:00:00.000"_s, u"210/120"_s, u"41.5"_s, u"130"_s,
                                u"24"_s, u"90"_s, u"N1003"_s}});
    // Taking 10's pulse was confirmed outside its range.
    connection.execute(u"INSERT INTO Station..tbNurseVitalSignConfirmation (IDNum, Marker, VitalSign, "
                       u"ConfirmedValue, RuleName, Bound, PreviousValue, EmployeeCode, ConfirmedAt) "
                       u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {Admission, u"10"_s, u"PulseRate"_s, u"130"_s, u"range"_s, u"50-110"_s, QString(),
                        u"N1003"_s, u"2026-12-12T07:58:00Z"_s});
    vitals::FlowsheetWindow window(connection, {.idNum = Admission, .name = lastName, .room = u"301"_s});
    QStringList captions;
    QStringList parameters;
    const QString text = printed(window, captions, parameters).simplified();

    QCOMPARE(captions, QStringList{u"Vital Signs Flowsheet"_s});
    QCOMPARE(parameters.mid(0, 2), (QStringList{Admission, u"data:image/png;base64,"_s}));
    // The values outside their range as the window marks them, with who confirmed one.
    QVERIFY2(text.contains(u"130 ✓"_s), qPrintable(text));
    QVERIFY2(text.contains(u"130 confirmed by Ramos, Ana"_s), qPrintable(text));
    QVERIFY2(text.contains(u"(outside 50-110)"_s), qPrintable(text));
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
    images.start(u"pdfimages"_s, {u"-list"_s, pdfPath()});
    QVERIFY(images.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join(u'\n'))); // two heading lines, then one per image
}

// A long stay runs over pages: each page's part of the table keeps its column headings.
void tst_FlowsheetPrint::everyPageHasTheHeadings()
{
    const QString lastName = reporttest::logInOverDemoHospital(m_session, Admission);
    db::Connection& connection = components::objCurrentUser->sqlconnection();
    QList<vitalsfixture::Row> rows;
    for (int marker = 1; marker <= 90; ++marker)
        rows.append({QString::number(marker),
                     QDateTime(QDate(2026, 12, 1), QTime(6, 0))
                         .addSecs(marker * 4 * 3600)
                         .toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s),
                     u"120/80"_s, u"37.0"_s, u"80"_s, u"18"_s, u"97"_s, u"N1001"_s});
    vitalsfixture::addTakings(connection, Admission, rows);
    vitals::FlowsheetWindow window(connection, {.idNum = Admission, .name = lastName, .room = u"301"_s});
    QStringList captions;
    QStringList parameters;
    const QStringList pages = printed(window, captions, parameters).split(u'\f', Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    // Every page past the charts' shows takings under the headings.
    for (qsizetype page = 1; page < pages.size(); ++page) {
        const QString text = pages[page].simplified();
        if (!text.contains(u"120/80"_s))
            continue;
        QVERIFY2(text.contains(u"DATE AND TIME NURSE BP (mmHg)"_s),
                 qPrintable(u"page %1: %2"_s.arg(page + 1).arg(text.left(300))));
    }
}

QTEST_MAIN(tst_FlowsheetPrint)
#include "tst_flowsheetprint.moc"
