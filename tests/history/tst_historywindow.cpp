// The record's history as the nurse meets it in the admission window: the question when
// another station saved since the load, the Record History button and window, and the
// window over a database without the history's tables.

#include "admission/frmAdmissionRecord.h"
#include "components/Audit.h"
#include "components/PatientSearch.h"
#include "components/Session.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "history/RecordHistory.h"
#include "history/widgets/frmRecordHistory.h"
#include "platform/Twips.h"
#include "platform/widgets/MsgBox.h"
#include "reports/ReportAccess.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using platform::MsgBox;

namespace {

const QString Admission = u"2612005"_s; // a demo admission with a nurse profile

// The admission window of station A over a fresh database, and a second station B
// (its own connection and nurse) saving the same admission behind A's back.
class Ward final : public testsupport::AdmissionWard
{
public:
    explicit Ward(db::Engine engine, bool withHistory = true) : AdmissionWard(hospital(engine, withHistory))
    {
        other = std::make_unique<db::Connection>(profile);
        other->open();
        open();
        form->chkWithPrint->setChecked(false);
    }

    void lookUp() { AdmissionWard::lookUp(Admission); }

    // Station B's nurse saves the record with a brief history of her own.
    void otherStationSaves(const QString& briefHistory)
    {
        components::audit::setWorkstationName(u"WARD4-PC"_s);
        history::RecordHistory b(nullptr);
        b.loaded(*other, u"N1002"_s, Admission);
        QVariantList record{u"H"_s, Admission, briefHistory};
        for (int i = 0; i < 13; ++i)
            record << QString();
        record << u"N1002"_s << QString() << QString();
        QVERIFY(b.save(*other,
                       {u"N1002"_s, Admission, history::Revisions::RecordKind,
                        history::RecordFields::fromSave(record, {})},
                       [&] { other->executeNamed(u"SaveAdmissionRecord", record); }));
        components::audit::setWorkstationName(u"WARD3-PC"_s);
    }

    QString savedBriefHistory()
    {
        return other
            ->query(u"SELECT briefhistory FROM Station..tbNurseProfile WHERE IDNum = ?"_s, {Admission})
            .text(0, u"briefhistory");
    }

    std::unique_ptr<db::Connection> other;

private:
    // A fresh demo hospital for the program's runtime role; the owner drops the history's
    // tables where they are not to be.
    static std::unique_ptr<db::Connection> hospital(db::Engine engine, bool withHistory)
    {
        auto fresh =
            testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
        if (!withHistory) {
            const auto owner = testsupport::ownerConnection();
            owner->execute(u"DROP TABLE Station..tbAuditEvent"_s);
            owner->execute(u"DROP TABLE Station..tbNurseProfileRevision"_s);
        }
        return fresh;
    }
};

// The fields the window marks in the revision shown, as "label=value shown".
QStringList markedFields(const history::frmRecordHistory& window)
{
    QStringList marked;
    for (int row = 0; row < window.tblFields->rowCount(); ++row)
        if (!window.tblFields->item(row, 2)->text().isEmpty())
            marked << window.tblFields->item(row, 0)->text() + u'=' + window.tblFields->item(row, 1)->text();
    return marked;
}

// The printed fields of a revision as the page reads, not as markup.
QString printedFields(const history::frmRecordHistory& window, qsizetype revision)
{
    QTextDocument page;
    page.setHtml(u"<table>"_s + window.fieldsHtml(revision) + u"</table>"_s);
    return page.toPlainText();
}

} // namespace

