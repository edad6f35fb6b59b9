// hospital-admin audit: the audit trail of an admission or an employee, as a table or CSV,
// through the report and through the installed command.

#include "components/Audit.h"
#include "history/AuditTrail.h"
#include "hospital/AuditReport.h"
#include "platform/Clock.h"
#include "tests/support/NurseSession.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;
using components::audit::Event;
using hospital::AuditReport;

namespace {

// One audit event, written on a day of December 2026 at hour:minute UTC.
struct Written
{
    int day;
    int hour;
    int minute;
    Event event;
    QString employee;
    QString workstation;
    QString idNum;
    QString detail;
};

// The clock is fixed to each event's time before it is written, so EventAt is exactly that minute.
// Each event also takes the workstation name that is in force when it is written. After the loop
// the clock is given an empty time.
void write(db::Connection& c, const QList<Written>& events)
{
    for (const Written& e : events) {
        platform::Clock::setFixed(
            QDateTime(QDate(2026, 12, e.day), QTime(e.hour, e.minute), QTimeZone::utc()));
        components::audit::setWorkstationName(e.workstation);
        history::AuditTrail::write(c, {e.event, e.employee, e.idNum, e.detail});
    }
    platform::Clock::setFixed({});
}

// The report's rows after its header, each as "time|event|employee|workstation|admission".
QStringList report(db::Connection& c, const QStringList& options, const QTimeZone& zone = QTimeZone::utc())
{
    AuditReport::Query query;
    // A parse problem comes back as the only line, so a QCOMPARE against the expected rows prints
    // the message instead of rows.
    const QString problem = AuditReport::parse(options, query);
    if (!problem.isEmpty())
        return {problem};
    QStringList lines;
    // mid(1) drops the header row, and mid(0, 5) drops the Detail column, leaving time, event,
    // employee, workstation and admission.
    for (const QStringList& row : AuditReport::rows(c, query, zone).mid(1))
        lines << row.mid(0, 5).join(u'|');
    return lines;
}

testsupport::ProgramRun hospitalAdmin(const QStringList& arguments)
{
    // HOSPITAL_ADMIN holds the path of the installed command.
    return testsupport::runProgram(QStringLiteral(HOSPITAL_ADMIN), arguments);
}

} // namespace

class TestAuditReport final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Any state the program writes goes to the temporary folder.
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        testsupport::auditOn(m_session);
    }
    void admissionAndEmployeeTrails_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void admissionAndEmployeeTrails();
    void employeeByCodeOrUserNameInAnyCase_data();
    void employeeByCodeOrUserNameInAnyCase();
    void admissionListsTheSessionsThatOpenedIt_data()
    {
        testsupport::addEngineColumn(), testsupport::addEngineRows();
    }
    void admissionListsTheSessionsThatOpenedIt();
    void timesInTheZoneWithTheirOffset_data();
    void timesInTheZoneWithTheirOffset();
    void options_data();
    void options();
    void formulaCellsAreNotRun_data();
    void formulaCellsAreNotRun();
    void commandRefusesWhatItCannotRead_data();
    void commandRefusesWhatItCannotRead();

private:
    QTemporaryDir m_state;
    components::Session m_session; // no one logged in; the audit trail on
};

