#include "hospital/AuditReport.h"

#include "db/Connection.h"

#include <QDateTime>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace hospital {
namespace {

const QStringList columns{u"EventAt"_s,     u"Event"_s, u"EmployeeCode"_s,
                          u"Workstation"_s, u"IDNum"_s, u"Detail"_s};

// A date (local midnight) or a date and time (local unless it names its zone), as UTC text.
QString utcText(const QString& given)
{
    QDateTime when = QDateTime::fromString(given, Qt::ISODate);
    if (!when.isValid()) {
        const QDate day = QDate::fromString(given, Qt::ISODate);
        if (!day.isValid())
            return {};
        when = day.startOfDay();
    }
    return when.toUTC().toString(Qt::ISODateWithMs);
}

QString csvField(const QString& value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n'))
        return value;
    return u'"' + QString(value).replace(u"\""_s, u"\"\""_s) + u'"';
}

} // namespace

bool AuditReport::parse(const QStringList& args, Query& query)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == u"--csv"_s) {
            query.csv = true;
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        const QString value = args[++i];
        if (option == u"--admission"_s)
            query.admission = value;
        else if (option == u"--employee"_s)
            query.employee = value;
        else if (option == u"--since"_s) {
            query.since = utcText(value);
            if (query.since.isEmpty())
                return false;
        } else
            return false;
    }
    return query.admission.isEmpty() != query.employee.isEmpty();
}

QString AuditReport::statement(bool byAdmission)
{
    return u"SELECT EventAt, Event, EmployeeCode, Workstation, IDNum, Detail FROM Station..tbAuditEvent "
           u"WHERE %1 = ? AND EventAt >= ? ORDER BY EventAt, EventID"_s.arg(byAdmission ? u"IDNum"_s
                                                                                        : u"EmployeeCode"_s);
}

QList<QStringList> AuditReport::rows(db::Connection& connection, const Query& query)
{
    const bool byAdmission = !query.admission.isEmpty();
    const db::RecordSet rs =
        connection.query(statement(byAdmission), {byAdmission ? query.admission : query.employee,
                                                  // before every ISO 8601 time
                                                  query.since.isEmpty() ? u"0000"_s : query.since});
    QList<QStringList> rows{columns};
    for (int row = 0; row < rs.recordCount(); ++row) {
        QStringList line;
        for (const QString& column : columns)
            line << rs.text(row, column);
        rows << line;
    }
    return rows;
}

void AuditReport::print(QTextStream& out, const QList<QStringList>& rows, bool csv)
{
    if (csv) {
        for (const QStringList& row : rows) {
            QStringList fields;
            for (const QString& value : row)
                fields << csvField(value);
            out << fields.join(u',') << "\n";
        }
        return;
    }
    QList<qsizetype> widths(columns.size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const QStringList& row : rows) {
        QStringList cells;
        for (qsizetype c = 0; c < row.size(); ++c)
            cells << (c + 1 < row.size() ? row[c].leftJustified(widths[c]) : row[c]);
        out << cells.join(u"  "_s) << "\n";
    }
    out << rows.size() - 1 << " events.\n";
}

} // namespace hospital
