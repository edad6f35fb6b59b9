// The SQL Server texts cannot run here (there is no server), so their text is checked:
// the catalogue's calls, the name rewrite, and the reference script against the schema
// that the other engines run.
#include "db/Catalogue.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// '?' placeholders outside quoted literals.
int placeholders(const QString& sql)
{
    int count = 0;
    bool quoted = false;
    // Each apostrophe flips the quoted state, so a doubled '' inside a literal flips it twice and
    // the text stays quoted. For example, "a = '?' and b = ?" counts 1.
    for (const QChar c : sql) {
        if (c == u'\'')
            quoted = !quoted;
        else if (c == u'?' && !quoted)
            ++count;
    }
    return count;
}

QString resource(const QString& name)
{
    // Reads from the :/hospital resource tree; a file that cannot be opened gives an empty string,
    // which callers check or compare.
    QFile file(u":/hospital/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The hospital's script followed by the program's own tables, as Schema::create runs them.
QString wholeSchema(const QString& engine)
{
    QString script = resource(engine + u".sql"_s);
    const QDir own(u":/hospital/own"_s);
    for (const QString& name : own.entryList({u"*."_s + engine + u".sql"_s}, QDir::Files, QDir::Name))
        script += u'\n' + resource(u"own/"_s + name);
    return script;
}

using Tables = QMap<QString, QSet<QString>>; // "database.table" -> column names, all lower case

// Reads the stored columns of each CREATE TABLE; computed columns and constraints are left out.
void readTable(const QString& database, const QString& table, const QString& body, Tables& tables)
{
    // A line that opens with a constraint keyword is a table constraint, not a column.
    static const QRegularExpression constraint(u"^(PRIMARY|FOREIGN|UNIQUE|CONSTRAINT|CHECK)\\b"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    // A name followed by AS is a computed column, which has no stored value to compare.
    static const QRegularExpression computed(u"^\\w+\\s+AS\\s"_s, QRegularExpression::CaseInsensitiveOption);
    // The key is "database.table" in lower case and is created empty on first use, so both
    // scripts' spellings land on the same entry.
    QSet<QString>& columns = tables[(database + u'.' + table).toLower()];
    for (const QString& raw : body.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || constraint.match(line).hasMatch() || computed.match(line).hasMatch())
            continue;
        // The column is the first space-separated word of the line, lower-cased. For example,
        // "IDNum varchar(20) NOT NULL," gives "idnum".
        columns.insert(line.section(u' ', 0, 0).toLower());
    }
}

Tables sqliteTables(const QString& script)
{
    // The lazy body stops at the first line holding only ");". DotMatchesEverything lets it span
    // lines, and the two name captures give the database and the table.
    static const QRegularExpression create(u"CREATE TABLE IF NOT EXISTS (\\w+)\\.(\\w+) \\(\\n(.*?)\\n\\);"_s,
                                           QRegularExpression::DotMatchesEverythingOption);
    Tables tables;
    for (const auto& m : create.globalMatch(script))
        readTable(m.captured(1), m.captured(2), m.captured(3), tables);
    return tables;
}

// The database of a batch is the one its latest USE names.
Tables sqlServerTables(const QStringList& batches)
{
    // Matches only a batch that is exactly one USE line.
    static const QRegularExpression use(u"^USE (\\w+)$"_s);
    // Greedy body up to the batch's last "\n)", so a batch holding a single CREATE TABLE gives its
    // whole column list.
    static const QRegularExpression create(u"CREATE TABLE dbo\\.(\\w+) \\(\\n(.*)\\n\\)"_s,
                                           QRegularExpression::DotMatchesEverythingOption);
    Tables tables;
    QString database;
    for (const QString& batch : batches) {
        // A batch that switches database is not searched for a table; a table seen before any USE
        // gets an empty database name.
        if (const auto m = use.match(batch); m.hasMatch())
            database = m.captured(1);
        else if (const auto t = create.match(batch); t.hasMatch())
            readTable(database, t.captured(1), t.captured(2), tables);
    }
    return tables;
}

} // namespace

class TestCatalogue final : public QObject
{
    Q_OBJECT

private slots:
    void callsMatchTheHospital_data();
    void callsMatchTheHospital();
    void latestTakingIsOneRow_data();
    void latestTakingIsOneRow();
    void rewrite_data();
    void rewrite();
    void sqlServerScriptHasTheProcedures_data();
    void sqlServerScriptHasTheProcedures();
    void sqlServerScriptHasTheTablesAndIndexes();
};

void TestCatalogue::callsMatchTheHospital_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("values");
    // Spelled as the hospital's own code calls them, case included.
    QTest::newRow("vital signs") << u"UpdateVitalSigns"_s << u"STATION..sp_Nurse_UpdateVitalSigns"_s << 7;
    QTest::newRow("admission record")
        << u"SaveAdmissionRecord"_s << u"Station..sp_Nurse_Save_AdmissionRecord"_s << 19;
    QTest::newRow("discharge counts")
        << u"GetForm3Discharge"_s << u"Medicare..sp_Medic_GetForm3_Discharge"_s << 1;
    // An empty procedure means this row checks no EXEC prefix on SQL Server, only the placeholder
    // counts.
    QTest::newRow("print data") << u"LoadPrintData"_s << QString() << 2;
    QTest::newRow("latest vital signs") << u"LatestVitalSigns"_s << QString() << 1;
}

