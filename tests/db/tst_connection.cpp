/*
 * Exercises db::Connection on SQLite and PostgreSQL: parameters that keep text and bytes out of
 * statement text, named catalogue statements, transactions that leave nothing behind on failure,
 * reopening after a lost server only outside a transaction, the password file rule, failure texts,
 * prepared statements kept per session within a bound, schema scripts, leading writes,
 * schema-error classification and the per-session column lookup. Most tests get a database from
 * testsupport::freshDatabase and read it back with plain queries. The PostgreSQL-only tests use
 * the helpers in the anonymous namespace to read pg_backend_pid and pg_prepared_statements and to
 * terminate backends, and use PrivateServer when they need a real restart. A second Connection on
 * testsupport::lastProfile plays another program that changes the same database.
 */
#include "db/Connection.h"
#include "db/ReadTogether.h"
#include "hospital/Schema.h"
#include "platform/AppError.h"
#include "record/NurseRecord.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <functional>

using namespace Qt::Literals::StringLiterals;

class TestConnection final : public QObject
{
    Q_OBJECT

private slots:
    void hostileTextArrivesIntact_data();
    void hostileTextArrivesIntact();
    void failedTransactionLeavesNothing_data() { engines(); }
    void failedTransactionLeavesNothing();
    void latestVitalSignsOrderNumerically_data() { engines(); }
    void latestVitalSignsOrderNumerically();
    void admissionRecordSavedThenUpdated_data() { engines(); }
    void admissionRecordSavedThenUpdated();
    void vitalSignsAddATakingEachCall_data() { engines(); }
    void vitalSignsAddATakingEachCall();
    void dischargeCountsCountOnlyTheAdmission_data() { engines(); }
    void dischargeCountsCountOnlyTheAdmission();
    void passwordFileOnlyForItsOwner_data();
    void passwordFileOnlyForItsOwner();
    void lostServerReopenedOnce_data();
    void lostServerReopenedOnce();
    void noReopenInsideATransaction_data();
    void noReopenInsideATransaction();
    void serverRestartCostsNoFailure_data();
    void serverRestartCostsNoFailure();
    void failureTextsKeepStatementsOut_data() { engines(); }
    void failureTextsKeepStatementsOut();
    void missingColumnIsAnError_data() { engines(); }
    void missingColumnIsAnError();
    void statementPreparedOncePerSession_data();
    void statementPreparedOncePerSession();
    void keptStatementsAreBounded_data();
    void keptStatementsAreBounded();
    void keptStatementPreparedAgainAfterRestart_data();
    void keptStatementPreparedAgainAfterRestart();
    void schemaScriptLetsGoOfStatements_data();
    void schemaScriptLetsGoOfStatements();
    void schemaScriptFailsOnItsLastStatement_data() { engines(); }
    void schemaScriptFailsOnItsLastStatement();
    void tableChangedShapeUnderAKeptStatement_data();
    void tableChangedShapeUnderAKeptStatement();
    void leadingWriteStandsOrFallsWithItsStatement_data();
    void leadingWriteStandsOrFallsWithItsStatement();
    void schemaErrorsAreKnown_data();
    void schemaErrorsAreKnown();
    void tableColumnsAskedOncePerSession_data();
    void tableColumnsAskedOncePerSession();
    void bytesTravelOutsideTheStatementText_data();
    void bytesTravelOutsideTheStatementText();
    void bytesReadBackInBinary_data() { testsupport::addPostgresRow(); }
    void bytesReadBackInBinary();

private:
    static void engines()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
};

void TestConnection::hostileTextArrivesIntact_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("text");
    const QList<std::pair<const char*, QString>> texts = {
        {"apostrophe", u"patient's own words"_s},
        {"closing quote and statement", u"x'); DELETE FROM Station..tbNurseProfile; --"_s},
        {"backtick", u"a `quoted` word"_s},
        {"semicolon", u"one; two"_s},
        {"comment markers", u"-- not a comment /* nor this */"_s},
    };
    // Each text gets one SQLite row and one PostgreSQL row.
    for (const auto& [name, text] : texts) {
        QTest::newRow((QByteArray("sqlite/") + name).constData()) << db::Engine::SQLite << text;
        QTest::newRow((QByteArray("postgres/") + name).constData()) << db::Engine::PostgreSQL << text;
    }
}

void TestConnection::hostileTextArrivesIntact()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, text);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    // The profile count from before, to prove that the DELETE inside the closing-quote text never
    // ran.
    const int profilesBefore = c->query(u"Select * from Station..tbNurseProfile"_s).recordCount();

    // The text travels as a parameter; the .dbo. and ".." spellings of the same table also go
    // through the name rewrite.
    c->execute(u"update  Patient_Data.dbo.tbPatientHistory set CourseWard = ? where IDNum = ?"_s,
               {text, u"2612002"_s});
    const db::RecordSet rs =
        c->query(u"Select CourseWard from Patient_Data..tbpatienthistory where IDNum = ?"_s, {u"2612002"_s});
    QCOMPARE(rs.recordCount(), 1);
    // The column is asked for in lower case, as the select spelled it.
    QCOMPARE(rs.text(0, u"courseward"), text);
    QCOMPARE(c->query(u"Select * from Station..tbNurseProfile"_s).recordCount(), profilesBefore);
    // Only the one admission changed.
    QCOMPARE(c->query(u"Select * from Patient_Data..tbpatienthistory where CourseWard = ?"_s, {text})
                 .recordCount(),
             1);
}

