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
    void everyEngineHasTheSameOwnScripts();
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

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