void TestCatalogue::callsMatchTheHospital()
{
    QFETCH(QString, name);
    QFETCH(QString, procedure);
    QFETCH(int, values);
    const QString sqlServer = db::Catalogue::text(name, db::Engine::SqlServer);
    // The trailing space keeps a longer procedure name that starts with the same text from
    // passing.
    if (!procedure.isEmpty())
        QVERIFY2(sqlServer.startsWith(u"EXEC "_s + procedure + u' '), qPrintable(sqlServer));
    // The same count on every engine, so a caller passes one value list whatever the engine.
    for (const db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL, db::Engine::SqlServer}) {
        const QString text = db::Catalogue::text(name, engine);
        QCOMPARE(placeholders(text), values);
    }
}

// SQL Server has no LIMIT; its text asks for the one row its own way.
void TestCatalogue::latestTakingIsOneRow_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QString>("oneRow");
    QTest::newRow("sqlite") << db::Engine::SQLite << u"Desc LIMIT 1$"_s;
    QTest::newRow("postgres") << db::Engine::PostgreSQL << u"Desc LIMIT 1$"_s;
    // Anchored at both ends: the whole SQL Server text is one TOP 1 select that ends in Desc.
    QTest::newRow("sqlserver") << db::Engine::SqlServer << u"^Select TOP 1 \\*.* Desc$"_s;
}

void TestCatalogue::latestTakingIsOneRow()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, oneRow);
    const QString text = db::Catalogue::text(u"LatestVitalSigns", engine);
    QVERIFY2(text.contains(QRegularExpression(oneRow, QRegularExpression::CaseInsensitiveOption)),
             qPrintable(text));
    // Casting Marker to an integer orders numerically, so 10 comes after 9.
    QVERIFY2(text.contains(u"Order By Cast(Marker as Int) Desc"_s, Qt::CaseInsensitive), qPrintable(text));
}

void TestCatalogue::rewrite_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    const QString hospital =
        u"Select * from Station..tbNurseProfile p join patient_data.dbo.tbPatientHistory h "
        u"on h.IDNum = p.IDNum"_s;
    // SQL Server reads both forms of the name, so its text passes through unchanged.
    QTest::newRow("sql server untouched") << db::Engine::SqlServer << hospital << hospital;
    QTest::newRow("sql server keeps quotes")
        << db::Engine::SqlServer << u"EXEC STATION..sp_X 'a..b'"_s << u"EXEC STATION..sp_X 'a..b'"_s;
    for (const db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL}) {
        const QByteArray prefix = engine == db::Engine::SQLite ? "sqlite/" : "postgres/";
        // On SQLite and PostgreSQL both "db..table" and "db.dbo.table" become "db.table" with the
        // database's own spelling. For example, patient_data.dbo.tbPatientHistory becomes
        // Patient_Data.tbPatientHistory.
        QTest::newRow(prefix + "two dots and dbo")
            << engine << hospital
            << u"Select * from Station.tbNurseProfile p join Patient_Data.tbPatientHistory h on h.IDNum = p.IDNum"_s;
        QTest::newRow(prefix + "any case")
            << engine << u"select * from STATION..x, build_file.DBO.y, mEdIcArE..z"_s
            << u"select * from Station.x, Build_File.y, Medicare.z"_s;
        // Text inside quotes, the doubled '' included, is left as written, while the name before
        // it is still rewritten.
        QTest::newRow(prefix + "quoted literal left alone")
            << engine << u"update Patient_Data..t set a = 'Station..x it''s patient_data.dbo.y' where b = ?"_s
            << u"update Patient_Data.t set a = 'Station..x it''s patient_data.dbo.y' where b = ?"_s;
        // Station with one dot is already in the target form; Pharmacy is not rewritten, and
        // myStation shows that a name merely ending in Station is not matched.
        QTest::newRow(prefix + "single dot and other names")
            << engine << u"select Station.x, Pharmacy..y, myStation..z"_s
            << u"select Station.x, Pharmacy..y, myStation..z"_s;
    }
}

