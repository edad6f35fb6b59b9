/*
 * Builds the hospital-admin audit listing from tbAuditEvent. parse fills a Query from the
 * command-line words. rows reads the matching events, adds the log-in and log-out around each
 * opening when listing an admission, converts the times to a zone and puts the header row first.
 * print writes the result as aligned columns or as CSV. The SQL comes from statement and
 * sessionBoundStatement, both built on the shared SELECT prefix, and each event's cells keep the
 * order of columns throughout.
 */
#include "hospital/AuditReport.h"

#include "db/Connection.h"

#include <QDateTime>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace hospital {
namespace {

// This is the cell order of every event and of the header row. addSessionBounds reads cells 0 to 3
// by position as time, event, employee and workstation.
const QStringList columns{u"EventAt"_s,     u"Event"_s, u"EmployeeCode"_s,
                          u"Workstation"_s, u"IDNum"_s, u"Detail"_s};
const QString selected = u"SELECT EventID, EventAt, Event, EmployeeCode, Workstation, IDNum, Detail "
                         u"FROM Station..tbAuditEvent "_s;
// The event names the program stores for a session's ends and for a record being opened.
const QString logIn = u"log-in"_s;
const QString logOut = u"log-out"_s;
const QString recordOpened = u"record opened"_s;

const QString sinceHelp = u"--since takes a date such as 2026-12-13 (from local midnight) or a date and time "
                          u"such as 2026-12-13T08:30 (local time, unless it ends in Z or an offset such as "
                          u"+01:00)"_s;

// A date (local midnight) or a date and time (local unless it names its zone), as UTC text.
QString utcText(const QString& given)
{
    // A full date and time is tried first, and a bare date falls back to local midnight. Text that
    // neither can read returns empty.
    QDateTime when = QDateTime::fromString(given, Qt::ISODate);
    if (!when.isValid()) {
        const QDate day = QDate::fromString(given, Qt::ISODate);
        if (!day.isValid())
            return {};
        when = day.startOfDay();
    }
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// An event as read, with its number, which orders events of the same millisecond.
struct Event
{
    qint64 id = 0;
    QStringList cells;
};

void readEvents(const db::RecordSet& rs, QList<Event>& events)
{
    for (int row = 0; row < rs.recordCount(); ++row) {
        // EventID is kept outside the cells, so it orders and deduplicates events without being
        // printed.
        Event event{rs.text(row, u"EventID"_s).toLongLong(), {}};
        for (const QString& column : columns)
            event.cells << rs.text(row, column);
        events << event;
    }
}

// The employee code of a code or a user name, in any case; the text as given when no
// employee has it (a failed log-in stores the name that was typed).
QString employeeCode(db::Connection& connection, const QString& given)
{
    const db::RecordSet rs =
        connection.query(u"SELECT EmployeeCode, UserName FROM Build_File..tbEmployee "
                         u"WHERE UPPER(EmployeeCode) = UPPER(?) OR UPPER(UserName) = UPPER(?)"_s,
                         {given, given});
    QString byUserName;
    // A code that matches exactly, ignoring case, is returned at once. Otherwise the last
    // user-name match is kept, and with no rows the text comes back as given.
    for (int row = 0; row < rs.recordCount(); ++row) {
        const QString code = rs.text(row, u"EmployeeCode"_s);
        if (code.compare(given, Qt::CaseInsensitive) == 0)
            return code;
        byUserName = code;
    }
    return byUserName.isEmpty() ? given : byUserName;
}

// The log-in before and the log-out after each opening of the record by its session.
void addSessionBounds(db::Connection& connection, QList<Event>& events)
{
    // The loop runs over a copy, because readEvents appends to events inside it.
    const QList<Event> openings = events;
    for (const Event& opening : openings) {
        if (opening.cells[1] != recordOpened)
            continue;
        const QString& at = opening.cells[0];
        const QString& employee = opening.cells[2];
        const QString& workstation = opening.cells[3];
        // The parameters follow the placeholders of sessionBoundStatement. The outer query takes
        // employee, workstation and the wanted event. The inner one takes employee, workstation,
        // both event names and the opening time.
        for (const bool before : {true, false})
            readEvents(connection.query(AuditReport::sessionBoundStatement(before),
                                        {employee, workstation, before ? logIn : logOut, employee,
                                         workstation, logIn, logOut, at}),
                       events);
    }
    // Times are ISO UTC text, so text order is time order. A bound found for two openings of one
    // session is read twice, and after the sort its copies sit together, so unique can drop them
    // by EventID.
    std::ranges::sort(events, {}, [](const Event& e) { return std::tie(e.cells[0], e.id); });
    const auto repeated = std::ranges::unique(events, {}, &Event::id);
    events.erase(repeated.begin(), repeated.end());
}

} // namespace

QString AuditReport::parse(const QStringList& args, Query& query)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == u"--csv"_s) {
            query.csv = true;
            continue;
        }
        if (option != u"--admission"_s && option != u"--employee"_s && option != u"--since"_s)
            return u"unknown option \"%1\"."_s.arg(option);
        if (i + 1 >= args.size())
            return u"%1 needs a value."_s.arg(option);
        const QString value = args[++i];
        // A --since value is stored as UTC text. An unreadable one leaves since empty, and parse
        // returns the error.
        if (option == u"--admission"_s)
            query.admission = value;
        else if (option == u"--employee"_s)
            query.employee = value;
        else if (query.since = utcText(value); query.since.isEmpty())
            return u"\"%1\" is not a date that can be read: %2."_s.arg(value, sinceHelp);
    }
    // This is true when both options were given or neither was.
    if (query.admission.isEmpty() == query.employee.isEmpty())
        return u"name either an admission (--admission N) or an employee (--employee CODE or USER), "
               u"one of the two."_s;
    return {};
}

