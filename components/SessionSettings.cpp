#include "components/SessionSettings.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"admission-record"_s,
                     u"admission-record"_s);
}

QString setting(QStringView key, QStringView fallback)
{
    const QString value = store().value(key.toString()).toString().trimmed();
    return value.isEmpty() ? fallback.toString() : value;
}

} // namespace

QString SessionSettings::departmentCode()
{
    return setting(DepartmentCodeKey, DefaultDepartmentCode);
}
QString SessionSettings::reportUserId()
{
    return setting(ReportUserIdKey, DefaultReportUserId);
}
int SessionSettings::idleLockMinutes()
{
    bool ok = false;
    const int minutes = setting(IdleLockMinutesKey, {}).toInt(&ok);
    return ok && minutes >= 0 ? minutes : DefaultIdleLockMinutes;
}

double SessionSettings::positiveNumber(QStringView key, double fallback)
{
    bool ok = false;
    const double value = setting(key, {}).toDouble(&ok);
    return ok && value > 0 ? value : fallback;
}

void SessionSettings::write(QStringView key, const QString& value)
{
    QSettings settings = store();
    if (value.isEmpty())
        settings.remove(key.toString());
    else
        settings.setValue(key.toString(), value);
}

} // namespace components
