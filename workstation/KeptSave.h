#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace workstation {

// A save the server could not take, kept on the workstation until it can: everything the save
// writes, the revision it was made over, who made it where, and when.
struct KeptSave
{
    enum class Kind
    {
        AdmissionRecord, // the record with its taking of vital signs
        HistoryUpdate,   // the course in the ward written to the patient's history
        DiagramView      // one view of the body diagram
    };

    QUuid id; // the outbox id: the server applies each id once
    Kind kind = Kind::AdmissionRecord;
    QString admission;                    // e.g. 2612005
    QString patient;                      // "Santos, Ana", for the questions about it
    QString hospitalNumber;               // the patient's
    QString employeeCode;                 // the nurse who saved
    QString station;                      // the workstation it was saved at
    std::optional<int> basedOn{};         // the record's revision the save was made over; none when unknown
    QDateTime takenAt;                    // the station's time of the save (and of its taking), UTC
    QDateTime keptAt;                     // when it went into the outbox, UTC
    QMap<QString, QString> values;        // what the save writes, by name (a record's field keys)
    QList<QMap<QString, QString>> rows{}; // further rows it writes (confirmed vital signs)
    QMap<QString, QByteArray> images{};   // a diagram view's picture, by view name

    // "2612005 (Santos, Ana)", as every question names the record.
    QString title() const;

    QByteArray toBytes() const;
    // False when the bytes are no kept save of this program.
    static bool fromBytes(const QByteArray& bytes, KeptSave& save);

    friend bool operator==(const KeptSave&, const KeptSave&) = default;
};

} // namespace workstation