QString AuditReport::statement(bool byAdmission)
{
    return selected + u"WHERE %1 = ? AND EventAt >= ? ORDER BY EventAt, EventID"_s.arg(
                          byAdmission ? u"IDNum"_s : u"EmployeeCode"_s);
}

QString AuditReport::sessionBoundStatement(bool before)
{
    // The inner query finds the nearest log-in or log-out on the wanted side, and the outer one
    // keeps it only when it is of the wanted kind. An opening whose nearest earlier event is a
    // log-out therefore gets no log-in row.
    return selected + u"WHERE EmployeeCode = ? AND Workstation = ? AND Event = ? AND EventAt = "
                      u"(SELECT %1(EventAt) FROM Station..tbAuditEvent WHERE EmployeeCode = ? AND "
                      u"Workstation = ? AND Event IN (?, ?) AND EventAt %2 ?)"_s.arg(
                          before ? u"MAX"_s : u"MIN"_s, before ? u"<"_s : u">"_s);
}

QString AuditReport::localTime(const QString& utc, const QTimeZone& zone)
{
    const QDateTime when = QDateTime::fromString(utc, Qt::ISODateWithMs);
    if (!when.isValid())
        return utc;
    const QDateTime local = when.toTimeZone(zone);
    // The offset is in seconds and becomes ±HH:MM: 5400 gives "+01:30" and -18000 gives "-05:00".
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(u"yyyy-MM-dd HH:mm:ss "_s) + (offset < 0 ? u'-' : u'+') +
           u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString AuditReport::csvField(const QString& value)
{
    // A spreadsheet runs a cell that starts like a formula, whatever the file calls it.
    static const QString formulaStarts = u"=+-@\t\r"_s;
    // For example, "=SUM(A1)" becomes "'=SUM(A1)". An empty value is left as it is.
    const QString cell = !value.isEmpty() && formulaStarts.contains(value.front()) ? u'\'' + value : value;
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n'))
        return cell;
    // A cell with a comma, quote or newline is wrapped in quotes with inner quotes doubled, so a"b
    // becomes "a""b".
    return u'"' + QString(cell).replace(u"\""_s, u"\"\""_s) + u'"';
}

QList<QStringList> AuditReport::rows(db::Connection& connection, const Query& query, const QTimeZone& zone)
{
    const bool byAdmission = !query.admission.isEmpty();
    // For an employee, the given code or user name is first resolved to a stored code. An
    // admission number is used as typed.
    const QString who = byAdmission ? query.admission : employeeCode(connection, query.employee);
    QList<Event> events;
    // before every ISO 8601 time
    readEvents(
        connection.query(statement(byAdmission), {who, query.since.isEmpty() ? u"0000"_s : query.since}),
        events);
    if (byAdmission)
        addSessionBounds(connection, events);
    QList<QStringList> rows{columns};
    for (Event& event : events) {
        event.cells[0] = localTime(event.cells[0], zone);
        rows << event.cells;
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
        // The last cell is left unpadded, so lines carry no trailing spaces.
        for (qsizetype c = 0; c < row.size(); ++c)
            cells << (c + 1 < row.size() ? row[c].leftJustified(widths[c]) : row[c]);
        out << cells.join(u"  "_s) << "\n";
    }
    // The header row is left out of the count.
    out << rows.size() - 1 << " events.\n";
}

} // namespace hospital
