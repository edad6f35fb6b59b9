/*
 * Tests the discharge checklist form. It checks how four counts in a result row become the four
 * marks and the OK button's caption, and that malformed counts are refused. It runs the same form
 * against SQLite and PostgreSQL demo databases, and checks where each answer to the print question
 * leads. init makes the session current and scripts message boxes before every case. cleanup drops
 * the report object and the session's components afterwards. Modal windows are closed by
 * answerModal timers queued before the call that opens them.
 */
#include "components/Session.h"
#include "db/RecordSet.h"
#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"
#include "reports/AdmissionPrinting.h"
#include "reports/ReportAccess.h"
#include "reports/frmCheckList.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/TestDatabase.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Mark = reports::frmCheckList::Mark;
using Marks = QList<Mark>;

Q_DECLARE_METATYPE(db::RecordSet)

namespace {

// The column order matches the checklist rows 0 to 3 that marksOf reads.
const QStringList countColumns{u"FinalDiagnosisCount"_s, u"CourseCount"_s, u"ProceduresCount"_s, u"Meds"_s};

db::RecordSet countsRow(const QVariantList& counts)
{
    // Builds a one-row result with the given counts in countColumns order.
    return db::RecordSet(countColumns, {counts});
}

Marks marksOf(const reports::frmCheckList& form)
{
    Marks marks;
    for (int row = 0; row < 4; ++row)
        marks << form.mark(row);
    return marks;
}

// Completes every entry the checklist asks for, for one admission.
void completeEntries(db::Connection& c, const QString& id)
{
    // Fills the course, the final diagnosis, one operation and one discharge medication, so that
    // all four counts of the admission become non-zero.
    c.execute(
        u"update  Patient_Data.dbo.tbPatientHistory set CourseWard = ?, FinalDiagnosis = ? where IDNum = ?"_s,
        {u"Stable on the ward."_s, u"Acute appendicitis, suppurative"_s, id});
    c.execute(
        u"INSERT INTO Medicare..tbOperationsDone (IDNum, OperationDate, Operation, Surgeon) VALUES (?, ?, ?, ?)"_s,
        {id, u"2026-12-02"_s, u"Appendectomy"_s, u"Dr. Paolo Lacson"_s});
    c.execute(
        u"INSERT INTO Medicare..tbDischargeMedication (IDNum, Medicine, Dosage, Frequency) VALUES (?, ?, ?, ?)"_s,
        {id, u"Cefuroxime"_s, u"500 mg tablet"_s, u"twice a day for 7 days"_s});
}

} // namespace

class TestCheckList final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void outcomeFollowsTheCounts_data();
    void outcomeFollowsTheCounts();
    void countThatIsNotANumberIsRefused();
    void checksTheDatabase_data();
    void checksTheDatabase();
    void printQuestionLeadsToTheRightWindow_data();
    void printQuestionLeadsToTheRightWindow();

private:
    components::Session m_session; // the test's own; its cases give it the components they need
};

void TestCheckList::init()
{
    m_session.makeCurrent();
    platform::MsgBox::setScripted(true);
    platform::MsgBox::reset();
}

void TestCheckList::cleanup()
{
    reports::objReport.reset();
    components::ReleaseComponents();
}

void TestCheckList::outcomeFollowsTheCounts_data()
{
    QTest::addColumn<db::RecordSet>("result");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Marks>("marks");
    const Marks frames{Mark::Frame, Mark::Frame, Mark::Frame, Mark::Frame};
    // With no row at all, every mark stays a frame and the button reads OK.
    QTest::newRow("no row") << db::RecordSet(countColumns, {}) << u"OK"_s << frames;
    const Marks ticks{Mark::Tick, Mark::Tick, Mark::Tick, Mark::Tick};
    // Only when all four counts are positive does the button read Print.
    QTest::newRow("all present") << countsRow({1, 2, 1, 3}) << u"Print"_s << ticks;
    QTest::newRow("3 0 1 0") << countsRow({3, 0, 1, 0}) << u"OK"_s
                             << Marks{Mark::Tick, Mark::Cross, Mark::Tick, Mark::Cross};
    QTest::newRow("one zero among large counts")
        << countsRow({900, 800, 0, 700}) << u"OK"_s << Marks{Mark::Tick, Mark::Tick, Mark::Cross, Mark::Tick};
    // A NULL count is treated like zero and marked with a cross.
    QTest::newRow("NULL reads as missing") << countsRow({2, QVariant(), 1, 1}) << u"OK"_s
                                           << Marks{Mark::Tick, Mark::Cross, Mark::Tick, Mark::Tick};
    // Numeric texts, even with a leading blank, are read as counts.
    QTest::newRow("counts as texts") << countsRow({u"1"_s, u" 4"_s, u"2"_s, u"1"_s}) << u"Print"_s << ticks;
    QTest::newRow("a negative count is missing")
        << countsRow({1, -1, 1, 1}) << u"OK"_s << Marks{Mark::Tick, Mark::Cross, Mark::Tick, Mark::Tick};
}

void TestCheckList::outcomeFollowsTheCounts()
{
    QFETCH(db::RecordSet, result);
    QFETCH(QString, caption);
    QFETCH(Marks, marks);
    reports::frmCheckList form(u"2612001"_s);
    // Applying a mixed result first shows that the second call replaces every mark and the
    // caption.
    form.applyCounts(countsRow({3, 0, 1, 0})); // an earlier showing leaves nothing behind
    form.applyCounts(result);
    QCOMPARE(form.cmdOk()->text(), caption);
    QCOMPARE(marksOf(form), marks);
    // The title, trailing blank included, stays the same whatever counts arrive.
    QCOMPARE(form.windowTitle(), u"Checklist "_s);
}

