#include "db/Connection.h"
#include "platform/AppError.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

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
    const int profilesBefore = c->query(u"Select * from Station..tbNurseProfile"_s).recordCount();

    c->execute(u"update  Patient_Data.dbo.tbPatientHistory set CourseWard = ? where IDNum = ?"_s,
               {text, u"2612002"_s});
    const db::RecordSet rs =
        c->query(u"Select CourseWard from Patient_Data..tbpatienthistory where IDNum = ?"_s, {u"2612002"_s});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(0, u"courseward"), text);
    QCOMPARE(c->query(u"Select * from Station..tbNurseProfile"_s).recordCount(), profilesBefore);
    // Only the one admission changed.
    QCOMPARE(c->query(u"Select * from Patient_Data..tbpatienthistory where CourseWard = ?"_s, {text}).recordCount(), 1);
}

void TestConnection::failedTransactionLeavesNothing()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine);
    const QString id = u"2612003"_s;
    const auto takings = [&] {
        return c->query(u"Select * from Station..tbNurseVitalSigns where IDNum = ?"_s, {id}).recordCount();
    };
    const int before = takings();
    c->setStatementHook([](const QString& sql) {
        if (sql.contains(u"AdmissionRecord"_s, Qt::CaseInsensitive) || sql.contains(u"tbNurseProfile ("_s))
            throw platform::AppError(u"injected failure"_s);
    });
    bool failed = false;
    try {
        db::Transaction t(*c);
        c->executeNamed(u"UpdateVitalSigns", {id, u"120/80"_s, u"37"_s, u"80"_s, u"20"_s, u"N1001"_s, u"98"_s});
        c->executeNamed(u"SaveAdmissionRecord", QVariantList(19, u"x"_s));
        t.commit();
    } catch (const platform::AppError&) {
        failed = true;
    }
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
    for (const QString& marker : {u"2"_s, u"10"_s, u"9"_s})
        c->execute(u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP) VALUES (?, ?, ?)"_s,
                   {u"A1"_s, marker, u"BP"_s + marker});
    const db::RecordSet rs = c->query(
        u"Select * from Station..tbNurseVitalSigns where IDNum = ? Order By Cast(Marker as Int) Desc"_s, {u"A1"_s});
    QCOMPARE(rs.recordCount(), 3);
    QCOMPARE(rs.text(0, u"BP"), u"BP10"_s);
    // The procedure continues from the highest number, not the last text.
    c->executeNamed(u"UpdateVitalSigns", {u"A1"_s, u"1/1"_s, QString(), QString(), QString(), u"N1"_s, QString()});
    QCOMPARE(c->query(u"Select * from Station..tbNurseVitalSigns where IDNum = ? Order By Cast(Marker as Int) Desc"_s,
                      {u"A1"_s})
                 .text(0, u"Marker"),
             u"11"_s);
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
