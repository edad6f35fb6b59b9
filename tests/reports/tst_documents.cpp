/*
 * Drives the hospital's printed documents end to end against fresh demo databases on both engines
 * and checks the PDFs they produce as text or as positioned words. Each case calls start() for a
 * session with a runtime-role user and a fake patient search, then writes its own rows through the
 * owner connection. printThrough() and answerModal() catch the preview while it is modal, read the
 * parameter values handed to the report and export it on the chosen paper, and pagesOf(), find()
 * and footerLine() turn the PDF back into pages, offsets and footer words. init() and cleanup()
 * reset the shared report, components and message boxes around every case.
 */
#include "components/Session.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/PrintDialogs.h"
#include "reports/AdmissionPrinting.h"
#include "reports/ReportAccess.h"
#include "reports/ReportViewerControl.h"
#include "reports/frmReportViewer.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/PdfWords.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pages of a PDF's text; pdftotext ends every page with a form feed.
QStringList pagesOf(const QString& text)
{
    // Splitting "a\fb\f" gives ["a", "b", ""]; the blank piece after the final form feed is
    // dropped, so two pages remain, and an empty text yields no pages at all.
    QStringList pages = text.split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Runs one print operation; while its preview is open, saves the report as a PDF on
// `paper` and notes the parameter values it was given.
struct Printed
{
    // Text of each page of the exported PDF, split by pagesOf().
    QStringList pages;
    // CurrentText() of every parameter field, in the report's own order, taken while the preview
    // was open.
    QStringList values;
    // Captions of the modal windows answerModal() saw, so a case can check exactly one preview
    // opened.
    QStringList captions;
};

Printed printThrough(const std::function<void()>& print, QPageSize::PageSizeId paper)
{
    // Static, so the folder lives for the whole run and every call overwrites the same
    // document.pdf; the previous result must already be read.
    static QTemporaryDir dir;
    const QString path = dir.filePath(u"document.pdf"_s);
    Printed printed;
    // The callback runs only while the preview is up, which is the one time objReport holds the
    // prepared report; values are read before the export.
    reporttest::answerModal(printed.captions, [&](QWidget*) {
        for (const reports::ParameterField& field : reports::objReport->ParameterFields())
            printed.values << field.CurrentText();
        reports::objReport->exportPdf(path, QPageSize(paper));
    });
    // The print call returns only after the modal callback has exported the PDF, so the file is
    // complete when it is read below.
    print();
    printed.pages = pagesOf(reporttest::pdfText(path));
    return printed;
}

// Where `text` first appears, as (page, offset); (-1, -1) when absent. Blanks are
// compared loosely because the layout may break or pad a line.
std::pair<int, qsizetype> find(const QStringList& pages, const QString& text)
{
    for (int p = 0; p < pages.size(); ++p) {
        // Both sides are simplified, so offsets count in the simplified page text and are
        // comparable only within one page; a search text broken across lines by the layout still
        // matches.
        const qsizetype at = pages[p].simplified().indexOf(text.simplified());
        if (at >= 0)
            return {p, at};
    }
    return {-1, -1};
}

// The admission record of one admission saved as an A4 PDF without the preview.
QString exportAdmissionRecord(const QString& id)
{
    // Static for the same reason as in printThrough(): one record.pdf, overwritten by each call.
    static QTemporaryDir dir;
    const QString path = dir.filePath(u"record.pdf"_s);
    reports::PrepareReport(reports::programFolder() + u"/NewClaimForm3_Front.rpt"_s, {id});
    // No paper is given, so the report's default page is used.
    reports::objReport->exportPdf(path);
    // Releasing the report here leaves objReport empty, as it is after a printed preview, before
    // the next export or cleanup().
    reports::objReport.reset();
    return path;
}

// The words of a page's footer, left to right: the line of its last "Page" word.
QList<testsupport::PdfWord> footerLine(const QList<testsupport::PdfWord>& words)
{
    // Searching from the back finds the footer's "Page" even when the body text holds the word
    // earlier.
    const auto page = std::find_if(words.rbegin(), words.rend(),
                                   [](const testsupport::PdfWord& w) { return w.text == u"Page"; });
    if (page == words.rend())
        return {};
    QList<testsupport::PdfWord> line;
    // Words whose tops lie within half a point of that "Page" word share its baseline and so form
    // the footer line.
    for (const testsupport::PdfWord& w : words)
        if (qAbs(w.box.top() - page->box.top()) < 0.5)
            line.append(w);
    // The PDF's word order need not be visual, so the line is sorted by left edge.
    std::sort(line.begin(), line.end(),
              [](const auto& a, const auto& b) { return a.box.left() < b.box.left(); });
    return line;
}

// Texts of the words joined by single spaces, for comparing a footer line as a string.
QString joined(const QList<testsupport::PdfWord>& words)
{
    QStringList texts;
    for (const testsupport::PdfWord& w : words)
        texts << w.text;
    return texts.join(u' ');
}

// Adds four rows, sqlite/A4, postgres/A4, sqlite/Letter and postgres/Letter, each carrying the
// engine and the paper id.
void addPaperRows()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    const std::pair<const char*, QPageSize::PageSizeId> papers[] = {{"A4", QPageSize::A4},
                                                                    {"Letter", QPageSize::Letter}};
    for (const auto& [name, id] : papers) {
        QTest::newRow((QByteArray("sqlite/") + name).constData()) << db::Engine::SQLite << id;
        QTest::newRow((QByteArray("postgres/") + name).constData()) << db::Engine::PostgreSQL << id;
    }
}

} // namespace

