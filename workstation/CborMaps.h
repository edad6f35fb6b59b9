#pragma once

#include <QCborMap>
#include <QCborValue>
#include <QMap>
#include <QString>

// The maps of text a workstation file holds (drafts, kept saves), to and from CBOR.
namespace workstation::cbormap {

template <class Value> QCborMap from(const QMap<QString, Value>& map)
{
    QCborMap cbor;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        cbor.insert(it.key(), it.value());
    return cbor;
}

inline QMap<QString, QString> texts(const QCborValue& value)
{
    QMap<QString, QString> map;
    for (const auto& [key, text] : value.toMap())
        map.insert(key.toString(), text.toString());
    return map;
}

inline QMap<QString, QByteArray> bytes(const QCborValue& value)
{
    QMap<QString, QByteArray> map;
    for (const auto& [key, data] : value.toMap())
        map.insert(key.toString(), data.toByteArray());
    return map;
}

} // namespace workstation::cbormap
