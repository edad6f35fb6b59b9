#include "components/Authenticator.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/FailureLog.h"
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
    return platform::Clock::nowUtc();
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

// The count and the lock of one kind of name: the statements differ, the rule does not.
struct Authenticator::Ledger
{
    std::function<void(db::Connection&, const QVariant& key)> count;
    QString lockStatement; // binds the lock's end, the key and the limit
};

Authenticator::Authenticator(db::Connection& connection, QString departmentCode, Verifier verify)
    : m_connection(connection), m_departmentCode(std::move(departmentCode)),
      m_verify(verify ? std::move(verify) : Verifier(&platform::PasswordHash::verify))
{}

Authenticator::Result Authenticator::logIn(const QString& user, const QString& password)
{
    const QString typed = user.trimmed();
    const db::RecordSet rs = m_connection.query(
        u"SELECT EmployeeCode, LastName, FirstName, MiddleName, Position, PasswordHash, LockedUntil "
        u"FROM Build_File..tbEmployee WHERE (UPPER(UserName) = UPPER(?) OR EmployeeCode = ?) AND Active <> 0"_s,
        {typed, typed.toUpper()});
    if (rs.recordCount() != 1)
        return refuseUnknown(typed, password);
    const QString code = rs.text(0, u"EmployeeCode");
    const QDateTime lockedUntil = readUtc(rs.text(0, u"LockedUntil"));
    // A locked account takes as long to answer as any other.
    const bool right = m_verify(rs.text(0, u"PasswordHash"), password);
    if (lockedUntil.isValid() && nowUtc() < lockedUntil)
        return {Outcome::Locked, code, {}, lockedUntil};
    static const Ledger employees{
        [](db::Connection& c, const QVariant& key) {
            c.execute(
                u"UPDATE Build_File..tbEmployee SET FailedLogins = FailedLogins + 1 WHERE EmployeeCode = ?"_s,
                {key});
        },
        u"UPDATE Build_File..tbEmployee SET FailedLogins = 0, LockedUntil = ? "
        u"WHERE EmployeeCode = ? AND FailedLogins >= ?"_s};
    if (!right) {
        Result result = refuse(employees, code);
        result.employeeCode = code;
        return result;
    }
    clearFailures(code);
    if (!hasDepartment(code))
        return {Outcome::NoAccess, code, {}, {}};
    return {Outcome::Accepted, code, fullName(rs), {}};
}

Authenticator::Result Authenticator::refuseUnknown(const QString& typed, const QString& password)
{
    m_verify(decoyHash(), password);
    static const Ledger unknownNames{
        [](db::Connection& c, const QVariant& key) { c.executeNamed(u"CountLoginFailure", {key}); },
        u"UPDATE Build_File..tbLoginFailure SET FailedLogins = 0, LockedUntil = ? "
        u"WHERE UserName = ? AND FailedLogins >= ?"_s};
    const QString key = typed.toUpper();
    try {
        const db::RecordSet rs = m_connection.query(
            u"SELECT LockedUntil FROM Build_File..tbLoginFailure WHERE UserName = ?"_s, {key});
        const QDateTime lockedUntil = rs.isEmpty() ? QDateTime() : readUtc(rs.text(0, u"LockedUntil"));
        if (lockedUntil.isValid() && nowUtc() < lockedUntil)
            return {Outcome::Locked, {}, {}, lockedUntil};
        return refuse(unknownNames, key);
    } catch (const platform::AppError& error) {
        // A hospital database from before the table: refuse as before, and say why in the log.
        if (error.kind() != platform::AppError::Kind::Database)
            throw;
        static bool told = false;
        if (!std::exchange(told, true))
            platform::FailureLog::write(u"Wrong log-ins under unknown names cannot be counted."_s,
                                        error.details());
        return {};
    }
}

Authenticator::Result Authenticator::refuse(const Ledger& ledger, const QVariant& key)
{
    // Counting and locking are single statements, so two workstations cannot both miss
    // the fifth wrong password.
    ledger.count(m_connection, key);
    const QDateTime until = nowUtc().addSecs(LockMinutes * 60);
    const int locked =
        m_connection.execute(ledger.lockStatement, {until.toString(Qt::ISODate), key, MaxFailedLogins});
    if (locked > 0)
        return {Outcome::Locked, {}, {}, until};
    return {};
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
