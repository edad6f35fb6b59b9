/*
 * Makes fresh hospital databases for tests by copying a template made once per process: files in a
 * temporary directory on SQLite, a database created from a template database on PostgreSQL. Each
 * fresh database records two profiles, the one the caller's role logs in with and the owner's;
 * lastProfile, ownerConnection and setClock read them afterwards, so they refer to the most recent
 * call. AR_TEST_PG and the role variables decide where and as whom PostgreSQL connects.
 */
#include "tests/support/TestDatabase.h"

#include "hospital/DemoData.h"
#include "hospital/Schema.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// The role the caller asked for; lastOwner holds the tables' owner. Both are empty profiles until
// a fresh database is made.
db::Profile& last()
{
    static db::Profile profile;
    return profile;
}

db::Profile& lastOwner()
{
    static db::Profile profile;
    return profile;
}

QTemporaryDir& scratch()
{
    // One directory for the whole process, removed with it when the process ends, templates
    // included.
    static QTemporaryDir dir;
    return dir;
}

void fill(db::Connection& c, Content content)
{
    hospital::Schema::create(c);
    if (content == Content::Demo)
        hospital::DemoData::seed(c);
}

QString suffix(Content content)
{
    return content == Content::Demo ? u"demo"_s : u"empty"_s;
}

// Seeding hashes passwords and runs hundreds of statements: done once per process and
// engine, then copied for each test.
QString sqliteTemplate(Content content)
{
    // One template per content; the presence of station.db shows it was already made in this
    // process.
    const QString dir = QDir(scratch().path()).filePath(u"template-"_s + suffix(content));
    if (!QFileInfo::exists(QDir(dir).filePath(u"station.db"_s))) {
        db::Profile p;
        p.sqliteDir = dir;
        db::Connection c(p);
        c.open(db::Connection::Missing::Create);
        fill(c, content);
    }
    return dir;
}

std::unique_ptr<db::Connection> freshSqlite(Content content)
{
    const QString from = sqliteTemplate(content);
    // A new UUID-named directory for each call, so tests never share files.
    const QString to = QDir(scratch().path()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(to);
    for (const QString& schema : db::Connection::sqliteSchemas()) {
        const QString file = db::Connection::sqliteFileName(schema);
        QFile::copy(QDir(from).filePath(file), QDir(to).filePath(file));
    }
    db::Profile p;
    p.sqliteDir = to;
    last() = p;
    // SQLite has no roles, so both profiles are the same.
    lastOwner() = p;
    auto c = std::make_unique<db::Connection>(p);
    c->open();
    return c;
}

QString roleName(const char* variable, const QString& fallback)
{
    const QString name = qEnvironmentVariable(variable);
    // An empty variable counts as unset.
    return name.isEmpty() ? fallback : name;
}

QString ownerRole()
{
    return roleName("AR_TEST_PG_OWNER", u"ar_owner"_s);
}
QString runtimeRole()
{
    return roleName("AR_TEST_PG_RUNTIME", u"ar_runtime"_s);
}

// AR_TEST_PG's own user (a superuser) makes the databases; the owner role fills them.
db::Profile postgresProfile(const QString& database, const QString& user = {})
{
    // AR_TEST_PG's options become a connection string once prefixed with "postgres:".
    db::Profile p = db::Profile::fromConnectionString(u"postgres:"_s + qEnvironmentVariable("AR_TEST_PG"));
    p.database = database;
    if (!user.isEmpty())
        p.user = user;
    return p;
}

void createDatabase(const QString& name, const QString& options)
{
    db::Connection admin(postgresProfile(u"postgres"_s));
    admin.open();
    // options is empty or, for example, "TEMPLATE ar_tpl_demo_4242"; the database always belongs
    // to the owner role.
    admin.execute(u"CREATE DATABASE %1 OWNER %2 %3"_s.arg(name, ownerRole(), options));
}

// The log-in's clock in a test database: the owner's function reads the time a test fixed,
// or the server's when none is. Installed after the runtime role's grants, so that role can
// neither read nor write it; hospital's own scripts know nothing of it.
const QString TestLoginClock = uR"(
CREATE TABLE Build_File.tbTestLoginClock (FixedAt timestamptz NOT NULL);
CREATE OR REPLACE FUNCTION Build_File.fn_Login_Now()
RETURNS timestamptz LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT coalesce((SELECT FixedAt FROM Build_File.tbTestLoginClock LIMIT 1), now());
$$;
)"_s;

