#pragma once

#include "vitals/Sign.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace vitals {

// A value a nurse answered Yes for, when the range or the delta rule asked about it.
struct Confirmation
{
    enum class Rule
    {
        Range,
        Delta
    };

    Sign sign = Sign::Systolic;
    QString value; // the box's text as confirmed
    Rule rule = Rule::Range;
    QString bound;         // "70-200", "up to 100"; for a delta the bound, such as "30"
    QString previous;      // a delta's previous value as stored; empty for a range
    QDateTime confirmedAt; // UTC
    // Filled when read back from the table:
    QString marker;
    QString employeeCode;
    QString nurse;

    QString ruleKey() const
    {
        return rule == Rule::Range ? QStringLiteral("range") : QStringLiteral("delta");
    }
    // "Confirmed by Reyes, Maria on 13 Dec 2026 08:02 (outside 70-200)": a tooltip.
    QString description() const;
};

// The program's own table of confirmations; a hospital without it records none.
class ConfirmationStore final
{
public:
    static QString table();
    // Whether the table exists on this connection.
    static bool available(db::Connection& connection);
    // Inside the save's transaction, right after the taking was added: one row per
    // confirmation, under the Marker of that taking. Nothing when the table is missing.
    static void record(db::Connection& connection, const QString& idNum, const QString& employeeCode,
                       const QList<Confirmation>& confirmations);
    // Every confirmation of an admission, with the nurse's name; empty without the table.
    static QList<Confirmation> load(db::Connection& connection, const QString& idNum);
};

} // namespace vitals
