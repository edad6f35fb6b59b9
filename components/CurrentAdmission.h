#pragma once

#include "components/IPatientSearch.h"

#include <QDate>
#include <optional>

namespace db {
class Connection;
}

namespace components {

// The admission that the patient search holds as current. It keeps only the admission
// number between lookups; Refresh reads everything else again, so what the windows
// show is what the database holds now. A read is whole or nothing: one statement reads
// the admission with its patient and admitting history into a fresh value, which
// replaces the current one only when it succeeded. The Refresh that follows a lookup
// takes the lookup's own read, made a moment before, rather than the same read again.
class CurrentAdmission final : public IAdmission
{
public:
    explicit CurrentAdmission(db::Connection* connection = nullptr);

    void setConnection(db::Connection* connection) { m_connection = connection; }
    // Makes idNum current and reads its data; throws AppError when it does not exist.
    void select(const QString& idNum);
    // Makes idNum current and reads its data when it exists; false (the current one
    // unchanged) when it does not. Throws AppError on a database error.
    bool trySelect(const QString& idNum);
    // The statement that reads an admission (for the query-plan test).
    static const QString& readStatement();
    bool isSelected() const { return !m_data.idNumber.isEmpty(); }

    void Refresh() override;
    QString IDNumber() const override { return m_data.idNumber; }
    QString HospitalNumber() const override { return m_data.hospitalNumber; }
    QString Age() const override { return m_data.age; }
    RoomData Room() const override { return m_data.room; }
    HistoryData History() const override { return m_data.history; }
    PatientData Patient() const override { return m_data.patient; }

    // "34 Y" from one year on, "5 M" under a year, "12 D" under a month; empty when the
    // birth date is unknown or lies after `today`.
    static QString ageText(const QDate& birth, const QDate& today);
    // House/street, barangay, town and province on one line, skipping empty parts.
    static QString completeAddress(const QStringList& parts);

private:
    struct Data
    {
        QString idNumber;
        QString hospitalNumber;
        QString age;
        RoomData room;
        HistoryData history;
        PatientData patient;
    };
    db::Connection& connection() const;
    std::optional<Data> read(const QString& idNum) const;

    db::Connection* m_connection;
    Data m_data;
    bool m_justRead = false; // m_data is a lookup's read that no Refresh has taken yet
};

} // namespace components
