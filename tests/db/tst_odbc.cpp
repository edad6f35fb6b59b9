// The ODBC transport that SQL Server is reached through, exercised against the test
// PostgreSQL server through its own ODBC driver: binding, binary data, transactions.
// The statements are plain schema-qualified SQL, since no name is rewritten for ODBC.
#include "db/Connection.h"
#include "db/Row.h"
#include "db/StatementRunner.h"
#include "platform/AppError.h"
#include "tests/support/TestDatabase.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString insertImage =
    u"INSERT INTO patient_data.tbpatientimage (HospNum, IDNum, FileName, imgnote, PatImage) VALUES (?, ?, ?, ?, ?)"_s;
const QString selectImage =
    u"SELECT imgnote, PatImage FROM patient_data.tbpatientimage WHERE IDNum = ? AND FileName = ?"_s;

} // namespace

class TestOdbc final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_odbc.reset(); }
    void boundTextArrivesIntact_data();
    void boundTextArrivesIntact();
    void megabyteRoundTrip();
    void rolledBackTransactionLeavesNothing();
    void runnerCannotStopAStatement();
    void rowsReadOneByOneAsQueried();

private:
    std::unique_ptr<db::Connection> m_server; // keeps the fresh database's owner connection
    std::unique_ptr<db::Connection> m_odbc;
};

void TestOdbc::init()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    m_server = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Empty);
    const db::Profile pg = testsupport::lastProfile();
    db::Profile p;
    p.engine = db::Engine::SqlServer;
    // The test server listens on 127.0.0.1 with trust for its own user; no password.
    p.odbcDsn =
        u"DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3;ByteaAsLongVarBinary=1;"_s
            .arg(pg.port)
            .arg(pg.database, pg.user);
    m_odbc = std::make_unique<db::Connection>(p);
    try {
        m_odbc->open();
    } catch (const platform::AppError& e) {
        // IM002: the driver manager knows no such driver (package odbc-postgresql missing).
        if (e.description().contains(u"IM002"_s) || e.description().contains(u"Can't open lib"_s))
            QSKIP("The PostgreSQL ODBC driver is not installed");
        QFAIL(qPrintable(e.description()));
    }
    QCOMPARE(m_odbc->database().driverName(), u"QODBC"_s);
}

void TestOdbc::boundTextArrivesIntact_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophes") << u"patient's 'own' words"_s;
    QTest::newRow("statement") << u"x'); DELETE FROM patient_data.tbpatientimage; --"_s;
    QTest::newRow("non-ASCII") << u"Niño, café, 25 °C"_s;
}

void TestOdbc::boundTextArrivesIntact()
{
    QFETCH(QString, text);
    m_odbc->execute(insertImage, {u"H1"_s, u"A1"_s, u"ER_side"_s, u"other"_s, QByteArray("x")});
    m_odbc->execute(insertImage, {u"H1"_s, u"A1"_s, u"ER_frontback"_s, text, QByteArray("y")});
    const db::RecordSet rs = m_odbc->query(selectImage, {u"A1"_s, u"ER_frontback"_s});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(0, u"imgnote"), text);
    QCOMPARE(m_odbc->query(u"SELECT * FROM patient_data.tbpatientimage"_s).recordCount(), 2);
}

void TestOdbc::megabyteRoundTrip()
{
    QByteArray bytes(1024 * 1024, '\0');
    QRandomGenerator random(20261212);
    for (char& b : bytes)
        b = static_cast<char>(random.bounded(256));
    bytes[0] = '\0'; // zero bytes and the full range must survive
    m_odbc->execute(insertImage, {u"H1"_s, u"A1"_s, u"ER_frontback"_s, u"Photo"_s, bytes});
    const db::RecordSet rs = m_odbc->query(selectImage, {u"A1"_s, u"ER_frontback"_s});
    QCOMPARE(rs.recordCount(), 1);
    const QByteArray back = rs.bytes(0, u"PatImage");
    QCOMPARE(back.size(), bytes.size());
    QVERIFY(back == bytes);
    // The server holds the same bytes (not, say, an escaped text form).
    QCOMPARE(m_server->query(u"SELECT length(PatImage) AS n FROM patient_data.tbpatientimage"_s)
                 .value(0, u"n")
                 .toInt(),
             bytes.size());
}

