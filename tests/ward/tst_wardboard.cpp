// The ward board: who is admitted in the station's rooms, the latest early warning score, its
// trend, when the next observations are due; overdue rows first, then by risk. Read in one
// statement on each engine; the window keeps the nurse's place across refreshes and opens a
// patient by Enter; the handover sheet prints landscape with every row.
#include "components/Session.h"
#include "components/SessionSettings.h"
#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"
#include "reports/ReportAccess.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/TestDatabase.h"
#include "ward/BoardQuery.h"
#include "ward/widgets/WardBoardWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using ward::BoardPatient;
using ward::Trend;

namespace {

// Fixed instant that every test measures from; each window gets it through its clock callback, so
// due times and overdue flags never depend on when the test runs.
const QDateTime Now(QDate(2026, 12, 13), QTime(14, 0));

// The signs of one taking, as stored, and the two observations the score needs.
struct Signs
{
    QString bp, temperature, pulse, resp, o2;
    // Stored by addTaking as "oxygen" or "air", and copied into the observations rather than the
    // taking.
    bool oxygen = false;
    // Consciousness letter that is read through consciousnessOfLetter; tests set it to '?' to make
    // a taking that cannot be scored.
    QChar level = u'A';
};

// NEWS2 0 (every parameter in its middle band), 5 (medium), 15 (high), 3 in one parameter alone.
const Signs Calm{u"120/80"_s, u"37.0"_s, u"80"_s, u"16"_s, u"97"_s};
const Signs Medium{u"105/70"_s, u"38.5"_s, u"95"_s, u"22"_s, u"97"_s};
const Signs High{u"95/60"_s, u"39.5"_s, u"135"_s, u"26"_s, u"90"_s, true};
// Identical to Calm except for the level 'V', so the single parameter scoring 3 is consciousness.
const Signs SingleThree{u"120/80"_s, u"37.0"_s, u"80"_s, u"16"_s, u"97"_s, false, u'V'};

// Copies the five stored signs into a Taking; oxygen and level are not part of it and go to
// observationsOf instead.
vitals::Taking takingOf(const Signs& signs, const QDateTime& time, const QString& marker = u"1"_s)
{
    vitals::Taking t;
    t.marker = marker;
    t.time = time;
    t.bloodPressure = signs.bp;
    t.temperature = signs.temperature;
    t.pulseRate = signs.pulse;
    t.respiratoryRate = signs.resp;
    t.o2Saturation = signs.o2;
    return t;
}

vitals::Observations observationsOf(const Signs& signs)
{
    vitals::Observations o;
    o.onOxygen = signs.oxygen;
    o.consciousness = vitals::consciousnessOfLetter(signs.level);
    return o;
}

// Builds a board row in room 301, admitted two days before Now; the latest taking (marker 2) is
// hoursAgo before Now and the earlier one (marker 1) four hours before that. For example, hoursAgo
// 3 puts them at 11:00 and 07:00. With no latest there is no taking at all.
BoardPatient patient(const QString& idNum, std::optional<Signs> latest, int hoursAgo,
                     std::optional<Signs> before = std::nullopt)
{
    BoardPatient p;
    p.idNum = idNum;
    p.room = u"301"_s;
    p.name = u"PATIENT, "_s + idNum;
    p.admitted = Now.addDays(-2);
    if (latest) {
        p.latest = takingOf(*latest, Now.addSecs(-3600 * hoursAgo), u"2"_s);
        p.latestObservations = observationsOf(*latest);
    }
    if (before) {
        p.before = takingOf(*before, Now.addSecs(-3600 * (hoursAgo + 4)));
        p.beforeObservations = observationsOf(*before);
    }
    return p;
}

// Keeps the list's order, so comparing the result checks the sort order as well as membership.
QStringList idsOf(const QList<BoardPatient>& patients)
{
    QStringList ids;
    for (const BoardPatient& p : patients)
        ids << p.idNum;
    return ids;
}

// The static directory lives until the program exits, so every call returns the same file; setting
// AR_HANDOVER_PDF replaces that path.
QString pdfPath()
{
    static QTemporaryDir dir;
    return qEnvironmentVariable("AR_HANDOVER_PDF", dir.filePath(u"handover.pdf"_s));
}

// The patient's hospital number is "H" plus idNum, and the first name is always Ana; an empty
// discharged value stores a NULL DischargeDate, which the tests treat as still admitted.
void addPatient(db::Connection& c, const QString& idNum, const QString& room, const QString& lastName,
                const QVariant& discharged = {})
{
    c.execute(u"INSERT INTO Patient_Data..tbmaster (HospNum, LastName, FirstName) VALUES (?, ?, ?)"_s,
              {u"H"_s + idNum, lastName, u"Ana"_s});
    c.execute(u"INSERT INTO Patient_Data..tbpatient (IDNum, HospNum, AdmDate, RoomID, DischargeDate) "
              u"VALUES (?, ?, ?, ?, ?)"_s,
              {idNum, u"H"_s + idNum, u"2026-12-10 08:00:00"_s, room, discharged});
}

// The vitals row and its observation row share the marker and time, which is how a taking is
// paired with its consciousness and oxygen; with observed false only the vitals row is written.
void addTaking(db::Connection& c, const QString& idNum, const QString& marker, const Signs& s,
               const QString& time, bool observed = true)
{
    c.execute(u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, RespRate, "
              u"O2Sat, EmployeeCode, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
              {idNum, marker, s.bp, s.temperature, s.pulse, s.resp, s.o2, u"N1001"_s, time});
    if (observed)
        c.execute(
            u"INSERT INTO Station..tbNurseObservation (IDNum, Marker, Oxygen, Consciousness, Spo2Scale, "
            u"EmployeeCode, RecordedAt) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
            {idNum, marker, s.oxygen ? u"oxygen"_s : u"air"_s, QString(s.level), u"1"_s, u"N1001"_s, time});
}

} // namespace

