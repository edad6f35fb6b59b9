#pragma once

#include <QDateTime>
#include <QString>

namespace db {
class Connection;
}

namespace components {

// Checks a log-in against the employee table: the password against its Argon2id hash,
// the department against the employee's departments. Wrong passwords are counted in
// the database, so a lock holds on every workstation.
class Authenticator final
{
public:
    static constexpr int MaxFailedLogins = 5;
    static constexpr int LockMinutes = 15;

    enum class Outcome
    {
        Accepted,
        Refused,
        Locked,
        NoAccess
    };
    struct Result
    {
        Outcome outcome = Outcome::Refused;
        QString employeeCode;
        QString employeeName;
        QDateTime lockedUntil; // when Locked
    };

    Authenticator(db::Connection& connection, QString departmentCode);

    // `user` is the user name (any case) or the employee code.
    Result logIn(const QString& user, const QString& password);

    // What the user is told. A wrong user and a wrong password read the same.
    QString message(const Result& result) const;

private:
    Result refuse(const QString& code);
    bool hasDepartment(const QString& code);
    void clearFailures(const QString& code);

    db::Connection& m_connection;
    QString m_departmentCode;
};

} // namespace components
