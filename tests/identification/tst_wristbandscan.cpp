// Wristband scans in the admission window, wherever the focus is: no record open, the scan
// loads it; the open record's own band is confirmed; another patient's band is a warning
// naming both, and nothing is loaded until the nurse chooses. The Wristband button's labels
// print and scan back. On each engine.

#include "admission/frmAdmissionRecord.h"
#include "components/SessionSettings.h"
#include "identification/IdentificationSettings.h"
#include "identification/widgets/ScanDesk.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/PrintDialogs.h"
#include "tests/identification/Decoding.h"
#include "tests/identification/Shown.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using identification::ScanDesk;
using platform::MsgBox;
using testsupport::shown;

namespace {

// Admission is the record the ward opens; Other is a second admission, in the test database, whose
// band is the foreign one.
const QString Admission = u"2612005"_s;
const QString Other = u"2612006"_s;
// Fixed through platform::Clock in init, so the confirmation label reads "Wristband checked
// 14:05".
const QDateTime Now(QDate(2026, 12, 13), QTime(14, 5));
// initTestCase writes this pause into the settings under ScanPauseKey; TypistDelay puts every key
// three pauses after the last one, well beyond it.
constexpr int Pause = 150; // a loaded machine still sends a burst within it
constexpr int TypistDelay = 3 * Pause;

// The window as the program's start leaves it: with the scan reader over it.
class Ward final : public testsupport::AdmissionWard
{
public:
    // Opens the admission window but installs no scan reader; tests call listen or openRecord for
    // that.
    explicit Ward(db::Engine engine) : AdmissionWard(engine) { open(); }

    // Opens the record as the nurse types it, before the scanner is plugged in.
    void openRecord()
    {
        // Drops the reader before lookUp types the admission number, so that typing is never taken
        // as a scan, then puts a new reader over the form's scanWindow.
        desk.reset();
        lookUp(Admission);
        listen();
    }
    // Assigning the new desk destroys any earlier one, so only one reader ever listens.
    void listen() { desk = std::make_unique<ScanDesk>(form->scanWindow()); }

    // A scanner's burst: the code and Enter, as fast as keys go.
    static void scan(QWidget* box, const QString& code)
    {
        // No delay between keys, so the whole code and Enter arrive well within Pause.
        QTest::keyClicks(box, code);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Walks up from the box to find which SSTab1 page holds it and makes that page current,
    // because a box on a hidden page cannot take focus.
    QWidget* focus(const QString& name)
    {
        auto* box = form->findChild<QWidget*>(name);
        for (QWidget* up = box; up; up = up->parentWidget())
            if (form->SSTab1->indexOf(up) >= 0)
                form->SSTab1->setCurrentWidget(up);
        box->setFocus();
        return box;
    }

    // The wristband events of the admission: event | employee | detail.
    QStringList audited()
    {
        // Only this admission's rows whose event starts with "wristband", in EventID order.
        const db::RecordSet rows =
            reader->query(u"SELECT Event, EmployeeCode, Detail FROM Station..tbAuditEvent "
                          u"WHERE IDNum = ? AND Event LIKE 'wristband%' ORDER BY EventID"_s,
                          {Admission});
        // Each row becomes "event|employee|detail"; an empty detail leaves a trailing bar, as in
        // "wristband checked|N1001|".
        QStringList events;
        for (int row = 0; row < rows.recordCount(); ++row)
            events << u"%1|%2|%3"_s.arg(rows.text(row, u"Event"), rows.text(row, u"EmployeeCode"),
                                        rows.text(row, u"Detail"));
        return events;
    }

    QString patient(const QString& idNum)
    {
        const db::RecordSet row =
            reader->query(u"SELECT m.LastName, m.FirstName FROM Patient_Data..tbpatient p "
                          u"JOIN Patient_Data..tbmaster m ON m.HospNum = p.HospNum WHERE p.IDNum = ?"_s,
                          {idNum});
        // Builds the same form as the warning's names: trimmed last name in capitals, then first
        // name and id, e.g. "VILLANUEVA, Roberto (2612005)".
        return u"%1, %2 (%3)"_s.arg(row.text(0, u"LastName").trimmed().toUpper(),
                                    row.text(0, u"FirstName").trimmed(), idNum);
    }

    // Empty until listen runs.
    std::unique_ptr<ScanDesk> desk;
};

// One row per engine for each box, tagged "box/engine", e.g. "txtID/" followed by the engine's
// name.
void addEngineAndBoxRows(const QStringList& boxes)
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QString>("box");
    for (const auto& [engineName, engine] : testsupport::Engines)
        for (const QString& box : boxes)
            QTest::addRow("%s/%s", qPrintable(box), engineName) << engine << box;
}

} // namespace

