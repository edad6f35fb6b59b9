/*
 * Stands in for the logged-in user of the log-in window: it owns one already-made database
 * connection, answers the connection and server questions from that connection's profile, and
 * reports the employee code and name it was built with. The public fields let a test read what the
 * program asked of the user (the department code set, how many times ShowMain ran) and decide what
 * Connected answers.
 */
#pragma once

#include "components/ICurrentUser.h"
#include "db/Connection.h"

#include <memory>

namespace testsupport {

// A logged-in session over a test database, without the log-in window.
class FakeCurrentUser final : public components::ICurrentUser
{
public:
    explicit FakeCurrentUser(std::unique_ptr<db::Connection> connection, QString employeeCode = QStringLiteral("N1001"),
                             QString employeeName = QStringLiteral("Maria Reyes, RN"))
        : m_connection(std::move(connection)), m_code(std::move(employeeCode)), m_name(std::move(employeeName))
    {
    }

    // Only recorded; a test reads deptCode afterwards.
    void setPasswordDeptCode(const QString& code) override { deptCode = code; }
    // Counted rather than shown, so a test can check how often the main window was asked for.
    void ShowMain() override { ++showMainCalls; }
    bool Connected() const override { return connected; }
    // Hands out the owned connection, so the constructor must be given a non-null one.
    db::Connection& sqlconnection() override { return *m_connection; }
    // Derived from the connection's profile on each call, so these agree with whatever the
    // connection was opened with.
    QString connectionstr() const override { return m_connection->profile().connectionString(); }
    QString EmployeeCode() const override { return m_code; }
    QString employeename() const override { return m_name; }
    QString ServerName() const override { return m_connection->profile().host; }
    QString Database() const override { return m_connection->profile().database; }
    QString ServerPassword() const override { return m_connection->profile().password; }

    QString deptCode;
    int showMainCalls = 0;
    // Starts true; a test sets it false to play a dropped connection.
    bool connected = true;

private:
    std::unique_ptr<db::Connection> m_connection;
    QString m_code;
    QString m_name;
};

} // namespace testsupport
