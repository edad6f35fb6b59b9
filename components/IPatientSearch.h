#pragma once

#include "components/Component.h"

#include <QString>

namespace components {

struct RoomData
{
    QString RoomID;
};

struct HistoryData
{
    QString AdmittingDiagnosis;
    QString ChiefComplaint;
    QString AdmittingImpression;
    QString CourseWard;
};

struct Described
{
    QString Description;
};

struct AddressData
{
    QString CompleteAddress;
};

struct PatientData
{
    QString LastName;
    QString FirstName;
    QString MiddleName;
    Described CivilStatus;
    Described Religion;
    Described Nationality;
    AddressData Address;
};

// The current admission of the patient search component.
class IAdmission
{
public:
    virtual ~IAdmission() = default;
    // Reloads the admission's data from the database; right after the lookup that read it,
    // that read stands.
    virtual void Refresh() = 0;
    virtual QString IDNumber() const = 0;
    virtual QString HospitalNumber() const = 0;
    virtual QString Age() const = 0; // for display, such as "34 Y"
    virtual RoomData Room() const = 0;
    virtual HistoryData History() const = 0;
    virtual PatientData Patient() const = 0;
};

// The patient search component ("Pelorin.clsPatientSearch"): finds an admitted patient
// from what the nurse typed and keeps that admission as the current one.
class IPatientSearch : public Component
{
public:
    virtual bool InitConnection(const QString& connectionString, const QString& reserved) = 0;
    // An admission number, a last name, or empty; True when one admission is now current.
    // False leaves the current admission unchanged; any message is the component's own.
    virtual bool ValidateAdmission(const QString& text) = 0;
    virtual IAdmission& Admission() = 0; // valid after a True ValidateAdmission
};

} // namespace components
