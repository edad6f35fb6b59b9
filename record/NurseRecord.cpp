/*
 * Turns the entries of one nurse record into what its two procedures and its revision history
 * take. Each field's entry passes through its table rule and lands at its parameter place within
 * its part, and the caller then fills the places the table leaves open: hospital number, admission
 * and employee.
 */
#include "record/NurseRecord.h"

#include "platform/TextHelpers.h"

#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace record {
namespace {

// Every field of `part` at its parameter's place; the places the caller fills stay empty.
QVariantList parametersOf(const NurseRecord& record, Part part, int count)
{
    // Every place starts as a null QVariant, and a place that no field names and the caller does
    // not set stays null.
    QVariantList values(count);
    for (const Field& f : fields())
        if (f.part == part)
            values[f.parameter] = record.stored(f);
    return values;
}

} // namespace

void NurseRecord::setEntry(QStringView key, const QString& text)
{
    // Debug builds stop on an unknown key; other builds drop the entry without storing it.
    Q_ASSERT_X(field(key), "NurseRecord::setEntry", "no field of the record");
    if (field(key))
        m_entries.insert(key.toString(), text);
}

QString NurseRecord::stored(const Field& field) const
{
    return record::stored(field.rule, entry(field.key));
}

QVariantList NurseRecord::profileParameters(const QString& employeeCode) const
{
    QVariantList values = parametersOf(*this, Part::Profile, Parameters::ProfileCount);
    values[Parameters::ProfileHospNum] = platform::trimBlanks(hospNum);
    values[Parameters::ProfileIDNum] = platform::trimBlanks(idNum);
    values[Parameters::ProfileEmployee] = platform::trimBlanks(employeeCode);
    return values;
}

QVariantList NurseRecord::takingParameters(const QString& employeeCode) const
{
    QVariantList values = parametersOf(*this, Part::Taking, Parameters::TakingCount);
    // Unlike the profile values, the taking's admission and employee go in without trimming.
    values[Parameters::TakingIDNum] = idNum;
    values[Parameters::TakingEmployee] = employeeCode;
    return values;
}

QMap<QString, QString> NurseRecord::storedFields() const
{
    // QMap keeps its keys sorted, so the result is in key order, not in the table's order.
    QMap<QString, QString> stored{{u"HospNum"_s, platform::trimBlanks(hospNum)}};
    for (const Field& f : fields())
        stored.insert(f.key.toString(), this->stored(f));
    return stored;
}

} // namespace record
