#pragma once

#include <QString>
#include <QStringList>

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
// The rooms the station serves (comma-separated; every room when empty), and whether the ward
// board opens at log-in.
inline constexpr auto RoomsKey = u"Station/Rooms";
inline constexpr auto BoardAtLoginKey = u"Station/BoardAtLogin";

// The station's policy, the administrator's alone: root owns it and only root may change it.
// The path is fixed so that nothing a user sets can point the program at another file.
inline constexpr auto StationPolicyPath = u"/etc/admission-record/station.ini";

// The station's settings. The station policy file (same keys and sections) decides:
//   [Station] DepartmentCode=14     who may log in; a user's own file cannot change it
//   [Station] IdleLockMinutes=5     a user's own file may only make it shorter
//   [Station] Rooms=201,202         the ward board's rooms; the station's alone
//   [Station] BoardAtLogin=true     the ward board opens at log-in; the station's alone
//   [Reports] LogOnUser=sa          the default; a user's own file may name another
// A missing policy file means the built-in values above. A policy file that anyone but
// root may change is refused: every read of the policy throws AppError saying so.
// The user's own settings file (~/.config/admission-record/admission-record.ini on Linux)
// holds the rest, such as the vital signs' delta bounds.
class SessionSettings final
{
public:
    static QString departmentCode();
    static QString reportUserId();
    // The station's minutes, or the user's when fewer and above zero. A value that is not
    // a whole number of minutes, or is negative, counts as not set.
    static int idleLockMinutes();
    // The rooms the station serves; empty: every room.
    static QStringList stationRooms();
    static bool boardAtLogin();
    // A number above zero under `key` in the user's file (such as the vital signs' delta
    // bounds, [Vitals] Delta...), otherwise `fallback`.
    static double positiveNumber(QStringView key, double fallback);
    // The text under `key` in the user's file (such as [Vitals] GlucoseUnit), otherwise `fallback`.
    static QString text(QStringView key, const QString& fallback = {});
    // Writes (an empty value removes) one of the keys above in the user's file, for a
    // site's set-up and tests.
    static void write(QStringView key, const QString& value);

    // Reads the station policy from `path`, trusted when the user `owner` owns it and its
    // folder and no one else may write to either. The program keeps StationPolicyPath and
    // root; tests hand in a file of their own.
    static void setStationPolicyFile(const QString& path, uint owner);
};

} // namespace components
