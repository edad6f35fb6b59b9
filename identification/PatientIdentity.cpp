/*
 * Looks up a patient by admission number across two joined hospital tables and formats the name
 * and the date-of-birth line for printing. read returns the first matching row with every text
 * trimmed, or nothing when no row matches. name, nameAndNumber and birthAgeSex only build text
 * from the fields that read filled in.
 */
#include "identification/PatientIdentity.h"

#include "db/Connection.h"
#include "db/RecordSet.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace identification {
namespace {

// Completed years between the two days.
int yearsBetween(const QDate& from, const QDate& to)
{
    int years = to.year() - from.year();
    // A year counts only once the birthday is reached. From 1990-05-20, the day 2024-05-19 gives
    // 33 and 2024-05-20 gives 34. A 29 February birth turns a year older on 1 March in other
    // years.
    if (to.month() < from.month() || (to.month() == from.month() && to.day() < from.day()))
        --years;
    return years;
}

} // namespace

std::optional<PatientIdentity> PatientIdentity::read(db::Connection& connection, const QString& idNum)
{
    const db::RecordSet rows = connection.query(
        u"SELECT p.IDNum, p.HospNum, m.LastName, m.FirstName, m.MiddleName, m.Sex, m.BirthDate "
        u"FROM Patient_Data..tbpatient p JOIN Patient_Data..tbmaster m ON m.HospNum = p.HospNum "
        u"WHERE p.IDNum = ?"_s,
        {idNum.trimmed()});
    if (rows.recordCount() == 0)
        return std::nullopt;
    const auto text = [&rows](const QString& column) { return rows.text(0, column).trimmed(); };
    return PatientIdentity{.idNum = text(u"IDNum"_s),
                           .hospNum = text(u"HospNum"_s),
                           .lastName = text(u"LastName"_s),
                           .firstName = text(u"FirstName"_s),
                           .middleName = text(u"MiddleName"_s),
                           .sex = text(u"Sex"_s),
                           .birthDate = QDate::fromString(text(u"BirthDate"_s).left(10), u"yyyy-MM-dd"_s)};
}

QString PatientIdentity::name() const
{
    // For example, OCAMPO, Juan: the last name in capitals and the first name as stored. The
    // middle name is left out.
    return lastName.toUpper() + u", "_s + firstName;
}

QString PatientIdentity::nameAndNumber() const
{
    return u"%1 (%2)"_s.arg(name(), idNum);
}

QString PatientIdentity::birthAgeSex(const QDate& today) const
{
    if (!birthDate.isValid())
        return sex;
    // The English locale keeps the month names the same whatever the system's language.
    const QString born = QLocale(QLocale::English).toString(birthDate, u"MMM d, yyyy"_s);
    // For example, born 1958-03-04, with today 2024-06-01 and sex F, this gives DOB Mar 4, 1958
    // (66 Y)  F. trimmed drops the trailing spaces when sex is empty.
    return u"DOB %1 (%2 Y)  %3"_s.arg(born).arg(yearsBetween(birthDate, today)).arg(sex).trimmed();
}

} // namespace identification