class TestDocuments final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void admissionRecordPrintsWhatTheNurseEntered_data() { addPaperRows(); }
    void admissionRecordPrintsWhatTheNurseEntered();
    void longCourseFlowsOntoMorePages_data();
    void longCourseFlowsOntoMorePages();
    void dischargeSummaryCarriesTheSixValues_data() { addPaperRows(); }
    void dischargeSummaryCarriesTheSixValues();
    void initialCapitalForm_data();
    void initialCapitalForm();
    void footerShowsTheNameAsTyped_data();
    void footerShowsTheNameAsTyped();
    // The comma operator runs both helpers: the engine column first, then its rows.
    void headingStaysWithWhatFollows_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void headingStaysWithWhatFollows();
    void saveAsPdfSuggestsDocumentAdmissionAndDate_data();
    void saveAsPdfSuggestsDocumentAdmissionAndDate();

private:
    // The documents read as the hospital's runtime role; the connection returned is the
    // tables' owner's, for the test's own data.
    db::Connection& start(db::Engine engine);
    // Owner connection from start(); reset in cleanup() after the report and components are
    // released.
    std::unique_ptr<db::Connection> m_owner;
    components::Session m_session; // the test's own; its cases give it the components they need
};

void TestDocuments::init()
{
    // Each case works in its own session, made current before anything reaches for the current
    // user or patient search.
    m_session.makeCurrent();
    // Scripted message boxes are cleared before every case, so no answer or record carries over
    // from an earlier one.
    platform::MsgBox::setScripted(true);
    platform::MsgBox::reset();
}

void TestDocuments::cleanup()
{
    // The report goes first, then the components it may have used, then the owner connection.
    reports::objReport.reset();
    components::ReleaseComponents();
    m_owner.reset();
}

db::Connection& TestDocuments::start(db::Engine engine)
{
    // The recording user wraps a freshly built demo database opened with the runtime role, so the
    // documents read through that role only.
    m_session.setCurrentUser(std::make_unique<reporttest::RecordingCurrentUser>(
        testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime)));
    m_session.setPatientSearch(std::make_unique<reporttest::FakePatientSearch>());
    // A second connection as the tables' owner, so cases can change rows the runtime role may not;
    // the returned reference is valid until cleanup().
    m_owner = testsupport::ownerConnection();
    return *m_owner;
}

