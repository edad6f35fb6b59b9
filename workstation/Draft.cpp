/*
 * Turns a Draft to and from one CBOR map. toBytes() writes the format version, the texts, the save
 * time as UTC ISO text and the maps, and adds basedOn only when it is known. fromBytes() refuses
 * anything that is not a CBOR map, has a version outside 1 to 2, or lacks a text admission;
 * otherwise it reads each field, so a version 1 draft comes back with no basedOn and an empty
 * loaded map.
 */
#include "workstation/Draft.h"

#include "workstation/CborMaps.h"

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

// 2 added the revision the entries were typed over and the entries as loaded; a draft of
// version 1 reads with neither.
constexpr int FormatVersion = 2;

} // namespace

QString Draft::title() const
{
    // Without a patient name, only the admission number.
    return patient.isEmpty() ? admission : u"%1 (%2)"_s.arg(admission, patient);
}

QByteArray Draft::toBytes() const
{
    QCborMap cbor;
    cbor.insert(u"version"_s, FormatVersion);
    cbor.insert(u"admission"_s, admission);
    cbor.insert(u"patient"_s, patient);
    cbor.insert(u"savedAt"_s, savedAt.toUTC().toString(Qt::ISODateWithMs));
    cbor.insert(u"entries"_s, cbormap::from(entries));
    cbor.insert(u"views"_s, cbormap::from(views));
    if (basedOn)
        cbor.insert(u"basedOn"_s, *basedOn);
    cbor.insert(u"loaded"_s, cbormap::from(loaded));
    return cbor.toCborValue().toCbor();
}

bool Draft::fromBytes(const QByteArray& bytes, Draft& draft)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return false;
    const QCborMap cbor = value.toMap();
    const qint64 version = cbor.value(u"version"_s).toInteger();
    if (version < 1 || version > FormatVersion || !cbor.value(u"admission"_s).isString())
        return false;
    // The draft is reset only after the checks pass, so a refused draft leaves the caller's copy
    // untouched; after the reset, every field missing from the map stays empty.
    draft = {};
    draft.admission = cbor.value(u"admission"_s).toString();
    draft.patient = cbor.value(u"patient"_s).toString();
    draft.savedAt = QDateTime::fromString(cbor.value(u"savedAt"_s).toString(), Qt::ISODateWithMs);
    draft.entries = cbormap::texts(cbor.value(u"entries"_s));
    draft.views = cbormap::bytes(cbor.value(u"views"_s));
    // A basedOn that is missing or not an integer leaves the draft with none.
    if (const QCborValue basedOn = cbor.value(u"basedOn"_s); basedOn.isInteger())
        draft.basedOn = static_cast<int>(basedOn.toInteger());
    draft.loaded = cbormap::texts(cbor.value(u"loaded"_s));
    return true;
}

} // namespace workstation
