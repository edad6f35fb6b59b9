#pragma once

#include <QDateTime>

namespace platform {

// The clock that stamps records. Tests fix it; everything else reads the system time.
class Clock final
{
public:
    static QDateTime now();
    // The same instant in UTC, without a look at the local time zone.
    static QDateTime nowUtc();
    // The local date (a patient's age): the zone as the program found it at its first call.
    static QDate today();
    static void setFixed(const QDateTime& fixed); // an invalid value returns to the system clock
    // Called first in main(): with no zone named, the C library looked at the system's zone file
    // again for every local time it made (a flowsheet makes thousands); naming that same file
    // has it read once. A zone the user named stays.
    static void readZoneFileOnce();
};

} // namespace platform
