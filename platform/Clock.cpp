#include "platform/Clock.h"

#include <ctime>

namespace platform {
namespace {
QDateTime& fixedTime()
{
    static QDateTime fixed;
    return fixed;
}
} // namespace

QDateTime Clock::now()
{
    return fixedTime().isValid() ? fixedTime() : QDateTime::currentDateTime();
}

QDateTime Clock::nowUtc()
{
    return fixedTime().isValid() ? fixedTime().toUTC() : QDateTime::currentDateTimeUtc();
}

QDate Clock::today()
{
    if (fixedTime().isValid())
        return fixedTime().date();
    // localtime_r loads the zone once; Qt asks the system for it again on every call, which
    // cost more than the statement whose patient it dated.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return QDate::currentDate();
    return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void Clock::setFixed(const QDateTime& fixed)
{
    fixedTime() = fixed;
}

void Clock::readZoneFileOnce()
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

} // namespace platform
