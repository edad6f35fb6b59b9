// The further observations of a taking in the admission window: typed by keyboard alone in
// the panel its key opens, scored with the vital signs as they are typed, saved under the
// taking's Marker in the save's transaction (none when it rolls back), the SpO2 scale
// carried to the next taking with who set it; a hospital without the table saves as
// before and is told the score is off. SQLite and PostgreSQL.
#include "admission/frmAdmissionRecord.h"
#include "components/SessionSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "reports/ReportAccess.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/TestDatabase.h"
#include "tests/vitals/VitalsFixture.h"
#include "tests/vitals/VitalsWard.h"
#include "vitals/Observations.h"
#include "vitals/widgets/EscalationQuestion.h"
#include "vitals/widgets/FlowsheetWindow.h"
#include "vitals/widgets/ObservationsPanel.h"
#include "vitals/widgets/ScoreColours.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using platform::MsgBox;
using vitalsfixture::Admission;

namespace {

const QDateTime Now(QDate(2026, 12, 13), QTime(12, 0));

class Ward final : public vitalsfixture::Ward
{
public:
    using vitalsfixture::Ward::Ward;

    // Vital signs that score: respiration 22 (2), SpO2 97, systolic 120, pulse 95 (1),
    // temperature 37.0.
    void typeVitalSigns()
    {
        form->txtADMDiagnosis->setPlainText(u"Pneumonia"_s);
        form->txtChiefComplaints->setPlainText(u"Cough"_s);
        form->chkWithPrint->setChecked(false);
        enter(form->txtBloodPressure[0], u"120"_s);
        enter(form->txtBloodPressure[1], u"80"_s);
        enter(form->txtTemperature, u"37.0"_s);
        enter(form->txtRespiratoryrate, u"22"_s);
        enter(form->txtPulserate, u"95"_s);
        enter(form->txtO2Sat, u"97"_s);
    }

    // Opens the panel by its key and, while it is up, runs `keys` on it, as the nurse types.
    void inPanel(const std::function<void(vitals::ObservationsPanel*)>& keys)
    {
        QVERIFY(form->cmdObservations->isEnabled());
        QVERIFY(whileOpen<vitals::ObservationsPanel>(
            [this] { QTest::keyClick(form->windowHandle(), Qt::Key_M, Qt::AltModifier); }, keys, true));
    }

    // Presses Save; the escalation question, when it comes, is answered by `answer`.
    // Whether it came.
    bool saveAnswering(const std::function<void(vitals::EscalationQuestion*)>& answer)
    {
        return whileOpen<vitals::EscalationQuestion>(
            [this] { QTest::mouseClick(form->cmdOption[0], Qt::LeftButton); }, answer);
    }

    // Air or oxygen and consciousness picked in the panel by keys: each Down one item on.
    void pick(int oxygenDowns, int consciousnessDowns)
    {
        inPanel([&](vitals::ObservationsPanel* panel) {
            for (int i = 0; i < oxygenDowns; ++i)
                QTest::keyClick(panel->oxygen(), Qt::Key_Down);
            for (int i = 0; i < consciousnessDowns; ++i)
                QTest::keyClick(panel->consciousness(), Qt::Key_Down);
        });
    }

    // Save, any response the score asks for given as the first one.
    void save()
    {
        saveAnswering([](vitals::EscalationQuestion* question) {
            question->responses()->button(0)->click();
            question->accept();
        });
    }

    db::RecordSet escalations()
    {
        return reader->query(u"SELECT * FROM Station..tbNurseEscalation WHERE IDNum = ?"_s, {Admission});
    }