void TestConnection::failedTransactionLeavesNothing()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    const QString id = u"2612003"_s;
    // Counts the patient's takings; read before and after, it shows whether anything survived.
    const auto takings = [&] {
        return c->query(u"Select * from Station..tbNurseVitalSigns where IDNum = ?"_s, {id}).recordCount();
    };
    const int before = takings();
    // Throws for statements naming AdmissionRecord or containing "tbNurseProfile (", so the second
    // call fails after the vital signs were already written inside the transaction.
    c->setStatementHook([](const QString& sql) {
        if (sql.contains(u"AdmissionRecord"_s, Qt::CaseInsensitive) || sql.contains(u"tbNurseProfile ("_s))
            throw platform::AppError(u"injected failure"_s);
    });
    bool failed = false;
    try {
        // Left by the exception without a commit, the transaction must undo the vital-signs row as
        // well.
        db::Transaction t(*c);
        c->executeNamed(u"UpdateVitalSigns",
                        {id, u"120/80"_s, u"37"_s, u"80"_s, u"20"_s, u"N1001"_s, u"98"_s});
        c->executeNamed(u"SaveAdmissionRecord", QVariantList(19, u"x"_s));
        t.commit();
    } catch (const platform::AppError&) {
        failed = true;
    }
    // Removed so that later statements on this connection run without the injected failure.
    c->setStatementHook({});
    QVERIFY(failed);
    QVERIFY(!c->inTransaction());
    QCOMPARE(takings(), before);
}

void TestConnection::latestVitalSignsOrderNumerically()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    // Markers stored as texts 2, 10 and 9, so that text order and numeric order disagree.
    for (const QString& marker : {u"2"_s, u"10"_s, u"9"_s})
        c->execute(u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP) VALUES (?, ?, ?)"_s,
                   {u"A1"_s, marker, u"BP"_s + marker});
    // The latest taking is one row, the highest number: 10, not the text-wise last "9".
    const db::RecordSet rs = c->queryNamed(u"LatestVitalSigns", {u"A1"_s});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(0, u"BP"), u"BP10"_s);
    // The procedure continues from the highest number, not the last text.
    c->executeNamed(u"UpdateVitalSigns",
                    {u"A1"_s, u"1/1"_s, QString(), QString(), QString(), u"N1"_s, QString()});
    // The new taking must be numbered 11, one past the numeric highest 10; counting on from the
    // text-wise last "9" would give 10.
    const db::RecordSet after = c->queryNamed(u"LatestVitalSigns", {u"A1"_s});
    QCOMPARE(after.recordCount(), 1);
    QCOMPARE(after.text(0, u"Marker"), u"11"_s);
}

namespace {

// The admission record's procedure values: a text of its own in each field of the nurse's
// profile, the employee code after the tag.
QVariantList admissionRecord(const QString& id, const QString& tag)
{
    record::NurseRecord sent;
    sent.idNum = id;
    sent.hospNum = u"00100268"_s;
    // Each profile field gets "<key> <tag>: it`s" plus a second line, so values differ by field
    // and by tag and carry a backtick and a newline.
    for (const record::Field& field : record::fields())
        if (field.part == record::Part::Profile)
            sent.setEntry(field.key, u"%1 %2: it`s\nline two"_s.arg(field.key, tag));
    // The employee code is N100 followed by the tag, for example N100first.
    return sent.profileParameters(u"N100"_s + tag);
}

db::RecordSet profile(db::Connection& c, const QString& id)
{
    return c.query(u"Select * from Station..tbNurseProfile where IDNum = ?"_s, {id});
}

db::RecordSet takings(db::Connection& c, const QString& id)
{
    // Latest taking first, ordered by the numeric Marker; vitalSignsAddATakingEachCall relies on
    // this row order.
    return c.query(
        u"Select * from Station..tbNurseVitalSigns where IDNum = ? Order By Cast(Marker as Int) Desc"_s,
        {id});
}

int backendPid(db::Connection& c)
{
    // PostgreSQL only: the server process serving this session, which changes when the connection
    // is reopened.
    return c.query(u"SELECT pg_backend_pid() AS pid"_s).value(0, u"pid").toInt();
}

// The statements this session has prepared on the server whose text contains `part`.
int serverPrepared(db::Connection& c, const QString& part = {})
{
    // pg_prepared_statements lists the current session's statements; the default empty part
    // matches every row, since every text contains the empty string.
    const db::RecordSet rows = c.query(u"SELECT statement FROM pg_prepared_statements"_s);
    int found = 0;
    for (int row = 0; row < rows.recordCount(); ++row)
        found += rows.text(row, u"statement").contains(part) ? 1 : 0;
    return found;
}

void terminate(int pid)
{
    // A separate admin connection on the last profile ends the backend, so the tested connection
    // finds its session gone on its next statement.
    db::Connection admin(testsupport::lastProfile());
    admin.open();
    admin.query(u"SELECT pg_terminate_backend(?)"_s, {pid});
}

} // namespace

