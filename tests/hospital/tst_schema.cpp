#include "db/Catalogue.h"
#include "db/Connection.h"
#include "hospital/Schema.h"
#include "tests/support/TestDatabase.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every table of the program's own, in the hospital's naming style, as its scripts create them.
QStringList ownTables(db::Engine engine)
{
    static const QRegularExpression create(u"CREATE TABLE IF NOT EXISTS (\\w+)\\.(\\w+)"_s);
    QStringList tables;
    for (const QString& name : hospital::Schema::ownScripts(engine)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const auto& m : create.globalMatch(QString::fromUtf8(file.readAll())))
            tables << m.captured(1) + u".."_s + m.captured(2);
    }
    return tables;
}

QString readResource(const QString& name)
{
    QFile file(u":/hospital/"_s + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The part of a T-SQL script that runs in one database: from its USE to the next.
QString sqlServerDatabase(const QString& script, const QString& database)
{
    return script.section(u"USE "_s + database + u'\n', 1, 1, QString::SectionCaseInsensitiveSeps)
        .section(u"\nUSE "_s, 0, 0);
}

int count(db::Connection& c, const QString& table)
{
    return c.query(u"SELECT COUNT(*) AS n FROM %1"_s.arg(table)).value(0, u"n").toInt();
}

} // namespace

class TestSchema final : public QObject
{
    Q_OBJECT

private slots:
    void upgradeAddsOnlyTheProgramsTables_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void upgradeAddsOnlyTheProgramsTables();
    void upgradeDropsTheLogInAtTheWorkstationsTime_data() { testsupport::addPostgresRow(); }
    void upgradeDropsTheLogInAtTheWorkstationsTime();
    void everyEngineHasTheSameOwnScripts();
    void runtimeRoleMayCallWhatTheProgramCalls_data();
    void runtimeRoleMayCallWhatTheProgramCalls();
    void sqlServerRuntimeRoleWritesNoTable();
    void sqlServerLogInTakesTheServersTime();
};

// A hospital database from before the program's own tables: upgrade adds them, leaves the
// hospital's rows as they were, and can be run again.
void TestSchema::upgradeAddsOnlyTheProgramsTables()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    const QStringList own = ownTables(engine);
    QVERIFY(own.contains(u"Build_File..tbLoginFailure"_s));
    for (const QString& table : own) {
        QVERIFY2(c->hasTable(table), qPrintable(table));
        c->execute(u"DROP TABLE %1"_s.arg(table));
        QVERIFY2(!c->hasTable(table), qPrintable(table));
    }
    const int patients = count(*c, u"Patient_Data..tbpatient"_s);
    const int takings = count(*c, u"Station..tbNurseVitalSigns"_s);
    QVERIFY(patients > 0);

    hospital::Schema::upgrade(*c);
    c->execute(u"INSERT INTO Build_File..tbLoginFailure (UserName, FailedLogins) VALUES (?, ?)"_s,
               {u"nobody"_s, 2});
    hospital::Schema::upgrade(*c);

    for (const QString& table : own)
        QVERIFY2(c->hasTable(table), qPrintable(table));
    QCOMPARE(count(*c, u"Build_File..tbLoginFailure"_s), 1);
    QCOMPARE(count(*c, u"Patient_Data..tbpatient"_s), patients);
    QCOMPARE(count(*c, u"Station..tbNurseVitalSigns"_s), takings);
    QVERIFY(!c->hasTable(u"Station..tbNoSuchTable"_s));
}

// The log-in function of a database from before took the workstation's time, which decided
// the lock-out; after the upgrade only the form on the server's clock is left to call.
void TestSchema::upgradeDropsTheLogInAtTheWorkstationsTime()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    c->executeScript(u"DROP FUNCTION IF EXISTS Build_File.fn_Login_Attempt(text), "
                     u"Build_File.fn_Login_Attempt(text, text);\n"
                     u"CREATE FUNCTION Build_File.fn_Login_Attempt(p_user text, p_now text) "
                     u"RETURNS TABLE (EmployeeCode text, LastName text, FirstName text, MiddleName text, "
                     u"\"Position\" text, PasswordHash text, LockedUntil text, Locked integer, NameKey text) "
                     u"LANGUAGE plpgsql AS $$ BEGIN RETURN; END $$;"_s);

    hospital::Schema::upgrade(*c);

    const db::RecordSet forms =
        c->query(u"SELECT pg_get_function_identity_arguments(p.oid) AS arguments FROM pg_proc p "
                 u"JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = ? AND p.proname = ?"_s,
                 {u"build_file"_s, u"fn_login_attempt"_s});
    QCOMPARE(forms.recordCount(), 1);
    QCOMPARE(forms.text(0, u"arguments"), u"p_user text"_s);
}