    db::RecordSet observations()
    {
        return reader->query(u"SELECT * FROM Station..tbNurseObservation WHERE IDNum = ? ORDER BY Marker"_s,
                             {Admission});
    }
};

// Every observation by keys alone: each Enter moves on, Enter on Close closes.
void typeEverything(vitals::ObservationsPanel* panel)
{
    QCOMPARE(panel->focusWidget(), panel->oxygen());
    auto type = [panel](const QString& text) {
        QTest::keyClicks(panel->focusWidget(), text);
        QTest::keyClick(panel->focusWidget(), Qt::Key_Return);
    };
    type(u"o"_s);                                        // Oxygen
    type(u"2"_s);                                        // L/min
    type({});                                            // the unit as it is
    type(u"nasal cannula"_s);                            // the device
    type(u"c"_s);                                        // new confusion
    QTest::keyClick(panel->focusWidget(), Qt::Key_Down); // scale 2
    type({});
    type(u"3"_s);   // pain
    type(u"70"_s);  // weight
    type(u"175"_s); // height
    type(u"6.2"_s); // glucose
    QCOMPARE(panel->focusWidget(), panel->closeButton());
    QCOMPARE(panel->bmi()->text(), u"BMI 22.9"_s);
    QTest::keyClick(panel->focusWidget(), Qt::Key_Return);
    QVERIFY(!panel->isVisible());
}

// The panel on its own, over vital-sign boxes of its own.
struct LonePanel
{
    QLabel badge;
    QLineEdit systolic, temperature, pulse, respiration;
    QCheckBox bp;
    vitals::ObservationsPanel panel{{.systolic = &systolic,
                                     .diastolic = nullptr,
                                     .temperature = &temperature,
                                     .pulseRate = &pulse,
                                     .respiratoryRate = &respiration,
                                     .chkBP = &bp},
                                    &badge,
                                    nullptr};
};

// Picks a response by keys (Space on it), types the words, and records.
void answerWith(vitals::EscalationQuestion* question, int response, const QString& words)
{
    QAbstractButton* option = question->responses()->button(response);
    option->setFocus();
    QTest::keyClick(option, Qt::Key_Space);
    QTest::keyClicks(question->detail(), words);
    QVERIFY(question->recordButton()->isEnabled());
    QTest::keyClick(question->recordButton(), Qt::Key_Space);
}

// The vital signs typed, air or oxygen and the consciousness picked, then Save; a question
// about the score is answered "Escalated to: doctor", with who was told. Whether it came.
bool saveEscalatingToTheDoctor(Ward& ward, int oxygenDowns, int consciousnessDowns)
{
    ward.typeVitalSigns();
    ward.pick(oxygenDowns, consciousnessDowns);
    return ward.saveAnswering(
        [](vitals::EscalationQuestion* question) { answerWith(question, 1, u"Dr Lim informed 12:05"_s); });
}

} // namespace

class tst_Observations final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
        MsgBox::setScripted(true);
    }
    void init()
    {
        MsgBox::reset();
        MsgBox::setScripted(true);
        platform::Clock::setFixed(Now);
    }
    void cleanup()
    {
        platform::Clock::setFixed({});
        components::SessionSettings::write(u"Vitals/GlucoseUnit", {});
        components::SessionSettings::write(u"Vitals/EscalationResponses", {});
    }

    void recordedWithTheTaking_data() { engines(); }
    void recordedWithTheTaking();
    void scoreShownAsTyped_data() { engines(); }
    void scoreShownAsTyped();
    void scaleCarriesToTheNextTaking_data() { engines(); }
    void scaleCarriesToTheNextTaking();
    void noneWhenTheSaveRollsBack_data() { engines(); }
    void noneWhenTheSaveRollsBack();
    void savesWithoutTheTable_data() { engines(); }
    void savesWithoutTheTable();
    void outsideItsRangeAsks_data();
    void outsideItsRangeAsks();
    void glucoseTypedInMgPerDl();
    void escalationAskedOnSave_data();
    void escalationAskedOnSave();
    void escalationBackToTheRecord();
    void escalationWordsFromTheSetting();
    void printsTheScoreAndTheResponse_data();
    void printsTheScoreAndTheResponse();

private:
    static void engines()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    QTemporaryDir m_home;
};

void tst_Observations::recordedWithTheTaking()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    ward.typeVitalSigns();
    ward.inPanel(typeEverything);

    ward.save();

    QCOMPARE(ward.takings(), 2);
    const db::RecordSet rows = ward.observations();
    QCOMPARE(rows.recordCount(), 1);
    const QStringList expected{Admission, u"2"_s,    u"oxygen"_s, u"2"_s, u"L/min"_s, u"nasal cannula"_s,
                               u"C"_s,    u"2"_s,    u"N1001"_s,  u"3"_s, u"70"_s,    u"175"_s,
                               u"6.2"_s,  u"N1001"_s};
    QStringList stored;
    for (QStringView column : {u"IDNum", u"Marker", u"Oxygen", u"OxygenRate", u"OxygenUnit", u"OxygenDevice",
                               u"Consciousness", u"Spo2Scale", u"ScaleSetBy", u"PainScore", u"WeightKg",
                               u"HeightCm", u"GlucoseMmol", u"EmployeeCode"})
        stored.append(rows.text(0, column));
    QCOMPARE(stored, expected);
    QCOMPARE(rows.text(0, u"ScaleSetAt"), Now.toUTC().toString(Qt::ISODate));
    // Rows are only ever added.
    QVERIFY_THROWS_EXCEPTION(
        platform::AppError,
        ward.reader->execute(u"UPDATE Station..tbNurseObservation SET PainScore = '0'"_s));
    QVERIFY_THROWS_EXCEPTION(platform::AppError,
                             ward.reader->execute(u"DELETE FROM Station..tbNurseObservation"_s));
}