class TestHistoryWindow final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        MsgBox::setScripted(true);
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        components::audit::setWorkstationName(u"WARD3-PC"_s);
    }
    void init() { MsgBox::reset(); }

    void cancelKeepsTheEntriesThenSaveMine_data()
    {
        testsupport::addEngineColumn(), testsupport::addEngineRows();
    }
    void cancelKeepsTheEntriesThenSaveMine();
    void historyUpdateIsARevision_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void historyUpdateIsARevision();
    void saveBetweenTheLoadsReadsIsAsked_data()
    {
        testsupport::addEngineColumn(), testsupport::addEngineRows();
    }
    void saveBetweenTheLoadsReadsIsAsked();
    void historyUpdateOfNoRowLeavesNoTrace_data();
    void historyUpdateOfNoRowLeavesNoTrace();
    void historyButtonInThePatientFrame();
    void historyWindowMarksTheChanges();
    void aLongFieldShowsItsChange();
    void changeExcerpts_data();
    void changeExcerpts();
    void withoutTheTablesAsBefore_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void withoutTheTablesAsBefore();

private:
    QTemporaryDir m_state;
};

void TestHistoryWindow::cancelKeepsTheEntriesThenSaveMine()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp();
    QVERIFY(f.isLoaded());
    ward.otherStationSaves(u"written at the other station"_s);

    f.txtBriefHistory->setPlainText(u"mine, typed after the load"_s);
    MsgBox::queueChoice(2); // Cancel
    QTest::mouseClick(f.cmdOption[0], Qt::LeftButton);
    QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.startsWith(u"Jose Cruz saved this record at "_s), qPrintable(shown[0].text));
    QVERIFY(shown[0].text.endsWith(u" on WARD4-PC after you opened it."_s));
    QVERIFY(f.isLoaded()); // the window keeps the record and the entries
    QCOMPARE(f.txtBriefHistory->toPlainText(), u"mine, typed after the load"_s);
    QCOMPARE(ward.savedBriefHistory(), u"written at the other station"_s);

    MsgBox::queueChoice(1); // Save Mine
    QTest::mouseClick(f.cmdOption[0], Qt::LeftButton);
    QCOMPARE(MsgBox::takeShown().size(), 1);
    QVERIFY(!f.isLoaded()); // saved: the window is reset for the next patient
    QCOMPARE(ward.savedBriefHistory(), u"mine, typed after the load"_s);
    const QList<history::Revision> all = history::Revisions::all(*ward.other, Admission);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].fields.value(u"briefhistory"_s), u"written at the other station"_s);
    QCOMPARE(all[1].employeeCode, u"N1001"_s);
    QCOMPARE(all[1].workstation, u"WARD3-PC"_s);

    // The Record History window says which revision was saved over the other station's.
    history::frmRecordHistory window(*ward.other, Admission, u"Patient"_s);
    QCOMPARE(window.note(1), u"saved through Save Mine over revision 1"_s);
    QVERIFY2(window.lstRevisions->item(1, 4)->text().startsWith(window.note(1)),
             qPrintable(window.lstRevisions->item(1, 4)->text()));
    QVERIFY(window.lblRevision->text().contains(window.note(1)));
    QVERIFY(markedFields(window).contains(
        u"Brief History=written at the other station → mine, typed after the load"_s));
}

// The course in the ward written to the patient's history is a revision of its own, which
// keeps the record's fields as the revision before it saved them.
void TestHistoryWindow::historyUpdateIsARevision()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.otherStationSaves(u"saved before"_s);
    ward.lookUp();
    QCOMPARE(f.recordHistory().loadedRevision(), 1);
    f.txtCourseNurse->setPlainText(u"Day 2: afebrile, tolerating diet."_s);
    MsgBox::queueAnswer(platform::Answer::Yes); // overwrite the history
    QTest::mouseClick(f.cmdUpdatePatientHistory, Qt::LeftButton);
    QCOMPARE(MsgBox::takeShown().size(), 1); // only "History data will be overwritten"
    const QList<history::Revision> all = history::Revisions::all(*ward.other, Admission);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[1].kind, history::Revisions::HistoryKind);
    QCOMPARE(all[1].fields.value(u"PatientHistoryCourse"_s), u"Day 2: afebrile, tolerating diet."_s);
    QCOMPARE(all[1].fields.value(u"briefhistory"_s), u"saved before"_s);
    // Stored is only what the update wrote; the record above is read as the fold.
    QCOMPARE(
        ward.other
            ->query(u"SELECT Fields FROM Station..tbNurseProfileRevision WHERE IDNum = ? AND Revision = 2"_s,
                    {Admission})
            .text(0, u"Fields"),
        u"{\"PatientHistoryCourse\":\"Day 2: afebrile, tolerating diet.\"}"_s);
    QCOMPARE(f.recordHistory().loadedRevision(), 2); // the window read the record again

    // A history update over another station's later save is asked about too.
    ward.otherStationSaves(u"saved since"_s);
    MsgBox::queueAnswer(platform::Answer::Yes);
    MsgBox::queueChoice(2); // Cancel
    QTest::mouseClick(f.cmdUpdatePatientHistory, Qt::LeftButton);
    QCOMPARE(MsgBox::takeShown().size(), 2);
    QCOMPARE(history::Revisions::latestNumber(*ward.other, Admission), 3);
}

