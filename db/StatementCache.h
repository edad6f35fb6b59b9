#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <list>

namespace db {

// The prepared statements of one open session of a connection, keyed by their text as
// the engine sees it. Promises:
// - a text is prepared once and run again with new bound values (on PostgreSQL one
//   EXECUTE per run, no PREPARE or DEALLOCATE around it);
// - at most `capacity` statements are held; the least recently used goes first, and
//   the server's copy goes with it;
// - a statement prepared for another number of values is prepared again, so no value
//   of an earlier run is ever reused.
// The statements live in the server's session: the owner empties the cache before the
// session ends (close, reopen) and after a schema change.
class StatementCache final
{
public:
    explicit StatementCache(qsizetype capacity = 64) : m_capacity(capacity) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    struct Found
    {
        QSqlQuery* query = nullptr; // nullptr when the engine refused to prepare the text
        bool prepared = false;      // prepared by this call rather than found
        int* columns = nullptr;     // the result's columns when it last ran; -1 before
    };
    // The statement of `text` for `values` bound values, prepared on `database` when it
    // is not held yet; a refusal is in `error` and nothing is kept.
    Found find(const QSqlDatabase& database, const QString& text, qsizetype values, QSqlError& error);
    // Forgets one statement, e.g. after it failed.
    void remove(const QString& text);
    void clear();

    qsizetype size() const { return m_index.size(); }
    qsizetype capacity() const { return m_capacity; }

private:
    struct Entry
    {
        QString text;
        qsizetype values = 0;
        QSqlQuery query;
        int columns = -1;
    };
    using Entries = std::list<Entry>;

    qsizetype m_capacity;
    Entries m_entries; // most recently used first
    QHash<QString, Entries::iterator> m_index;
};

} // namespace db
