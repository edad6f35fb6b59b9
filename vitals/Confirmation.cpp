/*
 * Turns a nurse's confirmations of flagged vital-sign values into rows of the program's own table,
 * reads them back, and renders each as one line of text. record writes every confirmation of a
 * save under one marker fetched for the admission, storing times as UTC ISO text. load joins the
 * employee table to add the nurse's name that description prefers.
 */
#include "vitals/Confirmation.h"

#include "db/Connection.h"
#include "platform/FailureLog.h"
#include "vitals/Observations.h"

#include <QLocale>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

// Converting to UTC first keeps the stored text independent of the machine's time zone, and load
// parses it back with the same ISO format.
QString utcText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace

QString Confirmation::description() const
{
    // A row whose employee code matched no employee has an empty nurse, so the code stands in for
    // the name.
    const QString who = nurse.isEmpty() ? employeeCode : nurse;
    // A fixed English locale keeps month names the same on any system; the time is shown in local
    // time though stored in UTC.
    const QString when = QLocale(QLocale::English).toString(confirmedAt.toLocalTime(), u"d MMM yyyy HH:mm"_s);
    // A range reads "outside 70-200"; a delta with bound "30" and previous "80" reads "changed by
    // more than 30 from 80".
    const QString why = rule == Rule::Range ? u"outside %1"_s.arg(bound)
                                            : u"changed by more than %1 from %2"_s.arg(bound, previous);
    return u"%1 confirmed by %2 on %3 (%4)"_s.arg(value, who, when, why);
}

QString ConfirmationStore::table()
{
    return u"Station..tbNurseVitalSignConfirmation"_s;
}

bool ConfirmationStore::available(db::Connection& connection)
{
    return connection.hasTable(table());
}

void ConfirmationStore::record(db::Connection& connection, const QString& idNum, const QString& employeeCode,
                               const QList<Confirmation>& confirmations)
{
    // Returning before the table check means a save with nothing to confirm never writes the
    // missing-table notice.
    if (confirmations.isEmpty())
        return;
    if (!available(connection)) {
        // Said once per run, where the administrator looks; the nurse's save goes on.
        static bool said = false;
        // exchange sets the flag and returns its old value, so only the first call in the process
        // writes the log entry.
        if (!std::exchange(said, true))
            platform::FailureLog::write(
                u"Confirmed vital signs are not recorded: the hospital database has no %1 table "
                u"(hospital-admin upgrade adds it)."_s.arg(table()),
                {});
        return;
    }
    // Read once before the loop, so every row of this save carries the same marker.
    const QString marker = latestMarker(connection, idNum);
    for (const Confirmation& c : confirmations)
        connection.execute(
            u"INSERT INTO %1 (IDNum, Marker, VitalSign, ConfirmedValue, RuleName, Bound, "
            u"PreviousValue, EmployeeCode, ConfirmedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(table()),
            {idNum, marker, infoOf(c.sign).key.toString(), c.value, c.ruleKey(), c.bound, c.previous,
             employeeCode, utcText(c.confirmedAt)});
}

QList<Confirmation> ConfirmationStore::load(db::Connection& connection, const QString& idNum)
{
    const db::RecordSet rows = connection.query(
        u"SELECT c.Marker, c.VitalSign, c.ConfirmedValue, c.RuleName, c.Bound, c.PreviousValue, "
        u"c.EmployeeCode, "
        u"c.ConfirmedAt, e.LastName, e.FirstName FROM %1 c "
        u"LEFT JOIN Build_File..tbEmployee e ON e.EmployeeCode = c.EmployeeCode WHERE c.IDNum = ?"_s.arg(
            table()),
        {idNum});
    QList<Confirmation> confirmations;
    for (int row = 0; row < rows.recordCount(); ++row) {
        Confirmation c;
        // Rows whose sign key is not recognised are skipped rather than loaded with the default
        // sign.
        if (!signOfKey(rows.text(row, u"VitalSign").trimmed(), c.sign))
            continue;
        c.value = rows.text(row, u"ConfirmedValue");
        // Any rule name other than "delta" is read as a range confirmation.
        c.rule = rows.text(row, u"RuleName").trimmed() == u"delta" ? Confirmation::Rule::Delta
                                                                   : Confirmation::Rule::Range;
        c.bound = rows.text(row, u"Bound");
        c.previous = rows.text(row, u"PreviousValue");
        c.confirmedAt = QDateTime::fromString(rows.text(row, u"ConfirmedAt"), Qt::ISODate);
        c.marker = rows.text(row, u"Marker").trimmed();
        c.employeeCode = rows.text(row, u"EmployeeCode").trimmed();
        const QString last = rows.text(row, u"LastName").trimmed();
        const QString first = rows.text(row, u"FirstName").trimmed();
        // Gives "Last, First", or the last name alone without a first name; with both empty,
        // description falls back to the employee code.
        c.nurse = first.isEmpty() ? last : last + u", "_s + first;
        confirmations.append(c);
    }
    return confirmations;
}

} // namespace vitals