class TestWristbandScan final : public QObject
{
    Q_OBJECT

private slots:
    // Sets XDG_CONFIG_HOME before any setting is written, so the pause, and anything the window
    // saves, goes into the temporary directory.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
        components::SessionSettings::write(identification::ScanPauseKey, QString::number(Pause));
    }
    void init()
    {
        // Scripted message boxes are recorded and answered from the queues rather than waiting for
        // a click; reset empties the queues and the record of shown messages left by the previous
        // row.
        MsgBox::reset();
        MsgBox::setScripted(true);
        platform::Clock::setFixed(Now);
    }
    void cleanup()
    {
        platform::Clock::setFixed({});
        platform::PrintDialogs::setSavePdfAnswer({});
    }

    // Covers the ID box itself and a check box, a box whose shown state has nothing to do with
    // text.
    void scanWithoutRecordLoadsIt_data() { addEngineAndBoxRows({u"txtID"_s, u"chkWithPrint"_s}); }
    void scanWithoutRecordLoadsIt()
    {
        QFETCH(db::Engine, engine);
        QFETCH(QString, box);
        AR_REQUIRE_ENGINE(engine);
        Ward ward(engine);
        ward.listen();
        // The half-typed "Rey" must be replaced by the scanned number rather than added to.
        ward.form->txtID->setText(u"Rey"_s); // a name half typed when the band is scanned
        QWidget* target = ward.focus(box);
        const QString before = shown(target);

        Ward::scan(target, Admission);

        QVERIFY(ward.form->isLoaded());
        QCOMPARE(ward.form->txtID->text(), Admission);
        QCOMPARE(ward.form->patientName(), u"Villanueva, Roberto"_s);
        // In txtID the scan replaces the text, so only the other boxes must be left as they were.
        if (target != ward.form->txtID)
            QCOMPARE(shown(target), before);
        QCOMPARE(MsgBox::takeShown().size(), 0);
    }

    void scanOfOpenRecordConfirmsIt_data()
    {
        // Each kind of box on the record's tabs, plus the ID box, which already holds the same
        // number.
        addEngineAndBoxRows({u"txtTemperature"_s, u"txtRemarks"_s, u"chkSkin(0)"_s, u"txtID"_s});
    }
    void scanOfOpenRecordConfirmsIt()
    {
        QFETCH(db::Engine, engine);
        QFETCH(QString, box);
        AR_REQUIRE_ENGINE(engine);
        Ward ward(engine);
        ward.openRecord();
        ward.form->txtRemarks->setPlainText(u"Stable"_s);
        ward.form->txtTemperature->setText(u"37.2"_s);
        QWidget* target = ward.focus(box);
        const QString before = shown(target);

        Ward::scan(target, Admission);

        // 14:05 is the time of the fixed clock Now.
        QCOMPARE(ward.form->lblSaved->text(), u"Wristband checked 14:05"_s);
        QCOMPARE(shown(target), before);
        QCOMPARE(ward.form->txtRemarks->toPlainText(), u"Stable"_s);
        QCOMPARE(ward.form->txtID->text(), Admission);
        QCOMPARE(MsgBox::takeShown().size(), 0);
        // Exactly one audit row, with an empty detail.
        QCOMPARE(ward.audited(), QStringList{u"wristband checked|N1001|"_s});
    }

    void scanOfAnotherPatientWarns_data()
    {
        // choice carries ScanDesk's button values as int, since the queue takes a plain number.
        QTest::addColumn<db::Engine>("engine");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("box");
        for (const auto& [engineName, engine] : testsupport::Engines) {
            QTest::addRow("stay, from the remarks/%s", engineName)
                << engine << int(ScanDesk::StayOnRecord) << u"txtRemarks"_s;
            QTest::addRow("stay, from a check box/%s", engineName)
                << engine << int(ScanDesk::StayOnRecord) << u"chkSkin(1)"_s;
            QTest::addRow("open the band's record/%s", engineName)
                << engine << int(ScanDesk::OpenBand) << u"txtPulserate"_s;
        }
    }
    void scanOfAnotherPatientWarns()
    {
        QFETCH(db::Engine, engine);
        QFETCH(int, choice);
        QFETCH(QString, box);
        AR_REQUIRE_ENGINE(engine);
        Ward ward(engine);
        ward.openRecord();
        ward.form->txtRemarks->setPlainText(u"Stable"_s);
        QWidget* target = ward.focus(box);
        const QString before = shown(target);
        // The queued choice answers the warning, and the No answers the question that follows it.
        MsgBox::queueChoice(choice);
        MsgBox::queueAnswer(platform::Answer::No); // leaving the record: its typed remarks are not kept

        Ward::scan(target, Other);

        const QList<platform::ShownMessage> messages = MsgBox::takeShown();
        QVERIFY(!messages.isEmpty());
        // Names the band's patient first and the open record second.
        QCOMPARE(messages.first().text, u"The wristband is %1; the open record is %2.\n\n"
                                        u"Check the patient's identity before you go on."_s.arg(
                                            ward.patient(Other), u"VILLANUEVA, Roberto (2612005)"_s));
        QCOMPARE(messages.first().icon, platform::Icon::Warning);
        QCOMPARE(messages.first().choices,
                 (QStringList{u"&Stay on the open record"_s, u"&Open the wristband's record"_s}));
        // Only OpenBand loads the other record; staying keeps the Admission number in txtID.
        const bool opened = choice == ScanDesk::OpenBand;
        QCOMPARE(ward.form->txtID->text(), opened ? Other : Admission);
        if (!opened) {
            // When staying, the warning is the only message, and the remarks and the focused box
            // are untouched.
            QCOMPARE(messages.size(), 1);
            QCOMPARE(ward.form->txtRemarks->toPlainText(), u"Stable"_s);
            QCOMPARE(shown(target), before);
        }
        // The detail records the band's number and the choice, e.g. "wristband 2612006; stayed".
        QCOMPARE(ward.audited(), QStringList{u"wristband mismatch|N1001|wristband %1; %2"_s.arg(
                                     Other, opened ? u"opened"_s : u"stayed"_s)});
    }

    // A nurse typing as nurses type, Enter and all, is typing: a number in the remarks, a
    // temperature in its box.
    void slowTypistStaysTyping_data()
    {
        QTest::addColumn<db::Engine>("engine");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        for (const auto& [engineName, engine] : testsupport::Engines) {
            // A whole admission number, typed slowly into the remarks, must still count as typing.
            QTest::addRow("remarks/%s", engineName) << engine << u"txtRemarks"_s << Other;
            QTest::addRow("temperature/%s", engineName) << engine << u"txtTemperature"_s << u"37.5"_s;
        }
    }
    void slowTypistStaysTyping()
    {
        QFETCH(db::Engine, engine);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        AR_REQUIRE_ENGINE(engine);
        Ward ward(engine);
        ward.openRecord();
        QWidget* target = ward.focus(box);
        // Selecting the old value first lets the typed text replace it, so it can be checked from
        // the start.
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->selectAll(); // over the last taking's value

        // Every key arrives TypistDelay after the last, longer than the reader's Pause.
        for (QChar key : typed)
            QTest::keyClick(target, key.toLatin1(), Qt::NoModifier, TypistDelay);
        QTest::keyClick(target, Qt::Key_Return, Qt::NoModifier, TypistDelay);

        // A retry, because held keys may reach the box only after the pause runs out; startsWith
        // allows for what Enter adds after the text.
        QTRY_VERIFY2(shown(target).startsWith(typed), qPrintable(shown(target)));
        QCOMPARE(ward.form->txtID->text(), Admission);
        QCOMPARE(MsgBox::takeShown().size(), 0);
        QVERIFY(ward.audited().isEmpty());
    }

    // The button lies clear of every other control of the window, where the nurse sees it.
    void wristbandButtonStandsClear()
    {
        // The layout is the same on every engine, so SQLite alone is enough.
        Ward ward(db::Engine::SQLite);
        ward.openRecord();
        QWidget* button = ward.form->cmdWristband;
        // The button's rectangle in the window's coordinates, so it can be compared with every
        // other widget's.
        const QRect placed(button->mapTo(ward.form.get(), QPoint()), button->size());
        QVERIFY(button->isVisible());
        for (QWidget* other : ward.form->findChildren<QWidget*>()) {
            // Skips the button, its ancestors, anything neither focusable nor a label, and hidden
            // widgets.
            const bool related = other == button || other->isAncestorOf(button);
            const bool control = other->focusPolicy() != Qt::NoFocus || qobject_cast<QLabel*>(other);
            if (related || !control || !other->isVisible())
                continue;
            const QRect rect(other->mapTo(ward.form.get(), QPoint()), other->size());
            QVERIFY2(!rect.intersects(placed), qPrintable(other->objectName()));
        }
    }

    // Alt+B with a record open: the labels in the report viewer, saved from it as a PDF.
    void wristbandKeyPrintsLabels_data()
    {
        // One row per engine.
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void wristbandKeyPrintsLabels()
    {
        QFETCH(db::Engine, engine);
        AR_REQUIRE_ENGINE(engine);
        Ward ward(engine);
        // The button is disabled with no record open and enabled once one is.
        QVERIFY(!ward.form->cmdWristband->isEnabled());
        ward.openRecord();
        QVERIFY(ward.form->cmdWristband->isEnabled());
        const QString pdf = m_home.filePath(u"labels.pdf"_s);
        // Whatever name the viewer suggests, the PDF is saved to labels.pdf.
        platform::PrintDialogs::setSavePdfAnswer([&pdf](const QString&) { return pdf; });
        // Answers the print question with choice 1, the labels.
        MsgBox::queueChoice(1); // Labels
        QStringList captions;
        reporttest::answerModal(captions, [](QWidget* viewer) {
            for (QAction* action : viewer->findChildren<QAction*>())
                if (action->text() == u"Save as &PDF..."_s)
                    action->trigger();
        });

        // Alt+B goes to the window handle, as a real key press would.
        QTest::keyClick(ward.form->windowHandle(), Qt::Key_B, Qt::AltModifier);

        // A retry, because the button is pressed only after its press animation.
        QTRY_VERIFY(QFile::exists(pdf)); // an access key presses its button after the press animation
        QCOMPARE(captions, QStringList{u"Patient Labels"_s});
        const QList<platform::ShownMessage> messages = MsgBox::takeShown();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text,
                 u"Print a wristband or a sheet of labels for VILLANUEVA, Roberto (2612005)?"_s);
        // The default label grid: 3 x 8 inside 10 mm margins, 24 codes.
        QCOMPARE(testsupport::decodedCodes(pdf, identification::Symbology::Code128,
                                           {QMarginsF(10, 10, 10, 10), 3, 8}),
                 QStringList(QList<QString>(24, Admission)));
        // Saving from the viewer must leave one "document saved" audit row, its detail being the
        // viewer's caption.
        const db::RecordSet saved =
            ward.reader->query(u"SELECT Detail FROM Station..tbAuditEvent WHERE IDNum = ? AND Event = ?"_s,
                               {Admission, u"document saved"_s});
        QCOMPARE(saved.recordCount(), 1);
        QCOMPARE(saved.text(0, u"Detail"), u"Patient Labels"_s);
    }

private:
    // The config home set in initTestCase, and the folder for the saved labels PDF.
    QTemporaryDir m_home;
};

// QTEST_MAIN provides the application object that the widgets, windows and key events need.
QTEST_MAIN(TestWristbandScan)
#include "tst_wristbandscan.moc"
