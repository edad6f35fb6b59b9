#pragma once

#include <QString>

namespace components {

// The nursing station's department: who may log in to this program.
inline constexpr auto DefaultDepartmentCode = u"14";
// The user id with which report tables log on to the database server.
inline constexpr auto DefaultReportUserId = u"sa";

inline constexpr auto DepartmentCodeKey = u"Station/DepartmentCode";
inline constexpr auto ReportUserIdKey = u"Reports/LogOnUser";
// Minutes without input before the workstation locks; 0 never locks.
inline constexpr int DefaultIdleLockMinutes = 5;
inline constexpr auto IdleLockMinutesKey = u"Station/IdleLockMinutes";

// Built-in values that a site may override in the user's settings file
// (~/.config/admission-record/admission-record.ini on Linux):
//   [Station] DepartmentCode=14
//   [Reports] LogOnUser=sa
//   [Station] IdleLockMinutes=5
class SessionSettings final
{
public:
    static QString departmentCode();
    static QString reportUserId();
    // A value that is not a whole number of minutes, or is negative, reads as the default.
    static int idleLockMinutes();
    // A number above zero under `key` (such as the vital signs' delta bounds,
    // [Vitals] Delta...), otherwise `fallback`.
    static double positiveNumber(QStringView key, double fallback);
    // Writes (an empty value removes) one of the keys above, for a site's set-up and tests.
    static void write(QStringView key, const QString& value);
};

} // namespace components