void tst_Observations::scoreShownAsTyped()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    ward.typeVitalSigns();
    // Air or oxygen and consciousness not yet recorded: no score, never a partial one.
    QCOMPARE(ward.form->lblNews2->text(), u"NEWS2 –"_s);
    QCOMPARE(ward.form->lblNews2->toolTip(), u"No score, missing: Air or oxygen, Consciousness"_s);

    ward.inPanel([](vitals::ObservationsPanel* panel) {
        QTest::keyClicks(panel->oxygen(), u"a"_s); // air
        QTest::keyClicks(panel->consciousness(), u"a"_s);
        QCOMPARE(panel->parameterScore(vitals::Parameter::RespirationRate)->text(), u"2"_s);
        QCOMPARE(panel->parameterScore(vitals::Parameter::PulseRate)->text(), u"1"_s);
        QCOMPARE(panel->parameterScore(vitals::Parameter::AirOrOxygen)->text(), u"0"_s);
        QCOMPARE(panel->total()->text(), u"NEWS2 3, low risk, monitoring 4–6-hourly"_s);
        // Oxygen and a new confusion: 2 + 3 more, high.
        QTest::keyClick(panel->oxygen(), Qt::Key_Down);
        QTest::keyClick(panel->consciousness(), Qt::Key_Down);
        QCOMPARE(panel->total()->text(), u"NEWS2 8, high risk, monitoring continuous"_s);
        QTest::keyClick(panel->consciousness(), Qt::Key_Up); // alert again: 5, medium
    });
    QCOMPARE(ward.form->lblNews2->text(), u"NEWS2 5\nMedium"_s);
    // The window's boxes follow each keystroke, and show what each sign scored in its colour.
    ward.enter(ward.form->txtRespiratoryrate, u"16"_s);
    QCOMPARE(ward.form->lblNews2->text(), u"NEWS2 3\nLow"_s);
    QCOMPARE(ward.form->txtPulserate->palette().color(QPalette::Base), vitals::scoreColour(1));
    QVERIFY(ward.form->txtRespiratoryrate->palette().color(QPalette::Base) != vitals::scoreColour(1));
}

void tst_Observations::scaleCarriesToTheNextTaking()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    ward.typeVitalSigns();
    ward.inPanel(typeEverything);
    ward.save();
    QCOMPARE(ward.takings(), 2);

    // The next taking, an hour later by another look-up: scale 2 as the nurse set it, her name kept.
    platform::Clock::setFixed(Now.addSecs(3600));
    ward.lookUp(Admission);
    ward.typeVitalSigns();
    ward.inPanel([](vitals::ObservationsPanel* panel) {
        QCOMPARE(panel->scale()->currentIndex(), 1);
        QVERIFY(panel->pain()->text().isEmpty());              // the rest is this taking's own
        QTest::keyClick(panel->oxygen(), Qt::Key_Down);        // air
        QTest::keyClick(panel->consciousness(), Qt::Key_Down); // alert
    });
    ward.save();

    const db::RecordSet rows = ward.observations();
    QCOMPARE(rows.recordCount(), 2);
    QCOMPARE(rows.text(1, u"Marker"), u"3"_s);
    QCOMPARE(rows.text(1, u"Spo2Scale"), u"2"_s);
    QCOMPARE(rows.text(1, u"ScaleSetBy"), u"N1001"_s);
    QCOMPARE(rows.text(1, u"ScaleSetAt"), Now.toUTC().toString(Qt::ISODate)); // when it was set, not now
    const auto read = vitals::ObservationStore::ofTaking(*ward.reader, Admission, u"3"_s);
    QVERIFY(read);
    QVERIFY(read->scaleText().startsWith(u"Scale 2, set by Reyes, Maria on "_s));
    QCOMPARE(read->onOxygen, std::optional(false));
}