void TestConnection::admissionRecordSavedThenUpdated()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    const QString id = u"2612002"_s; // an odd demo patient: no profile yet
    QVERIFY(profile(*c, id).isEmpty());
    const int before = c->query(u"Select * from Station..tbNurseProfile"_s).recordCount();

    // The same patient is saved twice: the first save inserts and the second must update that row,
    // so the total grows by one.
    for (const QString& tag : {u"first"_s, u"second"_s}) {
        const QVariantList sent = admissionRecord(id, tag);
        c->executeNamed(u"SaveAdmissionRecord", sent);
        const db::RecordSet rs = profile(*c, id);
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.text(0, u"HospNum"), sent.at(record::Parameters::ProfileHospNum).toString());
        QCOMPARE(rs.text(0, u"EmployeeCode"), sent.at(record::Parameters::ProfileEmployee).toString());
        for (const record::Field& field : record::fields())
            if (field.part == record::Part::Profile)
                QCOMPARE(rs.text(0, field.key), sent.at(field.parameter).toString());
        // TransDate is not among the values sent, yet it must be filled in.
        QVERIFY(!rs.text(0, u"TransDate").isEmpty());
    }
    QCOMPARE(c->query(u"Select * from Station..tbNurseProfile"_s).recordCount(), before + 1);
}

void TestConnection::vitalSignsAddATakingEachCall()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    const QString id = u"2612001"_s; // demo patient 0: three takings already
    const db::RecordSet earlier = takings(*c, id);
    QVERIFY(!earlier.isEmpty());
    // The highest marker before the calls, from the first row, since takings() orders latest
    // first.
    const int highest = earlier.text(0, u"Marker").toInt();

    const QList<QStringList> sent = {{u"120/80"_s, u"37.5"_s, u"88"_s, u"20"_s, u"N1002"_s, u"98"_s},
                                     {u"110"_s, u"38.1"_s, u"96"_s, u"24"_s, u"N1003"_s, QString()}};
    for (const QStringList& v : sent)
        c->executeNamed(u"UpdateVitalSigns", {id, v[0], v[1], v[2], v[3], v[4], v[5]});

    const db::RecordSet now = takings(*c, id);
    QCOMPARE(now.recordCount(), earlier.recordCount() + sent.size());
    for (int n = 0; n < sent.size(); ++n) {
        // Rows are latest first, so the first taking sent (n = 0) sits at row 1 with marker
        // highest + 1, and the second at row 0 with highest + 2.
        const int row = static_cast<int>(sent.size()) - 1 - n; // the latest first
        const QStringList& v = sent.at(n);
        QCOMPARE(now.text(row, u"Marker"), QString::number(highest + 1 + n));
        QCOMPARE(now.text(row, u"BP"), v[0]);
        QCOMPARE(now.text(row, u"Temperature"), v[1]);
        QCOMPARE(now.text(row, u"PulseRate"), v[2]);
        QCOMPARE(now.text(row, u"RespRate"), v[3]);
        QCOMPARE(now.text(row, u"EmployeeCode"), v[4]);
        QCOMPARE(now.text(row, u"O2Sat"), v[5]);
        QVERIFY(!now.text(row, u"TransDate").isEmpty());
    }
    // The earlier takings are untouched.
    for (int row = 0; row < earlier.recordCount(); ++row)
        for (const QString& column : earlier.columns())
            QCOMPARE(now.value(row + static_cast<int>(sent.size()), column), earlier.value(row, column));
}

void TestConnection::dischargeCountsCountOnlyTheAdmission()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    const auto history = [&](const QString& id, const QVariant& course, const QVariant& final) {
        c->execute(
            u"INSERT INTO Patient_Data..tbpatienthistory (IDNum, CourseWard, FinalDiagnosis) VALUES (?, ?, ?)"_s,
            {id, course, final});
    };
    // Blank texts do not count; neither do the rows of another admission.
    history(u"A1"_s, u"Stable"_s, u"   "_s);
    // A QString-typed variant with no value, for a null CourseWard.
    history(u"A1"_s, QVariant(QMetaType::fromType<QString>()), u"Dengue fever"_s);
    history(u"A1"_s, u"Improved"_s, QVariant(QMetaType::fromType<QString>()));
    history(u"A2"_s, u"Other patient"_s, u"Other patient"_s);
    for (const QString& id : {u"A1"_s, u"A1"_s, u"A2"_s})
        c->execute(u"INSERT INTO Medicare..tbOperationsDone (IDNum, Operation) VALUES (?, ?)"_s,
                   {id, u"Op"_s});
    for (const QString& id : {u"A1"_s, u"A1"_s, u"A1"_s, u"A2"_s})
        c->execute(u"INSERT INTO Medicare..tbDischargeMedication (IDNum, Medicine) VALUES (?, ?)"_s,
                   {id, u"Paracetamol"_s});

    // For A1: final diagnosis 1 (the blank and the null do not count), course 2, procedures 2,
    // meds 3; none of A2's rows count.
    const db::RecordSet rs = c->queryNamed(u"GetForm3Discharge", {u"A1"_s});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(0, u"FinalDiagnosisCount").toInt(), 1);
    QCOMPARE(rs.value(0, u"CourseCount").toInt(), 2);
    QCOMPARE(rs.value(0, u"ProceduresCount").toInt(), 2);
    QCOMPARE(rs.value(0, u"Meds").toInt(), 3);
    // A patient with no rows still gets one row, of zeros.
    const db::RecordSet none = c->queryNamed(u"GetForm3Discharge", {u"A3"_s});
    QCOMPARE(none.recordCount(), 1);
    for (const QString& column :
         {u"FinalDiagnosisCount"_s, u"CourseCount"_s, u"ProceduresCount"_s, u"Meds"_s})
        QCOMPARE(none.value(0, column).toInt(), 0);
}

