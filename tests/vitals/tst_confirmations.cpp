// Confirmed values recorded by the admission window's save: one row per Yes, under the
// taking the save added, in the save's transaction (none when it rolls back); a
// hospital without the table saves as before. SQLite and PostgreSQL.
#include "admission/frmAdmissionRecord.h"
#include "components/PatientSearch.h"
#include "components/Session.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/TestDatabase.h"
#include "tests/vitals/VitalsFixture.h"
#include "tests/vitals/VitalsWard.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using platform::MsgBox;
using vitalsfixture::Admission;

namespace {

const QDateTime Now(QDate(2026, 12, 13), QTime(12, 0));

// The fixture's ward (one taking, four hours before Now), typing values that get confirmed.
class Ward final : public vitalsfixture::Ward
{
public:
    using vitalsfixture::Ward::Ward;

    // Two confirmed values (pulse: range and delta; O2 saturation: delta) and one
    // asked about nothing.
    void typeReadings()
    {
        form->txtADMDiagnosis->setPlainText(u"Pneumonia"_s);
        form->txtChiefComplaints->setPlainText(u"Cough"_s);
        enter(form->txtPulserate, u"140"_s);
        enter(form->txtTemperature, u"37.2"_s);
        enter(form->txtO2Sat, u"90"_s);
        form->chkWithPrint->setChecked(false);
    }

    db::RecordSet confirmations()
    {
        return reader->query(u"SELECT * FROM Station..tbNurseVitalSignConfirmation WHERE IDNum = ? "
                             u"ORDER BY VitalSign, RuleName"_s,
                             {Admission});
    }
};

} // namespace

class tst_Confirmations final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { MsgBox::setScripted(true); }
    void init()
    {
        MsgBox::reset();
        MsgBox::setScripted(true);
        platform::Clock::setFixed(Now);
    }
    void cleanup() { platform::Clock::setFixed({}); }

    void recordedWithTheTaking_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void recordedWithTheTaking();
    void noneWhenTheSaveRollsBack_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void noneWhenTheSaveRollsBack();
    void savesWithoutTheTable_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void savesWithoutTheTable();
    void saveAsksWhatEnterWouldHave_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void saveAsksWhatEnterWouldHave();
};

void tst_Confirmations::recordedWithTheTaking()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    ward.typeReadings();
    QCOMPARE(MsgBox::takeShown().size(), 3); // pulse range, pulse delta, O2 delta

    QTest::mouseClick(ward.form->cmdOption[0], Qt::LeftButton);

    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.takings(), 2);
    const db::RecordSet rows = ward.confirmations();
    QCOMPARE(rows.recordCount(), 3);
    const QStringList expected{u"O2Saturation 90 delta 5 97"_s, u"PulseRate 140 delta 30 80"_s,
                               u"PulseRate 140 range 50-110 "_s};
    for (int row = 0; row < rows.recordCount(); ++row) {
        QCOMPARE(u"%1 %2 %3 %4 %5"_s.arg(rows.text(row, u"VitalSign"), rows.text(row, u"ConfirmedValue"),
                                         rows.text(row, u"RuleName"), rows.text(row, u"Bound"),
                                         rows.text(row, u"PreviousValue")),
                 expected[row]);
        QCOMPARE(rows.text(row, u"IDNum"), Admission);
        QCOMPARE(rows.text(row, u"Marker"), u"2"_s); // the taking this save added
        QCOMPARE(rows.text(row, u"EmployeeCode"), u"N1001"_s);
        QCOMPARE(rows.text(row, u"ConfirmedAt"), Now.toUTC().toString(Qt::ISODate));
    }
    // The rows are only ever added.
    if (engine == db::Engine::SQLite)
        QVERIFY_THROWS_EXCEPTION(
            platform::AppError, ward.reader->execute(u"DELETE FROM Station..tbNurseVitalSignConfirmation"_s));
}

void tst_Confirmations::noneWhenTheSaveRollsBack()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    ward.typeReadings();
    MsgBox::takeShown();
    int inserted = 0;
    ward.shared().setStatementHook([&](const QString& sql) {
        // The second confirmation row fails, after the taking and the first row went in.
        if (sql.contains(u"tbNurseVitalSignConfirmation"_s) && sql.startsWith(u"INSERT"_s) && ++inserted == 2)
            throw platform::AppError(u"The server went away."_s, 10054);
    });

    QTest::mouseClick(ward.form->cmdOption[0], Qt::LeftButton);

    ward.shared().setStatementHook({});
    QCOMPARE(MsgBox::takeShown().size(), 1);
    QCOMPARE(ward.takings(), 1);
    QCOMPARE(ward.confirmations().recordCount(), 0);
    QCOMPARE(ward.form->txtPulserate->text(), u"140"_s); // the entries stay

    // Saved again: the same confirmations, once.
    QTest::mouseClick(ward.form->cmdOption[0], Qt::LeftButton);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.takings(), 2);
    QCOMPARE(ward.confirmations().recordCount(), 3);
}