void TestOdbc::rolledBackTransactionLeavesNothing()
{
    const auto rows = [this] {
        return m_odbc->query(u"SELECT * FROM patient_data.tbpatientimage"_s).recordCount();
    };
    {
        db::Transaction t(*m_odbc);
        m_odbc->execute(insertImage, {u"H1"_s, u"A1"_s, u"ER_side"_s, u"Photo"_s, QByteArray("a")});
        QCOMPARE(rows(), 1);
        // Another connection does not see the uncommitted row.
        QCOMPARE(m_server->query(u"SELECT * FROM patient_data.tbpatientimage"_s).recordCount(), 0);
    } // no commit: rolled back
    QVERIFY(!m_odbc->inTransaction());
    QCOMPARE(rows(), 0);

    db::Transaction t(*m_odbc);
    m_odbc->execute(insertImage, {u"H1"_s, u"A1"_s, u"ER_side"_s, u"Photo"_s, QByteArray("b")});
    t.commit();
    QCOMPARE(m_server->query(u"SELECT * FROM patient_data.tbpatientimage"_s).recordCount(), 1);
}

// ODBC offers no cancel the runner can reach: a call outlives its deadline and ends when the
// engine ends it (the DSN's time-out), with what it did.
void TestOdbc::runnerCannotStopAStatement()
{
    db::StatementRunner runner(*m_odbc);
    QVERIFY(!runner.canCancel());
    int slept = 0;

    const auto ran = runner.run(
        [&](db::Connection& connection) {
            slept = connection.query(u"SELECT 1 AS n FROM pg_sleep(1)"_s).value(0, u"n").toInt();
        },
        std::chrono::milliseconds(100));

    QCOMPARE(ran.outcome, db::StatementRunner::Outcome::Done);
    QVERIFY(!ran.connectionLost);
    QCOMPARE(slept, 1);
    QCOMPARE(m_odbc->query(u"SELECT 2 AS n"_s).value(0, u"n").toInt(), 2);
}

namespace {
// Each row's texts, as a reader of row after row is given them.
class Texts final : public db::RowReader
{
public:
    void start(const QStringList& names) override
    {
        columns = names;
        rows.clear();
    }
    void read(const db::Row& row) override
    {
        QStringList texts;
        for (int c = 0; c < columns.size(); ++c)
            texts << (row.isNull(c) ? u"NULL"_s : row.text(c));
        rows << texts;
    }
    QStringList columns;
    QList<QStringList> rows;
};
} // namespace

// ODBC has no reader of the engine's own: a long read is given the driver's rows, one by one.
void TestOdbc::rowsReadOneByOneAsQueried()
{
    m_odbc->execute(insertImage, {u"H1"_s, u"A1"_s, u"ER_side"_s, u"Zoë Ağaoğlu"_s, QByteArray("x")});
    m_odbc->execute(insertImage, {u"H1"_s, u"A1"_s, u"ER_frontback"_s, QVariant(), QByteArray("y")});
    const QString sql =
        u"SELECT FileName, imgnote FROM patient_data.tbpatientimage WHERE IDNum = ? ORDER BY FileName"_s;
    Texts read;
    m_odbc->readRows(sql, {u"A1"_s}, read);
    QCOMPARE(read.columns.size(), 2);
    QCOMPARE(read.columns, m_odbc->query(sql, {u"A1"_s}).columns());
    QCOMPARE(read.rows,
             (QList<QStringList>{{u"ER_frontback"_s, u"NULL"_s}, {u"ER_side"_s, u"Zoë Ağaoğlu"_s}}));
}

QTEST_GUILESS_MAIN(TestOdbc)
#include "tst_odbc.moc"
