#include "components/SessionSettings.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

QString setting(const QString& key, QStringView fallback)
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, u"admission-record"_s,
                             u"admission-record"_s);
    const QString value = settings.value(key).toString().trimmed();
    return value.isEmpty() ? fallback.toString() : value;
}

} // namespace

QString SessionSettings::departmentCode()
{
    return setting(u"Station/DepartmentCode"_s, DefaultDepartmentCode);
}
QString SessionSettings::reportUserId()
{
    return setting(u"Reports/LogOnUser"_s, DefaultReportUserId);
}

} // namespace components