void TestConnection::passwordFileOnlyForItsOwner_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("accepted");
    // The flags match Unix modes as in the row names; only the modes with no group or other bits
    // are accepted.
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QTest::newRow("0600") << int(owner) << true;
    QTest::newRow("0400") << int(QFileDevice::ReadOwner) << true;
    QTest::newRow("0640") << int(owner | QFileDevice::ReadGroup) << false;
    QTest::newRow("0604") << int(owner | QFileDevice::ReadOther) << false;
    QTest::newRow("0620") << int(owner | QFileDevice::WriteGroup) << false;
}

void TestConnection::passwordFileOnlyForItsOwner()
{
    QFETCH(int, permissions);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"password"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The surrounding spaces and the second line show that the password is the first line,
    // trimmed.
    file.write("  s3cret pass  \nsecond line\n");
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::Permissions(permissions)));

    // The connection string only names the file through passfile; the password is read from it by
    // loadPassword.
    db::Profile p =
        db::Profile::fromConnectionString(u"postgres:host=h dbname=d user=u passfile="_s + file.fileName());
    QCOMPARE(p.passwordFile, file.fileName());
    if (accepted) {
        p.loadPassword();
        QCOMPARE(p.password, u"s3cret pass"_s);
    } else {
        QVERIFY_THROWS_EXCEPTION(platform::AppError, p.loadPassword());
        // A refused file leaves the password empty.
        QVERIFY(p.password.isEmpty());
    }
    // The loaded password never goes back into the connection string.
    QVERIFY(!p.connectionString().contains(u"s3cret"_s));
}

// A statement outside a transaction whose connection was lost reopens it and runs again:
// the caller never sees the loss.
void TestConnection::lostServerReopenedOnce_data()
{
    testsupport::addPostgresRow();
}

void TestConnection::lostServerReopenedOnce()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL);
    // 120 seconds, which must read back as "2min" after the reopen.
    c->setCommandTimeout(120);
    const int first = backendPid(*c);
    terminate(first);

    // This read meets the dead backend and must still succeed after a single reopen.
    QCOMPARE(profile(*c, u"2612001"_s).recordCount(), 1);
    QVERIFY(c->isOpen());
    const int second = backendPid(*c);
    QVERIFY(second != first);
    // The reopened connection keeps the command time-out.
    QCOMPARE(c->query(u"SHOW statement_timeout"_s).text(0, u"statement_timeout"), u"2min"_s);
    // A write outside a transaction runs once more too, and only once.
    terminate(second);
    // Appends an x. After the retry the text must end in one x but not two, so the write ran
    // exactly once.
    c->execute(
        u"UPDATE Patient_Data..tbpatienthistory SET CourseWard = COALESCE(CourseWard, '') || 'x' WHERE IDNum = ?"_s,
        {u"2612002"_s});
    QVERIFY(
        c->query(u"SELECT CourseWard FROM Patient_Data..tbpatienthistory WHERE IDNum = ?"_s, {u"2612002"_s})
            .text(0, u"CourseWard")
            .endsWith(u"x"_s));
    QVERIFY(
        !c->query(u"SELECT CourseWard FROM Patient_Data..tbpatienthistory WHERE IDNum = ?"_s, {u"2612002"_s})
             .text(0, u"CourseWard")
             .endsWith(u"xx"_s));
    // A transaction started after a loss begins on a reopened connection.
    terminate(backendPid(*c));
    // The transaction begins after the loss, so beginning it must reopen rather than fail.
    db::Transaction t(*c);
    c->executeNamed(u"UpdateVitalSigns",
                    {u"2612002"_s, u"1/1"_s, QString(), QString(), QString(), u"N1"_s, QString()});
    t.commit();
    // One taking for this patient proves the commit on the reopened connection.
    QCOMPARE(takings(*c, u"2612002"_s).recordCount(), 1);
}

// Inside a transaction the work so far is gone with the server: no silent reopen that
// would let the rest of the save commit on its own.
void TestConnection::noReopenInsideATransaction_data()
{
    testsupport::addPostgresRow();
}

void TestConnection::noReopenInsideATransaction()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL);
    const QString id = u"2612004"_s; // an odd demo patient: no profile yet
    const int before = takings(*c, id).recordCount();
    bool failed = false;
    try {
        db::Transaction t(*c);
        c->executeNamed(u"UpdateVitalSigns",
                        {id, u"1/1"_s, QString(), QString(), QString(), u"N1"_s, QString()});
        // The backend dies after the first write inside the transaction.
        terminate(backendPid(*c));
        c->executeNamed(u"SaveAdmissionRecord", admissionRecord(id, u"x"_s));
        t.commit();
    } catch (const platform::AppError&) {
        failed = true;
    }
    // Neither the taking written before the loss nor the profile may exist, since nothing was
    // committed.
    QVERIFY(failed);
    QVERIFY(!c->inTransaction());
    QCOMPARE(takings(*c, id).recordCount(), before);
    QVERIFY(profile(*c, id).isEmpty());
}

// A real restart, on a server of the test's own: the first statement afterwards works;
// while the server is down, the failure says so in plain words.
void TestConnection::serverRestartCostsNoFailure_data()
{
    testsupport::addPostgresRow();
}

