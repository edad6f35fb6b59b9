#pragma once

#include <QStringList>

class QTextStream;

namespace db {
class Connection;
}

namespace hospital {

// hospital-admin audit: the audit trail of one admission (--admission N) or of one
// employee since a date (--employee CODE --since DATE), oldest first, as an aligned
// table or, with --csv, as comma-separated values.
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
    // Reads the options; false for a usage error (one of admission and employee is needed).
    static bool parse(const QStringList& args, Query& query);
    static QList<QStringList> rows(db::Connection& connection, const Query& query); // header row first
    static void print(QTextStream& out, const QList<QStringList>& rows, bool csv);
    // The statement: by admission or by employee, then the earliest time.
    static QString statement(bool byAdmission);
};

} // namespace hospital