void TestCatalogue::rewrite()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(db::Dialect::rewrite(sql, engine), expected);
}

void TestCatalogue::sqlServerScriptHasTheProcedures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("values");
    QTest::newRow("vital signs") << u"UpdateVitalSigns"_s << 7;
    QTest::newRow("admission record") << u"SaveAdmissionRecord"_s << 19;
    QTest::newRow("discharge counts") << u"GetForm3Discharge"_s << 1;
    QTest::newRow("course in the ward") << u"UpdateCourseWard"_s << 2;
    QTest::newRow("drawing deleted") << u"DeletePatientImage"_s << 2;
}

// Each procedure the catalogue calls is created, first in its own batch (as T-SQL
// requires), in the database the call names, with as many parameters as the call passes.
void TestCatalogue::sqlServerScriptHasTheProcedures()
{
    QFETCH(QString, name);
    QFETCH(int, values);
    // Takes the database and the procedure from the call. For example, "EXEC
    // STATION..sp_Nurse_UpdateVitalSigns ..." gives STATION and sp_Nurse_UpdateVitalSigns.
    static const QRegularExpression call(u"^EXEC (\\w+)\\.\\.(\\w+) "_s);
    const auto m = call.match(db::Catalogue::text(name, db::Engine::SqlServer));
    QVERIFY(m.hasMatch());
    const QString database = m.captured(1);
    const QString procedure = m.captured(2);

    const QStringList batches =
        db::Connection::scriptStatements(resource(u"sqlserver.sql"_s), db::Engine::SqlServer);
    // A floor proving that the script was split into batches and not returned whole.
    QVERIFY(batches.size() > 10);
    QString usedDatabase;
    int found = 0;
    for (const QString& batch : batches) {
        // No batch may still contain a GO line, since the splitting must have consumed every
        // separator.
        QVERIFY2(!batch.contains(QRegularExpression(u"^\\s*GO\\s*$"_s, QRegularExpression::MultilineOption)),
                 qPrintable(batch));
        // Tracks the database in effect for the batches that follow.
        if (batch.startsWith(u"USE "_s))
            usedDatabase = batch.mid(4).trimmed();
        // The trailing newline keeps sp_X from matching sp_X2.
        if (!batch.contains(u"PROCEDURE dbo."_s + procedure + u'\n'))
            continue;
        ++found;
        QVERIFY2(batch.startsWith(u"CREATE OR ALTER PROCEDURE"_s), qPrintable(batch));
        // Compared without case, since the call may spell STATION while the script spells Station.
        QCOMPARE(usedDatabase.toLower(), database.toLower());
        // Parameters are counted only in the header before the AS line, so varchar declarations in
        // the body do not count.
        const QString header = batch.section(u"\nAS\n"_s, 0, 0);
        QCOMPARE(header.count(QRegularExpression(u"@\\w+\\s+varchar\\("_s)), values);
    }
    // Exactly one creating batch per procedure.
    QCOMPARE(found, 1);
}

// The reference script holds the same tables with the same columns as the script the
// tests run on SQLite, and the same lookup indexes.
void TestCatalogue::sqlServerScriptHasTheTablesAndIndexes()
{
    const QString sqlite = wholeSchema(u"sqlite"_s);
    const QString sqlServer = wholeSchema(u"sqlserver"_s);
    // An empty SQLite script would make every comparison below pass with nothing in it.
    QVERIFY(!sqlite.isEmpty());
    const Tables expected = sqliteTables(sqlite);
    // A floor on the table count, so that a regex that misses most tables fails here.
    QVERIFY(expected.size() >= 15);
    const Tables actual = sqlServerTables(db::Connection::scriptStatements(sqlServer, db::Engine::SqlServer));
    // The same set of tables first, then for each table the same set of stored columns.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(actual.value(it.key()), it.value());

    // Captures the index name after its schema prefix; the SQL Server script must create an index
    // of that name on a dbo table.
    static const QRegularExpression index(u"CREATE (?:UNIQUE )?INDEX IF NOT EXISTS \\w+\\.(\\w+)"_s);
    int indexes = 0;
    for (const auto& m : index.globalMatch(sqlite)) {
        ++indexes;
        QVERIFY2(sqlServer.contains(u"INDEX "_s + m.captured(1) + u" ON dbo."_s), qPrintable(m.captured(1)));
    }
    // A floor, so that a regex matching nothing cannot pass the loop above.
    QVERIFY(indexes >= 7);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