// Another station's save lands between the load's read of the record and its read of the
// revision number: the window must either show that save or ask about it, never neither.
void TestHistoryWindow::saveBetweenTheLoadsReadsIsAsked()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.otherStationSaves(u"as loaded"_s); // revision 1
    const auto isRevisionRead = [](const QString& sql) {
        return sql.contains(u"MAX(Revision)"_s, Qt::CaseInsensitive);
    };
    const auto isRecordRead = [](const QString& sql) {
        return sql.contains(u"tbNurseProfile where"_s, Qt::CaseInsensitive);
    };
    bool firstRead = false;
    bool slipped = false;
    components::objCurrentUser->sqlconnection().setStatementHook([&](const QString& sql) {
        const bool read = isRevisionRead(sql) || isRecordRead(sql);
        if (read && firstRead && !slipped) {
            slipped = true;
            ward.otherStationSaves(u"saved between the reads"_s); // revision 2
        }
        firstRead = firstRead || read;
    });
    ward.lookUp();
    components::objCurrentUser->sqlconnection().setStatementHook({});
    QVERIFY(slipped);
    QVERIFY(f.isLoaded());
    // Record and revision are one state: the save in between is in neither.
    QCOMPARE(f.txtBriefHistory->toPlainText(), u"as loaded"_s);
    QCOMPARE(f.recordHistory().loadedRevision(), 1);

    f.txtRemarks->setPlainText(u"typed by A"_s);
    MsgBox::queueChoice(2); // Cancel
    QTest::mouseClick(f.cmdOption[0], Qt::LeftButton);
    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.startsWith(u"Jose Cruz saved this record at "_s), qPrintable(shown[0].text));
    QCOMPARE(ward.savedBriefHistory(), u"saved between the reads"_s);
    QVERIFY(f.isLoaded());
}

void TestHistoryWindow::historyUpdateOfNoRowLeavesNoTrace_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<bool>("historyRow");
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("%s, with the patient's history", name) << engine << true;
        QTest::addRow("%s, without a history row", name) << engine << false;
    }
}

// The update writes the course into the patient's history: where that has no row, nothing
// changed, so nothing is recorded and no other station is asked about it later.
void TestHistoryWindow::historyUpdateOfNoRowLeavesNoTrace()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, historyRow);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    if (!historyRow)
        testsupport::ownerConnection()->execute(
            u"DELETE FROM Patient_Data..tbPatientHistory WHERE IDNum = ?"_s, {Admission});
    ward.lookUp();
    QVERIFY(f.isLoaded());
    f.txtCourseNurse->setPlainText(u"Day 3: ambulating."_s);
    MsgBox::queueAnswer(platform::Answer::Yes);
    QTest::mouseClick(f.cmdUpdatePatientHistory, Qt::LeftButton);
    QCOMPARE(MsgBox::takeShown().size(), 1);
    QVERIFY(f.isLoaded());
    QCOMPARE(history::Revisions::latestNumber(*ward.other, Admission), historyRow ? 1 : 0);
    QCOMPARE(ward.other
                 ->query(u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent WHERE IDNum = ? AND Event = ?"_s,
                         {Admission, u"history updated"_s})
                 .value(0, u"n")
                 .toInt(),
             historyRow ? 1 : 0);
    QCOMPARE(f.recordHistory().loadedRevision(), historyRow ? 1 : 0);
}

