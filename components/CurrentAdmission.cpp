/*
 * Reads one admission, with its patient and admitting history, through a single statement into a
 * fresh Data value. trySelect and select swap that value in only after a successful read. Refresh
 * rereads by the kept admission number. The m_justRead flag lets the first Refresh after a lookup
 * keep that lookup's read. Age and the one-line address are derived here when the row is read.
 */
#include "components/CurrentAdmission.h"

#include "components/WindowCall.h"
#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

// Birth dates are stored as ISO dates; older records carry the US form.
QDate parseBirthDate(const QString& text)
{
    // Keeps the text before the first space, so "1985-03-14 00:00:00" becomes "1985-03-14".
    const QString datePart = text.trimmed().section(u' ', 0, 0);
    // The ISO form without a format string: parsing one costs more than the whole row.
    const QDate iso = QDate::fromString(datePart, Qt::ISODate);
    // Falls back to the US form, such as "3/14/1985"; if neither parses, the date is invalid and
    // the age comes out empty.
    return iso.isValid() ? iso : QDate::fromString(datePart, u"M/d/yyyy"_s);
}

int wholeMonthsBetween(const QDate& from, const QDate& to)
{
    // Counts calendar months first, then drops one if the day of the month is not yet reached: Jan
    // 31 to Mar 15 gives 2, then 15 < 31 gives 1.
    int months = (to.year() - from.year()) * 12 + to.month() - from.month();
    if (to.day() < from.day())
        --months;
    return months;
}

} // namespace

CurrentAdmission::CurrentAdmission(db::Connection* connection) : m_connection(connection) {}

db::Connection& CurrentAdmission::connection() const
{
    if (!m_connection)
        throw platform::AppError(u"The patient search is not connected to the database."_s, 91);
    return *m_connection;
}

const QString& CurrentAdmission::readStatement()
{
    // One statement: the admission, its patient and the admitting (first) history row.
    static const QString text =
        u"SELECT p.IDNum, p.HospNum, p.RoomID, m.LastName, m.FirstName, m.MiddleName, m.BirthDate, "
        u"m.HouseStreet, m.Barangay, a.Town, a.Province, cs.Description AS CivilStatus, "
        u"r.Description AS Religion, n.Description AS Nationality, "
        u"h.AdmDiagnosis, h.ChiefComplaint, h.AdmImpression, h.CourseWard "
        u"FROM Patient_Data..tbpatient p "
        u"JOIN Patient_Data..tbmaster m ON m.HospNum = p.HospNum "
        u"LEFT JOIN Build_File..tbCoAddress a ON a.ZipCode = m.ZipCode "
        u"LEFT JOIN Build_File..tbCoCivilStatus cs ON cs.CivilStatusID = m.CivilStatusID "
        u"LEFT JOIN Build_File..tbCoReligion r ON r.ReligionID = m.ReligionID "
        u"LEFT JOIN Build_File..tbCoNationality n ON n.NationalityID = m.NationalityID "
        u"LEFT JOIN Patient_Data..tbpatienthistory h ON h.HistoryID = "
        u"(SELECT MIN(x.HistoryID) FROM Patient_Data..tbpatienthistory x WHERE x.IDNum = p.IDNum) "
        u"WHERE p.IDNum = ?"_s;
    return text;
}

void CurrentAdmission::select(const QString& idNum)
{
    if (!trySelect(idNum))
        throw platform::AppError(u"Admission %1 does not exist."_s.arg(idNum), 3021);
}

bool CurrentAdmission::trySelect(const QString& idNum)
{
    // A failed or empty lookup leaves the current data, which the next Refresh reads again.
    m_justRead = false;
    std::optional<Data> data = WindowCall::read(connection(), [&](db::Connection&) { return read(idNum); });
    // nullopt means no row for this number; database errors propagate as AppError instead.
    if (!data)
        return false;
    m_data = std::move(*data);
    m_justRead = true;
    return true;
}

void CurrentAdmission::Refresh()
{
    if (m_data.idNumber.isEmpty())
        throw platform::AppError(u"No admission has been chosen."_s, 91);
    // exchange returns the old flag and clears it, so only the first Refresh after a lookup reuses
    // that read; each later one reads again.
    if (std::exchange(m_justRead, false))
        return;
    // Throws 3021 if the admission has since disappeared, leaving m_data as it was.
    select(m_data.idNumber);
}

std::optional<CurrentAdmission::Data> CurrentAdmission::read(const QString& idNum) const
{
    // Only row 0 is read; the statement filters on the admission number.
    const db::RecordSet rs = connection().query(readStatement(), {idNum});
    if (rs.isEmpty())
        return std::nullopt;
    Data data;
    data.idNumber = rs.text(0, u"IDNum");
    data.hospitalNumber = rs.text(0, u"HospNum");
    data.room.RoomID = rs.text(0, u"RoomID");
    // The age is fixed at read time against today's date, so it changes only on the next read.
    data.age = ageText(parseBirthDate(rs.text(0, u"BirthDate")), platform::Clock::today());
    PatientData& patient = data.patient;
    patient.LastName = rs.text(0, u"LastName");
    patient.FirstName = rs.text(0, u"FirstName");
    patient.MiddleName = rs.text(0, u"MiddleName");
    patient.CivilStatus.Description = rs.text(0, u"CivilStatus");
    patient.Religion.Description = rs.text(0, u"Religion");
    patient.Nationality.Description = rs.text(0, u"Nationality");
    patient.Address.CompleteAddress = completeAddress(
        {rs.text(0, u"HouseStreet"), rs.text(0, u"Barangay"), rs.text(0, u"Town"), rs.text(0, u"Province")});
    // Without a history row the admitting texts are empty.
    data.history.AdmittingDiagnosis = rs.text(0, u"AdmDiagnosis");
    data.history.ChiefComplaint = rs.text(0, u"ChiefComplaint");
    data.history.AdmittingImpression = rs.text(0, u"AdmImpression");
    data.history.CourseWard = rs.text(0, u"CourseWard");
    return data;
}

QString CurrentAdmission::ageText(const QDate& birth, const QDate& today)
{
    if (!birth.isValid() || !today.isValid() || birth > today)
        return {};
    // Birth 2020-05-20, today 2024-05-19: 48 months, minus one because 19 < 20, so 47, shown as "3
    // Y".
    const int months = wholeMonthsBetween(birth, today);
    if (months >= 12)
        return u"%1 Y"_s.arg(months / 12);
    if (months >= 1)
        return u"%1 M"_s.arg(months);
    // Under a month, days are counted: birth May 1, today May 20 gives "19 D".
    return u"%1 D"_s.arg(birth.daysTo(today));
}

QString CurrentAdmission::completeAddress(const QStringList& parts)
{
    // Parts are trimmed and blanks dropped: {" 12 Main St", "", "North", "Capital"} gives "12 Main
    // St, North, Capital".
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    return kept.join(u", "_s);
}

} // namespace components
