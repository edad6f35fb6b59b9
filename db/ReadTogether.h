#pragma once

#include "db/Connection.h"

#include <functional>

namespace db {

// Reads that make one whole (a nurse's record and the revision it belongs to): one read
// snapshot (beginReadSnapshot), so they see one state of the database, and on SQLite take
// their locks once and check a schema once. Inside a transaction already, or on SQL Server
// (whose snapshots a hospital must switch on), the reads run as they are. Reads only: it ends
// by letting go, never by committing.
class ReadTogether final
{
public:
    explicit ReadTogether(Connection& connection);
    ~ReadTogether();
    // Runs `reads` together. A statement kept from before a table changed shape fails a
    // server's snapshot and is dropped; the reads, which wrote nothing, then run once more.
    static void run(Connection& connection, const std::function<void()>& reads);
    ReadTogether(const ReadTogether&) = delete;
    ReadTogether& operator=(const ReadTogether&) = delete;

private:
    Connection& m_connection;
    bool m_began = false;
};

} // namespace db