void TestCheckList::countThatIsNotANumberIsRefused()
{
    reports::frmCheckList form(u"2612001"_s);
    // A non-numeric count, a count as large as 40000, and a row missing three of the columns each
    // raise AppError.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, form.applyCounts(countsRow({1, u"many"_s, 1, 1})));
    QVERIFY_THROWS_EXCEPTION(platform::AppError, form.applyCounts(countsRow({1, 40000, 1, 1})));
    QVERIFY_THROWS_EXCEPTION(platform::AppError,
                             form.applyCounts(db::RecordSet({u"FinalDiagnosisCount"_s}, {{1}})));
}

void TestCheckList::checksTheDatabase_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<bool>("complete");
    for (const bool complete : {true, false}) {
        const QByteArray name = complete ? "complete/" : "incomplete/";
        // Produces row names such as "complete/sqlite" and "incomplete/postgres".
        QTest::newRow((name + "sqlite").constData()) << db::Engine::SQLite << complete;
        QTest::newRow((name + "postgres").constData()) << db::Engine::PostgreSQL << complete;
    }
}

void TestCheckList::checksTheDatabase()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, complete);
    AR_REQUIRE_ENGINE(engine);
    // The checklist reads as the hospital's runtime role; the entries are the owner's fixture.
    auto user = std::make_unique<reporttest::RecordingCurrentUser>(
        testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime));
    db::Connection& c = user->sqlconnection();
    m_session.setCurrentUser(std::move(user));
    m_session.setPatientSearch(std::make_unique<reporttest::FakePatientSearch>());
    const QString id = u"2612002"_s;
    if (complete)
        completeEntries(*testsupport::ownerConnection(), id);

    // The ID is padded with blanks; the complete case still reaching Print shows the form trims
    // it.
    reports::frmCheckList form(u"  "_s + id + u" "_s);
    form.Form_Load();
    if (!complete) {
        // The expected marks come from running the named query directly, with a zero count giving
        // a cross.
        const db::RecordSet counts = c.queryNamed(u"GetForm3Discharge", {id});
        Marks expected;
        for (const QString& column : countColumns)
            expected << (counts.value(0, column).toInt() == 0 ? Mark::Cross : Mark::Tick);
        QCOMPARE(form.cmdOk()->text(), u"OK"_s);
        QCOMPARE(marksOf(form), expected);
        // Guards against a demo admission that is already complete, which would make this case
        // test nothing.
        QVERIFY(expected.contains(Mark::Cross));
    } else {
        QCOMPARE(form.cmdOk()->text(), u"Print"_s);
        QCOMPARE(marksOf(form), Marks(4, Mark::Tick));
    }

    // OK prints only when it reads "Print"; the checklist closes either way.
    QStringList seen;
    // Queued before the click, since a Print button would block in the preview's modal loop until
    // this closes it.
    reporttest::answerModal(seen);
    form.show();
    form.cmdOk()->click();
    // Lets pending events run, so the form's closing has taken effect before its visibility is
    // checked.
    QCoreApplication::processEvents();
    QCOMPARE(seen, complete ? QStringList{u"Discharge Summary"_s} : QStringList{});
    QVERIFY(!form.isVisible());
    // No report object may remain once the checklist has closed.
    QVERIFY(!reports::objReport);
}

void TestCheckList::printQuestionLeadsToTheRightWindow_data()
{
    QTest::addColumn<int>("choice"); // -1: nothing queued, as Escape or the close box gives
    QTest::addColumn<QStringList>("windows");
    QTest::newRow("admission record") << 0 << QStringList{u"Admission Record"_s};
    QTest::newRow("discharge summary: checklist, nothing printed") << 1 << QStringList{u"Checklist "_s};
    QTest::newRow("cancel") << 2 << QStringList{};
    QTest::newRow("escape") << -1 << QStringList{};
}

void TestCheckList::printQuestionLeadsToTheRightWindow()
{
    QFETCH(int, choice);
    QFETCH(QStringList, windows);
    m_session.setCurrentUser(
        std::make_unique<reporttest::RecordingCurrentUser>(testsupport::freshDatabase(db::Engine::SQLite)));
    m_session.setPatientSearch(std::make_unique<reporttest::FakePatientSearch>());
    // The queued index answers the scripted question. With nothing queued, the question ends as
    // though dismissed.
    if (choice >= 0)
        platform::MsgBox::queueChoice(choice);
    QStringList seen;
    if (!windows.isEmpty()) // the closer waits only for a window that will come
        reporttest::answerModal(seen);
    // Choice 0 opens the admission record; choice 1 opens the checklist, which closes without
    // printing over this database; 2 and -1 open nothing.
    reports::cmdPrint_Click(nullptr, u"2612003"_s, {});

    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    // Exactly one question must be shown, whatever the choice.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Print Admission Record or Discharge Summary......"_s);
    QCOMPARE(shown.first().title, u"Message"_s);
    QCOMPARE(shown.first().icon, platform::Icon::Information);
    QCOMPARE(shown.first().choices,
             (QStringList{u"&Admission Record"_s, u"&Discharge Summary"_s, u"Cancel"_s}));
    QCOMPARE(seen, windows);
    QVERIFY(!reports::objReport);
}

QTEST_MAIN(TestCheckList)
#include "tst_checklist.moc"
