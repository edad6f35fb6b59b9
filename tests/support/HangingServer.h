#pragma once

#include "db/Engine.h"

#include <QString>
#include <csignal>
#include <sys/types.h>
#include <utility>

// A database server that makes its caller wait, for the tests of deadlines and Cancel.
namespace testsupport {

// A statement that runs until it is stopped: minutes of counting on SQLite, a sleep on PostgreSQL.
inline QString endlessStatement(db::Engine engine)
{
    return engine == db::Engine::SQLite
               ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                "1000000000000) SELECT COUNT(*) FROM n")
               : QStringLiteral("SELECT pg_sleep(600)");
}

// A PostgreSQL backend stopped with SIGSTOP: a server that keeps the connection and never answers.
// Resumed by resume() or when the scope ends, whatever the test found.
class StoppedBackend final
{
public:
    explicit StoppedBackend(int pid) : m_pid(::kill(pid, SIGSTOP) == 0 ? pid : 0) {}
    ~StoppedBackend() { resume(); }
    StoppedBackend(const StoppedBackend&) = delete;
    StoppedBackend& operator=(const StoppedBackend&) = delete;
    bool stopped() const { return m_pid != 0; }
    void resume()
    {
        if (m_pid != 0)
            ::kill(std::exchange(m_pid, 0), SIGCONT);
    }

private:
    pid_t m_pid;
};

} // namespace testsupport
