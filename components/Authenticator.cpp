#include "components/Authenticator.h"

#include "db/Connection.h"
#include "platform/Clock.h"
#include "platform/PasswordHash.h"

#include <QLocale>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

// Verifying against this when the user is unknown takes as long as a real check, so
// the answer's delay does not tell which user names exist.
const QString& decoyHash()
{
    static const QString hash = platform::PasswordHash::hash(QUuid::createUuid().toString());
    return hash;
}

QDateTime nowUtc()
{
    return platform::Clock::now().toUTC();
}

QDateTime readUtc(const QString& stored)
{
    QDateTime when = QDateTime::fromString(stored.trimmed(), Qt::ISODate);
    if (when.isValid() && when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    return when;
}

QString fullName(const db::RecordSet& rs)
{
    QStringList parts{rs.text(0, u"FirstName").trimmed()};
    const QString middle = rs.text(0, u"MiddleName").trimmed();
    if (!middle.isEmpty())
        parts << middle.left(1) + u'.';
    parts << rs.text(0, u"LastName").trimmed();
    parts.removeAll(QString());
    const QString position = rs.text(0, u"Position").trimmed();
    return parts.join(u' ') + (position.isEmpty() ? QString() : u", "_s + position);
}

} // namespace

Authenticator::Authenticator(db::Connection& connection, QString departmentCode)
    : m_connection(connection), m_departmentCode(std::move(departmentCode))
{}

Authenticator::Result Authenticator::logIn(const QString& user, const QString& password)
{
    const QString typed = user.trimmed();
    const db::RecordSet rs = m_connection.query(
        u"SELECT EmployeeCode, LastName, FirstName, MiddleName, Position, PasswordHash, LockedUntil "
        u"FROM Build_File..tbEmployee WHERE (UPPER(UserName) = UPPER(?) OR EmployeeCode = ?) AND Active <> 0"_s,
        {typed, typed.toUpper()});
    if (rs.recordCount() != 1) {
        platform::PasswordHash::verify(decoyHash(), password);
        return {};
    }
    const QString code = rs.text(0, u"EmployeeCode");
    const QDateTime lockedUntil = readUtc(rs.text(0, u"LockedUntil"));
    if (lockedUntil.isValid() && nowUtc() < lockedUntil)
        return {Outcome::Locked, code, {}, lockedUntil};
    if (!platform::PasswordHash::verify(rs.text(0, u"PasswordHash"), password))
        return refuse(code);
    clearFailures(code);
    if (!hasDepartment(code))
        return {Outcome::NoAccess, code, {}, {}};
    return {Outcome::Accepted, code, fullName(rs), {}};
}

Authenticator::Result Authenticator::refuse(const QString& code)
{
    // Counting and locking are single statements, so two workstations cannot both miss
    // the fifth wrong password.
    m_connection.execute(
        u"UPDATE Build_File..tbEmployee SET FailedLogins = FailedLogins + 1 WHERE EmployeeCode = ?"_s,
        {code});
    const QDateTime until = nowUtc().addSecs(LockMinutes * 60);
    const int locked =
        m_connection.execute(u"UPDATE Build_File..tbEmployee SET FailedLogins = 0, LockedUntil = ? "
                             u"WHERE EmployeeCode = ? AND FailedLogins >= ?"_s,
                             {until.toString(Qt::ISODate), code, MaxFailedLogins});
    if (locked > 0)
        return {Outcome::Locked, code, {}, until};
    return {Outcome::Refused, code, {}, {}};
}

void Authenticator::clearFailures(const QString& code)
{
    m_connection.execute(
        u"UPDATE Build_File..tbEmployee SET FailedLogins = 0, LockedUntil = NULL WHERE EmployeeCode = ?"_s,
        {code});
}

bool Authenticator::hasDepartment(const QString& code)
{
    return !m_connection
                .query(
                    u"SELECT DeptCode FROM Build_File..tbEmployeeDept WHERE EmployeeCode = ? AND DeptCode = ?"_s,
                    {code, m_departmentCode})
                .isEmpty();
}

QString Authenticator::message(const Result& result) const
{
    switch (result.outcome) {
    case Outcome::Accepted:
        return {};
    case Outcome::Locked:
        return u"This account is locked after %1 wrong passwords in a row. Try again after %2."_s
            .arg(MaxFailedLogins)
            .arg(QLocale().toString(result.lockedUntil.toLocalTime().time(), QLocale::ShortFormat));
    case Outcome::NoAccess:
        return u"This account may not log in to the nursing station (department %1)."_s.arg(m_departmentCode);
    case Outcome::Refused:
        break;
    }
    return u"The user name or password is not correct."_s;
}

} // namespace components