void tst_Observations::noneWhenTheSaveRollsBack()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    ward.typeVitalSigns();
    ward.inPanel(typeEverything);
    ward.shared().setStatementHook([&](const QString& sql) {
        // The observations' row fails, after the taking went in.
        if (sql.contains(u"tbNurseObservation"_s) && sql.startsWith(u"INSERT"_s))
            throw platform::AppError(u"The server went away."_s, 10054);
    });

    ward.save();

    ward.shared().setStatementHook({});
    QCOMPARE(MsgBox::takeShown().size(), 1);
    QCOMPARE(ward.takings(), 1);
    QCOMPARE(ward.observations().recordCount(), 0);
    // The entries stay, the panel's too: saved again, once.
    ward.save();
    QCOMPARE(ward.takings(), 2);
    QCOMPARE(ward.observations().recordCount(), 1);
    QCOMPARE(ward.observations().text(0, u"PainScore"), u"3"_s);
}

void tst_Observations::savesWithoutTheTable()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    ward.reader->execute(u"DROP TABLE Station..tbNurseObservation"_s);
    ward.lookUp(Admission); // the look-up finds the table gone
    QCOMPARE(ward.form->lblNews2->text(), u"NEWS2 off"_s);
    ward.typeVitalSigns();
    ward.inPanel(typeEverything);
    MsgBox::takeShown();

    ward.save();

    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.takings(), 2);
    QVERIFY(ward.form->txtPulserate->text().isEmpty()); // saved and reset as usual
}

void tst_Observations::outsideItsRangeAsks_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("question"); // empty: none
    QTest::newRow("pain 10") << u"pain"_s << u"10"_s << QString();
    QTest::newRow("pain 11") << u"pain"_s << u"11"_s << u"Pain score 11 is outside 0–10. Is it correct?"_s;
    QTest::newRow("weight 300") << u"weight"_s << u"300"_s << QString();
    QTest::newRow("weight 301") << u"weight"_s << u"301"_s
                                << u"Weight 301 kg is outside 0.5–300 kg. Is it correct?"_s;
    QTest::newRow("height 29") << u"height"_s << u"29"_s
                               << u"Height 29 cm is outside 30–230 cm. Is it correct?"_s;
    QTest::newRow("glucose 33") << u"glucose"_s << u"33"_s << QString();
    QTest::newRow("glucose 0.5") << u"glucose"_s << u"0.5"_s
                                 << u"Glucose 0.5 mmol/L is outside 1–33 mmol/L. Is it correct?"_s;
}

void tst_Observations::outsideItsRangeAsks()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, question);
    LonePanel lone;
    vitals::ObservationsPanel& panel = lone.panel;
    panel.show();
    const QHash<QString, QLineEdit*> boxes{{u"pain"_s, panel.pain()},
                                           {u"weight"_s, panel.weight()},
                                           {u"height"_s, panel.height()},
                                           {u"glucose"_s, panel.glucose()}};
    QLineEdit* target = boxes.value(box);
    target->setFocus();
    MsgBox::queueAnswer(platform::Answer::No);
    QTest::keyClicks(target, typed);
    QTest::keyClick(target, Qt::Key_Return);

    QStringList shown;
    for (const auto& message : MsgBox::takeShown())
        shown.append(message.text);
    QCOMPARE(shown, question.isEmpty() ? QStringList() : QStringList{question});
    // A No keeps the nurse in the box; no question moves her on.
    QCOMPARE(panel.focusWidget() == target, !question.isEmpty());
}

void tst_Observations::glucoseTypedInMgPerDl()
{
    components::SessionSettings::write(u"Vitals/GlucoseUnit", u"mg/dL"_s);
    LonePanel lone;
    vitals::ObservationsPanel& panel = lone.panel;
    QTest::keyClicks(panel.glucose(), u"180"_s);
    QCOMPARE(panel.observations({}).glucoseMmol, u"10.0"_s);
    QCOMPARE(vitals::glucoseToShow(u"10.0"_s, vitals::GlucoseUnit::MgPerDl), u"180"_s);
}