void TestDocuments::admissionRecordPrintsWhatTheNurseEntered()
{
    QFETCH(db::Engine, engine);
    QFETCH(QPageSize::PageSizeId, paper);
    AR_REQUIRE_ENGINE(engine);
    db::Connection& c = start(engine);
    // Tails of the takings' pressures: t = 9 gives "1" + "09" + "/80" = "109/80", t = 10 gives
    // "110/80".
    const QString id = u"2612005"_s;
    // Ten takings: the latest is Marker "10", which sorts before "9" as a text.
    for (int t = 1; t <= 10; ++t)
        c.executeNamed(u"UpdateVitalSigns",
                       {id, u"1"_s + QString::number(t).rightJustified(2, u'0') + u"/80"_s, u"37.0"_s,
                        u"80"_s, u"18"_s, u"N1001"_s, u"98"_s});

    // The latest taking's score and the response to it, as the admission window hands them over.
    const reports::ScoreOnRecord score{
        u"NEWS2 6, medium risk, monitoring hourly"_s,
        u"NEWS2 6 (medium): Escalated to: doctor – <b>Dr Lim</b> informed, by Reyes, Maria on 13 Dec 2026 12:00"_s};
    // The id is padded with blanks; the expected values below hold it bare, so the print call
    // trims it before it reaches the report.
    const Printed printed =
        printThrough([&] { reports::PrintAdmissionRecord(nullptr, u"  "_s + id + u" "_s, score); }, paper);
    QCOMPARE(printed.captions, QStringList{u"Admission Record"_s});
    // The score and its response go to the report unchanged, as the second and third parameters.
    QCOMPARE(printed.values, (QStringList{id, score.score, score.responses}));
    const QStringList& pages = printed.pages;
    QVERIFY(!pages.isEmpty());

    const db::RecordSet patient = c.query(u"SELECT m.LastName, m.FirstName, p.HospNum FROM "
                                          u"Patient_Data..tbpatient p JOIN Patient_Data..tbmaster m "
                                          u"ON m.HospNum = p.HospNum WHERE p.IDNum = ?"_s,
                                          {id});
    const db::RecordSet profile = c.query(
        u"SELECT np.*, e.FirstName AS NurseFirst, e.LastName AS NurseLast FROM Station..tbNurseProfile np "
        u"LEFT JOIN Build_File..tbEmployee e ON e.EmployeeCode = np.EmployeeCode WHERE np.IDNum = ?"_s,
        {id});
    // Exactly one nurse profile row, so the text(0, …) reads below are this admission's.
    QCOMPARE(profile.recordCount(), 1);

    // Heading, then the patient block, then the sections in order, all on page one.
    const QString name = patient.text(0, u"LastName") + u", "_s + patient.text(0, u"FirstName");
    const QStringList inOrder{u"TREVA MEDICAL CENTER"_s,
                              u"Qarvel, Ostrane"_s,
                              name,
                              patient.text(0, u"HospNum"),
                              id,
                              u"I. ADMITTING DATA"_s,
                              profile.text(0, u"AdmDiagnosis"),
                              u"II. BRIEF HISTORY"_s,
                              profile.text(0, u"briefhistory"),
                              u"III. PHYSICAL EXAMINATION"_s,
                              profile.text(0, u"PEskin"),
                              profile.text(0, u"PEneurological"),
                              u"IV. VITAL SIGNS"_s,
                              u"110/80"_s,
                              u"Early warning score"_s,
                              score.score,
                              u"Response"_s,
                              score.responses, // as typed, markup and all
                              u"V. GENERAL SURVEY"_s,
                              profile.text(0, u"GeneralSurvey"),
                              u"VI. REMARKS"_s,
                              profile.text(0, u"Others"),
                              u"VII. COURSE IN THE WARD"_s,
                              profile.text(0, u"CourseWard")};
    // Offsets rise strictly along the list, which holds because every entry must be on page one,
    // where offsets share one text.
    qsizetype previous = -1;
    for (const QString& text : inOrder) {
        const auto [page, at] = find(pages, text);
        QVERIFY2(page == 0, qPrintable(u"not on page 1: "_s + text));
        QVERIFY2(at > previous, qPrintable(u"out of order: "_s + text));
        previous = at;
    }
    // Only the latest taking prints; "109/80" from taking nine must not appear anywhere.
    QCOMPARE(find(pages, u"109/80"_s).first, -1); // an earlier taking
    // The nurse who saved the record signs it on the last page.
    const QString nurse = profile.text(0, u"NurseFirst") + u' ' + profile.text(0, u"NurseLast");
    // The signature belongs on the last page, whatever the page count.
    QCOMPARE(find(pages, nurse).first, pages.size() - 1);
    // With N pages the last one must read "Page N of N".
    QVERIFY(pages.last().contains(u"Page %1 of %1"_s.arg(pages.size())));
}

