/*
 * A ReadTogether holds a read snapshot for its lifetime and rolls it back in its destructor.
 * m_began records whether the constructor opened one, because SQL Server and an open transaction
 * are left untouched. run retries once if a table changed shape.
 */
#include "db/ReadTogether.h"

#include "platform/AppError.h"

namespace db {

ReadTogether::ReadTogether(Connection& connection) : m_connection(connection)
{
    if (connection.engine() == Engine::SqlServer || connection.inTransaction())
        return;
    connection.beginReadSnapshot();
    m_began = true;
}

void ReadTogether::run(Connection& connection, const std::function<void()>& reads)
{
    try {
        const ReadTogether together(connection);
        reads();
    } catch (const platform::AppError& error) {
        // By the time the catch runs, the first ReadTogether's destructor has already rolled back
        // its snapshot, so the retry starts a fresh one.
        if (!Connection::isChangedShape(error) || connection.inTransaction())
            throw;
        const ReadTogether together(connection);
        reads();
    }
}

ReadTogether::~ReadTogether()
{
    if (m_began)
        m_connection.rollbackTrans();
}

} // namespace db
