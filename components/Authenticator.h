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
// the department against the employee's departments. Every attempt is counted in the
// database before the password is checked, and a right password takes the count back,
// so a lock holds on every workstation. On PostgreSQL the count, the lock and the
// reading of the hash are one function that runs as the owner of the tables, on the
// server's clock (SQLite's, which has no server, is the program's): the
// program's role reads no hash and no counter, and a locked account gets no hash.
// The answers do not tell which user names exist: a name that is no employee's is
// counted and locked the same way (in its own table, under a keyed hash of the name,
// never the name), and every answer costs one password verification.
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
        QString nameKey;       // a typed name that is no employee's, as the trail may keep it
    };

    // Checks a password against a stored hash; the tests count the calls.
    using Verifier = std::function<bool(const QString& storedHash, const QString& password)>;

    Authenticator(db::Connection& connection, QString departmentCode, Verifier verify = {});

    // Makes the hash that unknown names are checked against, so that the first of them
    // costs no more than any other answer. Called once at start-up, before the log-in.
    static void prepare();
    static bool prepared();

    // `user` is the user name (any case) or the employee code.
    Result logIn(const QString& user, const QString& password);

    // What the user is told. A wrong user and a wrong password read the same.
    QString message(const Result& result) const;

private:
    struct Attempt; // what the database answers to one attempt
    struct Ledger;  // where the attempts of one kind of name are counted
    Attempt attempt(const QString& typed);
    Attempt attemptHere(const QString& typed);
    Attempt countHere(const Ledger& ledger, const QVariant& key);
    Attempt unknownHere(const QString& typed);
    QString nameKey(const QString& typed);
    void succeeded(const QString& code);
    bool hasDepartment(const QString& code);

    db::Connection& m_connection;
    QString m_departmentCode;
    Verifier m_verify;
};

} // namespace components
