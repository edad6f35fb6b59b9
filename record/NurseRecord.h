#pragma once

#include "record/RecordField.h"

#include <QMap>
#include <QString>
#include <QVariantList>

namespace record {

// The nurse's admission record of one admission as the window edits it: the entries of
// every field (the taking's vital signs among them), the admission it belongs to and the
// revision it was loaded at. What the two procedures and the record's history receive is
// derived from it, through the field table.
class NurseRecord final
{
public:
    QString idNum;     // the admission, e.g. 2612005
    QString hospNum;   // the patient's hospital number
    int revision = -1; // loaded at; -1: none known (a new record, or no history kept)

    // The entry of a field as typed; empty where none was given.
    QString entry(QStringView key) const { return m_entries.value(key.toString()); }
    bool hasEntry(QStringView key) const { return m_entries.contains(key.toString()); }
    // A key outside the field table is refused, so a misspelt one cannot vanish silently.
    void setEntry(QStringView key, const QString& text);

    // The stored form of a field's entry, under its free-text rule.
    QString stored(const Field& field) const;
    // The values of the admission record's procedure, in its parameter order.
    QVariantList profileParameters(const QString& employeeCode) const;
    // The values of the vital signs' procedure (one taking), in its parameter order.
    QVariantList takingParameters(const QString& employeeCode) const;
    // Every field's stored form by key, with the hospital number: what a revision keeps.
    QMap<QString, QString> storedFields() const;

    friend bool operator==(const NurseRecord&, const NurseRecord&) = default;

private:
    QMap<QString, QString> m_entries;
};

} // namespace record
