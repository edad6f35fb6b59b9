#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace hospital {

struct Employee
{
    QString code;
    QString userName;
    QString lastName;
    QString firstName;
    QString position;
    QStringList departments; // two-digit department codes the employee may enter
};

// Employees and their log-in: the password is stored only as its Argon2id hash.
class Employees final
{
public:
    static void add(db::Connection& connection, const Employee& employee, const QString& password);
};

} // namespace hospital