void TestConnection::serverRestartCostsNoFailure()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    testsupport::PrivateServer server;
    QVERIFY(server.isRunning());
    db::Connection c(server.profile());
    c.open();
    // Creates the hospital schema on the private server, so the count below has a table to read.
    hospital::Schema::create(c);
    const int first = backendPid(c);

    server.restart();
    // The first statement after the restart must succeed, on a new backend.
    QCOMPARE(c.query(u"SELECT COUNT(*) AS n FROM Build_File..tbEmployee"_s).value(0, u"n").toInt(), 0);
    QVERIFY(backendPid(c) != first);

    // With the server halted the next statement can only fail, and must fail as ServerLost.
    server.halt();
    try {
        c.query(u"SELECT COUNT(*) AS n FROM Build_File..tbEmployee"_s);
        QFAIL("a statement ran without a server");
    } catch (const platform::AppError& e) {
        QCOMPARE(e.kind(), platform::AppError::Kind::ServerLost);
        QVERIFY2(e.description().startsWith(u"Could not reach the database server."_s),
                 qPrintable(e.description()));
        // At most two lines: the plain words and one more.
        QVERIFY(e.description().count(u'\n') <= 1);
    }
    server.restart();
    // After a second restart the same connection answers again.
    QCOMPARE(c.query(u"SELECT COUNT(*) AS n FROM Build_File..tbEmployee"_s).value(0, u"n").toInt(), 0);
}

// The main text is plain words and the engine's first line; the statement's name, the
// engine's code and the rest go to the details; no statement text in either.
void TestConnection::failureTextsKeepStatementsOut()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    // Renames the table from another connection, so the save fails in the engine rather than in
    // the test.
    db::Connection other(testsupport::lastProfile());
    other.open();
    other.execute(u"ALTER TABLE Station.tbNurseProfile RENAME TO tbNurseProfileGone"_s);
    try {
        db::Transaction t(*c);
        c->executeNamed(u"SaveAdmissionRecord", admissionRecord(u"2612002"_s, u"x"_s));
        t.commit();
        QFAIL("the save ran without its table");
    } catch (const platform::AppError& e) {
        QCOMPARE(e.kind(), platform::AppError::Kind::Database);
        QVERIFY2(e.description().startsWith(u"The database could not carry out the request.\n"_s),
                 qPrintable(e.description()));
        // Exactly one newline: the plain words, then the engine's first line.
        QCOMPARE(e.description().count(u'\n'), 1);
        QVERIFY2(e.description().contains(u"tbnurseprofile"_s, Qt::CaseInsensitive),
                 qPrintable(e.description()));
        QVERIFY2(e.details().contains(u"Statement: SaveAdmissionRecord"_s), qPrintable(e.details()));
        QVERIFY2(e.details().contains(u"Engine code: "_s + e.nativeCode()), qPrintable(e.details()));
        QVERIFY(!e.nativeCode().isEmpty());
        // Neither text quotes a statement (the procedure's own included).
        for (const QString& text : {e.description(), e.details()})
            for (const QString& word : {u"INSERT"_s, u"SELECT"_s, u"VALUES"_s, u"excluded"_s, u"?"_s})
                QVERIFY2(!text.contains(word), qPrintable(text));
    }
}

// A result asked for a column it lacks is an error naming the column; NULL reads empty.
void TestConnection::missingColumnIsAnError()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    const db::RecordSet rs = c->query(u"SELECT IDNum, CAST(NULL AS varchar(10)) AS Blank FROM "
                                      u"Patient_Data..tbpatient WHERE IDNum = ?"_s,
                                      {u"2612001"_s});
    // Column names are matched without case.
    QCOMPARE(rs.text(0, u"idnum"), u"2612001"_s);
    QVERIFY(rs.isNull(0, u"Blank"));
    QCOMPARE(rs.text(0, u"Blank"), QString());
    // Looked up once, read by its place: the same values.
    const int blank = rs.requiredColumn(u"BLANK");
    QCOMPARE(rs.text(0, rs.requiredColumn(u"IDNUM")), u"2612001"_s);
    QVERIFY(rs.isNull(0, blank));
    QCOMPARE(rs.text(0, blank), QString());
    // A row past the end reads as null by place; only an unknown column throws.
    QVERIFY(rs.isNull(1, blank));
    // Every accessor, by name or by requiredColumn, must throw for the unknown column and name it
    // in the error.
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [&] { rs.text(0, u"PEskin"); }, [&] { rs.value(0, u"PEskin"); },
             [&] { rs.isNull(0, u"PEskin"); }, [&] { rs.bytes(0, u"PEskin"); },
             [&] { rs.requiredColumn(u"PEskin"); }}) {
        try {
            read();
            QFAIL("a missing column was read");
        } catch (const platform::AppError& e) {
            QVERIFY2(e.description().contains(u"PEskin"_s), qPrintable(e.description()));
        }
    }
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"

// Each text with values is prepared once per session and run again with the new values:
// the server holds one prepared statement however often it runs, and each run answers
// for its own values.
void TestConnection::statementPreparedOncePerSession_data()
{
    testsupport::addPostgresRow();
}

