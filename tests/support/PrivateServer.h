#pragma once

#include "db/Profile.h"

#include <memory>

#include <QString>

namespace db {
class Connection;
}

namespace testsupport {

// A PostgreSQL server of the test's own (scripts/pg-server.sh), for tests that stop and
// restart the server: the shared test server serves other tests at the same time.
// Removed with its cluster when the object goes.
class PrivateServer final
{
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool isRunning() const { return !m_dir.isEmpty(); }
    // The server's maintenance database, "postgres".
    db::Profile profile() const;
    // A connection to the maintenance database with the demo hospital made in it.
    std::unique_ptr<db::Connection> demoHospital() const;
    // Stops the server (fast shutdown: every backend ends) and keeps the cluster.
    void halt();
    // Starts it again, on the same port; a running server is stopped first.
    void restart();

private:
    bool script(const QStringList& arguments, QString* output = nullptr) const;

    QString m_dir;
    QString m_options;
};

} // namespace testsupport
