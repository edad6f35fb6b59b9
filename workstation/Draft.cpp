#include "workstation/Draft.h"

#include <QCborMap>
#include <QCborValue>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

constexpr int FormatVersion = 1;

template <class Value> QCborMap toCbor(const QMap<QString, Value>& map)
{
    QCborMap cbor;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        cbor.insert(it.key(), it.value());
    return cbor;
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
    return cbor.toCborValue().toCbor();
}

bool Draft::fromBytes(const QByteArray& bytes, Draft& draft)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return false;
    const QCborMap cbor = value.toMap();
    if (cbor.value(u"version"_s).toInteger() != FormatVersion || !cbor.value(u"admission"_s).isString())
        return false;
    draft = {};
    draft.admission = cbor.value(u"admission"_s).toString();
    draft.patient = cbor.value(u"patient"_s).toString();
    draft.savedAt = QDateTime::fromString(cbor.value(u"savedAt"_s).toString(), Qt::ISODateWithMs);
    for (const auto& [key, text] : cbor.value(u"entries"_s).toMap())
        draft.entries.insert(key.toString(), text.toString());
    for (const auto& [key, png] : cbor.value(u"views"_s).toMap())
        draft.views.insert(key.toString(), png.toByteArray());
    return true;
}

} // namespace workstation
