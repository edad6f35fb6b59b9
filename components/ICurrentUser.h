#pragma once

#include "components/Component.h"

#include <QString>

#include <functional>

namespace db {
class Connection;
}

namespace components {

// The current-user session component ("Halvex_User.clscurrentuser"): logs the user in
// and owns the one database connection that the whole program shares. Order of use:
// setPasswordDeptCode, ShowMain, Connected, then sqlconnection and connectionstr;
// every other member only after start-up has succeeded.
class ICurrentUser : public Component
{
public:
    virtual void setPasswordDeptCode(const QString& code) = 0; // PasswordDeptCode
    virtual void ShowMain() = 0;                               // runs the log-in; returns when it is over
    virtual bool Connected() const = 0;
    // True when ShowMain ended without a log-in and has told the user why and what to do
    // (the first start, without a database): the start then ends without another message.
    virtual bool startUpExplained() const { return false; }
    virtual db::Connection& sqlconnection() = 0; // the same connection on every call
    virtual QString connectionstr() const = 0;   // for the patient search; holds no password
    virtual QString EmployeeCode() const = 0;
    virtual QString employeename() const = 0;
    virtual QString ServerName() const = 0;
    virtual QString Database() const = 0;
    virtual QString ServerPassword() const = 0; // never logged or shown

    // Called with the employee code and the password the moment a log-in accepts them,
    // for what must be derived from the password (the drafts' key); neither keeps it.
    using PasswordAccepted = std::function<void(const QString& employeeCode, const QString& password)>;
    virtual void onPasswordAccepted(PasswordAccepted handler) { (void)handler; }
};

} // namespace components