void TestHistoryWindow::historyButtonInThePatientFrame()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    QCOMPARE(f.cmdRecordHistory->text(), u"Record &History"_s);
    QCOMPARE(f.cmdRecordHistory->parentWidget(), f.Frame1);
    QCOMPARE(f.cmdRecordHistory->geometry(), platform::twips::rect(2640, 1230, 1785, 345));
    QVERIFY(!f.cmdRecordHistory->isEnabled());
    // It covers none of the patient frame's other controls.
    for (const QWidget* other : f.Frame1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != f.cmdRecordHistory && other->isVisible())
            QVERIFY2(!other->geometry().intersects(f.cmdRecordHistory->geometry()),
                     qPrintable(other->objectName()));
    ward.lookUp();
    QVERIFY(f.cmdRecordHistory->isEnabled());

    // Alt+H, sent as the window system delivers keys, opens the window of the loaded admission
    // (after the button's short press animation).
    QString title;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, &f, [&title] {
        if (auto* window = qobject_cast<history::frmRecordHistory*>(QApplication::activeModalWidget())) {
            title = window->windowTitle();
            window->reject();
        }
    });
    closer.start();
    QTest::keyClick(f.windowHandle(), Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(!title.isEmpty());
    QVERIFY2(title.contains(Admission), qPrintable(title));
}

void TestHistoryWindow::historyWindowMarksTheChanges()
{
    Ward ward(db::Engine::SQLite);
    ward.otherStationSaves(u"first"_s);
    ward.otherStationSaves(u"second"_s);
    ward.otherStationSaves(u"second"_s); // saved again unchanged

    history::frmRecordHistory window(*ward.other, Admission, u"Patient"_s);
    QCOMPARE(window.lstRevisions->rowCount(), 3);
    QCOMPARE(window.lstRevisions->item(0, 2)->text(), u"Jose Cruz"_s);
    QCOMPARE(window.lstRevisions->item(0, 3)->text(), u"WARD4-PC"_s);
    // Saves seconds apart read apart.
    static const QRegularExpression toTheSecond(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s);
    QVERIFY2(toTheSecond.match(window.lstRevisions->item(0, 1)->text()).hasMatch(),
             qPrintable(window.lstRevisions->item(0, 1)->text()));
    QCOMPARE(window.lstRevisions->item(0, 4)->text(), u"first saved revision"_s);
    QCOMPARE(window.lstRevisions->item(1, 4)->text(), u"Brief History"_s);
    QCOMPARE(window.lstRevisions->item(2, 4)->text(), QString());
    QCOMPARE(window.lstRevisions->currentRow(), 2); // the latest is shown first

    // The first revision: nothing marked as changed, and it says what it is.
    window.lstRevisions->setCurrentCell(0, 0);
    QCOMPARE(markedFields(window), QStringList());
    QVERIFY2(window.lblRevision->text().contains(u"first saved revision"_s),
             qPrintable(window.lblRevision->text()));
    QVERIFY(!window.lblRevision->text().contains(u"revision 0"_s));
    QVERIFY(!printedFields(window, 0).contains(u'*'));

    // A change: its field as before → after, on the screen and on paper.
    window.lstRevisions->setCurrentCell(1, 0);
    QCOMPARE(markedFields(window), QStringList{u"Brief History=first → second"_s});
    const QString page = printedFields(window, 1);
    QVERIFY2(page.contains(u"Brief History *"_s), qPrintable(page));
    QVERIFY2(page.contains(u"change: first → second"_s), qPrintable(page));
    QCOMPARE(page.count(u'*'), 1);

    // On paper: the first revision says what it is; a later one shows each change's earlier value.
    // AR_HISTORY_PDF=<folder> keeps the pages for a look.
    QTemporaryDir dir;
    const QString folder = qEnvironmentVariable("AR_HISTORY_PDF", dir.path());
    const QStringList expected{u"Revision 1: first saved revision."_s,
                               u"Brief History * second change: first → second"_s};
    for (int row = 0; row < 2; ++row) {
        const QString pdf = QDir(folder).filePath(u"revision-%1.pdf"_s.arg(row + 1));
        QStringList captions;
        reporttest::answerModal(captions, [&](QWidget*) { reports::objReport->exportPdf(pdf); });
        window.lstRevisions->setCurrentCell(row, 0);
        QTest::mouseClick(window.cmdPrint, Qt::LeftButton);
        QCOMPARE(captions, QStringList{u"Record History"_s});
        const QString printed = reporttest::pdfText(pdf).simplified();
        QVERIFY2(printed.contains(expected[row]), qPrintable(printed));
    }
    reports::objReport.reset();
}

