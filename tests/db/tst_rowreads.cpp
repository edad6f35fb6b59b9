// Long results read row by row straight off the engine's own result (Connection::readRows):
// the same columns, values, failures and reopening as the driver's reads, on SQLite and PostgreSQL.
#include "db/Connection.h"
#include "db/ReadTogether.h"
#include "db/Row.h"
#include "platform/AppError.h"
#include "tests/support/TestDatabase.h"

#include <QTest>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps what it is given: the columns, each row's values as value(), text() and isNull() give
// them, and how often it was started.
class Collected final : public db::RowReader
{
public:
    void start(const QStringList& names) override
    {
        ++starts;
        columns = names;
        values.clear();
        texts.clear();
        nulls.clear();
    }
    void read(const db::Row& row) override
    {
        QVariantList rowValues;
        QStringList rowTexts;
        QList<bool> rowNulls;
        for (int c = 0; c < columns.size(); ++c) {
            rowValues << row.value(c);
            rowTexts << row.text(c);
            rowNulls << row.isNull(c);
        }
        values << rowValues;
        texts << rowTexts;
        nulls << rowNulls;
    }

    int starts = 0;
    QStringList columns;
    QList<QVariantList> values;
    QList<QStringList> texts;
    QList<QList<bool>> nulls;
};

Collected readRows(db::Connection& c, const QString& sql, const QVariantList& params = {})
{
    Collected collected;
    c.readRows(sql, params, collected);
    return collected;
}

// Texts with and without NULLs, non-ASCII names, times in two forms, numbers.
std::unique_ptr<db::Connection> mixedTable(db::Engine engine)
{
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    c->executeScript(u"CREATE TABLE Station.tbMixed (id integer, name varchar(60), born varchar(30), "
                     u"weight double precision, note varchar(20));\n"_s);
    const QString insert =
        u"INSERT INTO Station..tbMixed (id, name, born, weight, note) VALUES (?, ?, ?, ?, ?)"_s;
    c->execute(insert, {1, u"Zoë Ağaoğlu"_s, u"2026-12-13 08:00:00.000"_s, 61.5, QVariant()});
    c->execute(insert, {2, u""_s, QVariant(), QVariant(), u"it's"_s});
    c->execute(insert, {3, QVariant(), u"2026-12-13T08:00:00"_s, 0.1, u"  padded "_s});
    c->execute(insert, {4, u"Øre 日本"_s, u"13.12.2026"_s, -2.25, u""_s});
    return c;
}

int backendPid(db::Connection& c)
{
    return c.query(u"SELECT pg_backend_pid() AS pid"_s).value(0, u"pid").toInt();
}

void terminate(int pid)
{
    db::Connection admin(testsupport::lastProfile());
    admin.open();
    admin.query(u"SELECT pg_terminate_backend(?)"_s, {pid});
}

} // namespace

class TestRowReads final : public QObject
{
    Q_OBJECT

private slots:
    void valuesAsTheDriverGivesThem_data();
    void valuesAsTheDriverGivesThem();
    void failuresAsTheDriverReportsThem_data();
    void failuresAsTheDriverReportsThem();
    void statementKeptOncePerSession_data();
    void statementKeptOncePerSession();
    void lostConnectionReopenedOutsideATransaction_data() { testsupport::addPostgresRow(); }
    void lostConnectionReopenedOutsideATransaction();
    void tableChangedShapeUnderAKeptRead_data();
    void tableChangedShapeUnderAKeptRead();
};

void TestRowReads::valuesAsTheDriverGivesThem_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    const QList<std::tuple<const char*, QString, QVariantList>> statements{
        {"texts, NULLs, numbers",
         u"SELECT id, name, born, weight, note FROM Station..tbMixed ORDER BY id"_s,
         {}},
        {"computed, with values",
         u"SELECT id * 2 AS twice, weight / 2 AS half, name || '!' AS shout, CAST(? AS varchar(10)) AS given "
         u"FROM Station..tbMixed WHERE id >= ? ORDER BY id"_s,
         {u"ğ's"_s, 2}},
        {"truth, wide and exact numbers",
         u"SELECT id > 1 AS later, CAST(id AS bigint) * 10000000000 AS big, CAST(weight AS numeric(6,2)) AS "
         u"exact, "
         u"CAST(id AS smallint) AS small FROM Station..tbMixed ORDER BY id"_s,
         {}},
        {"no rows", u"SELECT id, name FROM Station..tbMixed WHERE id = ?"_s, {99}},
    };
    for (const auto& [engineName, engine] : testsupport::Engines)
        for (const auto& [name, sql, params] : statements)
            QTest::addRow("%s/%s", name, engineName) << engine << sql << params;
}

