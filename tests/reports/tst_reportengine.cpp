/*
 * Tests how reports::PrepareReport loads report files from the fixtures folder and how
 * reports::ShowReport previews them or prints them directly. The cases cover parameter values
 * bound by position, each table logging on with the session user's server and database, broken
 * files being refused, and failing tables. Each case reads and changes the global
 * reports::objReport. init builds a fresh session whose RecordingCurrentUser sits on a new SQLite
 * demo database and records the calls made on it. cleanup drops the report, releases components
 * and clears the report user setting, so one case does not carry over into the next.
 */
#include "components/Session.h"
#include "components/SessionSettings.h"
#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"
#include "reports/ReportAccess.h"
#include "reports/ReportViewerControl.h"
#include "reports/frmReportViewer.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Joins the fixture name onto the AR_REPORT_FIXTURES directory that the build defines.
QString fixture(const char* name)
{
    return QDir(QStringLiteral(AR_REPORT_FIXTURES)).filePath(QString::fromUtf8(name));
}

QStringList currentValues()
{
    QStringList values;
    for (const reports::ParameterField& field : reports::objReport->ParameterFields())
        values << (field.HasCurrentValue() ? field.CurrentText() : u"<none>"_s);
    return values;
}

} // namespace

class TestReportEngine final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void parameterValuesGoByPosition_data();
    void parameterValuesGoByPosition();
    void everyTableLogsOnWithTheSession_data();
    void everyTableLogsOnWithTheSession();
    void logOnUserComesFromTheSetting();
    void brokenReportFileIsRefused_data();
    void brokenReportFileIsRefused();
    void failingTableShowsNoPreview();
    void directPrintWithoutPrinterSavesPdf();
    void previewShowsTheReportAndReleasesIt();

private:
    // Not owned: the session owns the user, and init sets this pointer again for each case.
    reporttest::RecordingCurrentUser* m_user = nullptr;
    components::Session m_session; // the test's own; its cases give it the components they need
};

void TestReportEngine::init()
{
    m_session.makeCurrent();
    // The log-on user setting is written in a test location, never in the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    // Message boxes are scripted and recorded rather than shown. reset clears the record, so
    // takeShown in a case sees only the messages that case caused.
    platform::MsgBox::setScripted(true);
    platform::MsgBox::reset();
    // A new user object for each case means its list of recorded calls starts empty.
    auto user = std::make_unique<reporttest::RecordingCurrentUser>(
        testsupport::freshDatabase(db::Engine::SQLite, testsupport::Content::Demo));
    m_user = user.get();
    m_session.setCurrentUser(std::move(user));
}

void TestReportEngine::cleanup()
{
    // objReport is global and outlives a case, so it is dropped here before the next case compares
    // it or expects it empty.
    reports::objReport.reset();
    components::ReleaseComponents();
    // Clears the user id that logOnUserComesFromTheSetting writes, so the other cases log on as
    // "sa".
    components::SessionSettings::write(components::ReportUserIdKey, {});
}

void TestReportEngine::parameterValuesGoByPosition_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("expected");
    // Values go to fields by position: extra values are dropped, and fields past the last value
    // get none.
    QTest::newRow("no fields, values ignored")
        << fixture("no-parameters.rpt") << QVariantList{u"a"_s, u"b"_s} << QStringList{};
    QTest::newRow("fewer values than fields")
        << fixture("three-parameters.rpt") << QVariantList{u"a"_s, u"b"_s}
        << QStringList{u"a"_s, u"b"_s, u"<none>"_s};
    QTest::newRow("more values than fields")
        << fixture("three-parameters.rpt") << QVariantList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}
        << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("no values at all") << fixture("three-parameters.rpt") << QVariantList{}
                                      << QStringList{u"<none>"_s, u"<none>"_s, u"<none>"_s};
    // Whitespace, a null string and a quote reach the fields unchanged.
    QTest::newRow("values kept as given")
        << fixture("three-parameters.rpt") << QVariantList{u"  Single "_s, QString(), u"x'y"_s}
        << QStringList{u"  Single "_s, QString(), u"x'y"_s};
}

void TestReportEngine::parameterValuesGoByPosition()
{
    QFETCH(QString, file);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, expected);
    reports::PrepareReport(file, values);
    QVERIFY(reports::objReport);
    QCOMPARE(currentValues(), expected);
    // A field without a value prints as such, never as a neighbour's value.
    if (expected.size() == 3 && expected.last() == u"<none>")
        QVERIFY(reports::objReport->html().contains(u"(none)"_s));
}

void TestReportEngine::everyTableLogsOnWithTheSession_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("three tables") << fixture("three-tables.rpt")
                                  << QStringList{u"patient"_s, u"history"_s, u"takings"_s};
    QTest::newRow("no tables") << fixture("three-parameters.rpt") << QStringList{};
}

