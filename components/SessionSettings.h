#pragma once

#include <QString>

namespace components {

// The nursing station's department: who may log in to this program.
inline constexpr auto DefaultDepartmentCode = u"14";
// The user id with which report tables log on to the database server.
inline constexpr auto DefaultReportUserId = u"sa";

inline constexpr auto DepartmentCodeKey = u"Station/DepartmentCode";
inline constexpr auto ReportUserIdKey = u"Reports/LogOnUser";

// Built-in values that a site may override in the user's settings file
// (~/.config/admission-record/admission-record.ini on Linux):
//   [Station] DepartmentCode=14
//   [Reports] LogOnUser=sa
class SessionSettings final
{
public:
    static QString departmentCode();
    static QString reportUserId();
    // Writes (an empty value removes) one of the keys above, for a site's set-up and tests.
    static void write(QStringView key, const QString& value);
};

} // namespace components
