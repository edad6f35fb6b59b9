#pragma once

#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace hospital {

struct DemoLogin
{
    QString employeeCode;
    QString userName;
    QString password;
    QString name;
    QString departments;
};

// A small, realistic demo hospital (about forty admitted patients over several
// wards). Every name and number in it is invented. Seeding an already seeded
// database is refused.
class DemoData final
{
public:
    static QList<DemoLogin> logins();
    static void seed(db::Connection& connection);
    // The department code of the nursing station that the demo nurses may enter.
    static QString nursingDepartment();
};

} // namespace hospital
