#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace db {
class Connection;
}

namespace identification {

// Who an admission is, as a wristband and a label name the patient: the two identifiers
// checked at the bedside (name and number) and what tells two namesakes apart.
struct PatientIdentity
{
    QString idNum;
    QString hospNum;
    QString lastName;
    QString firstName;
    QString middleName;
    QString sex;
    QDate birthDate; // invalid where the hospital has none

    // The admission's patient; nothing when the number names no admission.
    static std::optional<PatientIdentity> read(db::Connection& connection, const QString& idNum);

    // "SANTOS, Ana": the last name as the wards write it on a band.
    QString name() const;
    // "SANTOS, Ana (2612005)".
    QString nameAndNumber() const;
    // "DOB Mar 14, 1990 (36 Y)  F", or the sex alone without a date of birth.
    QString birthAgeSex(const QDate& today) const;
};

} // namespace identification