void TestConnection::statementPreparedOncePerSession()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL);
    const QString lookup = u"SELECT IDNum, HospNum FROM Patient_Data..tbpatient WHERE IDNum = ?"_s;
    // Repeats and an id with no row: each run returns its own id's row, or none for the unknown
    // id.
    for (const QString& id : {u"2612001"_s, u"2612002"_s, u"2612001"_s, u"9999999"_s, u"2612003"_s}) {
        const db::RecordSet rows = c->query(lookup, {id});
        QCOMPARE(rows.recordCount(), id == u"9999999"_s ? 0 : 1);
        if (!rows.isEmpty())
            QCOMPARE(rows.text(0, u"IDNum"), id);
    }
    // The same text spelled with the other form of database name is the same statement.
    c->query(u"SELECT IDNum, HospNum FROM Patient_Data.dbo.tbpatient WHERE IDNum = ?"_s, {u"2612004"_s});
    // One server statement for both spellings, so the text is rewritten before it is matched to a
    // kept statement.
    QCOMPARE(serverPrepared(*c, u"tbpatient WHERE IDNum"_s), 1);
    // The connection's own count agrees with the server's list.
    QCOMPARE(serverPrepared(*c), c->preparedStatements());

    // Writes too, inside transactions and out: one statement each, every run applied.
    for (int taking = 0; taking < 3; ++taking) {
        db::Transaction t(*c);
        c->executeNamed(u"UpdateVitalSigns",
                        {u"2612004"_s, u"1/1"_s, QString(), QString(), QString(), u"N1"_s, QString()});
        t.commit();
    }
    QCOMPARE(takings(*c, u"2612004"_s).recordCount(), 3);
    // Three committed transactions, three takings, one prepared procedure call.
    QCOMPARE(serverPrepared(*c, u"sp_Nurse_UpdateVitalSigns"_s), 1);
}

// A session keeps a bounded number of statements; those it lets go leave the server too.
void TestConnection::keptStatementsAreBounded_data()
{
    testsupport::addPostgresRow();
}

void TestConnection::keptStatementsAreBounded()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL);
    // 100 distinct texts, each with its own constant, each answering n + 1.
    for (int n = 0; n < 100; ++n)
        QCOMPARE(c->query(u"SELECT CAST(? AS int) + %1 AS v"_s.arg(n), {1}).value(0, u"v").toInt(), n + 1);
    // The session keeps at most 64 statements, and the server holds the same number.
    QVERIFY(c->preparedStatements() <= 64);
    QCOMPARE(serverPrepared(*c), c->preparedStatements());
    // The most recent stay; a text let go is prepared again when it comes back.
    QCOMPARE(c->query(u"SELECT CAST(? AS int) + 0 AS v"_s, {5}).value(0, u"v").toInt(), 5);
    // The "+ 0" text, let go earlier, is prepared again exactly once; "+ 99", the latest, is still
    // kept.
    QCOMPARE(serverPrepared(*c, u"+ 0 AS v"_s), 1);
    QCOMPARE(serverPrepared(*c, u"+ 99 AS v"_s), 1);
}

// The kept statements go with the session: after a restart the same text is prepared
// once on the new session and answers as before.
void TestConnection::keptStatementPreparedAgainAfterRestart_data()
{
    testsupport::addPostgresRow();
}

void TestConnection::keptStatementPreparedAgainAfterRestart()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    testsupport::PrivateServer server;
    QVERIFY(server.isRunning());
    db::Connection c(server.profile());
    c.open();
    hospital::Schema::create(c);
    const QString count = u"SELECT COUNT(*) AS n FROM Build_File..tbEmployee WHERE EmployeeCode <> ?"_s;
    QCOMPARE(c.query(count, {u"x"_s}).value(0, u"n").toInt(), 0);
    QCOMPARE(serverPrepared(c, u"tbEmployee"_s), 1);

    server.restart();
    // The first run after the restart prepares the text on the new session; the second reuses it.
    QCOMPARE(c.query(count, {u"y"_s}).value(0, u"n").toInt(), 0);
    QCOMPARE(c.query(count, {u"z"_s}).value(0, u"n").toInt(), 0);
    QCOMPARE(serverPrepared(c, u"tbEmployee"_s), 1);
    // One statement on the server and one kept: nothing from the old session is counted.
    QCOMPARE(c.preparedStatements(), 1);
}

// A schema script (hospital-admin init and upgrade) may change any table: the session
// keeps no statement prepared before it.
void TestConnection::schemaScriptLetsGoOfStatements_data()
{
    testsupport::addPostgresRow();
}

void TestConnection::schemaScriptLetsGoOfStatements()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL);
    profile(*c, u"2612001"_s);
    takings(*c, u"2612001"_s);
    // Two kept statements before the script.
    QCOMPARE(serverPrepared(*c, u"tbNurse"_s), 2);
    hospital::Schema::create(*c);
    // The script leaves nothing kept, on either side.
    QCOMPARE(c->preparedStatements(), 0);
    QCOMPARE(serverPrepared(*c, u"tbNurse"_s), 0);
    // The profile read is prepared again and still answers.
    QCOMPARE(profile(*c, u"2612001"_s).recordCount(), 1);
}

// An upgrade that fails half-way must say so: the first statements succeeding is not success.
void TestConnection::schemaScriptFailsOnItsLastStatement()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    // Two statements that work, then one on a table that does not exist.
    const QString script = u"CREATE TABLE Station.tbScriptFirst (a integer);\n"
                           u"CREATE TABLE Station.tbScriptSecond (b integer);\n"
                           u"INSERT INTO Station.tbNoSuchTable (c) VALUES (1);\n"_s;
    QVERIFY_THROWS_EXCEPTION(platform::AppError, c->executeScript(script));
    // On SQLite only the thrown error is checked, not whether the first tables remain.
    if (engine == db::Engine::PostgreSQL) // one implicit transaction: all or nothing
        QVERIFY(!c->hasTable(u"Station..tbScriptFirst"_s));
}

// PostgreSQL: a write in front of the next plain statement runs in it, is undone with it,
// and is withdrawn unused when no statement came to take it.
void TestConnection::leadingWriteStandsOrFallsWithItsStatement_data()
{
    testsupport::addPostgresRow();
}