void TestDocuments::longCourseFlowsOntoMorePages_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    // The false rows give 150 days, one per line; the true rows give 900 days joined by spaces
    // into one paragraph.
    QTest::addColumn<bool>("oneParagraph"); // the days wrapped in one paragraph, not a line each
    for (const auto& [engine, engineName] :
         {std::pair{db::Engine::SQLite, "sqlite"}, {db::Engine::PostgreSQL, "postgres"}})
        for (const auto& [paper, paperName] : {std::pair{QPageSize::A4, "A4"}, {QPageSize::Letter, "Letter"}})
            for (const bool oneParagraph : {false, true})
                QTest::newRow(QByteArray(engineName)
                                  .append('/')
                                  .append(paperName)
                                  .append(oneParagraph ? "/one paragraph" : "")
                                  .constData())
                    << engine << paper << oneParagraph;
}

void TestDocuments::longCourseFlowsOntoMorePages()
{
    QFETCH(db::Engine, engine);
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(bool, oneParagraph);
    AR_REQUIRE_ENGINE(engine);
    db::Connection& c = start(engine);
    const QString id = u"2612003"_s;
    QStringList days;
    // In one paragraph a day is one word without a break opportunity ('/', '-', space), so
    // that no wrap or page break falls inside it.
    for (int d = 1; d <= (oneParagraph ? 900 : 150); ++d)
        days << (oneParagraph ? u"Day%1:<b>stable&amp;comfortable."_s
                              : u"Day %1: <b>stable</b> & comfortable."_s)
                    .arg(d);
    // The days overwrite the course in the ward of admission 2612003, the only long section, so it
    // alone drives the page count.
    c.execute(u"UPDATE Station..tbNurseProfile SET CourseWard = ? WHERE IDNum = ?"_s,
              {days.join(oneParagraph ? u' ' : u'\n'), id});

    const QStringList pages =
        printThrough([&] { reports::PrintAdmissionRecord(nullptr, id, {}); }, paper).pages;
    // At least three pages, so the flow is checked across more than one page break.
    QVERIFY(pages.size() >= 3);
    for (int p = 0; p < pages.size(); ++p)
        QVERIFY(pages[p].contains(u"Page %1 of %2"_s.arg(p + 1).arg(pages.size())));
    // Every line arrives, once, in order, and markup typed by the nurse prints as typed.
    const QString whole = pages.join(u'\n').simplified();
    int previousPage = 0;
    // Pages must never go backwards along the days; finding no page (-1) would fail against the 0
    // start.
    for (const QString& day : std::as_const(days)) {
        const auto [page, at] = find(pages, day);
        QVERIFY2(page >= previousPage, qPrintable(day));
        // Exactly one occurrence; "Day 1: " cannot match inside "Day 10: " because the colon
        // follows the number, so a count of 2 means a line printed twice, and the literal "<b>"
        // and "&amp;" show markup printed as typed.
        QVERIFY2(whole.count(day) == 1, qPrintable(u"printed %1 times: "_s.arg(whole.count(day)) + day));
        previousPage = page;
    }
    // The last day ends up on the last page, so nothing trails after the course.
    QCOMPARE(find(pages, days.last()).first, pages.size() - 1);
}

