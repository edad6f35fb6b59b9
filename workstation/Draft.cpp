#include "workstation/Draft.h"

#include <QCborMap>
#include <QCborValue>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

// 2 added the revision the entries were typed over and the entries as loaded; a draft of
// version 1 reads with neither.
constexpr int FormatVersion = 2;

template <class Value> QCborMap toCbor(const QMap<QString, Value>& map)
{
    QCborMap cbor;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        cbor.insert(it.key(), it.value());
    return cbor;
}

QMap<QString, QString> texts(const QCborValue& value)
{
    QMap<QString, QString> map;
    for (const auto& [key, text] : value.toMap())
        map.insert(key.toString(), text.toString());
    return map;
}

} // namespace

QString Draft::title() const
{
    return patient.isEmpty() ? admission : u"%1 (%2)"_s.arg(admission, patient);
}

QByteArray Draft::toBytes() const
{
    QCborMap cbor;
    cbor.insert(u"version"_s, FormatVersion);
    cbor.insert(u"admission"_s, admission);
    cbor.insert(u"patient"_s, patient);
    cbor.insert(u"savedAt"_s, savedAt.toUTC().toString(Qt::ISODateWithMs));
    cbor.insert(u"entries"_s, toCbor(entries));
    cbor.insert(u"views"_s, toCbor(views));
    if (basedOn)
        cbor.insert(u"basedOn"_s, *basedOn);
    cbor.insert(u"loaded"_s, toCbor(loaded));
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
    draft = {};
    draft.admission = cbor.value(u"admission"_s).toString();
    draft.patient = cbor.value(u"patient"_s).toString();
    draft.savedAt = QDateTime::fromString(cbor.value(u"savedAt"_s).toString(), Qt::ISODateWithMs);
    draft.entries = texts(cbor.value(u"entries"_s));
    for (const auto& [key, png] : cbor.value(u"views"_s).toMap())
        draft.views.insert(key.toString(), png.toByteArray());
    if (const QCborValue basedOn = cbor.value(u"basedOn"_s); basedOn.isInteger())
        draft.basedOn = static_cast<int>(basedOn.toInteger());
    draft.loaded = texts(cbor.value(u"loaded"_s));
    return true;
}

} // namespace workstation
