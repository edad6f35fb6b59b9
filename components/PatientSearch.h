#pragma once

#include "components/CurrentAdmission.h"
#include "components/IPatientSearch.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

namespace db {
class Connection;
class RecordSet;
} // namespace db

namespace components {

// One row of the choice the nurse is given: an admission that matches what she typed.
struct AdmissionChoice
{
    QString idNum;
    QString name;
    QString room;
    QString admitted;
};

// The patient search component ("Pelorin.clsPatientSearch"). It keeps a connection of
// its own, opened from the log-in's connection string, and one current admission.
// A text starting with a digit is an admission number; anything else is a last name,
// matched among the admitted (not discharged) patients ignoring case and surrounding
// blanks. Several matches, or an empty text, let the nurse choose.
class PatientSearch final : public IPatientSearch
{
public:
    // Returns the index of the chosen row, or -1 when the nurse gave up.
    using Chooser = std::function<int(const QList<AdmissionChoice>& choices, const QString& prompt)>;

    // What the component asks and tells the nurse: in the program the choice window and a
    // message box (components/widgets/ComponentDialogs.h). An empty member asks or tells
    // nothing (no choice: the nurse gave up).
    struct Asking
    {
        Chooser choose;
        std::function<void(const QString& text)> tell;
    };

    explicit PatientSearch(Asking asking);                              // connects in InitConnection
    PatientSearch(std::unique_ptr<db::Connection> open, Asking asking); // already connected
    ~PatientSearch() override;
    PatientSearch(const PatientSearch&) = delete;
    PatientSearch& operator=(const PatientSearch&) = delete;

    // Opens a connection from the text form of a connection profile; a password comes
    // only from the profile's password file. False when the database cannot be reached.
    bool InitConnection(const QString& connectionString, const QString& reserved) override;
    bool ValidateAdmission(const QString& text) override;
    IAdmission& Admission() override { return m_admission; }

    // Tests put their own chooser in place of the one asked with.
    void setChooser(Chooser chooser);
    bool isConnected() const;

    static QString noMatchMessage(const QString& text);

private:
    db::Connection& connection() const;
    bool selectByNumber(const QString& idNum);
    bool selectByLastName(const QString& lastName);
    bool chooseAmongAdmitted();
    db::RecordSet read(const QString& statement, const QVariantList& values) const;
    bool chooseFrom(const db::RecordSet& rows, const QString& prompt);
    bool select(const QString& idNum);
    bool noMatch(const QString& text) const;

    std::unique_ptr<db::Connection> m_connection;
    CurrentAdmission m_admission;
    Asking m_asking;
};

} // namespace components
