#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace db {
class Connection;
}

namespace components {

// Checks a log-in against the employee table: the password against its Argon2id hash,
// the department against the employee's departments. Wrong passwords are counted in
// the database, so a lock holds on every workstation. The answers do not tell which
// user names exist: a name that is no employee's is counted and locked the same way
// (in its own table), and every answer costs one password verification.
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

    // Checks a password against a stored hash; the tests count the calls.
    using Verifier = std::function<bool(const QString& storedHash, const QString& password)>;

    Authenticator(db::Connection& connection, QString departmentCode, Verifier verify = {});

    // `user` is the user name (any case) or the employee code.
    Result logIn(const QString& user, const QString& password);

    // What the user is told. A wrong user and a wrong password read the same.
    QString message(const Result& result) const;

private:
    struct Ledger; // where the wrong log-ins of one name are counted
    Result refuseUnknown(const QString& typed, const QString& password);
    Result refuse(const Ledger& ledger, const QVariant& key);
    bool hasDepartment(const QString& code);
    void clearFailures(const QString& code);

    db::Connection& m_connection;
    QString m_departmentCode;
    Verifier m_verify;
};

} // namespace components