void TestAuditReport::admissionAndEmployeeTrails()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    // N1001 logs in at WARD3-PC, opens admission 2612005, and prints from it. N1002 saves it from
    // WARD4-PC. A later open of admission 2612006 belongs to another admission.
    write(*c, {
                  {1, 8, 0, Event::LogIn, u"N1001"_s, u"WARD3-PC"_s, {}, {}},
                  {1, 9, 0, Event::RecordOpened, u"N1001"_s, u"WARD3-PC"_s, u"2612005"_s, {}},
                  {2, 9, 0, Event::RecordSaved, u"N1002"_s, u"WARD4-PC"_s, u"2612005"_s, u"revision 1"_s},
                  {3, 9, 0, Event::DocumentPrinted, u"N1001"_s, u"WARD3-PC"_s, u"2612005"_s,
                   u"Discharge Summary, \"copy\""_s},
                  {3, 10, 0, Event::RecordOpened, u"N1001"_s, u"WARD3-PC"_s, u"2612006"_s, {}},
              });

    AuditReport::Query byAdmission;
    // parse returns an empty string when the options can be read.
    QCOMPARE(AuditReport::parse({u"--admission"_s, u"2612005"_s, u"--csv"_s}, byAdmission), QString());
    QString csv;
    QTextStream out(&csv);
    AuditReport::print(out, AuditReport::rows(*c, byAdmission, QTimeZone::utc()), byAdmission.csv);
    out.flush();
    // SkipEmptyParts drops the empty piece after the last newline.
    const QStringList lines = csv.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5); // the header, the session's log-in and the record's three events
    QCOMPARE(lines[0], u"EventAt,Event,EmployeeCode,Workstation,IDNum,Detail"_s);
    QVERIFY2(lines[1].startsWith(u"2026-12-01 08:00:00 +00:00,log-in,N1001,WARD3-PC,"_s),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(u"2026-12-01 09:00:00 +00:00,record opened,N1001,"_s), qPrintable(lines[2]));
    // A Detail holding a comma and quotes is wrapped in quotes with each inner quote doubled:
    // Discharge Summary, "copy" becomes "Discharge Summary, ""copy""".
    QVERIFY(lines[4].endsWith(u",2612005,\"Discharge Summary, \"\"copy\"\"\""_s));

    // Since midnight of 2 December, N1001's events on day 1 drop out. Both events of day 3 stay,
    // including the one on the other admission, because the report is by employee.
    const QStringList since =
        report(*c, {u"--employee"_s, u"N1001"_s, u"--since"_s, u"2026-12-02T00:00:00Z"_s});
    QCOMPARE(since, (QStringList{u"2026-12-03 09:00:00 +00:00|document printed|N1001|WARD3-PC|2612005"_s,
                                 u"2026-12-03 10:00:00 +00:00|record opened|N1001|WARD3-PC|2612006"_s}));
}

void TestAuditReport::employeeByCodeOrUserNameInAnyCase_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QString>("given");
    // Each given form is an employee code or a user name, in two letter cases; all four must find
    // N1001.
    for (const char* given : {"N1001", "n1001", "mreyes", "MReyes"}) {
        QTest::addRow("sqlite/%s", given) << db::Engine::SQLite << QString::fromUtf8(given);
        QTest::addRow("postgres/%s", given) << db::Engine::PostgreSQL << QString::fromUtf8(given);
    }
}

void TestAuditReport::employeeByCodeOrUserNameInAnyCase()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, given);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine); // the demo hospital: N1001 is mreyes
    write(*c, {
                  {1, 8, 0, Event::LogIn, u"N1001"_s, u"WARD3-PC"_s, {}, {}},
                  {1, 8, 5, Event::LogIn, u"N1002"_s, u"WARD4-PC"_s, {}, {}},
                  {1, 9, 0, Event::RecordOpened, u"N1001"_s, u"WARD3-PC"_s, u"2612005"_s, {}},
              });
    // Whichever form is given, N1002's log-in at 08:05 is left out.
    QCOMPARE(report(*c, {u"--employee"_s, given}),
             (QStringList{u"2026-12-01 08:00:00 +00:00|log-in|N1001|WARD3-PC|"_s,
                          u"2026-12-01 09:00:00 +00:00|record opened|N1001|WARD3-PC|2612005"_s}));
}

void TestAuditReport::admissionListsTheSessionsThatOpenedIt()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    // Only N1001's WARD3-PC session (log-in 08:00, log-out 11:00) and N1002's session from 07:00
    // on day 2 opened 2612005, so only their events are listed. N1002's session of day 1, N1001's
    // session at WARD5-PC and the 09:30 open of 2612006 are left out. The day-2 log-out at 10:00
    // belongs to the 09:00 session, so that session stays unlisted.
    write(*c, {
                  {1, 8, 0, Event::LogIn, u"N1001"_s, u"WARD3-PC"_s, {}, {}},
                  {1, 8, 30, Event::LogIn, u"N1002"_s, u"WARD4-PC"_s, {}, {}},
                  {1, 8, 40, Event::LogIn, u"N1001"_s, u"WARD5-PC"_s, {}, {}}, // the same nurse elsewhere
                  {1, 9, 0, Event::RecordOpened, u"N1001"_s, u"WARD3-PC"_s, u"2612005"_s, {}},
                  {1, 9, 30, Event::RecordOpened, u"N1001"_s, u"WARD3-PC"_s, u"2612006"_s, {}},
                  {1, 10, 0, Event::LogOut, u"N1002"_s, u"WARD4-PC"_s, {}, {}}, // never opened it
                  {1, 11, 0, Event::LogOut, u"N1001"_s, u"WARD3-PC"_s, {}, {}},
                  {2, 7, 0, Event::LogIn, u"N1002"_s, u"WARD4-PC"_s, {}, {}},
                  {2, 7, 10, Event::RecordOpened, u"N1002"_s, u"WARD4-PC"_s, u"2612005"_s, {}},
                  // That session ended without a log-out (the program was killed): the next
                  // log-out there closes another session.
                  {2, 9, 0, Event::LogIn, u"N1002"_s, u"WARD4-PC"_s, {}, {}},
                  {2, 10, 0, Event::LogOut, u"N1002"_s, u"WARD4-PC"_s, {}, {}},
              });
    QCOMPARE(report(*c, {u"--admission"_s, u"2612005"_s}),
             (QStringList{u"2026-12-01 08:00:00 +00:00|log-in|N1001|WARD3-PC|"_s,
                          u"2026-12-01 09:00:00 +00:00|record opened|N1001|WARD3-PC|2612005"_s,
                          u"2026-12-01 11:00:00 +00:00|log-out|N1001|WARD3-PC|"_s,
                          u"2026-12-02 07:00:00 +00:00|log-in|N1002|WARD4-PC|"_s,
                          u"2026-12-02 07:10:00 +00:00|record opened|N1002|WARD4-PC|2612005"_s}));
}