// A feature's tables exist on every engine or on none.
void TestSchema::everyEngineHasTheSameOwnScripts()
{
    const auto features = [](db::Engine engine) {
        QStringList names;
        for (const QString& path : hospital::Schema::ownScripts(engine))
            names << QFileInfo(path).fileName().section(u'.', 0, 0);
        return names;
    };
    QVERIFY(!features(db::Engine::SQLite).isEmpty());
    QCOMPARE(features(db::Engine::PostgreSQL), features(db::Engine::SQLite));
    QCOMPARE(features(db::Engine::SqlServer), features(db::Engine::SQLite));
}

void TestSchema::runtimeRoleMayCallWhatTheProgramCalls_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"UpdateVitalSigns", "SaveAdmissionRecord", "GetForm3Discharge", "UpdateCourseWard",
          "UpdatePatientImage", "InsertPatientImage", "DeletePatientImage", "LogInAttempt", "LogInSucceeded"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Each procedure a catalogue statement calls is one the runtime role's script lets it run
// (SQL Server's script is not run here; PostgreSQL's is, by every test as that role).
void TestSchema::runtimeRoleMayCallWhatTheProgramCalls()
{
    QFETCH(QString, name);
    static const QRegularExpression postgresCall(u"(\\w+)\\.(\\w+)\\("_s);
    static const QRegularExpression sqlServerCall(u"^EXEC (\\w+)\\.\\.(\\w+) "_s);
    const auto called = postgresCall.match(db::Catalogue::text(name, db::Engine::PostgreSQL));
    QVERIFY(called.hasMatch());
    QVERIFY2(readResource(u"runtime.postgres.sql"_s)
                 .contains(called.captured(1) + u'.' + called.captured(2) + u'('),
             qPrintable(called.captured(0)));

    const auto exec = sqlServerCall.match(db::Catalogue::text(name, db::Engine::SqlServer));
    QVERIFY(exec.hasMatch());
    const QString grants = sqlServerDatabase(readResource(u"runtime.sqlserver.sql"_s), exec.captured(1));
    QVERIFY2(
        grants.contains(u"GRANT EXECUTE ON dbo.%1 TO admission_record_runtime\n"_s.arg(exec.captured(2))),
        qPrintable(exec.captured(0)));
}

// In every database the role is denied UPDATE and DELETE outright, and granted neither.
void TestSchema::sqlServerRuntimeRoleWritesNoTable()
{
    const QString script = readResource(u"runtime.sqlserver.sql"_s);
    for (const QString& database : {u"Station"_s, u"Patient_Data"_s, u"Build_File"_s, u"Medicare"_s})
        QVERIFY2(sqlServerDatabase(script, database).contains(u"DENY UPDATE, DELETE, "_s),
                 qPrintable(database));
    QVERIFY(!script.contains(QRegularExpression(u"GRANT [^\\n]*(UPDATE|DELETE)"_s)));
    QVERIFY(script.contains(u"DENY SELECT ON dbo.tbEmployee (PasswordHash, FailedLogins, LockedUntil)"_s));
}

// As on PostgreSQL, the lock-out's clock is the server's: the procedure takes the typed name
// alone, and the program hands it nothing else.
void TestSchema::sqlServerLogInTakesTheServersTime()
{
    const QString script = readResource(u"own/login.sqlserver.sql"_s);
    const QString parameters =
        script.section(u"CREATE OR ALTER PROCEDURE dbo.sp_Login_Attempt"_s, 1, 1).section(u"\nAS\n"_s, 0, 0);
    QCOMPARE(parameters.simplified(), u"@UserName nvarchar(60)"_s);
    QVERIFY(script.contains(u"DECLARE @at datetime2 = SYSUTCDATETIME()"_s));
    QCOMPARE(db::Catalogue::text(u"LogInAttempt"_s, db::Engine::SqlServer).count(u'?'), 1);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
