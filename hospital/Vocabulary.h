#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hospital {

struct TownRow
{
    QString zipCode;
    QString town;
    QString province;
};

struct RoomRow
{
    QString roomId;
    QString station;
    QString roomType;
};

// The words and code tables that the demo hospital and the generated one share, so
// that generated patients join to the demo's addresses and rooms.
class Vocabulary final
{
public:
    static const QList<TownRow>& towns();
    static const QList<RoomRow>& rooms();
    static QStringList zipCodes();
    static QStringList roomIds();
    static const QStringList& firstNames();
    static const QStringList& middleNames();
    static const QStringList& streets();
    static const QStringList& barangays();
};

} // namespace hospital
