/*
 * Stores a new employee with a hashed password and the departments they may enter, inside one
 * transaction so that the employee row and its department rows are committed together.
 */
#include "hospital/Employees.h"

#include "db/Connection.h"
#include "platform/PasswordHash.h"

using namespace Qt::Literals::StringLiterals;

namespace hospital {

void Employees::add(db::Connection& connection, const Employee& employee, const QString& password)
{
    db::Transaction transaction(connection);
    // New employees start active with no failed log-ins, and only the hash of the password is
    // bound, never the password itself.
    connection.execute(u"INSERT INTO Build_File..tbEmployee (EmployeeCode, UserName, LastName, FirstName, "
                       u"Position, PasswordHash, FailedLogins, Active) VALUES (?, ?, ?, ?, ?, ?, 0, 1)"_s,
                       {employee.code, employee.userName, employee.lastName, employee.firstName,
                        employee.position, platform::PasswordHash::hash(password)});
    for (const QString& dept : employee.departments)
        connection.execute(u"INSERT INTO Build_File..tbEmployeeDept (EmployeeCode, DeptCode) VALUES (?, ?)"_s,
                           {employee.code, dept});
    transaction.commit();
}

} // namespace hospital
