#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace workstation {

// A nurse's unsaved entries for one admission: what the window showed that differs
// from what was loaded, kept so a crash or a lock loses nothing.
struct Draft
{
    QString admission;               // admission number, e.g. 2612005
    QString patient;                 // "Santos, Ana", for the questions about it
    QDateTime savedAt;               // when the draft was written
    QMap<QString, QString> entries;  // control name -> text ("1"/"0" for a tick box, a list's item code)
    QMap<QString, QByteArray> views; // diagram view name -> PNG of its unsaved drawing
    // The record's revision the entries were typed over; none when not known (a draft of an
    // earlier version of the program, or a database without the history then).
    std::optional<int> basedOn{};
    QMap<QString, QString> loaded{}; // every entry as the record was loaded, by control name

    // "2612005 (Santos, Ana)", as every question names the record.
    QString title() const;

    QByteArray toBytes() const;
    // False when the bytes are no draft of this program.
    static bool fromBytes(const QByteArray& bytes, Draft& draft);

    friend bool operator==(const Draft&, const Draft&) = default;
};

} // namespace workstation