void tst_Confirmations::savesWithoutTheTable()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    ward.reader->execute(u"DROP TABLE Station..tbNurseVitalSignConfirmation"_s);
    ward.typeReadings();
    MsgBox::takeShown();

    QTest::mouseClick(ward.form->cmdOption[0], Qt::LeftButton);

    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.takings(), 2);
    QVERIFY(ward.form->txtPulserate->text().isEmpty()); // saved and reset as usual
}

// Values put in by mouse and Tab, never Enter, then Save: each check Enter would have
// made runs, in the boxes' order; a refusal stores nothing and leaves the focus in the
// box; a question answered once is not asked again; the Yes answers are recorded as
// Enter's are.
void tst_Confirmations::saveAsksWhatEnterWouldHave()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    f.txtADMDiagnosis->setPlainText(u"Pneumonia"_s);
    f.txtChiefComplaints->setPlainText(u"Cough"_s);
    f.chkWithPrint->setChecked(false);
    f.txtBloodPressure[0]->setText(u"80"_s);
    f.txtBloodPressure[1]->setText(u"90"_s);
    f.txtTemperature->setText(u"41.1"_s);
    f.txtPulserate->setText(u"12"_s);
    f.SSTab1->setCurrentIndex(1); // the vital signs out of sight
    // As on a small screen at a large scale: the window shows part of its form and scrolls.
    f.setFixedSize(f.width(), f.height() * 2 / 3);
    const auto save = [&](QList<platform::Answer> answers) {
        for (const platform::Answer answer : answers)
            MsgBox::queueAnswer(answer);
        QTest::mouseClick(f.cmdOption[0], Qt::LeftButton);
        QStringList shown;
        for (const platform::ShownMessage& message : MsgBox::takeShown())
            shown << message.text;
        return shown;
    };
    using enum platform::Answer;
    const QString temperature = u"Temperature 41.1 °C is outside 35–41 °C. Is it correct?"_s;
    const QString temperatureChange = u"Temperature was 37 °C at 08:00 (4 hours ago). Is 41.1 correct?"_s;
    const QString pulse = u"Pulse rate 12 /min is outside 50–110 /min. Is it correct?"_s;
    const QString pulseChange = u"Pulse rate was 80 /min at 08:00 (4 hours ago). Is 12 correct?"_s;

    QCOMPARE(
        save({}),
        QStringList{u"INVALID ENTRY!\nDiastolic pressure 90 mmHg is above systolic pressure 80 mmHg."_s});
    QCOMPARE(QApplication::focusWidget(), f.txtBloodPressure[0]);
    QCOMPARE(f.SSTab1->currentIndex(), 0);
    QCOMPARE(ward.takings(), 1);

    f.txtBloodPressure[1]->setText(u"60"_s);
    QCOMPARE(save({No}), QStringList{temperature});
    QCOMPARE(QApplication::focusWidget(), f.txtTemperature);
    QCOMPARE(f.txtTemperature->selectedText(), u"41.1"_s);
    // Scrolled into sight.
    QCOMPARE(f.txtTemperature->visibleRegion().boundingRect(), f.txtTemperature->rect());
    QCOMPARE(ward.takings(), 1);

    QCOMPARE(save({Yes, Yes, Yes, No}), (QStringList{temperature, temperatureChange, pulse, pulseChange}));
    QCOMPARE(QApplication::focusWidget(), f.txtPulserate);
    QCOMPARE(ward.takings(), 1);
    QCOMPARE(ward.confirmations().recordCount(), 0);

    QCOMPARE(save({Yes}), QStringList{pulseChange});
    QCOMPARE(ward.takings(), 2);
    const db::RecordSet rows = ward.confirmations();
    QStringList recorded;
    for (int row = 0; row < rows.recordCount(); ++row)
        recorded << u"%1 %2 %3 %4"_s.arg(rows.text(row, u"VitalSign"), rows.text(row, u"ConfirmedValue"),
                                         rows.text(row, u"RuleName"), rows.text(row, u"Marker"));
    QCOMPARE(recorded, (QStringList{u"PulseRate 12 delta 2"_s, u"PulseRate 12 range 2"_s,
                                    u"Temperature 41.1 delta 2"_s, u"Temperature 41.1 range 2"_s}));
}

QTEST_MAIN(tst_Confirmations)
#include "tst_confirmations.moc"