void TestAuditReport::timesInTheZoneWithTheirOffset_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("expected");
    // The same instant, 09:05:07.250 UTC, appears in each zone with the zone's December offset:
    // +05:30 gives 14:35:07, -05:00 gives 04:05:07, and +01:00 gives 10:05:07.
    QTest::newRow("UTC") << QByteArray("UTC") << u"2026-12-01 09:05:07 +00:00"_s;
    QTest::newRow("east of UTC") << QByteArray("Asia/Kolkata") << u"2026-12-01 14:35:07 +05:30"_s;
    QTest::newRow("west of UTC") << QByteArray("America/New_York") << u"2026-12-01 04:05:07 -05:00"_s;
    QTest::newRow("central Europe") << QByteArray("Europe/Berlin") << u"2026-12-01 10:05:07 +01:00"_s;
}

void TestAuditReport::timesInTheZoneWithTheirOffset()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, expected);
    const QTimeZone timeZone(zone);
    QVERIFY(timeZone.isValid());
    // The milliseconds are not shown in the result.
    QCOMPARE(AuditReport::localTime(u"2026-12-01T09:05:07.250Z"_s, timeZone), expected);
    // What cannot be read as a time is shown as stored.
    QCOMPARE(AuditReport::localTime(u"yesterday"_s, timeZone), u"yesterday"_s);
}

void TestAuditReport::options_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("since");   // as UTC, when the options are read
    QTest::addColumn<QString>("problem"); // a part of the message, when they are not
    // A bare date means local midnight, so the expected value is worked out in the zone of the
    // machine running the test; the row holds in any zone.
    const QString midnight = QDate(2026, 12, 13).startOfDay().toUTC().toString(Qt::ISODateWithMs);
    QTest::newRow("a date: local midnight")
        << QStringList{u"--employee"_s, u"N1001"_s, u"--since"_s, u"2026-12-13"_s} << midnight << QString();
    QTest::newRow("a UTC time") << QStringList{u"--employee"_s, u"N1001"_s, u"--since"_s,
                                               u"2026-12-13T08:30:00Z"_s}
                                << u"2026-12-13T08:30:00.000Z"_s << QString();
    // 08:30 at +01:00 is 07:30 UTC, and since is kept in UTC with milliseconds.
    QTest::newRow("a time with its offset")
        << QStringList{u"--admission"_s, u"2612005"_s, u"--since"_s, u"2026-12-13T08:30+01:00"_s}
        << u"2026-12-13T07:30:00.000Z"_s << QString();
    // A day-first date is refused rather than guessed.
    QTest::newRow("a day first date")
        << QStringList{u"--employee"_s, u"N1001"_s, u"--since"_s, u"13/12/2026"_s} << QString()
        << u"\"13/12/2026\" is not a date that can be read: --since takes a date such as 2026-12-13"_s;
    QTest::newRow("a word") << QStringList{u"--employee"_s, u"N1001"_s, u"--since"_s, u"yesterday"_s}
                            << QString() << u"\"yesterday\" is not a date"_s;
    QTest::newRow("no value") << QStringList{u"--employee"_s, u"N1001"_s, u"--since"_s} << QString()
                              << u"--since needs a value."_s;
    // Naming neither an admission nor an employee, or naming both, gives the same message.
    QTest::newRow("whose?") << QStringList{u"--since"_s, u"2026-12-02"_s} << QString()
                            << u"name either an admission"_s;
    QTest::newRow("both") << QStringList{u"--admission"_s, u"2612005"_s, u"--employee"_s, u"N1001"_s}
                          << QString() << u"name either an admission"_s;
    QTest::newRow("unknown option") << QStringList{u"--admission"_s, u"2612005"_s, u"--from"_s, u"x"_s}
                                    << QString() << u"unknown option \"--from\"."_s;
}