void tst_Observations::escalationAskedOnSave_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<int>("oxygenDowns");        // 1 air, 2 oxygen
    QTest::addColumn<int>("consciousnessDowns"); // 1 alert, 2 new confusion
    QTest::addColumn<QString>("score");          // the stored score and risk; empty: not asked
    // Typed: respiration 22 (2), pulse 95 (1); the rest scores 0 on air and alert.
    const QList<std::tuple<const char*, int, int, QString>> rows{
        {"3, low: not asked", 1, 1, QString()},
        {"new confusion: a single 3", 1, 2, u"6 Medium"_s},
        {"oxygen: 5, medium", 2, 1, u"5 Medium"_s},
        {"oxygen and confusion: 8, high", 2, 2, u"8 High"_s},
    };
    for (const auto& [engineName, engine] : testsupport::Engines)
        for (const auto& [name, oxygen, level, score] : rows)
            QTest::addRow("%s/%s", name, engineName) << engine << oxygen << level << score;
}

void tst_Observations::escalationAskedOnSave()
{
    QFETCH(db::Engine, engine);
    QFETCH(int, oxygenDowns);
    QFETCH(int, consciousnessDowns);
    QFETCH(QString, score);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);

    const bool asked = saveEscalatingToTheDoctor(ward, oxygenDowns, consciousnessDowns);

    QCOMPARE(asked, !score.isEmpty());
    QCOMPARE(ward.takings(), 2);
    const db::RecordSet rows = ward.escalations();
    QCOMPARE(rows.recordCount(), score.isEmpty() ? 0 : 1);
    if (score.isEmpty())
        return;
    QCOMPARE(rows.text(0, u"Score") + u' ' + rows.text(0, u"Risk"), score);
    QCOMPARE(rows.text(0, u"Marker"), u"2"_s);
    QCOMPARE(rows.text(0, u"Response"), u"Escalated to: doctor"_s);
    QCOMPARE(rows.text(0, u"Detail"), u"Dr Lim informed 12:05"_s);
    QCOMPARE(rows.text(0, u"EmployeeCode"), u"N1001"_s);
    QCOMPARE(rows.text(0, u"AnsweredAt"), Now.toUTC().toString(Qt::ISODate));
    // Append-only, and shown on the taking in the flowsheet.
    QVERIFY_THROWS_EXCEPTION(platform::AppError,
                             ward.reader->execute(u"UPDATE Station..tbNurseEscalation SET Detail = ''"_s));
    QVERIFY_THROWS_EXCEPTION(platform::AppError,
                             ward.reader->execute(u"DELETE FROM Station..tbNurseEscalation"_s));
    vitals::FlowsheetWindow flowsheet(ward.shared(), {.idNum = Admission, .name = {}, .room = {}});
    const QStringList responses =
        flowsheet.table()->item(0, 9)->data(vitals::FlowsheetWindow::ResponsesRole).toStringList();
    QCOMPARE(responses.size(), 1);
    QVERIFY2(responses[0].startsWith(
                 u"NEWS2 %1 (%2): Escalated to: doctor – Dr Lim informed 12:05, by Reyes, Maria"_s.arg(
                     score.section(u' ', 0, 0), score.section(u' ', 1).toLower())),
             qPrintable(responses[0]));
}

// "Back to the record": nothing saved, every entry still there; a reason is needed where
// the response asks for one.
void tst_Observations::escalationBackToTheRecord()
{
    Ward ward(db::Engine::SQLite);
    ward.typeVitalSigns();
    ward.pick(2, 1);
    QVERIFY(ward.saveAnswering([](vitals::EscalationQuestion* question) {
        QVERIFY(!question->recordButton()->isEnabled()); // nothing picked yet
        QAbstractButton* notEscalated = question->responses()->button(3);
        QCOMPARE(notEscalated->text(), u"Not escalated, because …"_s);
        QTest::keyClick(notEscalated, Qt::Key_Space);
        QVERIFY(!question->recordButton()->isEnabled()); // the reason is missing
        QTest::keyClicks(question->detail(), u"x"_s);
        QVERIFY(question->recordButton()->isEnabled());
        QTest::keyClick(question, Qt::Key_Escape);
    }));
    QCOMPARE(ward.takings(), 1);
    QCOMPARE(ward.escalations().recordCount(), 0);
    QCOMPARE(ward.form->txtPulserate->text(), u"95"_s);
    QCOMPARE(ward.form->lblNews2->text(), u"NEWS2 5\nMedium"_s);
}

