/*
 * Keeps the fixed code tables and word lists as function-local statics, built on the first call
 * and returned by reference, so every caller sees the same lists in the same order for the life of
 * the program. zipCodes and roomIds build a fresh list on each call from the key column of towns
 * and rooms, in table order. There are six towns, eight rooms, twenty-two first names, ten middle
 * names, eight streets and eight barangays.
 */
#include "hospital/Vocabulary.h"

using namespace Qt::Literals::StringLiterals;

namespace hospital {

const QList<TownRow>& Vocabulary::towns()
{
    // Each zip code appears once, while several towns share a province, so only the zip code can
    // serve as a key.
    static const QList<TownRow> rows{
        {u"6100"_s, u"Qarvel"_s, u"Ostrane"_s},
        {u"6101"_s, u"San Isidro"_s, u"Ostrane"_s},
        {u"6102"_s, u"Belmira"_s, u"Ostrane"_s},
        {u"6210"_s, u"Dalumpit"_s, u"Upper Ostrane"_s},
        {u"6211"_s, u"Santa Lucia"_s, u"Upper Ostrane"_s},
        {u"6305"_s, u"Maragondon"_s, u"Western Halvara"_s},
    };
    return rows;
}

const QList<RoomRow>& Vocabulary::rooms()
{
    // Room ids are unique; several rooms share a station, and the room type is plain text such as
    // Ward or ICU.
    static const QList<RoomRow> rows{
        {u"201-A"_s, u"2nd Floor Medical Ward"_s, u"Ward"_s},
        {u"201-B"_s, u"2nd Floor Medical Ward"_s, u"Ward"_s},
        {u"202"_s, u"2nd Floor Medical Ward"_s, u"Semi-private"_s},
        {u"305"_s, u"3rd Floor Surgical Ward"_s, u"Private"_s},
        {u"306-A"_s, u"3rd Floor Surgical Ward"_s, u"Ward"_s},
        {u"410"_s, u"4th Floor Pediatric Ward"_s, u"Private"_s},
        {u"411"_s, u"4th Floor Pediatric Ward"_s, u"Semi-private"_s},
        {u"ICU-2"_s, u"Intensive Care Unit"_s, u"ICU"_s},
    };
    return rows;
}

QStringList Vocabulary::zipCodes()
{
    // A new copy on every call, in the order of towns(), so a town added to the table adds its zip
    // code here.
    QStringList codes;
    for (const TownRow& t : towns())
        codes << t.zipCode;
    return codes;
}

QStringList Vocabulary::roomIds()
{
    // Built the same way from rooms(), one id per room in table order.
    QStringList ids;
    for (const RoomRow& r : rooms())
        ids << r.roomId;
    return ids;
}

const QStringList& Vocabulary::firstNames()
{
    // The list is built once, on the first call, and the returned reference stays valid until the
    // program ends.
    static const QStringList names{u"Juan"_s,    u"Maria"_s,      u"Jose"_s,    u"Ana"_s,      u"Pedro"_s,
                                   u"Rosa"_s,    u"Antonio"_s,    u"Carmen"_s,  u"Ramon"_s,    u"Teresita"_s,
                                   u"Eduardo"_s, u"Luzviminda"_s, u"Roberto"_s, u"Josefina"_s, u"Danilo"_s,
                                   u"Erlinda"_s, u"Rogelio"_s,    u"Marites"_s, u"Arnel"_s,    u"Cristina"_s,
                                   u"Noel"_s,    u"Imelda"_s};
    return names;
}

const QStringList& Vocabulary::middleNames()
{
    static const QStringList names{u"Lopez"_s,   u"Cruz"_s,   u"Gomez"_s, u"Rivera"_s,  u"Flores"_s,
                                   u"Morales"_s, u"Ocampo"_s, u"Tan"_s,   u"Alvarez"_s, u"Padilla"_s};
    return names;
}

const QStringList& Vocabulary::streets()
{
    static const QStringList names{u"Rizal St."_s,    u"Mabini St."_s,   u"Bonifacio Ave."_s,
                                   u"Luna St."_s,     u"Burgos St."_s,   u"National Highway"_s,
                                   u"Quezon Blvd."_s, u"Del Pilar St."_s};
    return names;
}

const QStringList& Vocabulary::barangays()
{
    static const QStringList names{u"Poblacion"_s, u"San Roque"_s, u"Bagong Silang"_s, u"Santo Nino"_s,
                                   u"Maligaya"_s,  u"San Jose"_s,  u"Mabuhay"_s,       u"Kalayaan"_s};
    return names;
}

} // namespace hospital