void TestAuditReport::options()
{
    QFETCH(QStringList, options);
    QFETCH(QString, since);
    QFETCH(QString, problem);
    AuditReport::Query query;
    const QString said = AuditReport::parse(options, query);
    if (problem.isEmpty()) {
        QCOMPARE(said, QString());
        QCOMPARE(query.since, since);
    } else {
        // Only a part of the message is compared, so the rest of its wording can change.
        QVERIFY2(said.contains(problem), qPrintable(said));
    }
}

void TestAuditReport::formulaCellsAreNotRun_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("cell");
    // A cell that begins with =, +, -, @ or a tab gets a leading apostrophe. A cell that also
    // holds a comma or a quote is then wrapped in quotes, with each inner quote doubled. A sign
    // further inside the text leaves the cell unchanged, and an empty cell stays empty.
    QTest::newRow("equals") << u"=HYPERLINK(\"http://x\")"_s << u"\"'=HYPERLINK(\"\"http://x\"\")\""_s;
    QTest::newRow("plus") << u"+1+2"_s << u"'+1+2"_s;
    QTest::newRow("minus") << u"-2+3"_s << u"'-2+3"_s;
    QTest::newRow("at") << u"@SUM(A1:A9)"_s << u"'@SUM(A1:A9)"_s;
    QTest::newRow("tab") << u"\t=1"_s << u"'\t=1"_s;
    QTest::newRow("with a comma") << u"=1,2"_s << u"\"'=1,2\""_s;
    QTest::newRow("plain text") << u"Discharge Summary"_s << u"Discharge Summary"_s;
    QTest::newRow("formula sign inside") << u"revision 1 = 2"_s << u"revision 1 = 2"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestAuditReport::formulaCellsAreNotRun()
{
    QFETCH(QString, stored);
    QFETCH(QString, cell);
    QCOMPARE(AuditReport::csvField(stored), cell);
    // As a name typed at the log-in reaches the file: the audit keeps what was typed.
    QString csv;
    QTextStream out(&csv);
    // print with csv true writes the header line and then the row; section(u'\n', 1, 1) takes that
    // second line.
    AuditReport::print(out, {{u"EventAt"_s, u"Event"_s}, {u"2026-12-01 09:00:00 +00:00"_s, stored}}, true);
    out.flush();
    QCOMPARE(csv.section(u'\n', 1, 1), u"2026-12-01 09:00:00 +00:00,"_s + cell);
}

void TestAuditReport::commandRefusesWhatItCannotRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Every refusal here is a command line that cannot be read, and each is expected to exit with
    // code 2.
    QTest::newRow("day first date")
        << QStringList{u"audit"_s, u"--employee"_s, u"N1001"_s, u"--since"_s, u"13/12/2026"_s}
        << u"hospital-admin: audit: \"13/12/2026\" is not a date that can be read: "
           u"--since takes a date such as 2026-12-13"_s;
    QTest::newRow("no one named") << QStringList{u"audit"_s, u"--csv"_s}
                                  << u"audit: name either an admission"_s;
    QTest::newRow("unknown option before the command")
        << QStringList{u"--sqlit"_s, u"x"_s, u"init"_s} << u"hospital-admin: unknown option \"--sqlit\"."_s;
    QTest::newRow("unknown command") << QStringList{u"inti"_s}
                                     << u"hospital-admin: unknown command \"inti\"."_s;
    QTest::newRow("option after a command")
        << QStringList{u"demo"_s, u"--postgres"_s, u"host=x"_s}
        << u"hospital-admin: demo takes at most a runtime role's name; \"--postgres\" is not one."_s;
    QTest::newRow("option without its value") << QStringList{u"--odbc"_s} << u"--odbc needs a value."_s;
    QTest::newRow("generate without a count")
        << QStringList{u"generate"_s, u"--admissions"_s, u"many"_s} << u"generate takes --admissions N"_s;
}

void TestAuditReport::commandRefusesWhatItCannotRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The hospital folder is named but not made: the final check shows that the arguments are
    // refused before anything is created there.
    const QTemporaryDir data;
    const QString folder = QDir(data.path()).filePath(u"hospital"_s);
    const testsupport::ProgramRun run = hospitalAdmin(QStringList{u"--sqlite"_s, folder} + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Each refusal also points the reader to hospital-admin --help.
    QVERIFY2(run.err.contains(u"hospital-admin --help"_s), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY2(!QFileInfo::exists(folder), "nothing is made for a command line that cannot be run");
}

QTEST_MAIN(TestAuditReport)
#include "tst_auditreport.moc"
