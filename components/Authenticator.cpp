/*
 * Decides a log-in in three steps: read and count the attempt, verify the password, then clear the
 * count and check the department. attempt takes the server's LogInAttempt answer when the engine
 * is not SQLite, and otherwise falls back to attemptHere, which does the same steps with plain
 * statements. Unknown names go to unknownHere, keyed by nameKey. Both kinds of name share
 * countHere, which runs a Ledger's count and then its lock statement. A password is verified on
 * every answer, against a decoy hash when the attempt carries none, and prepare makes that decoy
 * before the first log-in.
 */
#include "components/Authenticator.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/FailureLog.h"
#include "platform/PasswordHash.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QUuid>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

// Verifying against this when there is no hash to verify against takes as long as a
// real check, so the answer's delay does not tell which user names exist.
std::atomic<bool> decoyMade = false;

const QString& decoyHash()
{
    // Built on the first call only, from a random UUID, so no typed password is expected to match
    // it; the flag lets prepared report that the cost has been paid.
    static const QString hash = [] {
        QString made = platform::PasswordHash::hash(QUuid::createUuid().toString());
        decoyMade = true;
        return made;
    }();
    return hash;
}

QDateTime nowUtc()
{
    return platform::Clock::nowUtc();
}

QDateTime readUtc(const QString& stored)
{
    QDateTime when = QDateTime::fromString(stored.trimmed(), Qt::ISODate);
    // A stored time without an offset parses as local time and is read as UTC instead; an
    // unparsable or empty one stays invalid, which the callers take as no lock.
    if (when.isValid() && when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    return when;
}

// Logged once per run: the log-in still works, without what the database lacks.
void reportOnce(bool& told, const QString& what, const platform::AppError& error)
{
    // exchange returns the old flag and leaves it true, so each caller's static flag lets one
    // message through per run.
    if (!std::exchange(told, true))
        platform::FailureLog::write(what, error.details());
}

} // namespace

struct Authenticator::Attempt
{
    QString code; // empty: the name is no employee's
    QString lastName;
    QString firstName;
    QString middleName;
    QString position;
    QString hash;          // empty while locked
    QDateTime lockedUntil; // the lock in force, or the one a wrong password now starts
    bool locked = false;
    QString nameKey;

    QString fullName() const
    {
        // Example: Jane, Marie, Doe, RN gives "Jane M. Doe, RN"; empty parts are dropped, so no
        // double spaces appear.
        QStringList parts{firstName.trimmed()};
        if (!middleName.trimmed().isEmpty())
            parts << middleName.trimmed().left(1) + u'.';
        parts << lastName.trimmed();
        parts.removeAll(QString());
        return parts.join(u' ') + (position.trimmed().isEmpty() ? QString() : u", "_s + position.trimmed());
    }
};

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

void Authenticator::prepare()
{
    decoyHash();
}

bool Authenticator::prepared()
{
    return decoyMade;
}

Authenticator::Result Authenticator::logIn(const QString& user, const QString& password)
{
    const Attempt a = attempt(user.trimmed());
    // The verification runs even when there is no hash, against the decoy, so the time spent is
    // the same; the second test keeps a match against the decoy from ever counting as right.
    const bool right = m_verify(a.hash.isEmpty() ? decoyHash() : a.hash, password) && !a.hash.isEmpty();
    if (a.locked || !right) {
        // A failed attempt reports Locked when a lock was already in force or when this very
        // failure started one, because countHere sets lockedUntil only in that case.
        const bool locked = a.locked || a.lockedUntil.isValid();
        return {locked ? Outcome::Locked : Outcome::Refused,
                a.code,
                {},
                locked ? a.lockedUntil : QDateTime(),
                a.nameKey};
    }
    // The count is cleared on a right password before the department is checked, so a NoAccess
    // answer also takes the count back.
    succeeded(a.code);
    if (!hasDepartment(a.code))
        return {Outcome::NoAccess, a.code, {}, {}, {}};
    return {Outcome::Accepted, a.code, a.fullName(), {}, {}};
}

Authenticator::Attempt Authenticator::attempt(const QString& typed)
{
    if (m_connection.engine() != db::Engine::SQLite) {
        try {
            const db::RecordSet rs = m_connection.queryNamed(u"LogInAttempt", {typed});
            const bool locked = rs.value(0, u"Locked").toInt() != 0;
            return {rs.text(0, u"EmployeeCode"),
                    rs.text(0, u"LastName"),
                    rs.text(0, u"FirstName"),
                    rs.text(0, u"MiddleName"),
                    rs.text(0, u"Position"),
                    rs.text(0, u"PasswordHash"),
                    readUtc(rs.text(0, u"LockedUntil")),
                    locked,
                    rs.text(0, u"NameKey")};
        } catch (const platform::AppError& error) {
            // A hospital database that was not upgraded yet has no log-in function.
            if (!m_connection.isSchemaError(error))
                throw;
            // A static flag at this site, so the missing function is logged once per run; every
            // later log-in falls through to attemptHere. Errors other than schema errors
            // propagate.
            static bool told = false;
            reportOnce(told, u"The database has no log-in function: run hospital-admin upgrade."_s, error);
        }
    }
    return attemptHere(typed);
}

