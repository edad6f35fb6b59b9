/*
 * Builds the key-to-text maps a revision keeps of the nurse's record, from a save's procedure
 * parameters, from the record itself or from a history update, compares two such maps and stores
 * them as JSON. all() lists the hospital number, then each entry of the record's field table, then
 * the patient history's course. label() and both comparisons walk that list, so a key outside it
 * is never reported. toJson writes the text by hand; fromJson reads it back through QJsonDocument.
 */
#include "history/RecordFields.h"

#include "record/NurseRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

// The values of one procedure, read back by the places the field table gives them.
void take(Fields& fields, const QVariantList& values, record::Part part)
{
    // A field whose parameter index lies past the end of the list is skipped rather than read, so
    // a shorter list yields fewer keys.
    for (const record::Field& f : record::fields())
        if (f.part == part && f.parameter < values.size())
            fields.insert(f.key.toString(), values[f.parameter].toString());
}

void appendJsonString(QString& json, const QString& text)
{
    static constexpr char16_t hex[] = u"0123456789abcdef";
    json += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            json += u'\\';
            json += c;
        } else if (u < 0x20) {
            json += u"\\u00";
            json += QChar(hex[u >> 4]);
            json += QChar(hex[u & 0xf]);
        } else {
            json += c;
        }
    }
    json += u'"';
}

} // namespace

const QList<RecordFields::Field>& RecordFields::all()
{
    // The record's fields, between the revision's own two: the hospital number the save
    // gives, and the history's course that its update writes.
    static const QList<Field> fields = [] {
        QList<Field> all{{u"HospNum", u"Hospital No."}};
        for (const record::Field& f : record::fields())
            all.append(Field{f.key, f.label});
        all.append(Field{u"PatientHistoryCourse", u"Course in the Ward (Patient History)"});
        return all;
    }();
    return fields;
}

QString RecordFields::label(const QString& key)
{
    for (const Field& f : all())
        if (f.key == key)
            return f.label.toString();
    return key;
}

Fields RecordFields::fromSave(const QVariantList& admissionRecord, const QVariantList& vitalSigns)
{
    Fields fields;
    if (record::Parameters::ProfileHospNum < admissionRecord.size())
        fields.insert(u"HospNum"_s, admissionRecord[record::Parameters::ProfileHospNum].toString());
    take(fields, admissionRecord, record::Part::Profile);
    take(fields, vitalSigns, record::Part::Taking);
    return fields;
}

Fields RecordFields::fromRecord(const record::NurseRecord& record)
{
    return record.storedFields();
}

Fields RecordFields::fromHistoryUpdate(const QString& courseWard)
{
    return {{u"PatientHistoryCourse"_s, courseWard}};
}

QStringList RecordFields::changed(const Fields& before, const Fields& after)
{
    QStringList keys;
    for (const Field& f : all()) {
        const QString key = f.key.toString();
        if (before.value(key) != after.value(key))
            keys << key;
    }
    return keys;
}

QStringList RecordFields::differing(const Fields& theirs, const Fields& mine)
{
    QStringList keys;
    for (const Field& f : all()) {
        const QString key = f.key.toString();
        // A key absent from mine is never reported, even when theirs has it, so a field the nurse
        // is not writing cannot count as a conflict.
        if (mine.contains(key) && theirs.value(key) != mine.value(key))
            keys << key;
    }
    return keys;
}

QString RecordFields::toJson(const Fields& fields)
{
    // Written directly: a flat object of strings, on every save; going through
    // QJsonDocument cost more than the row's insert.
    QString json;
    // The 2 is for the braces. Each pair adds its key, its value and six characters: four quotes,
    // the colon and a comma. Reserving an eighth more leaves room for escapes.
    qsizetype size = 2;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        size += it.key().size() + it.value().size() + 6;
    json.reserve(size + size / 8);
    json += u'{';
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (it != fields.cbegin())
            json += u',';
        appendJsonString(json, it.key());
        json += u':';
        appendJsonString(json, it.value());
    }
    json += u'}';
    return json;
}

Fields RecordFields::fromJson(const QString& json)
{
    Fields fields;
    // Text that is not a JSON object gives an empty map, and a value that is not a string reads as
    // empty text.
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        fields.insert(it.key(), it.value().toString());
    return fields;
}

} // namespace history