void TestConnection::leadingWriteStandsOrFallsWithItsStatement()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Empty);
    // The primary key lets a duplicate fail the whole statement below.
    c->execute(u"CREATE TABLE Station.tbLead (a integer PRIMARY KEY)"_s);
    const auto rows = [&] {
        return c->query(u"SELECT COUNT(*) AS n FROM Station.tbLead"_s).value(0, u"n").toInt();
    };
    const QString with = u"lead AS (INSERT INTO Station.tbLead (a) VALUES (?))"_s;
    {
        db::LeadingWrite lead(*c, with, {1});
        // Lead 1 runs inside this insert of 2; execute reports 1, since the lead's row is not
        // counted.
        QCOMPARE(c->execute(u"INSERT INTO Station.tbLead (a) VALUES (?)"_s, {2}), 1);
        QCOMPARE(lead.state(), db::LeadingWrite::State::Ran);
    }
    QCOMPARE(rows(), 2);
    {
        // The main insert of 1 breaks the primary key, and lead 3 goes with it.
        db::LeadingWrite lead(*c, with, {3});
        // The statement's own part fails: the lead's row goes with it.
        QVERIFY_THROWS_EXCEPTION(platform::AppError,
                                 c->execute(u"INSERT INTO Station.tbLead (a) VALUES (?)"_s, {1}));
        QCOMPARE(lead.state(), db::LeadingWrite::State::Failed);
    }
    QCOMPARE(rows(), 2);
    {
        db::LeadingWrite lead(*c, with, {4});
        // A script is not a plain statement, so the lead stays Waiting until its scope ends.
        c->executeScript(u"SET LOCAL statement_timeout = 0;\n"_s); // not a plain statement: not taken
        QCOMPARE(lead.state(), db::LeadingWrite::State::Waiting);
    }
    // Lead 4 was withdrawn with its scope, so 5 runs alone: rows 1, 2 and 5.
    c->execute(u"INSERT INTO Station.tbLead (a) VALUES (?)"_s, {5}); // after the scope: alone
    QCOMPARE(rows(), 3);
    QCOMPARE(c->query(u"SELECT COUNT(*) AS n FROM Station.tbLead WHERE a = 4"_s).value(0, u"n").toInt(), 0);
}

void TestConnection::schemaErrorsAreKnown_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("schema");
    for (const auto& [name, engine] : testsupport::Engines) {
        const QByteArray row(name);
        // A missing table or column is a schema error; a constraint broken on a table that exists
        // is not.
        QTest::newRow(row + " missing table")
            << engine << u"INSERT INTO Station.tbNoSuchTable (a) VALUES (1)"_s << true;
        QTest::newRow(row + " missing column")
            << engine << u"SELECT NoSuchColumn FROM Station.tbKnown"_s << true;
        QTest::newRow(row + " duplicate key")
            << engine << u"INSERT INTO Station.tbKnown (a, b) VALUES (1, 'x')"_s << false;
        QTest::newRow(row + " not null")
            << engine << u"INSERT INTO Station.tbKnown (a, b) VALUES (2, NULL)"_s << false;
    }
}

void TestConnection::schemaErrorsAreKnown()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, statement);
    QFETCH(bool, schema);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    c->execute(u"CREATE TABLE Station.tbKnown (a integer PRIMARY KEY, b varchar(10) NOT NULL)"_s);
    // Row 1 already exists, so the duplicate-key row fails.
    c->execute(u"INSERT INTO Station.tbKnown (a, b) VALUES (1, 'x')"_s);
    try {
        c->execute(statement);
        QFAIL("the statement ran");
    } catch (const platform::AppError& error) {
        QCOMPARE(c->isSchemaError(error), schema);
    }
}

// Another program (hospital-admin, the hospital's own tools) changes a table under a
// statement this session keeps: the next run answers with the table as it is now.
void TestConnection::tableChangedShapeUnderAKeptStatement_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<bool>("together"); // the read opens a read of several (a transaction on SQLite)
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::newRow(name) << engine << false;
        QTest::newRow((QByteArray(name) + " reading together").constData()) << engine << true;
    }
}

void TestConnection::tableChangedShapeUnderAKeptStatement()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, together);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    c->executeScript(u"CREATE TABLE Station.tbShape (id int, a varchar(10));\n"_s);
    c->execute(u"INSERT INTO Station..tbShape (id, a) VALUES (?, ?)"_s, {1, u"one"_s});
    const QString select = u"SELECT * FROM Station..tbShape WHERE id = ?"_s;
    // Two columns, and the select is now kept by the session.
    QCOMPARE(c->query(select, {1}).columns().size(), 2);

    db::Connection other(testsupport::lastProfile());
    other.open();
    // The other connection adds a column and fills it, under the kept statement.
    other.executeScript(u"ALTER TABLE Station.tbShape ADD COLUMN b varchar(10);\n"_s);
    other.execute(u"UPDATE Station..tbShape SET b = ? WHERE id = ?"_s, {u"two"_s, 1});

    db::RecordSet rows;
    const auto read = [&] {
        rows = c->query(select, {1});
        QCOMPARE(c->query(select, {1}).columns().size(), 3); // the second read in it is not checked again
    };
    // ReadTogether::run calls read inside its read of several.
    if (together)
        db::ReadTogether::run(*c, read);
    else
        read();
    QCOMPARE(rows.columns().size(), 3);
    QCOMPARE(rows.text(0, u"b"), u"two"_s);
}