// The steps of the server's log-in function, for a database that has none.
Authenticator::Attempt Authenticator::attemptHere(const QString& typed)
{
    const db::RecordSet rs = m_connection.query(
        u"SELECT EmployeeCode, LastName, FirstName, MiddleName, Position, PasswordHash, LockedUntil "
        u"FROM Build_File..tbEmployee WHERE (UPPER(UserName) = UPPER(?) OR EmployeeCode = ?) AND Active <> 0"_s,
        {typed, typed.toUpper()});
    // Zero rows and several matching rows are both handled as an unknown name.
    if (rs.recordCount() != 1)
        return unknownHere(typed);
    const QString code = rs.text(0, u"EmployeeCode");
    const QDateTime lockedUntil = readUtc(rs.text(0, u"LockedUntil"));
    // Inside a lock the attempt is not counted and carries no hash, so logIn answers Locked.
    if (lockedUntil.isValid() && nowUtc() < lockedUntil)
        return {code, {}, {}, {}, {}, {}, lockedUntil, true, {}};
    static const Ledger employees{
        [](db::Connection& c, const QVariant& key) {
            c.execute(
                u"UPDATE Build_File..tbEmployee SET FailedLogins = FailedLogins + 1 WHERE EmployeeCode = ?"_s,
                {key});
        },
        u"UPDATE Build_File..tbEmployee SET FailedLogins = 0, LockedUntil = ? "
        u"WHERE EmployeeCode = ? AND FailedLogins >= ?"_s};
    // Counted before the password is known; a right password clears the count again in succeeded.
    // Example: with four failures stored, this call brings FailedLogins to 5, the lock statement
    // matches, resets the count to 0 and sets LockedUntil 15 minutes ahead.
    Attempt a = countHere(employees, code);
    a.code = code;
    a.lastName = rs.text(0, u"LastName");
    a.firstName = rs.text(0, u"FirstName");
    a.middleName = rs.text(0, u"MiddleName");
    a.position = rs.text(0, u"Position");
    a.hash = rs.text(0, u"PasswordHash");
    return a;
}

Authenticator::Attempt Authenticator::unknownHere(const QString& typed)
{
    static const Ledger unknownNames{
        [](db::Connection& c, const QVariant& key) { c.executeNamed(u"CountLoginFailure", {key}); },
        u"UPDATE Build_File..tbLoginFailure SET FailedLogins = 0, LockedUntil = ? "
        u"WHERE UserName = ? AND FailedLogins >= ?"_s};
    try {
        const QString key = nameKey(typed);
        const db::RecordSet rs = m_connection.query(
            u"SELECT LockedUntil FROM Build_File..tbLoginFailure WHERE UserName = ?"_s, {key});
        const QDateTime lockedUntil = rs.isEmpty() ? QDateTime() : readUtc(rs.text(0, u"LockedUntil"));
        // An unknown name follows the same rule as an employee: inside its lock nothing is
        // counted, and otherwise its keyed row is counted and may be locked.
        Attempt a = lockedUntil.isValid() && nowUtc() < lockedUntil
                        ? Attempt{{}, {}, {}, {}, {}, {}, lockedUntil, true, {}}
                        : countHere(unknownNames, key);
        a.nameKey = key;
        return a;
    } catch (const platform::AppError& error) {
        // A hospital database from before the tables: refuse as before, and say why in the log.
        if (error.kind() != platform::AppError::Kind::Database)
            throw;
        static bool told = false;
        reportOnce(told, u"Wrong log-ins under unknown names cannot be counted."_s, error);
        // A database error, including the missing key thrown by nameKey, gives an empty Attempt,
        // which logIn refuses without a lock; other errors propagate.
        return {};
    }
}

Authenticator::Attempt Authenticator::countHere(const Ledger& ledger, const QVariant& key)
{
    // Counting and locking are single statements, so two workstations cannot both miss
    // the fifth wrong password.
    ledger.count(m_connection, key);
    // LockMinutes * 60 puts the end 900 seconds from now.
    const QDateTime until = nowUtc().addSecs(LockMinutes * 60);
    Attempt a;
    // One affected row means this failure reached MaxFailedLogins; the statement also zeroes the
    // count, so the next lock takes five new failures.
    if (m_connection.execute(ledger.lockStatement, {until.toString(Qt::ISODate), key, MaxFailedLogins}) > 0)
        a.lockedUntil = until;
    return a;
}

// The same keyed hash as the server's fn_Login_NameKey, with the database's own key.
QString Authenticator::nameKey(const QString& typed)
{
    const QString key =
        m_connection.query(u"SELECT KeyText FROM Build_File..tbLoginKey"_s).text(0, u"KeyText");
    if (key.isEmpty())
        throw platform::AppError(platform::AppError::Kind::Database,
                                 u"The database holds no key for unknown user names."_s, {});
    // The key goes before the upper-cased name, so the name's case does not change the result; the
    // 64 hex digits of SHA-256 are cut to the first 32.
    return QString::fromLatin1(
        QCryptographicHash::hash((key + typed.toUpper()).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(32));
}

void Authenticator::succeeded(const QString& code)
{
    if (m_connection.engine() != db::Engine::SQLite) {
        try {
            // The server function is tried first; a schema error falls back to the plain update,
            // and any other error propagates.
            m_connection.executeNamed(u"LogInSucceeded", {code});
            return;
        } catch (const platform::AppError& error) {
            if (!m_connection.isSchemaError(error))
                throw;
        }
    }
    m_connection.execute(
        u"UPDATE Build_File..tbEmployee SET FailedLogins = 0, LockedUntil = NULL WHERE EmployeeCode = ?"_s,
        {code});
}

bool Authenticator::hasDepartment(const QString& code)
{
    // Access is granted by any matching row for this employee and the department given to the
    // constructor.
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
    // Refused, and any value outside the cases, share one message, so a wrong name and a wrong
    // password read alike.
    return u"The user name or password is not correct."_s;
}

} // namespace components
