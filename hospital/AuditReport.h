#pragma once

#include <QStringList>
#include <QTimeZone>

class QTextStream;

namespace db {
class Connection;
}

namespace hospital {

// hospital-admin audit: the audit trail of one admission (--admission N, with the log-in
// and log-out of each session that opened it) or of one employee, named by code or user
// name (--employee CODE|USER), from a date on (--since DATE), oldest first, as an aligned
// table or, with --csv, as comma-separated values that a spreadsheet shows and never runs.
class AuditReport final
{
public:
    struct Query
    {
        QString admission;
        QString employee;
        QString since; // UTC, ISO 8601; empty: from the first event
        bool csv = false;
    };
    // Reads the options into `query`; returns what is wrong with them in plain words, or
    // an empty text when they can be used.
    static QString parse(const QStringList& args, Query& query);
    // Header row first; times in `zone` with their offset from UTC.
    static QList<QStringList> rows(db::Connection& connection, const Query& query,
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());
    static void print(QTextStream& out, const QList<QStringList>& rows, bool csv);
    // The statement: by admission or by employee code, then the earliest time.
    static QString statement(bool byAdmission);
    // The log-in or log-out nearest to a time, before it (log-in) or after it (log-out),
    // of one employee at one workstation: the bounds of the session an event belongs to.
    static QString sessionBoundStatement(bool before);
    // A time stored in UTC, shown in `zone` with its offset ("2026-12-13 16:04:05 +01:00").
    static QString localTime(const QString& utc, const QTimeZone& zone);
    // A CSV cell; one that a spreadsheet would take for a formula gets a leading apostrophe.
    static QString csvField(const QString& value);
};

} // namespace hospital