class tst_WardBoard final : public QObject
{
    Q_OBJECT

private slots:
    // Makes this session current before any slot runs.
    void initTestCase() { m_session.makeCurrent(); }
    // Clears reports::objReport, which the handover test uses from inside its print dialog.
    void cleanupTestCase() { reports::objReport.reset(); }
    void trendBetweenTwoTakings_data();
    void trendBetweenTwoTakings();
    void nextDueByTheChartsFrequency_data();
    void nextDueByTheChartsFrequency();
    void overdueFirstThenByRisk();
    void readsTheAdmittedPatientsOfTheRooms_data()
    {
        // One row per database engine, as testsupport defines them.
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void readsTheAdmittedPatientsOfTheRooms();
    void refreshKeepsSelectionAndScroll();
    void enterOrDoubleClickOpensThePatient();
    void failedRefreshKeepsTheRows();
    void handoverSheetIsLandscapeWithEveryRow();
    void boardBesideTheAdmissionWindow_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void boardBesideTheAdmissionWindow();

private:
    components::Session m_session;
};

void tst_WardBoard::trendBetweenTwoTakings_data()
{
    QTest::addColumn<BoardPatient>("patient");
    QTest::addColumn<Trend>("trend");
    QTest::addColumn<QString>("arrow");
    // High (15) now against Calm (0) before: the score rose, so Up.
    QTest::newRow("worse") << patient(u"1"_s, High, 1, Calm) << Trend::Up << u"↑"_s;
    // Calm (0) now against Medium (5) before gives Down.
    QTest::newRow("better") << patient(u"1"_s, Calm, 1, Medium) << Trend::Down << u"↓"_s;
    QTest::newRow("same score") << patient(u"1"_s, Calm, 1, Calm) << Trend::Same << u"→"_s;
    // Without an earlier taking there is nothing to compare, so Unknown and no arrow.
    QTest::newRow("one taking") << patient(u"1"_s, High, 1) << Trend::Unknown << QString();
    Signs noConsciousness = Calm;
    noConsciousness.level = u'?';
    // The latest taking scores but the earlier one does not, and that alone is enough to make the
    // trend Unknown.
    QTest::newRow("earlier one unscored")
        << patient(u"1"_s, High, 1, noConsciousness) << Trend::Unknown << QString();
}

void tst_WardBoard::trendBetweenTwoTakings()
{
    QFETCH(BoardPatient, patient);
    QFETCH(Trend, trend);
    QFETCH(QString, arrow);
    // Checks both the enum and the arrow text that the board shows for it.
    QCOMPARE(patient.trend(), trend);
    QCOMPARE(ward::arrowOf(patient.trend()), arrow);
}

void tst_WardBoard::nextDueByTheChartsFrequency_data()
{
    QTest::addColumn<BoardPatient>("patient");
    QTest::addColumn<QDateTime>("due"); // invalid: continuous monitoring
    QTest::addColumn<bool>("overdue");
    // 0: 12-hourly; a single 3: hourly; 5–6: hourly; 7 or more: continuous.
    QTest::newRow("score 0, taken 3 h ago") << patient(u"1"_s, Calm, 3) << Now.addSecs(9 * 3600) << false;
    // Score 0 taken at 01:00 is due twelve hours later at 13:00, one hour before Now, so it is
    // overdue.
    QTest::newRow("score 0, taken 13 h ago") << patient(u"1"_s, Calm, 13) << Now.addSecs(-3600) << true;
    // Taken at 12:00 and due hourly, it was due at 13:00.
    QTest::newRow("single 3, taken 2 h ago") << patient(u"1"_s, SingleThree, 2) << Now.addSecs(-3600) << true;
    QTest::newRow("medium, taken 2 h ago") << patient(u"1"_s, Medium, 2) << Now.addSecs(-3600) << true;
    // High is watched continuously: it has no due time and is never overdue.
    QTest::newRow("high") << patient(u"1"_s, High, 5) << QDateTime() << false;
    // No taking since admission two days ago: due an hour after it.
    QTest::newRow("no taking") << patient(u"1"_s, std::nullopt, 0) << Now.addDays(-2).addSecs(3600) << true;
    Signs noLevel = Calm;
    noLevel.level = u'?';
    // An unscored taking made at Now is due an hour later, the same as the hourly bands.
    QTest::newRow("unscored taking") << patient(u"1"_s, noLevel, 0) << Now.addSecs(3600) << false;
}

void tst_WardBoard::nextDueByTheChartsFrequency()
{
    QFETCH(BoardPatient, patient);
    QFETCH(QDateTime, due);
    QFETCH(bool, overdue);
    // nextDue takes no clock, while overdue status is judged against Now.
    QCOMPARE(patient.nextDue(), due);
    QCOMPARE(patient.isOverdue(Now), overdue);
}

void tst_WardBoard::overdueFirstThenByRisk()
{
    // late: Calm taken at 00:00, so due at 12:00 and overdue. none: due an hour after admission,
    // two days ago. high: never overdue. medium and three: taken now and due at 15:00. calm: taken
    // at 12:00 and due at 00:00.
    QList<BoardPatient> ward{patient(u"calm"_s, Calm, 2),         patient(u"high"_s, High, 0),
                             patient(u"late"_s, Calm, 14),        patient(u"medium"_s, Medium, 0),
                             patient(u"three"_s, SingleThree, 0), patient(u"none"_s, std::nullopt, 0)};
    // Sorts in place and needs Now to decide which rows are overdue.
    ward::sortForBoard(ward, Now);
    // Overdue (the one never taken, then the late one: no score ranks below a low score), then
    // high, medium, low-medium, low.
    QCOMPARE(idsOf(ward), (QStringList{u"late"_s, u"none"_s, u"high"_s, u"medium"_s, u"three"_s, u"calm"_s}));
}

void tst_WardBoard::readsTheAdmittedPatientsOfTheRooms()
{
    QFETCH(db::Engine, engine);
    // Leaves the row when that engine is not available.
    AR_REQUIRE_ENGINE(engine);
    // Starts from an empty database, so only the rows added below exist.
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    addPatient(*c, u"9000001"_s, u"301"_s, u"Santos"_s);
    addPatient(*c, u"9000002"_s, u"302"_s, u"Cruz"_s);
    // Discharged, so it is left out even though it is in room 301.
    addPatient(*c, u"9000003"_s, u"301"_s, u"Gone"_s, u"2026-12-12 10:00:00"_s); // discharged
    // Admitted, but room 401 is not asked for below; it appears only in the read with no rooms.
    addPatient(*c, u"9000004"_s, u"401"_s, u"Elsewhere"_s);
    // Markers compare as numbers: 10 is the latest, 9 the one before; 2 is older.
    addTaking(*c, u"9000001"_s, u"2"_s, High, u"2026-12-12 20:00:00.000"_s);
    addTaking(*c, u"9000001"_s, u"9"_s, Calm, u"2026-12-13 04:00:00.000"_s);
    // As text, "9" would sort above "10", which would make the Calm taking the latest.
    addTaking(*c, u"9000001"_s, u"10"_s, Medium, u"2026-12-13 12:00:00.000"_s);
    // A taking for the discharged patient must not bring that patient back.
    addTaking(*c, u"9000003"_s, u"1"_s, Calm, u"2026-12-12 08:00:00.000"_s);

    const QList<BoardPatient> rooms = ward::readBoard(*c, {u"301"_s, u"302"_s});
    QCOMPARE(idsOf(rooms), (QStringList{u"9000001"_s, u"9000002"_s}));
    const BoardPatient& santos = rooms[0];
    // The name is built from tbmaster as the upper-case last name, a comma and the first name.
    QCOMPARE(santos.name, u"SANTOS, Ana"_s);
    QCOMPARE(santos.room, u"301"_s);
    QVERIFY(santos.latest && santos.before);
    QCOMPARE(santos.latest->marker, u"10"_s);
    QCOMPARE(santos.before->marker, u"9"_s);
    // The latest taking is Medium, which scores 5.
    QCOMPARE(santos.latestScore().total(), std::optional<int>(5));
    // Calm (marker 9) to Medium (marker 10) is 0 to 5, so Up; the High taking with marker 2 is not
    // used.
    QCOMPARE(santos.trend(), Trend::Up);
    QCOMPARE(santos.latest->time, QDateTime(QDate(2026, 12, 13), QTime(12, 0)));
    // Cruz has no takings; the admission time is still read, so nextDue can fall back on it.
    QVERIFY(!rooms[1].latest);
    QCOMPARE(rooms[1].admitted, QDateTime(QDate(2026, 12, 10), QTime(8, 0)));

    // No room set: every admitted patient.
    QCOMPARE(idsOf(ward::readBoard(*c, {})), (QStringList{u"9000001"_s, u"9000002"_s, u"9000004"_s}));
}

void tst_WardBoard::refreshKeepsSelectionAndScroll()
{
    QList<BoardPatient> ward;
    // 60 rows overflow a 300-pixel-high window, so the table can scroll; every seventh row is
    // Medium taken now, and the rest are Calm taken 0 to 4 hours ago, none of them overdue.
    for (int i = 0; i < 60; ++i)
        ward << (i % 7 == 0 ? patient(u"%1"_s.arg(9000100 + i), Medium, 0)
                            : patient(u"%1"_s.arg(9000100 + i), Calm, i % 5));
    // Takes a title, the row source (captured by reference, so edits to ward show at the next
    // refresh), the set of admissions kept at this station, and the clock.
    ward::WardBoardWindow window(
        u"every room"_s, [&ward] { return ward; }, [] { return QSet<QString>{u"9000105"_s}; },
        [] { return Now; });
    window.resize(900, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableWidget* table = window.table();
    QCOMPARE(table->rowCount(), 60);
    // Reloads every 60 seconds on its own.
    QCOMPARE(window.refreshTimer()->interval(), 60 * 1000);
    QVERIFY(window.refreshTimer()->isActive());

    table->selectRow(40);
    const QString chosen = table->item(40, ward::WardBoardWindow::Admission)->text();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
    const int scroll = table->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    // A save elsewhere brings another patient to high risk: the rows move, the nurse's place does not.
    ward[41] = patient(ward[41].idNum, High, 0);
    window.refresh();
    QCOMPARE(table->item(0, ward::WardBoardWindow::Admission)->text(), ward[41].idNum);
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    QVERIFY(!selected.isEmpty());
    // The selection follows the admission stored under IdNumRole, not the row index.
    QCOMPARE(selected.first()->data(ward::WardBoardWindow::IdNumRole).toString(), chosen);
    QCOMPARE(table->verticalScrollBar()->value(), scroll);
    // Kept at this station: marked.
    const auto kept = table->findItems(u"9000105"_s, Qt::MatchExactly);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(table->item(kept.first()->row(), ward::WardBoardWindow::Kept)->text(), u"Kept"_s);
}

void tst_WardBoard::enterOrDoubleClickOpensThePatient()
{
    const QList<BoardPatient> ward{patient(u"9000201"_s, Calm, 1), patient(u"9000202"_s, High, 1)};
    // An empty kept-set callback means no row is marked as kept.
    ward::WardBoardWindow window(
        u"every room"_s, [&ward] { return ward; }, {}, [] { return Now; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy opened(&window, &ward::WardBoardWindow::openAdmission);
    window.table()->setFocus();
    window.table()->selectRow(0);
    // Return opens the selected row, which is row 0.
    QTest::keyClick(window.table(), Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), u"9000202"_s); // high risk sorts first
    // Moves the current row to the Calm patient before the mouse check.
    QTest::keyClick(window.table(), Qt::Key_Down);
    const QRect cell = window.table()->visualItemRect(window.table()->item(1, 0));
    // As a mouse does it: the first press selects, the second is the double click.
    QTest::mouseClick(window.table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(window.table()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(1).at(0).toString(), u"9000201"_s);
    // Opening a patient leaves the board open.
    QVERIFY(window.isVisible());
}

void tst_WardBoard::failedRefreshKeepsTheRows()
{
    bool serverGone = false;
    const QList<BoardPatient> ward{patient(u"9000301"_s, Calm, 1)};
    ward::WardBoardWindow window(
        u"every room"_s,
        [&] {
            // False while the window is built, so the first read succeeds and fills one row.
            if (serverGone)
                throw platform::AppError(platform::AppError::Kind::ServerLost,
                                         u"The server cannot be reached."_s, {});
            return ward;
        },
        {}, [] { return Now; });
    serverGone = true;
    // This refresh throws ServerLost; the window keeps the rows from the last good read instead of
    // emptying the table.
    window.refresh();
    QCOMPARE(window.table()->rowCount(), 1);
    QCOMPARE(window.table()->item(0, ward::WardBoardWindow::Admission)->text(), u"9000301"_s);
}

void tst_WardBoard::handoverSheetIsLandscapeWithEveryRow()
{
    QList<BoardPatient> ward;
    // A ward of 60 on one page.
    for (int i = 0; i < 60; ++i)
        ward << patient(u"%1"_s.arg(9000400 + i), i == 7 ? High : Calm, i == 3 ? 14 : 1);
    ward::WardBoardWindow window(
        u"rooms 301, 302"_s, [&ward] { return ward; }, {}, [] { return Now; });
    window.show();
    QStringList captions;
    // Records the caption of each modal dialog that opens and, while it is open, exports the
    // current report to pdfPath.
    reporttest::answerModal(captions, [](QWidget*) { reports::objReport->exportPdf(pdfPath()); });
    QTest::mouseClick(window.printButton(), Qt::LeftButton);
    // Exactly one modal opens, and it is the handover.
    QCOMPARE(captions, QStringList{u"Ward Handover"_s});

    const QString text = reporttest::pdfText(pdfPath());
    // pdftotext-style output separates pages with form feeds, so 60 rows must fit on a single
    // page.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 1);
    for (const BoardPatient& p : ward)
        QVERIFY2(text.contains(p.idNum), qPrintable(p.idNum));
    // Collapsing whitespace lets the position checks work across line breaks in the extracted
    // text.
    const QString flat = text.simplified();
    // In the board's order: the overdue one first, then the high one.
    QVERIFY(flat.indexOf(u"9000403"_s) < flat.indexOf(u"9000407"_s));
    QVERIFY(flat.indexOf(u"9000407"_s) < flat.indexOf(u"9000400"_s));
    QVERIFY2(flat.contains(u"OVERDUE since"_s), qPrintable(flat));
    QVERIFY2(flat.contains(u"WARD HANDOVER: rooms 301, 302"_s), qPrintable(flat));

    QProcess info;
    info.start(u"pdfinfo"_s, {pdfPath()});
    QVERIFY(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    static const QRegularExpression size(u"Page size:\\s+([\\d.]+) x ([\\d.]+)"_s);
    const QRegularExpressionMatch match = size.match(out);
    QVERIFY2(match.hasMatch(), qPrintable(out));
    // Width greater than height means the page is landscape.
    QVERIFY2(match.captured(1).toDouble() > match.captured(2).toDouble(), qPrintable(out));
}

// The station opens the board at log-in; Enter on a patient opens her record in the admission
// window, and a save there shows on the board at once.
void tst_WardBoard::boardBesideTheAdmissionWindow()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    // Scripted message boxes do not block, and reset clears anything a previous test left behind.
    platform::MsgBox::setScripted(true);
    platform::MsgBox::reset();
    QTemporaryDir station;
    {
        // Inner scope, so QSettings writes the file when it is destroyed, before the session reads
        // the policy.
        QSettings policy(station.filePath(u"station.ini"_s), QSettings::IniFormat);
        policy.setValue(u"Station/BoardAtLogin"_s, u"true"_s);
    }
    components::SessionSettings::setStationPolicyFile(station.filePath(u"station.ini"_s), ::getuid());
    // Restores the default policy path when the test ends, pass or fail, so later tests do not
    // pick up this board-at-login policy.
    const auto backToDefault = qScopeGuard([] {
        components::SessionSettings::setStationPolicyFile(QString::fromUtf16(components::StationPolicyPath),
                                                          0);
    });

    testsupport::AdmissionWard ward(engine);
    ward.open();
    ward::WardBoardWindow* board = nullptr;
    // Waits until the login has opened the board as a child of the admission window.
    QTRY_VERIFY((board = ward.form->findChild<ward::WardBoardWindow*>()) && board->isVisible());
    // The expected row count comes straight from the database: every patient with no discharge
    // date.
    const int admitted =
        ward.reader->query(u"SELECT COUNT(*) AS n FROM Patient_Data..tbpatient WHERE DischargeDate IS NULL"_s)
            .value(0, u"n")
            .toInt();
    QTableWidget* table = board->table();
    QCOMPARE(table->rowCount(), admitted);

    const QString chosen = u"2612002"_s; // no taking yet
    const auto found = table->findItems(chosen, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const int row = found.first()->row();
    // No taking yet, so the last-taking cell is empty.
    QVERIFY(table->item(row, ward::WardBoardWindow::LastTaking)->text().isEmpty());
    table->setFocus();
    table->selectRow(row);
    // Return hands the admission to the admission window, which loads the record.
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(ward.form->txtID->text().trimmed(), chosen);
    QVERIFY(ward.form->cmdPrint->isEnabled()); // loaded

    ward.form->txtADMDiagnosis->setPlainText(u"Pneumonia"_s);
    ward.form->txtChiefComplaints->setPlainText(u"Cough"_s);
    ward.form->txtBloodPressure[0]->setText(u"120"_s);
    ward.form->txtTemperature->setText(u"37.1"_s);
    ward.form->txtPulserate->setText(u"77"_s);
    ward.form->txtRespiratoryrate->setText(u"18"_s);
    ward.form->txtO2Sat->setText(u"97"_s);
    // Saving without printing opens no report.
    ward.form->chkWithPrint->setChecked(false);
    ward.click(ward.form->cmdOption[0]);
    QVERIFY(ward.form->txtID->text().isEmpty()); // saved: the window emptied

    const auto after = table->findItems(chosen, Qt::MatchExactly);
    QCOMPARE(after.size(), 1);
    // The board shows the new taking without a call to refresh or a wait for its 60-second timer.
    QVERIFY(!table->item(after.first()->row(), ward::WardBoardWindow::LastTaking)->text().isEmpty());
}

QTEST_MAIN(tst_WardBoard)
#include "tst_wardboard.moc"
