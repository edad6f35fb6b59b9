/*
 * Rewrites a statement's hospital table names for SQLite and PostgreSQL: Database..Table or
 * Database.dbo.Table, for one of the four databases, becomes Database.Table with the database in
 * its canonical case; SQL Server's text is returned as is.
 */
#include "db/Dialect.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace db {

QString Dialect::rewrite(const QString& sql, Engine engine)
{
    if (engine == Engine::SqlServer)
        return sql;
    // Only the four hospital databases are rewritten; text inside quotes is left alone.
    static const QRegularExpression name(
        u"('(?:[^']|'')*')|\\b(Station|Patient_Data|Build_File|Medicare)\\s*\\.\\s*(?:dbo\\s*)?\\.\\s*"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QString canonical[] = {u"Station"_s, u"Patient_Data"_s, u"Build_File"_s, u"Medicare"_s};
    QString out;
    out.reserve(sql.size());
    qsizetype last = 0;
    auto it = name.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(sql).mid(last, m.capturedStart() - last);
        // Quoted literals are matched as the first alternative, so they are copied whole;
        // "patient_data . . tbX" instead yields group 2 "patient_data", written out as
        // "Patient_Data." before "tbX".
        if (m.capturedLength(1) > 0) {
            out += m.captured(1);
        } else {
            const QString db = m.captured(2);
            QString fixed = db;
            for (const QString& c : canonical)
                if (c.compare(db, Qt::CaseInsensitive) == 0)
                    fixed = c;
            out += fixed + u'.';
        }
        last = m.capturedEnd();
    }
    out += QStringView(sql).mid(last);
    return out;
}

} // namespace db
