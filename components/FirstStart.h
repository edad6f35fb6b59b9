#pragma once

#include "db/Profile.h"

#include <QString>

namespace components {

// The first start on a computer that has no hospital database yet: no connection profile
// and none of the SQLite files in the user's data folder. Instead of failing to open a
// database that does not exist, the log-in says what the ways to get one are.
class FirstStart final
{
public:
    // True when there is no profile file and none of the profile's SQLite files exist.
    static bool applies(const QString& profileFile, const db::Profile& profile);
    // The choices: the demo hospital, the hospital's server, a real empty database whose
    // first employee logs in to `departmentCode`.
    static QString message(const QString& profileFile, const QString& departmentCode);
};

} // namespace components