// A very long text: its row shows a short excerpt round the change, so the row stays in
// view with its field's name; the box below holds the whole text.
void TestHistoryWindow::aLongFieldShowsItsChange()
{
    Ward ward(db::Engine::SQLite);
    const QString before =
        u"Day 1: afebrile, ambulating with assistance. "_s.repeated(450); // 20,250 characters
    QString after = before;
    after.insert(10012, u"FEVER 39.2 AT 02:00, physician informed. "_s);
    ward.otherStationSaves(before);
    ward.otherStationSaves(after);

    history::frmRecordHistory window(*ward.other, Admission, u"Patient"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QTableWidgetItem*> found = window.tblFields->findItems(u"Brief History"_s, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const int row = found.first()->row();
    const QString shown = window.tblFields->item(row, 1)->text();
    QVERIFY2(shown.size() < 600, qPrintable(QString::number(shown.size())));
    QVERIFY2(shown.contains(u"FEVER 39.2"_s) && shown.contains(u" → "_s) && shown.startsWith(u'…'),
             qPrintable(shown));
    QVERIFY(window.tblFields->rowHeight(row) <= window.tblFields->viewport()->height());
    window.tblFields->setCurrentCell(row, 1);
    QCOMPARE(window.txtValue->toPlainText(), after);
}

void TestHistoryWindow::changeExcerpts_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");
    const QString ward = u"x"_s.repeated(100);
    QTest::newRow("short") << u"afebrile"_s << u"febrile"_s << u"afebrile → febrile"_s;
    QTest::newRow("filled in") << QString() << u"stable"_s << u"(empty) → stable"_s;
    QTest::newRow("emptied") << u"stable"_s << QString() << u"stable → (empty)"_s;
    QTest::newRow("a word changed in a long text")
        << ward + u"pulse 80"_s + ward
        << ward + u"pulse 120"_s + ward
        // 40 characters round what differs: "8" against "12"
        << u"…%1pulse 80%2… → …%1pulse 120%2…"_s.arg(u"x"_s.repeated(34), u"x"_s.repeated(39));
    QTest::newRow("a long text added to")
        << ward + ward << ward + u"FEVER"_s + ward << u"…%1%1… → …%1FEVER%1…"_s.arg(u"x"_s.repeated(40));
}

void TestHistoryWindow::changeExcerpts()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    QCOMPARE(history::changeExcerpt(before, after), shown);
}

void TestHistoryWindow::withoutTheTablesAsBefore()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, false);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp();
    QVERIFY(f.isLoaded());
    QVERIFY(f.cmdRecordHistory->isEnabled());
    QCOMPARE(f.recordHistory().loadedRevision(), -1);
    f.txtBriefHistory->setPlainText(u"saved as always"_s);
    QTest::mouseClick(f.cmdOption[0], Qt::LeftButton);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QVERIFY(!f.isLoaded());
    QCOMPARE(ward.savedBriefHistory(), u"saved as always"_s);
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