void TestDocuments::dischargeSummaryCarriesTheSixValues()
{
    QFETCH(db::Engine, engine);
    QFETCH(QPageSize::PageSizeId, paper);
    AR_REQUIRE_ENGINE(engine);
    db::Connection& c = start(engine);
    const QString id = u"2612010"_s;
    c.execute(
        u"INSERT INTO Medicare..tbOperationsDone (IDNum, OperationDate, Operation, Surgeon) VALUES (?, ?, ?, ?)"_s,
        {id, u"2026-12-03"_s, u"Open reduction and internal fixation"_s, u"Dr. Paolo Lacson"_s});
    c.execute(
        u"INSERT INTO Medicare..tbDischargeInstruction (IDNum, Instructions, FollowUp) VALUES (?, ?, ?)"_s,
        {id, u"Keep the cast dry."_s, u"Orthopedic clinic in two weeks."_s});
    c.execute(
        u"INSERT INTO Medicare..tbDischargeMedication (IDNum, Medicine, Dosage, Frequency) VALUES (?, ?, ?, ?)"_s,
        {id, u"Celecoxib"_s, u"200 mg capsule"_s, u"once a day after meals"_s});
    // Only the final diagnosis is changed on the history row; the admitting diagnosis read below
    // stays as the demo data has it.
    c.execute(u"update  Patient_Data.dbo.tbPatientHistory set FinalDiagnosis = ? where IDNum = ?"_s,
              {u"Closed fracture, healing"_s, id});
    // Only valid because start() installed a FakePatientSearch; the discharge summary reads these
    // descriptions from it.
    auto& patient =
        static_cast<reporttest::FakePatientSearch&>(*components::objPatientSearch).admission.patient;
    patient.CivilStatus.Description = u" Married "_s;
    patient.Nationality.Description = u"  GERMAN "_s;
    patient.Religion.Description = u"ROMAN CATHOLIC"_s;
    patient.Address.CompleteAddress = u"12 Rizal St., Poblacion, Qarvel "_s;

    const Printed printed =
        printThrough([&] { reports::PrintDischargeSummary(nullptr, u" "_s + id + u"  "_s); }, paper);
    QCOMPARE(printed.captions, QStringList{u"Discharge Summary"_s});
    // Civil status and address pass untouched, nationality and religion are trimmed and put in
    // initial-capital form, the nurse is given as name plus ", RN", and the id arrives trimmed.
    QCOMPARE(printed.values, (QStringList{u" Married "_s, u"German"_s, u"Roman catholic"_s,
                                          u"12 Rizal St., Poblacion, Qarvel "_s, u"Maria Reyes, RN"_s, id}));

    const QStringList& pages = printed.pages;
    const db::RecordSet history = c.query(
        u"SELECT AdmDiagnosis, CourseWard FROM Patient_Data..tbpatienthistory WHERE IDNum = ?"_s, {id});
    const QStringList inOrder{u"TREVA MEDICAL CENTER"_s,
                              u"CLINICAL ABSTRACT / DISCHARGE SUMMARY"_s,
                              id,
                              u"Married"_s,
                              u"German"_s,
                              u"Roman catholic"_s,
                              u"12 Rizal St., Poblacion, Qarvel"_s,
                              history.text(0, u"AdmDiagnosis"),
                              u"Closed fracture, healing"_s,
                              u"Open reduction and internal fixation"_s,
                              u"Keep the cast dry."_s,
                              u"Orthopedic clinic in two weeks."_s,
                              u"Celecoxib"_s,
                              u"once a day after meals"_s,
                              u"Maria Reyes, RN"_s};
    // Order is checked across pages: a later page is always accepted, and on the same page the
    // offset must rise.
    qsizetype previous = -1;
    int previousPage = 0;
    for (const QString& text : inOrder) {
        const auto [page, at] = find(pages, text);
        QVERIFY2(page >= 0, qPrintable(u"missing: "_s + text));
        QVERIFY2(page > previousPage || at > previous, qPrintable(u"out of order: "_s + text));
        previous = at;
        previousPage = page;
    }
    // The whole summary fits on one page on either paper.
    QCOMPARE(pages.size(), 1);
    // After its preview the discharge summary leaves no report behind in objReport.
    QVERIFY(!reports::objReport);
}

void TestDocuments::initialCapitalForm_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("passed");
    // Blanks are trimmed, the first letter kept capital and the rest lowered; only blanks end up
    // as an empty value, like an empty one.
    QTest::newRow("capitals with blanks") << u"  GERMAN "_s << u"German"_s;
    QTest::newRow("several words") << u"ROMAN CATHOLIC"_s << u"Roman catholic"_s;
    QTest::newRow("one character") << u"a"_s << u"A"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only blanks") << u"   "_s << QString();
}

