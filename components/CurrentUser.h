#pragma once

#include "components/ICurrentUser.h"
#include "db/Profile.h"

#include <functional>
#include <memory>

namespace platform {
class AppError;
}

namespace components {

// The current-user session component ("Halvex_User.clscurrentuser"). ShowMain opens
// the connection of the profile (the profile file, else SQLite in the user's data
// folder) and runs the log-in window on it; Connected is True only once a user of the
// department set in PasswordDeptCode has given the right password. The connection
// then stays open for the whole session and is the one every window uses.
class CurrentUser final : public ICurrentUser
{
public:
    // One log-in try, as the window's OK hands it over: true when it is accepted.
    using Attempt = std::function<bool(const QString& user, const QString& password)>;

    // What the component shows the person at the workstation: in the program the log-in
    // window and message boxes (components/widgets/ComponentDialogs.h). An empty member
    // shows nothing (no log-in window: nobody logs in).
    struct Asking
    {
        // Runs the log-in window until `attempt` accepts or the user gives up; `where` names
        // the database, `notice` is a line about it (empty: none).
        std::function<void(const Attempt& attempt, const QString& where, const QString& notice)> logIn;
        std::function<void(const QString& text)> explainFirstStart; // how to get a database
        std::function<void(const QString& text)> refuseAttempt;     // why a try was refused
        // The connection could not be opened: what happened, then the failure.
        std::function<void(const platform::AppError& error, const QString& whatHappened)> showFailure;
    };

    explicit CurrentUser(Asking asking); // the profile file in the user's config folder
    CurrentUser(QString profileFile, Asking asking);
    CurrentUser(std::unique_ptr<db::Connection> open, Asking asking); // log in over this one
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
    Asking m_asking;
    std::unique_ptr<db::Connection> m_connection;
    QString m_departmentCode;
    QString m_employeeCode;
    QString m_employeeName;
    bool m_connected = false;
    bool m_firstStart = false;
    PasswordAccepted m_passwordAccepted;
};

} // namespace components
