#pragma once

#include "vitals/EarlyWarning.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace vitals {

// The nurse's response to a score that asks for one (medium, high, or a single 3): whom she
// escalated to, or why not, in her words.
struct EscalationAnswer
{
    int score = 0;
    Risk risk = Risk::Low;
    QString response;     // one of escalationResponses()
    QString detail;       // her own words; required after "Not escalated, because …"
    QDateTime answeredAt; // UTC
    // Filled when read back from the table:
    QString marker;
    QString employeeCode;
    QString nurse;

    // "NEWS2 6 (medium): Escalated to: doctor – Dr Lim informed, by Reyes, Maria on 13 Dec 2026 12:00".
    QString description() const;
};

// The responses offered, in order: the hospital's words from the setting [Vitals]
// EscalationResponses (separated by "|"), otherwise the chart's. A response ending in "…"
// asks for the nurse's reason.
QStringList escalationResponses();
bool asksForReason(const QString& response);

// The program's own append-only table of the answers; a hospital without it records none.
class EscalationStore final
{
public:
    static QString table();
    static bool available(db::Connection& connection);
    // Inside the save's transaction, right after the taking was added: the answer under its
    // Marker. Nothing when the table is missing.
    static void record(db::Connection& connection, const QString& idNum, const QString& employeeCode,
                       const EscalationAnswer& answer);
    // Every answer of an admission, by Marker, with the nurse's name; empty without the table.
    static QHash<QString, QList<EscalationAnswer>> load(db::Connection& connection, const QString& idNum);
};

} // namespace vitals
