#include "platform/Clock.h"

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

void Clock::setFixed(const QDateTime& fixed) { fixedTime() = fixed; }

} // namespace platform