void TestConnection::tableColumnsAskedOncePerSession_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("present");
    for (auto [engine, suffix] :
         {std::pair{db::Engine::SQLite, "/sqlite"}, {db::Engine::PostgreSQL, "/postgres"}}) {
        // Appends the engine suffix to each row name.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow((QByteArray(name) + suffix).constData());
        };
        row("there") << engine << u"Station..tbNurseVitalSigns"_s << u"EmployeeCode"_s << true;
        row("any case") << engine << u"Station..tbNurseVitalSigns"_s << u"employeecode"_s << true;
        row("other form of name") << engine << u"Station.dbo.tbNurseVitalSigns"_s << u"Marker"_s << true;
        row("not there") << engine << u"Station..tbNurseVitalSigns"_s << u"NurseName"_s << false;
        row("another table's") << engine << u"Station..tbNurseVitalSigns"_s << u"PEskin"_s << false;
        // A missing table answers false rather than throwing.
        row("no such table") << engine << u"Station..tbNoSuchTable"_s << u"IDNum"_s << false;
    }
}

// Whether a table has a column: asked of the engine's catalogue once per table and
// session, answered again after a reopen, and a missing table is an answer.
void TestConnection::tableColumnsAskedOncePerSession()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, present);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    int statements = 0;
    // Counts every statement the connection runs.
    c->setStatementHook([&statements](const QString&) { ++statements; });

    QCOMPARE(c->hasColumn(table, column), present);
    QCOMPARE(c->hasColumn(table, column), present);
    // IDNum is answered from the same cached list: true for tbNurseVitalSigns, false for the
    // missing table.
    QCOMPARE(c->hasColumn(table, u"IDNum"_s), table.contains(u"tbNurseVitalSigns"_s));
    // One catalogue query for all three checks.
    QCOMPARE(statements, 1);

    c->close();
    // The reopen drops the cache, so the same question costs one more query.
    c->open();
    statements = 0;
    QCOMPARE(c->hasColumn(table, column), present);
    QCOMPARE(statements, 1);
}

namespace {
// Every byte value, the quote, the backslash and NUL among them, and more than one page of them.
QByteArray everyByte()
{
    QByteArray bytes;
    // 40 rounds of 256 values, each round shifted by one: 10240 bytes.
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>((b + round) % 256));
    return bytes;
}
} // namespace

void TestConnection::bytesTravelOutsideTheStatementText_data()
{
    testsupport::addPostgresRow();
}

// The server's own record of the statement it runs: the bytes are a parameter of it, not a
// literal written into its text, whether or not a transaction is open.
void TestConnection::bytesTravelOutsideTheStatementText()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Empty);
    const QByteArray bytes = everyByte();
    for (const bool inTransaction : {false, true}) {
        // The transaction ends uncommitted with each iteration; nothing here writes.
        std::optional<db::Transaction> t;
        if (inTransaction)
            t.emplace(*c);
        const db::RecordSet rows =
            c->query(u"SELECT current_query() AS q, octet_length(?) AS n, md5(?) AS sum, ? AS word"_s,
                     {bytes, bytes, u"it's"_s});
        // 10240, the full length, with NUL and quotes included.
        QCOMPARE(rows.value(0, u"n").toInt(), bytes.size());
        QCOMPARE(rows.text(0, u"sum"),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        QCOMPARE(rows.text(0, u"word"), u"it's"_s);
        const QString statement = rows.text(0, u"q");
        // current_query() is the text the server received; under 200 characters means the 10240
        // bytes were not written into it.
        QVERIFY2(statement.size() < 200, qPrintable(statement.left(200)));
        // $1 shows that the values went as numbered parameters.
        QVERIFY2(statement.contains(u"octet_length($1)"_s), qPrintable(statement));
    }
}

// Read back in binary, the bytes are the ones stored; the other columns keep their values.
void TestConnection::bytesReadBackInBinary()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Empty);
    const QByteArray bytes = everyByte();
    c->execute(u"INSERT INTO Patient_Data..tbpatientimage (IDNum, FileName, FileSize, PatImage) "
               u"VALUES (?, ?, ?, ?)"_s,
               {u"2612001"_s, u"ER_side"_s, 100, bytes});
    const db::RecordSet rows =
        c->queryBytes(u"SELECT PatImage, FileName, FileSize, ImageID > 0 AS numbered, HospNum, "
                      u"octet_length(PatImage) AS n, "
                      u"FileSize / 8.0::float8 AS eighth FROM Patient_Data..tbpatientimage WHERE IDNum = ?"_s,
                      {u"2612001"_s});
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.bytes(0, u"PatImage"), bytes);
    QCOMPARE(rows.text(0, u"FileName"), u"ER_side"_s);
    QCOMPARE(rows.value(0, u"FileSize").toInt(), 100);
    // ImageID is not set by the insert, yet it reads back as a positive number.
    QCOMPARE(rows.value(0, u"numbered").toBool(), true);
    // HospNum was not given and reads back as null.
    QVERIFY(rows.isNull(0, u"HospNum"));
    QCOMPARE(rows.value(0, u"n").toInt(), bytes.size());
    // 100 / 8.0 is 12.5, read as a float8.
    QCOMPARE(rows.value(0, u"eighth").toDouble(), 12.5);
    // The same bytes as the driver reads them.
    QCOMPARE(c->query(u"SELECT PatImage FROM Patient_Data..tbpatientimage"_s).bytes(0, u"PatImage"), bytes);
    // A type it does not read is a failure, not a wrong value.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, c->queryBytes(u"SELECT now() AS at"_s));
}
