#include "history/RecordFields.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

// The parameters of the admission record's procedure, in order; empty: not a field of
// the revision (the admission number and the employee are the revision's own columns).
constexpr QStringView admissionRecordOrder[] = {u"HospNum",
                                                {},
                                                u"briefhistory",
                                                u"PEskin",
                                                u"PEheadneck",
                                                u"PEthorax",
                                                u"PEabdomen",
                                                u"PEextremeties",
                                                u"PElympnodes",
                                                u"PEgenitalia",
                                                u"PErectal",
                                                u"PEneurological",
                                                u"CourseWard",
                                                u"ChiefComplaint",
                                                u"AdmDiagnosis",
                                                u"Impression",
                                                {},
                                                u"Others",
                                                u"GeneralSurvey"};
constexpr QStringView vitalSignsOrder[] = {{},          u"BP", u"Temperature", u"PulseRate",
                                           u"RespRate", {},    u"O2Sat"};

void take(Fields& fields, const QVariantList& values, const QStringView* keys, qsizetype count)
{
    for (qsizetype i = 0; i < count && i < values.size(); ++i)
        if (!keys[i].isEmpty())
            fields.insert(keys[i].toString(), values[i].toString());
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
    static const QList<Field> fields{
        {u"HospNum", u"Hospital No."},
        {u"AdmDiagnosis", u"Adm. Diagnosis"},
        {u"ChiefComplaint", u"Chief Complaints"},
        {u"Impression", u"Impression"},
        {u"briefhistory", u"Brief History"},
        {u"BP", u"Blood Pressure"},
        {u"Temperature", u"Temperature"},
        {u"RespRate", u"Respiratory Rate"},
        {u"PulseRate", u"Pulse Rate"},
        {u"O2Sat", u"O2 Sat"},
        {u"PEskin", u"Skin"},
        {u"PEheadneck", u"Head/ Neck"},
        {u"PEthorax", u"Thorax"},
        {u"PEabdomen", u"Abdomen"},
        {u"PEextremeties", u"Extremities"},
        {u"PElympnodes", u"Lymph Nodes"},
        {u"PEneurological", u"Neuro Exam"},
        {u"PEgenitalia", u"Genitalia"},
        {u"PErectal", u"Rectal"},
        {u"GeneralSurvey", u"General Survey"},
        {u"Others", u"Remarks"},
        {u"CourseWard", u"Course in the Ward (Nurse Profile)"},
        {u"PatientHistoryCourse", u"Course in the Ward (Patient History)"},
    };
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
    take(fields, admissionRecord, admissionRecordOrder, std::size(admissionRecordOrder));
    take(fields, vitalSigns, vitalSignsOrder, std::size(vitalSignsOrder));
    return fields;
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
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        fields.insert(it.key(), it.value().toString());
    return fields;
}

} // namespace history