void TestDocuments::initialCapitalForm()
{
    QFETCH(QString, stored);
    QFETCH(QString, passed);
    // The engine makes no difference here, so only SQLite is used.
    start(db::Engine::SQLite);
    auto& patient =
        static_cast<reporttest::FakePatientSearch&>(*components::objPatientSearch).admission.patient;
    patient.Nationality.Description = stored;
    patient.Religion.Description = stored;
    QStringList values;
    QStringList captions;
    // The callback only reads the parameter values; no PDF is exported.
    reporttest::answerModal(captions, [&values](QWidget*) {
        for (const reports::ParameterField& field : reports::objReport->ParameterFields())
            values << field.CurrentText();
    });
    reports::PrintDischargeSummary(nullptr, u"2612001"_s);
    // Six parameters, the second and third being nationality and religion as set above.
    QCOMPARE(values.size(), 6);
    QCOMPARE(values.at(1), passed);
    QCOMPARE(values.at(2), passed);
}

void TestDocuments::footerShowsTheNameAsTyped_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<bool>("fits");
    for (const auto& [engine, suffix] :
         {std::pair{db::Engine::SQLite, "sqlite"}, std::pair{db::Engine::PostgreSQL, "postgres"}}) {
        // Each engine gets a name full of markup characters that fits the footer, and a name too
        // long for it.
        QTest::addRow("%s/markup characters", suffix) << engine << u"Santos & \"Dela Cruz\" <b>"_s << true;
        QTest::addRow("%s/too long for the line", suffix)
            << engine << u"Santos-Dela Cruz y Villanueva de los Reyes Montemayor-Lim"_s << false;
    }
}

void TestDocuments::footerShowsTheNameAsTyped()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, lastName);
    QFETCH(bool, fits);
    AR_REQUIRE_ENGINE(engine);
    db::Connection& c = start(engine);
    const QString id = u"2612005"_s;
    // A long name fills the line also with the first name.
    c.execute(u"UPDATE Patient_Data..tbmaster SET LastName = ?, FirstName = ? WHERE HospNum = "
              u"(SELECT HospNum FROM Patient_Data..tbpatient WHERE IDNum = ?)"_s,
              {lastName, fits ? u"Ana"_s : lastName, id});
    // Eighty course lines push the record onto at least two pages, so every page's footer is
    // checked.
    QStringList days;
    for (int d = 1; d <= 80; ++d)
        days << u"Day %1: stable."_s.arg(d);
    c.execute(u"UPDATE Station..tbNurseProfile SET CourseWard = ? WHERE IDNum = ?"_s, {days.join(u'\n'), id});

    const testsupport::PdfWords pdf = testsupport::readPdfWords(exportAdmissionRecord(id));
    QVERIFY(pdf.pages.size() >= 2);
    for (int p = 0; p < pdf.pages.size(); ++p) {
        const QList<testsupport::PdfWord> line = footerLine(pdf.pages[p]);
        const QString text = joined(line);
        // More than the four words "Page p of N" means the left part of the footer is present.
        QVERIFY2(line.size() > 4, qPrintable(text));
        QVERIFY2(text.endsWith(u"Page %1 of %2"_s.arg(p + 1).arg(pdf.pages.size())), qPrintable(text));
        QVERIFY2(text.startsWith(u"Nurse's Admission Record | "_s), qPrintable(text));
        // A fitting name prints as typed, markup characters included, before its comma.
        if (fits)
            QVERIFY2(text.contains(lastName + u", "_s), qPrintable(text));
        else
            QVERIFY2(text.contains(u'…') && !text.contains(u"Printed"_s), qPrintable(text));
        // The left text ends before "Page" begins.
        const qreal pageLeft = line[line.size() - 4].box.left();
        for (qsizetype w = 0; w < line.size() - 4; ++w)
            QVERIFY2(line[w].box.right() < pageLeft, qPrintable(line[w].text));
    }
}