// Column by column and row by row, what the reader is given is what the driver's read holds:
// the same names, value types, values, texts and NULLs. The statement passes through the dialect
// and the statement hook once.
void TestRowReads::valuesAsTheDriverGivesThem()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    AR_REQUIRE_ENGINE(engine);
    auto c = mixedTable(engine);
    const db::RecordSet expected = c->query(sql, params);
    QStringList seen;
    c->setStatementHook([&seen](const QString& text) { seen << text; });

    const Collected read = readRows(*c, sql, params);

    QCOMPARE(seen.size(), 1);
    QVERIFY2(!seen.constFirst().contains(u".."_s) || engine == db::Engine::SqlServer,
             qPrintable(seen.first()));
    QCOMPARE(read.starts, 1);
    QCOMPARE(read.columns, expected.columns());
    QCOMPARE(read.values.size(), expected.recordCount());
    for (int row = 0; row < expected.recordCount(); ++row) {
        for (int column = 0; column < expected.columns().size(); ++column) {
            const QVariant value = read.values.at(row).at(column);
            const QByteArray where =
                expected.columns().at(column).toUtf8() + " of row " + QByteArray::number(row);
            QVERIFY2(value.metaType() == expected.value(row, column).metaType(),
                     (where + ": " + value.metaType().name() + " for " +
                      expected.value(row, column).metaType().name())
                         .constData());
            QVERIFY2(value == expected.value(row, column), where.constData());
            QCOMPARE(read.texts.at(row).at(column), expected.text(row, column));
            QCOMPARE(read.nulls.at(row).at(column), expected.isNull(row, column));
        }
    }
}

void TestRowReads::failuresAsTheDriverReportsThem_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    const QString missing = u"SELECT nothing FROM Station..tbMixed WHERE id = ?"_s;
    QTest::newRow("no such column/sqlite") << db::Engine::SQLite << missing << QVariantList{1};
    QTest::newRow("no such column/postgres") << db::Engine::PostgreSQL << missing << QVariantList{1};
    // Refused while it runs, not when it is prepared.
    QTest::newRow("failing while it runs/sqlite")
        << db::Engine::SQLite << u"SELECT abs(?) AS a FROM Station..tbMixed"_s
        << QVariantList{std::numeric_limits<qlonglong>::min()};
    QTest::newRow("failing while it runs/postgres")
        << db::Engine::PostgreSQL << u"SELECT CAST(? AS integer) AS a FROM Station..tbMixed"_s
        << QVariantList{u"Zoë"_s};
}

// A statement the engine refuses fails as the driver's read does: the same kind, words and code;
// the connection goes on.
void TestRowReads::failuresAsTheDriverReportsThem()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    AR_REQUIRE_ENGINE(engine);
    auto c = mixedTable(engine);
    const auto failure = [](const std::function<void()>& read) -> std::optional<platform::AppError> {
        try {
            read();
        } catch (const platform::AppError& error) {
            return error;
        }
        return std::nullopt;
    };
    const auto expected = failure([&] { c->query(sql, params); });
    QVERIFY(expected);
    const auto read = failure([&] { readRows(*c, sql, params); });
    QVERIFY2(read, "the read went through");
    QCOMPARE(read->kind(), expected->kind());
    QCOMPARE(read->description(), expected->description());
    QCOMPARE(read->nativeCode(), expected->nativeCode());
    QVERIFY(!read->nativeCode().isEmpty());
    QCOMPARE(readRows(*c, u"SELECT name FROM Station..tbMixed WHERE id = ?"_s, {1}).texts,
             QList<QStringList>{{u"Zoë Ağaoğlu"_s}});
}

