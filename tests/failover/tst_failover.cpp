#include "admission/frmAdmissionRecord.h"
#include "components/PatientSearch.h"
#include "components/Session.h"
#include "components/widgets/ComponentDialogs.h"
#include "hospital/DemoData.h"
#include "hospital/Schema.h"
#include "platform/widgets/MsgBox.h"
#include "tests/support/FakeCurrentUser.h"
#include "tests/support/NurseSession.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using platform::MsgBox;

// The program's connections on a primary and its synchronous standby, named together
// in one profile (host=a,b port=p,q target_session_attrs=read-write), while the primary
// dies and the standby is promoted. The program is not restarted. Relies on the
// connection's recovery from a lost server (see DESIGN.md, Database).
namespace {

const QString Script = QStringLiteral(AR_SOURCE_DIR "/scripts/pg-server.sh");

// The script's output, or nothing when it failed.
std::optional<QString> runScript(const QStringList& arguments)
{
    QProcess process;
    process.start(Script, arguments);
    process.waitForFinished(5 * 60 * 1000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s", process.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of `export NAME='…'` or `export NAME=…` in the script's output.
QString exported(const QString& output, const QString& name)
{
    const QRegularExpression re(u"export %1=(?:'([^']*)'|([^;\\s]*))"_s.arg(name));
    const QRegularExpressionMatch m = re.match(output);
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

} // namespace

class TestFailover final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void savesSurviveAndTheProgramGoesOnAfterFailover();
    void saveInFlightIsWholeOrReportedNotSaved();

private:
    db::Profile pairProfile() const;
    void openWindow();
    void lookUp(const QString& idNum);
    void enterVitals(const QString& pulse);
    void save();
    int takings(db::Connection& c, const QString& idNum, const QString& pulse);
    void failOver();

    QString m_dir;
    QString m_pair;
    std::unique_ptr<components::Session> m_session;
    std::unique_ptr<frmAdmissionRecord> m_form;
};

void TestFailover::initTestCase()
{
    if (!QFileInfo::exists(u"/usr/lib/postgresql"_s)) {
        if (qEnvironmentVariableIsSet("AR_REQUIRE_PG"))
            QFAIL("PostgreSQL is required (AR_REQUIRE_PG) but not installed");
        QSKIP("PostgreSQL is not installed here");
    }
    const QString output = runScript({u"start-pair"_s}).value_or(QString());
    m_dir = exported(output, u"AR_PG_PAIR_DIR"_s);
    m_pair = exported(output, u"AR_TEST_PG_PAIR"_s);
    QVERIFY2(!m_dir.isEmpty() && m_pair.contains(u','), qPrintable(output));
    {
        db::Profile admin = pairProfile();
        admin.database = u"postgres"_s;
        db::Connection c(admin);
        c.open();
        c.execute(u"CREATE DATABASE hospital"_s);
    }
    db::Connection c(pairProfile());
    c.open();
    hospital::Schema::create(c);
    hospital::DemoData::seed(c);
    MsgBox::setScripted(true);
}

void TestFailover::cleanupTestCase()
{
    m_form.reset();
    components::ReleaseComponents();
    if (!m_dir.isEmpty())
        runScript({u"stop"_s, m_dir});
}

void TestFailover::cleanup()
{
    // Each test leaves the pair failed over: the next one starts on a fresh pair.
    m_form.reset();
    components::ReleaseComponents();
    MsgBox::reset();
    MsgBox::setScripted(true);
}

db::Profile TestFailover::pairProfile() const
{
    db::Profile p = db::Profile::fromConnectionString(u"postgres:"_s + m_pair + u" dbname=hospital"_s);
    return p;
}

void TestFailover::openWindow()
{
    // As the program connects: the log-in's shared connection and the search's own.
    auto shared = std::make_unique<db::Connection>(pairProfile());
    shared->open();
    auto search = std::make_unique<db::Connection>(pairProfile());
    search->open();
    m_session = testsupport::currentSession(
        std::make_unique<testsupport::FakeCurrentUser>(std::move(shared)),
        std::make_unique<components::PatientSearch>(std::move(search), components::searchDialogs()));
    m_form = std::make_unique<frmAdmissionRecord>(*m_session);
    m_form->show();
}

void TestFailover::lookUp(const QString& idNum)
{
    m_form->txtID->setFocus();
    QTest::keyClicks(m_form->txtID, idNum);
    QTest::keyClick(m_form->txtID, Qt::Key_Return);
}

void TestFailover::enterVitals(const QString& pulse)
{
    m_form->txtBriefHistory->setPlainText(u"Entered before pulse "_s + pulse);
    m_form->chkBP->setChecked(true);
    m_form->txtBloodPressure[0]->setText(u"120"_s);
    m_form->txtBloodPressure[1]->setText(u"80"_s);
    m_form->txtTemperature->setText(u"37.0"_s);
    m_form->txtPulserate->setText(pulse);
    m_form->txtRespiratoryrate->setText(u"18"_s);
    m_form->txtO2Sat->setText(u"97"_s);
    m_form->chkWithPrint->setChecked(false);
}

void TestFailover::save()
{
    QTest::mouseClick(m_form->cmdOption[0], Qt::LeftButton);
}

int TestFailover::takings(db::Connection& c, const QString& idNum, const QString& pulse)
{
    return c
        .query(u"SELECT * FROM Station..tbNurseVitalSigns WHERE IDNum = ? AND PulseRate = ?"_s,
               {idNum, pulse})
        .recordCount();
}

void TestFailover::failOver()
{
    QVERIFY(runScript({u"fail-over"_s, m_dir}).has_value());
}

void TestFailover::savesSurviveAndTheProgramGoesOnAfterFailover()
{
    openWindow();
    const QStringList before{u"2612005"_s, u"2612006"_s};
    for (const QString& idNum : before) {
        lookUp(idNum);
        enterVitals(u"71"_s);
        save();
        QCOMPARE(MsgBox::takeShown().size(), 0);
    }

    failOver();

    // The next lookup and save go to the promoted standby, in the same program.
    // (They rely on the connection's recovery from a lost server: a read outside a
    // transaction reopens the connection and runs once more.)
    lookUp(u"2612007"_s);
    const QList<platform::ShownMessage> afterLookup = MsgBox::takeShown();
    QVERIFY2(afterLookup.isEmpty(), qPrintable(afterLookup.value(0).text));
    QVERIFY(m_form->SSTab1->isEnabled());
    enterVitals(u"72"_s);
    save();
    const QList<platform::ShownMessage> afterSave = MsgBox::takeShown();
    QVERIFY2(afterSave.isEmpty(), qPrintable(afterSave.value(0).text));

    db::Connection reader(pairProfile());
    reader.open();
    QCOMPARE(reader.query(u"SELECT pg_is_in_recovery()"_s).value(0, u"pg_is_in_recovery").toBool(), false);
    for (const QString& idNum : before)
        QCOMPARE(takings(reader, idNum, u"71"_s), 1);
    QCOMPARE(takings(reader, u"2612007"_s, u"72"_s), 1);
}

void TestFailover::saveInFlightIsWholeOrReportedNotSaved()
{
    // A fresh pair: the previous test promoted the standby of the last one.
    runScript({u"stop"_s, m_dir});
    initTestCase();
    openWindow();
    const QString idNum = u"2612009"_s;
    lookUp(idNum);
    enterVitals(u"73"_s);
    const QString history = m_form->txtBriefHistory->toPlainText();

    // The primary dies in the middle of the save: at its first write (a procedure
    // that updates), after the transaction has begun.
    bool failedOver = false;
    db::Connection& shared = components::objCurrentUser->sqlconnection();
    shared.setStatementHook([&](const QString& sql) {
        if (!failedOver && sql.contains(u"update", Qt::CaseInsensitive)) {
            failedOver = true;
            failOver();
        }
    });
    save();
    shared.setStatementHook({});
    QVERIFY(failedOver);
    const QList<platform::ShownMessage> shown = MsgBox::takeShown();

    db::Connection reader(pairProfile());
    reader.open();
    const int saved = takings(reader, idNum, u"73"_s);
    const QString stored =
        reader.query(u"SELECT briefhistory FROM Station..tbNurseProfile WHERE IDNum = ?"_s, {idNum})
            .text(0, u"briefhistory");
    if (shown.isEmpty()) {
        // Reported as saved: all of it is on the new primary.
        QCOMPARE(saved, 1);
        QCOMPARE(stored, history);
    } else {
        // Reported as not saved: none of it is, and the nurse's entries are still there.
        static const QRegularExpression notSaved(u"not saved|nothing (was|has been) saved"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(shown.first().text.contains(notSaved), qPrintable(shown.first().text));
        QCOMPARE(saved, 0);
        QVERIFY(stored != history);
        QCOMPARE(m_form->txtBriefHistory->toPlainText(), history);
        QCOMPARE(m_form->txtPulserate->text(), u"73"_s);
        // Saving again succeeds on the new primary.
        save();
        const QList<platform::ShownMessage> again = MsgBox::takeShown();
        QVERIFY2(again.isEmpty(), qPrintable(again.value(0).text));
        QCOMPARE(takings(reader, idNum, u"73"_s), 1);
    }
}

QTEST_MAIN(TestFailover)
#include "tst_failover.moc"