void TestReportEngine::everyTableLogsOnWithTheSession()
{
    QFETCH(QString, file);
    QFETCH(QStringList, tables);
    reports::PrepareReport(file, {u"2612003"_s});

    // Each table asks the user for ServerName, Database and ServerPassword, in that order. Three
    // tables give nine calls; a report with no tables gives none.
    QStringList expectedCalls;
    for (qsizetype i = 0; i < tables.size(); ++i)
        expectedCalls << u"ServerName"_s << u"Database"_s << u"ServerPassword"_s;
    QCOMPARE(m_user->calls, expectedCalls);

    const auto& logged = reports::objReport->Database().Tables();
    QCOMPARE(qsizetype(logged.size()), tables.size());
    for (size_t i = 0; i < logged.size(); ++i) {
        QCOMPARE(logged[i].Name(), tables[i]);
        QVERIFY(logged[i].IsLoggedOn());
        QCOMPARE(logged[i].LogOnServerName(), m_user->server);
        QCOMPARE(logged[i].LogOnDatabaseName(), m_user->database);
        // "sa" is the log-on id used while no report user setting is stored.
        QCOMPARE(logged[i].LogOnUserId(), u"sa"_s);
    }
    // The logged-on tables read the session's database with the value bound.
    const QString html = reports::objReport->html();
    // The password the user handed over is never printed in the report.
    QVERIFY(!html.contains(m_user->password));
    if (!tables.isEmpty()) {
        // The expected patient number and diagnosis are read from the session's own database for
        // the same ID, so the checks follow the demo data.
        const db::RecordSet rs =
            m_user->sqlconnection().query(u"SELECT p.HospNum, h.AdmDiagnosis FROM Patient_Data..tbpatient p "
                                          u"JOIN Patient_Data..tbpatienthistory h "
                                          u"ON h.IDNum = p.IDNum WHERE p.IDNum = ?"_s,
                                          {u"2612003"_s});
        QVERIFY(html.contains(u"Patient "_s + rs.text(0, u"HospNum")));
        // The diagnosis is compared HTML-escaped, the form it takes in the report's HTML.
        QVERIFY(html.contains(u"Diagnosis "_s + rs.text(0, u"AdmDiagnosis").toHtmlEscaped()));
        QVERIFY(html.contains(u"Takings: 1 2 3"_s));
    }
}

void TestReportEngine::logOnUserComesFromTheSetting()
{
    components::SessionSettings::write(components::ReportUserIdKey, u"report_reader"_s);
    reports::PrepareReport(fixture("three-tables.rpt"), {u"2612001"_s});
    const auto& tables = reports::objReport->Database().Tables();
    QCOMPARE(qsizetype(tables.size()), 3); // a report without tables would check nothing
    for (const reports::ReportTable& table : tables)
        QCOMPARE(table.LogOnUserId(), u"report_reader"_s);
}

void TestReportEngine::brokenReportFileIsRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("missing") << fixture("no-such-report.rpt") << u"no-such-report.rpt"_s;
    QTest::newRow("template does not parse") << fixture("unclosed-section.rpt") << u"layout does not parse"_s;
    QTest::newRow("binds an undeclared parameter") << fixture("unknown-binding.rpt") << u"HospNum"_s;
    QTest::newRow("no layout") << fixture("no-layout.rpt") << u"no [layout]"_s;
    QTest::newRow("unknown key") << fixture("unknown-key.rpt") << u"line 3"_s;
}

void TestReportEngine::brokenReportFileIsRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, mentions);
    // A valid report is prepared first, so the case can show that a refused file leaves the
    // earlier report in place.
    reports::PrepareReport(fixture("no-parameters.rpt"), {});
    const reports::Report* earlier = reports::objReport.get();
    try {
        reports::PrepareReport(file, {u"2612001"_s});
        QFAIL("the report file was accepted");
    } catch (const platform::AppError& e) {
        QVERIFY2(e.description().contains(mentions), qPrintable(e.description()));
    }
    QCOMPARE(reports::objReport.get(), earlier);
    // A refused file leads to no log-on calls on the user.
    QVERIFY(m_user->calls.isEmpty());
}

void TestReportEngine::failingTableShowsNoPreview()
{
    reports::PrepareReport(fixture("failing-table.rpt"), {u"2612001"_s});
    try {
        // The third argument is false here, which opens a preview;
        // directPrintWithoutPrinterSavesPdf passes true. The table's failure must surface as an
        // AppError before any viewer window appears.
        reports::ShowReport(false, u"Broken"_s, false);
        QFAIL("the preview opened");
    } catch (const platform::AppError& e) {
        QVERIFY2(e.description().contains(u"missing"_s), qPrintable(e.description()));
    }
    // No report viewer may be left among the top-level windows after the failure.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](QWidget* w) { return qobject_cast<reports::frmReportViewer*>(w) != nullptr; }));
}