void TestDocuments::headingStaysWithWhatFollows()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    db::Connection& c = start(engine);
    const QString id = u"2612005"_s;
    // Marker texts give the last three sections a known first line to look for.
    c.execute(u"UPDATE Station..tbNurseProfile SET GeneralSurvey = 'Survey-mark', Others = 'Remarks-mark', "
              u"CourseWard = 'Course-mark' WHERE IDNum = ?"_s,
              {id});
    const std::pair<QString, QString> sections[] = {
        {u"I. ADMITTING DATA"_s, u"Admitting Diagnosis"_s}, {u"II. BRIEF HISTORY"_s, u"History line 1."_s},
        {u"III. PHYSICAL EXAMINATION"_s, u"Skin"_s},        {u"IV. VITAL SIGNS"_s, u"BLOOD PRESSURE"_s},
        {u"V. GENERAL SURVEY"_s, u"Survey-mark"_s},         {u"VI. REMARKS"_s, u"Remarks-mark"_s},
        {u"VII. COURSE IN THE WARD"_s, u"Course-mark"_s}};
    // A brief history one line longer each time moves every later section down a line,
    // so some heading meets the foot of the page at some length.
    QStringList history;
    // Seventy lengths, each exported afresh; for every section its heading and its first line must
    // be on the same page, so a heading never ends a page alone.
    for (int lines = 1; lines <= 70; ++lines) {
        history << u"History line %1."_s.arg(lines);
        c.execute(u"UPDATE Station..tbNurseProfile SET briefhistory = ? WHERE IDNum = ?"_s,
                  {history.join(u'\n'), id});
        const QStringList pages = pagesOf(reporttest::pdfText(exportAdmissionRecord(id)));
        for (const auto& [heading, following] : sections)
            QVERIFY2(find(pages, heading).first == find(pages, following).first,
                     qPrintable(u"%1 history lines: %2"_s.arg(lines).arg(heading)));
    }
}

void TestDocuments::saveAsPdfSuggestsDocumentAdmissionAndDate_data()
{
    QTest::addColumn<bool>("dischargeSummary");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("document");
    // The caption is the preview window's title; the document is how the suggested file name
    // begins.
    QTest::newRow("admission record") << false << u"Admission Record"_s << u"Nurse's Admission Record"_s;
    QTest::newRow("discharge summary") << true << u"Discharge Summary"_s << u"Discharge Summary"_s;
}

// The preview's Save as PDF suggests a name that tells the documents of one day and
// of different patients apart, in the user's documents folder.
void TestDocuments::saveAsPdfSuggestsDocumentAdmissionAndDate()
{
    QFETCH(bool, dischargeSummary);
    QFETCH(QString, caption);
    QFETCH(QString, document);
    // Declared before the scope guard, so HOME and the rest are restored before the temporary home
    // is removed.
    const QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // A fixed clock makes the time in the suggested name predictable: 14:05:32 appears as
    // "14.05.32".
    platform::Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 32)));
    QString suggested;
    const QString chosen = home.filePath(u"chosen.pdf"_s);
    platform::PrintDialogs::setSavePdfAnswer([&suggested, &chosen](const QString& path) {
        suggested = path;
        return chosen;
    });
    // Restores the save answer, the clock and HOME even when a check fails and the case returns
    // early.
    const auto restore = qScopeGuard([&oldHome] {
        platform::PrintDialogs::setSavePdfAnswer({});
        platform::Clock::setFixed({});
        qputenv("HOME", oldHome);
    });
    start(db::Engine::SQLite);
    const QString id = u"2612005"_s;

    QStringList seen;
    reporttest::answerModal(seen, [](QWidget* modal) {
        auto* viewer = qobject_cast<reports::frmReportViewer*>(modal);
        QVERIFY(viewer);
        // The save action is looked up by its text among the viewer's actions, mnemonic included.
        const QList<QAction*> actions = viewer->ReportViewer1()->findChildren<QAction*>();
        const auto save = std::find_if(actions.begin(), actions.end(),
                                       [](QAction* a) { return a->text() == u"Save as &PDF..."_s; });
        QVERIFY(save != actions.end());
        (*save)->trigger();
    });
    // Both print calls get the id with a leading blank; the expected file name holds it trimmed.
    if (dischargeSummary)
        reports::PrintDischargeSummary(nullptr, u" "_s + id);
    else
        reports::PrintAdmissionRecord(nullptr, u" "_s + id, {});

    QCOMPARE(seen, QStringList{caption});
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggested folder is the documents location as QStandardPaths gives it under the
    // redirected HOME.
    QCOMPARE(QFileInfo(suggested).absolutePath(), QFileInfo(documents).absoluteFilePath());
    // Document, admission id, date and time, separated by single spaces.
    QCOMPARE(QFileInfo(suggested).fileName(), document + u" 2612005 2026-12-13 14.05.32.pdf"_s);
    // The PDF really was written to the answered path, not to the suggested one.
    QVERIFY(reporttest::pdfText(chosen).contains(id));
}

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
