/*
 * Keeps prepared statements in a list ordered by last use, with a hash from each text to its list
 * node; find() moves a hit to the front and evicts from the back, and remove() unlinks both
 * together.
 */
#include "db/StatementCache.h"

namespace db {

StatementCache::Found StatementCache::find(const QSqlDatabase& database, const QString& text,
                                           qsizetype values, QSqlError& error)
{
    if (const auto at = m_index.constFind(text); at != m_index.cend()) {
        const Entries::iterator entry = *at;
        if (entry->values == values) {
            // splice relinks the node without copying it, so the iterator held in m_index stays
            // valid.
            m_entries.splice(m_entries.begin(), m_entries, entry);
            return {&entry->query, false, &entry->columns};
        }
        // Prepared for another number of values: dropped, then prepared afresh below.
        remove(text);
    }
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(text)) {
        error = query.lastError();
        return {};
    }
    // Evicted before the insert, so a full cache of 64 still holds 64 afterwards.
    if (m_index.size() >= m_capacity && !m_entries.empty())
        remove(m_entries.back().text);
    m_entries.push_front({text, values, std::move(query), -1});
    m_index.insert(text, m_entries.begin());
    return {&m_entries.front().query, true, &m_entries.front().columns};
}

void StatementCache::remove(const QString& text)
{
    const auto at = m_index.find(text);
    if (at == m_index.end())
        return;
    const Entries::iterator entry = *at;
    m_index.erase(at);
    m_entries.erase(entry);
}

void StatementCache::clear()
{
    m_index.clear();
    m_entries.clear();
}

} // namespace db