void TestReportEngine::directPrintWithoutPrinterSavesPdf()
{
    // The case runs only where no default printer exists.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a printer is installed here; this covers the machine without one");
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // HOME and XDG_CONFIG_HOME point at the temporary directory, so the saved PDF lands in its
    // Documents folder and nowhere else.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    reports::PrepareReport(fixture("three-tables.rpt"), {u"2612003"_s});
    reports::ShowReport(false, u"ignored"_s, true);
    qputenv("HOME", oldHome);

    // A direct print releases the prepared report.
    QVERIFY(!reports::objReport);
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    // Exactly one message is shown, and it names the path of the single PDF written.
    QCOMPARE(shown.size(), 1);
    const QStringList pdfs = QDir(home.filePath(u"Documents"_s)).entryList({u"*.pdf"_s}, QDir::Files);
    QCOMPARE(pdfs.size(), 1);
    const QString path = QDir(home.filePath(u"Documents"_s)).filePath(pdfs.first());
    QVERIFY2(shown.first().text.contains(path), qPrintable(shown.first().text));
    const QString hospNum =
        m_user->sqlconnection()
            .query(u"SELECT HospNum FROM Patient_Data..tbpatient WHERE IDNum = ?"_s, {u"2612003"_s})
            .text(0, u"HospNum");
    // The patient number is read from the database and looked for in the PDF's text.
    QVERIFY(reporttest::pdfText(path).contains(u"Patient "_s + hospNum));
}

void TestReportEngine::previewShowsTheReportAndReleasesIt()
{
    reports::PrepareReport(fixture("three-tables.rpt"), {u"2612003"_s});
    QStringList seen;
    bool checked = false;
    // The callback receives the modal window that ShowReport opens. The title is collected in
    // seen. A failed QVERIFY inside the callback only returns from it, so checked stays false and
    // the case fails later.
    reporttest::answerModal(seen, [&checked](QWidget* modal) {
        auto* viewer = qobject_cast<reports::frmReportViewer*>(modal);
        QVERIFY(viewer);
        reports::ReportViewerControl* control = viewer->ReportViewer1();
        // The viewer control fills the window; this is checked again after a resize and after
        // minimizing and restoring.
        QCOMPARE(control->geometry(), viewer->rect());
        QCOMPARE(control->zoomPercent(), 100);
        QVERIFY(!control->groupTreeVisible());
        QVERIFY(control->printButtonEnabled());
        QVERIFY(control->pageCount() >= 1);
        // The page opens at its top, where the hospital's heading stands.
        const auto* view = control->findChild<QGraphicsView*>();
        QVERIFY(view);
        QVERIFY(view->verticalScrollBar()->maximum() > view->verticalScrollBar()->minimum());
        // QTRY_COMPARE waits, because the scroll position may settle only after pending events.
        QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
        viewer->resize(viewer->width() + 123, viewer->height() - 45);
        QCOMPARE(control->geometry(), viewer->rect());
        // Fitted to the width, the zoom box says the zoom the page is shown at.
        const auto actions = control->findChildren<QAction*>();
        const auto fit = std::find_if(actions.begin(), actions.end(),
                                      [](const QAction* a) { return a->text() == u"Fit width"_s; });
        QVERIFY(fit != actions.end());
        (*fit)->trigger();
        const auto boxes = control->findChildren<QComboBox*>();
        const auto zoom = std::find_if(boxes.begin(), boxes.end(),
                                       [](const QComboBox* box) { return box->toolTip() == u"Zoom"_s; });
        QVERIFY(zoom != boxes.end());
        const QComboBox* zoomBox = *zoom;
        QVERIFY(control->zoomPercent() != 100);
        // When the fitted zoom is not one of the box's items, no item is current and the
        // placeholder text carries the zoom. At 87 percent, for example, the box must read "87 %".
        QCOMPARE(zoomBox->currentIndex() < 0 ? zoomBox->placeholderText() : zoomBox->currentText(),
                 u"%1 %"_s.arg(control->zoomPercent()));
        viewer->showMinimized();
        viewer->showNormal();
        QCOMPARE(control->geometry(), viewer->rect());
        QVERIFY(reports::objReport); // held while the preview is open
        // "Save as PDF" writes the document the preview shows.
        const QTemporaryDir out;
        const QString pdf = QDir(out.path()).filePath(u"saved.pdf"_s);
        control->savePdf(pdf);
        // The saved PDF holds the takings line from the report.
        QVERIFY(reporttest::pdfText(pdf).contains(u"Takings: 1 2 3"_s));
        checked = true;
    });
    reports::ShowReport(false, u"Admission Record"_s, false);
    // The modal was opened once, under the caption passed to ShowReport.
    QCOMPARE(seen, QStringList{u"Admission Record"_s});
    QVERIFY(checked);
    // The report is released once the preview closes.
    QVERIFY(!reports::objReport);
}

// QTEST_MAIN provides main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
