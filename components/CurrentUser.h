#pragma once

#include "components/ICurrentUser.h"
#include "db/Profile.h"

#include <memory>

namespace components {

// The current-user session component ("Halvex_User.clscurrentuser"). ShowMain opens
// the connection of the profile (the profile file, else SQLite in the user's data
// folder) and runs the log-in window on it; Connected is True only once a user of the
// department set in PasswordDeptCode has given the right password. The connection
// then stays open for the whole session and is the one every window uses.
class CurrentUser final : public ICurrentUser
{
public:
    CurrentUser(); // the profile file in the user's config folder
    explicit CurrentUser(QString profileFile);
    explicit CurrentUser(std::unique_ptr<db::Connection> open); // log in over this one
    ~CurrentUser() override;
    CurrentUser(const CurrentUser&) = delete;
    CurrentUser& operator=(const CurrentUser&) = delete;

    void setPasswordDeptCode(const QString& code) override { m_departmentCode = code; }
    void ShowMain() override;
    bool Connected() const override { return m_connected; }
    bool startUpExplained() const override { return m_firstStart; }
    db::Connection& sqlconnection() override;
    QString connectionstr() const override;
    QString EmployeeCode() const override { return m_employeeCode; }
    QString employeename() const override { return m_employeeName; }
    QString ServerName() const override;
    QString Database() const override;
    QString ServerPassword() const override;
    void onPasswordAccepted(PasswordAccepted handler) override { m_passwordAccepted = std::move(handler); }

    // One log-in try, as the window's OK does: tells the user why it failed.
    bool tryLogIn(const QString& user, const QString& password);

    // The database, as the log-in window names it; never holds the password.
    static QString describe(const db::Profile& profile);

private:
    bool openConnection();

    QString m_profileFile;
    std::unique_ptr<db::Connection> m_connection;
    QString m_departmentCode;
    QString m_employeeCode;
    QString m_employeeName;
    bool m_connected = false;
    bool m_firstStart = false;
    PasswordAccepted m_passwordAccepted;
};

} // namespace components