void TestRowReads::statementKeptOncePerSession_data()
{
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

// A read prepared once per session however often it runs, each run answering for its own values;
// the session's end lets go of it (SQLite's files close cleanly), and the next session prepares it
// again.
void TestRowReads::statementKeptOncePerSession()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = mixedTable(engine);
    const QString sql = u"SELECT name FROM Station..tbMixed WHERE id = ?"_s;
    const auto serverPrepared = [&] {
        return engine == db::Engine::PostgreSQL
                   ? c->query(u"SELECT count(*) AS n FROM pg_prepared_statements WHERE statement LIKE ?"_s,
                              {u"%name FROM Station.tbMixed WHERE%"_s})
                         .value(0, u"n")
                         .toInt()
                   : 1;
    };
    const qsizetype before = c->preparedStatements();
    for (const int id : {1, 4, 1, 99}) {
        const Collected read = readRows(*c, sql, {id});
        QCOMPARE(read.texts.size(), id == 99 ? 0 : 1);
        if (id != 99)
            QCOMPARE(read.texts.constFirst().constFirst(), id == 1 ? u"Zoë Ağaoğlu"_s : u"Øre 日本"_s);
    }
    QCOMPARE(c->preparedStatements(), before + 1);
    QCOMPARE(serverPrepared(), 1);

    c->close();
    QVERIFY2(!c->database().lastError().isValid(), qPrintable(c->database().lastError().text()));
    c->open();
    QCOMPARE(readRows(*c, sql, {4}).texts, QList<QStringList>{{u"Øre 日本"_s}});
    QCOMPARE(serverPrepared(), 1);
    // A schema change lets go of it on the server too.
    c->executeScript(u"CREATE TABLE Station.tbOther (id integer);\n"_s);
    QCOMPARE(c->preparedStatements(), 0);
    QCOMPARE(serverPrepared(), engine == db::Engine::PostgreSQL ? 0 : 1);
}

// A read whose connection was lost is run once more on a reopened one, the reader started
// afresh; inside a transaction nothing is run again and the loss is said in plain words.
void TestRowReads::lostConnectionReopenedOutsideATransaction()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto c = mixedTable(db::Engine::PostgreSQL);
    const QString sql = u"SELECT id, name FROM Station..tbMixed ORDER BY id"_s;
    QCOMPARE(readRows(*c, sql).values.size(), 4);
    const int first = backendPid(*c);
    terminate(first);

    const Collected read = readRows(*c, sql);
    QCOMPARE(read.values.size(), 4);
    QCOMPARE(read.texts.constFirst().constLast(), u"Zoë Ağaoğlu"_s);
    QVERIFY(backendPid(*c) != first);

    db::Transaction t(*c);
    readRows(*c, sql);
    terminate(backendPid(*c));
    try {
        readRows(*c, sql);
        QFAIL("a read ran again inside a transaction");
    } catch (const platform::AppError& error) {
        QCOMPARE(error.kind(), platform::AppError::Kind::ServerLost);
        QVERIFY2(error.description().startsWith(u"Could not reach the database server."_s),
                 qPrintable(error.description()));
    }
}

void TestRowReads::tableChangedShapeUnderAKeptRead_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<bool>("together");
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::newRow(name) << engine << false;
        QTest::newRow((QByteArray(name) + " reading together").constData()) << engine << true;
    }
}

// Another program changes a table under a kept read: the next read answers with the table as it is.
void TestRowReads::tableChangedShapeUnderAKeptRead()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, together);
    AR_REQUIRE_ENGINE(engine);
    auto c = mixedTable(engine);
    const QString select = u"SELECT * FROM Station..tbMixed WHERE id = ?"_s;
    QCOMPARE(readRows(*c, select, {1}).columns.size(), 5);

    db::Connection other(testsupport::lastProfile());
    other.open();
    other.executeScript(u"ALTER TABLE Station.tbMixed ADD COLUMN ward varchar(10);\n"_s);
    other.execute(u"UPDATE Station..tbMixed SET ward = ? WHERE id = ?"_s, {u"Süd"_s, 1});

    Collected read;
    const auto reads = [&] { read = readRows(*c, select, {1}); };
    if (together)
        db::ReadTogether::run(*c, reads);
    else
        reads();
    QCOMPARE(read.columns.size(), 6);
    QCOMPARE(read.texts.constFirst().constLast(), u"Süd"_s);
}

QTEST_GUILESS_MAIN(TestRowReads)
#include "tst_rowreads.moc"
