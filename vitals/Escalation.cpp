/*
 * Formats, lists and stores the nurse's responses to an early warning score. escalationResponses
 * takes the offered choices from a session setting and falls back to four built-in ones;
 * asksForReason marks the choices that need the nurse's own words. EscalationStore writes one row
 * per answer under the admission's highest Marker and reads all of them back, grouped by Marker in
 * answer order and joined with the employee's name. Both do nothing when the table is absent, and
 * record must run after the taking's insert in the same transaction, because latestMarker picks
 * the Marker.
 */
#include "vitals/Escalation.h"

#include "components/SessionSettings.h"
#include "db/Connection.h"
#include "vitals/Observations.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace vitals {

QString EscalationAnswer::description() const
{
    // The joined employee name when the load found one, else the code; when both are empty the ",
    // by … on …" tail is left off.
    const QString who = nurse.isEmpty() ? employeeCode : nurse;
    // The English locale keeps the month abbreviation the same whatever the system locale; the
    // stored UTC time is shown in local time.
    const QString when = QLocale(QLocale::English).toString(answeredAt.toLocalTime(), u"d MMM yyyy HH:mm"_s);
    // The risk name is lowered to read inside the sentence: Medium gives "NEWS2 6 (medium):
    // Escalated to: doctor".
    QString text = u"NEWS2 %1 (%2): %3"_s.arg(score).arg(riskName(risk).toLower(), response);
    if (!detail.isEmpty())
        text += u" – "_s + detail;
    if (!who.isEmpty())
        text += u", by %1 on %2"_s.arg(who, when);
    return text;
}

QStringList escalationResponses()
{
    const QString setting = components::SessionSettings::text(u"Vitals/EscalationResponses", {});
    QStringList responses;
    // Parts are trimmed and blank ones dropped: "Doctor| |Team|" gives "Doctor" and "Team".
    for (const QString& part : setting.split(u'|', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            responses.append(part.trimmed());
    // The built-in list is used only when the setting yields no usable part.
    if (!responses.isEmpty())
        return responses;
    return {u"Escalated to: charge nurse"_s, u"Escalated to: doctor"_s,
            u"Escalated to: rapid response team"_s, u"Not escalated, because …"_s};
}

bool asksForReason(const QString& response)
{
    // Both the ellipsis character and three ASCII dots count, so a setting typed with plain dots
    // still asks for a reason.
    return response.endsWith(u'…') || response.endsWith(u"..."_s);
}

QString EscalationStore::table()
{
    return u"Station..tbNurseEscalation"_s;
}

bool EscalationStore::available(db::Connection& connection)
{
    return connection.hasTable(table());
}

void EscalationStore::record(db::Connection& connection, const QString& idNum, const QString& employeeCode,
                             const EscalationAnswer& a)
{
    // Without the table the answer is dropped silently and the save goes on.
    if (!available(connection))
        return;
    // Score is written as text and Risk as its name, which load matches back; an empty detail
    // becomes NULL and the time is UTC ISO text.
    connection.execute(
        u"INSERT INTO %1 (IDNum, Marker, Score, Risk, Response, Detail, EmployeeCode, AnsweredAt) "
        u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(table()),
        {idNum, latestMarker(connection, idNum), QString::number(a.score), riskName(a.risk), a.response,
         a.detail.isEmpty() ? QVariant() : QVariant(a.detail), employeeCode,
         a.answeredAt.toUTC().toString(Qt::ISODate)});
}

QHash<QString, QList<EscalationAnswer>> EscalationStore::load(db::Connection& connection,
                                                              const QString& idNum)
{
    QHash<QString, QList<EscalationAnswer>> byMarker;
    if (!available(connection))
        return byMarker;
    // LEFT JOIN keeps answers whose employee code matches no employee; ORDER BY AnsweredAt makes
    // each Marker's list come out in answer order.
    const db::RecordSet rows = connection.query(
        u"SELECT a.Marker, a.Score, a.Risk, a.Response, a.Detail, a.EmployeeCode, a.AnsweredAt, e.LastName, "
        u"e.FirstName FROM %1 a LEFT JOIN Build_File..tbEmployee e ON e.EmployeeCode = a.EmployeeCode "
        u"WHERE a.IDNum = ? ORDER BY a.AnsweredAt"_s.arg(table()),
        {idNum});
    for (int row = 0; row < rows.recordCount(); ++row) {
        EscalationAnswer a;
        a.marker = rows.text(row, u"Marker").trimmed();
        a.score = rows.text(row, u"Score").toInt();
        const QString risk = rows.text(row, u"Risk").trimmed();
        // A Risk text matching no name leaves the default Low.
        for (Risk r : {Risk::Low, Risk::LowMedium, Risk::Medium, Risk::High})
            if (riskName(r) == risk)
                a.risk = r;
        a.response = rows.text(row, u"Response");
        a.detail = rows.text(row, u"Detail");
        a.employeeCode = rows.text(row, u"EmployeeCode").trimmed();
        a.answeredAt = QDateTime::fromString(rows.text(row, u"AnsweredAt"), Qt::ISODate);
        const QString last = rows.text(row, u"LastName").trimmed();
        const QString first = rows.text(row, u"FirstName").trimmed();
        // "Last, First", or the last name alone; an unmatched employee gives an empty name, so
        // description falls back to the code.
        a.nurse = first.isEmpty() ? last : last + u", "_s + first;
        byMarker[a.marker].append(a);
    }
    return byMarker;
}

} // namespace vitals
