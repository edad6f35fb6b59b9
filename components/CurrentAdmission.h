#pragma once

#include "components/IPatientSearch.h"

#include <QDate>

namespace db {
class Connection;
}

namespace components {

// The admission that the patient search holds as current. It keeps only the admission
// number between lookups; Refresh reads everything else again, so what the windows
// show is what the database holds now.
class CurrentAdmission final : public IAdmission
{
public:
    explicit CurrentAdmission(db::Connection* connection = nullptr);

    void setConnection(db::Connection* connection) { m_connection = connection; }
    // Makes idNum current and reads its data; throws AppError when it does not exist.
    void select(const QString& idNum);
    bool isSelected() const { return !m_idNumber.isEmpty(); }

    void Refresh() override;
    QString IDNumber() const override { return m_idNumber; }
    QString HospitalNumber() const override { return m_hospitalNumber; }
    QString Age() const override { return m_age; }
    RoomData Room() const override { return m_room; }
    HistoryData History() const override { return m_history; }
    PatientData Patient() const override { return m_patient; }

    // "34 Y" from one year on, "5 M" under a year, "12 D" under a month; empty when the
    // birth date is unknown or lies after `today`.
    static QString ageText(const QDate& birth, const QDate& today);
    // House/street, barangay, town and province on one line, skipping empty parts.
    static QString completeAddress(const QStringList& parts);

private:
    db::Connection& connection() const;
    void readAdmission();
    void readHistory();

    db::Connection* m_connection;
    QString m_idNumber;
    QString m_hospitalNumber;
    QString m_age;
    RoomData m_room;
    HistoryData m_history;
    PatientData m_patient;
};

} // namespace components