void tst_Observations::escalationWordsFromTheSetting()
{
    components::SessionSettings::write(
        u"Vitals/EscalationResponses",
        u"Told the night sister | Called the ward doctor|Not escalated, because …"_s);
    QCOMPARE(vitals::escalationResponses(),
             (QStringList{u"Told the night sister"_s, u"Called the ward doctor"_s,
                          u"Not escalated, because …"_s}));
    Ward ward(db::Engine::SQLite);
    ward.typeVitalSigns();
    ward.pick(2, 1);
    QVERIFY(ward.saveAnswering([](vitals::EscalationQuestion* question) {
        QCOMPARE(question->responses()->buttons().size(), 3);
        answerWith(question, 0, {});
    }));
    QCOMPARE(ward.escalations().text(0, u"Response"), u"Told the night sister"_s);
}

void tst_Observations::printsTheScoreAndTheResponse_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<int>("oxygenDowns");        // 1 air, 2 oxygen
    QTest::addColumn<int>("consciousnessDowns"); // 1 alert, 2 new confusion
    QTest::addColumn<QString>("score");          // as the record prints it
    QTest::addColumn<QString>("response");       // as both documents print it; empty: none asked
    // Typed: respiration 22 (2), pulse 95 (1); the rest scores 0 on air and alert.
    const QList<std::tuple<const char*, int, int, QString, QString>> rows{
        {"low: no response", 1, 1, u"NEWS2 3, low risk, monitoring 4–6-hourly"_s, QString()},
        {"medium: escalated", 2, 1, u"NEWS2 5, medium risk, monitoring hourly"_s,
         u"NEWS2 5 (medium): Escalated to: doctor – Dr Lim informed 12:05, by Reyes, Maria on 13 Dec 2026 "
         u"12:00"_s},
    };
    for (const auto& [engineName, engine] : testsupport::Engines)
        for (const auto& [name, oxygen, level, score, response] : rows)
            QTest::addRow("%s/%s", name, engineName) << engine << oxygen << level << score << response;
}

// The admission record prints the latest taking's score and the response recorded to it; the
// flowsheet prints the response on its taking.
void tst_Observations::printsTheScoreAndTheResponse()
{
    QFETCH(db::Engine, engine);
    QFETCH(int, oxygenDowns);
    QFETCH(int, consciousnessDowns);
    QFETCH(QString, score);
    QFETCH(QString, response);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    QCOMPARE(saveEscalatingToTheDoctor(ward, oxygenDowns, consciousnessDowns), !response.isEmpty());
    // AR_PRINTED_DIR=<folder> keeps the printed documents for a look.
    QTemporaryDir dir;
    const QString folder = qEnvironmentVariable("AR_PRINTED_DIR", dir.path());
    const auto keptAs = [&folder](const QString& document) {
        return u"%1/%2 %3.pdf"_s.arg(folder, document,
                                     QString::fromUtf8(QTest::currentDataTag()).replace(u'/', u' '));
    };
    QString pdf;
    QStringList captions;
    const auto exportPdf = [&pdf](QWidget*) { reports::objReport->exportPdf(pdf); };

    pdf = keptAs(u"record"_s);
    ward.lookUp(Admission);
    MsgBox::queueChoice(0); // Admission Record
    reporttest::answerModal(captions, exportPdf);
    QTest::mouseClick(ward.form->cmdPrint, Qt::LeftButton);
    QCOMPARE(captions, QStringList{u"Admission Record"_s});
    const QString record = reporttest::pdfText(pdf).simplified();
    QVERIFY2(record.contains(u"Early warning score "_s + score), qPrintable(record));
    QVERIFY2(record.contains(u"Response "_s + (response.isEmpty() ? u"None recorded."_s : response)),
             qPrintable(record));

    vitals::FlowsheetWindow flowsheet(ward.shared(), {.idNum = Admission, .name = {}, .room = {}});
    flowsheet.show();
    pdf = keptAs(u"flowsheet"_s);
    reporttest::answerModal(captions, exportPdf);
    QTest::mouseClick(flowsheet.printButton(), Qt::LeftButton);
    QCOMPARE(captions.size(), 2);
    // The response in the taking's narrow cell, wrapped line by line: its words in order.
    const auto squashed = [](QString text) { return text.remove(QRegularExpression(u"\\s"_s)); };
    const QString sheet = squashed(reporttest::pdfText(pdf));
    QCOMPARE(sheet.contains(u"Escalatedto:"_s), !response.isEmpty());
    if (!response.isEmpty())
        QVERIFY2(sheet.contains(squashed(response)), qPrintable(sheet));
    reports::objReport.reset();
}

QTEST_MAIN(tst_Observations)
#include "tst_observations.moc"
