/*
 * Turns a KeptSave into CBOR bytes and back. toBytes writes a map keyed by field name that carries
 * a format version and writes times as UTC ISO text with milliseconds. fromBytes refuses bytes
 * that are not such a map of this version, with a non-null id, a kind inside the enum and a text
 * admission; otherwise it fills every field, and a missing field comes out empty. title gives the
 * name the record is shown under.
 */
#include "workstation/KeptSave.h"

#include "workstation/CborMaps.h"

#include <QCborArray>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

// Written into every save; fromBytes refuses any other number, so a change of layout needs a new
// one.
constexpr int FormatVersion = 1;

QString timeText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// A missing or non-text value gives an invalid time rather than a failure.
QDateTime timeOf(const QCborValue& value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC();
}

} // namespace

QString KeptSave::title() const
{
    // With no patient the admission stands alone, e.g. "2612005"; otherwise "2612005 (Santos,
    // Ana)".
    return patient.isEmpty() ? admission : u"%1 (%2)"_s.arg(admission, patient);
}

QByteArray KeptSave::toBytes() const
{
    QCborMap cbor;
    cbor.insert(u"version"_s, FormatVersion);
    cbor.insert(u"id"_s, id.toString(QUuid::WithoutBraces));
    cbor.insert(u"kind"_s, static_cast<int>(kind));
    cbor.insert(u"admission"_s, admission);
    cbor.insert(u"patient"_s, patient);
    cbor.insert(u"hospitalNumber"_s, hospitalNumber);
    cbor.insert(u"employeeCode"_s, employeeCode);
    cbor.insert(u"station"_s, station);
    if (basedOn)
        cbor.insert(u"basedOn"_s, *basedOn);
    cbor.insert(u"takenAt"_s, timeText(takenAt));
    cbor.insert(u"keptAt"_s, timeText(keptAt));
    cbor.insert(u"values"_s, cbormap::from(values));
    QCborArray rowList;
    for (const auto& row : rows)
        rowList.append(cbormap::from(row));
    cbor.insert(u"rows"_s, rowList);
    cbor.insert(u"images"_s, cbormap::from(images));
    return cbor.toCborValue().toCbor();
}

bool KeptSave::fromBytes(const QByteArray& bytes, KeptSave& save)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return false;
    const QCborMap cbor = value.toMap();
    // -1 when the kind is missing or not an integer, so the range check below refuses it.
    const qint64 kind = cbor.value(u"kind"_s).toInteger(-1);
    const QUuid id = QUuid::fromString(cbor.value(u"id"_s).toString());
    // The range check holds only while DiagramView is the last enumerator of Kind.
    if (cbor.value(u"version"_s).toInteger() != FormatVersion || id.isNull() || kind < 0 ||
        kind > static_cast<int>(Kind::DiagramView) || !cbor.value(u"admission"_s).isString())
        return false;
    // Cleared only after every check has passed, so on false the caller's save is untouched, and
    // on true no field keeps a value the bytes lack.
    save = {};
    save.id = id;
    save.kind = static_cast<Kind>(kind);
    save.admission = cbor.value(u"admission"_s).toString();
    save.patient = cbor.value(u"patient"_s).toString();
    save.hospitalNumber = cbor.value(u"hospitalNumber"_s).toString();
    save.employeeCode = cbor.value(u"employeeCode"_s).toString();
    save.station = cbor.value(u"station"_s).toString();
    // Only an integer is taken; otherwise basedOn stays empty, as toBytes leaves it out when
    // unknown.
    if (const QCborValue basedOn = cbor.value(u"basedOn"_s); basedOn.isInteger())
        save.basedOn = static_cast<int>(basedOn.toInteger());
    save.takenAt = timeOf(cbor.value(u"takenAt"_s));
    save.keptAt = timeOf(cbor.value(u"keptAt"_s));
    save.values = cbormap::texts(cbor.value(u"values"_s));
    for (const QCborValue& row : cbor.value(u"rows"_s).toArray())
        save.rows.append(cbormap::texts(row));
    save.images = cbormap::bytes(cbor.value(u"images"_s));
    return true;
}

} // namespace workstation