QString postgresTemplate(Content content)
{
    // Template names by content, so each is made once per process.
    static QHash<int, QString> made;
    const int key = static_cast<int>(content);
    if (made.contains(key))
        return made.value(key);
    // The process id keeps parallel test programs apart, as in ar_tpl_demo_4242; a leftover from
    // an earlier process with the same id is dropped first.
    const QString name = u"ar_tpl_%1_%2"_s.arg(suffix(content)).arg(QCoreApplication::applicationPid());
    {
        db::Connection admin(postgresProfile(u"postgres"_s));
        admin.open();
        admin.execute(u"DROP DATABASE IF EXISTS %1"_s.arg(name));
    }
    createDatabase(name, {});
    db::Connection c(postgresProfile(name, ownerRole()));
    c.open();
    fill(c, content);
    hospital::Schema::grantRuntime(c, runtimeRole());
    // Run last, after the runtime grants, so those grants do not cover the clock table.
    c.executeScript(TestLoginClock);
    made.insert(key, name);
    return name;
}

std::unique_ptr<db::Connection> freshPostgres(Content content, Role role)
{
    const QString tpl = postgresTemplate(content);
    // Id128 gives 32 hex digits; the first 16 give names such as ar_t_ followed by 16 hex digits.
    const QString name = u"ar_t_"_s + QUuid::createUuid().toString(QUuid::Id128).left(16);
    createDatabase(name, u"TEMPLATE "_s + tpl);
    lastOwner() = postgresProfile(name, ownerRole());
    // Administrator logs in as AR_TEST_PG's own user, with no user replaced.
    last() = role == Role::Owner     ? lastOwner()
             : role == Role::Runtime ? postgresProfile(name, runtimeRole())
                                     : postgresProfile(name);
    auto c = std::make_unique<db::Connection>(last());
    c->open();
    return c;
}

} // namespace

void addEngineColumn()
{
    QTest::addColumn<db::Engine>("engine");
}

void addEngineRows(const char* prefix)
{
    // The tags "<prefix>sqlite" and "<prefix>postgres".
    QTest::newRow((QByteArray(prefix) + "sqlite").constData()) << db::Engine::SQLite;
    QTest::newRow((QByteArray(prefix) + "postgres").constData()) << db::Engine::PostgreSQL;
}

void addPostgresRow()
{
    addEngineColumn();
    QTest::newRow("postgres") << db::Engine::PostgreSQL;
}

bool engineAvailable(db::Engine engine)
{
    // Only checks configuration: SQLite always counts, PostgreSQL when AR_TEST_PG is set; skipping
    // is left to AR_REQUIRE_ENGINE.
    return engine == db::Engine::SQLite ||
           (engine == db::Engine::PostgreSQL && qEnvironmentVariableIsSet("AR_TEST_PG"));
}

bool misplacedEngineCase(db::Engine engine)
{
    return engine == db::Engine::PostgreSQL && qEnvironmentVariable("AR_TEST_ENGINE") == u"sqlite"_s;
}

std::unique_ptr<db::Connection> freshDatabase(db::Engine engine, Content content, Role role)
{
    return engine == db::Engine::PostgreSQL ? freshPostgres(content, role) : freshSqlite(content);
}

db::Profile lastProfile()
{
    return last();
}

std::unique_ptr<db::Connection> freshForProgram(db::Engine engine, Content content)
{
    (void)freshDatabase(engine, content, Role::Runtime);
    return ownerConnection();
}

void setClock(const QDateTime& at)
{
    platform::Clock::setFixed(at);
    // The program's clock is fixed on every engine; only PostgreSQL has a server-side clock table.
    if (lastOwner().engine != db::Engine::PostgreSQL)
        return;
    auto owner = ownerConnection();
    owner->execute(u"DELETE FROM Build_File..tbTestLoginClock"_s);
    // The table is emptied either way, so an invalid time leaves fn_Login_Now on the server's
    // now().
    if (at.isValid())
        owner->execute(u"INSERT INTO Build_File..tbTestLoginClock (FixedAt) VALUES (?)"_s, {at.toUTC()});
}

std::unique_ptr<db::Connection> ownerConnection()
{
    // A new connection on every call, to whichever fresh database was made last.
    auto c = std::make_unique<db::Connection>(lastOwner());
    c->open();
    return c;
}

} // namespace testsupport
