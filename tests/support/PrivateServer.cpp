/*
 * Drives a server script that starts, halts, restarts and stops a private PostgreSQL cluster,
 * reading the connection options and cluster directory from the lines "start" prints. An empty
 * directory marks a server that did not come up; the destructor stops only a running one. profile
 * and demoHospital connect to the maintenance database with those options.
 */
#include "tests/support/PrivateServer.h"

#include "db/Connection.h"
#include "hospital/DemoData.h"
#include "hospital/Schema.h"

#include <QProcess>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {

// If the script fails or either value is missing from its output, m_dir stays empty and isRunning
// answers false.
PrivateServer::PrivateServer()
{
    QString output;
    if (!script({u"start"_s}, &output))
        return;
    // The script prints shell exports: AR_TEST_PG='options'; AR_PG_DIR=dir
    static const QRegularExpression options(u"AR_TEST_PG='([^']*)'"_s);
    // The lazy match stops at the first ';' after the directory.
    static const QRegularExpression dir(u"AR_PG_DIR=(\\S+?);"_s);
    const auto o = options.match(output);
    const auto d = dir.match(output);
    if (o.hasMatch() && d.hasMatch()) {
        m_options = o.captured(1);
        m_dir = d.captured(1);
    }
}

PrivateServer::~PrivateServer()
{
    if (isRunning())
        script({u"stop"_s, m_dir});
}

db::Profile PrivateServer::profile() const
{
    // The printed options become a connection string once prefixed with "postgres:"; the database
    // is then set to the maintenance one.
    db::Profile p = db::Profile::fromConnectionString(u"postgres:"_s + m_options);
    p.database = u"postgres"_s;
    return p;
}

std::unique_ptr<db::Connection> PrivateServer::demoHospital() const
{
    // The schema and demo data go straight into "postgres", with no database of their own.
    auto connection = std::make_unique<db::Connection>(profile());
    connection->open();
    hospital::Schema::create(*connection);
    hospital::DemoData::seed(*connection);
    return connection;
}

void PrivateServer::halt()
{
    script({u"halt"_s, m_dir});
}

void PrivateServer::restart()
{
    script({u"restart"_s, m_dir});
}

bool PrivateServer::script(const QStringList& arguments, QString* output) const
{
    QProcess process;
    // The script's errors go to the test's own stderr; only its stdout is kept.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(AR_PG_SERVER_SCRIPT), arguments);
    // Two minutes at most; on a timeout the output is left untouched and false is returned.
    if (!process.waitForFinished(120000))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    // Success needs both a normal exit and exit code 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace testsupport
