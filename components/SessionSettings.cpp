#include "components/SessionSettings.h"

#include "platform/AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

struct PolicyFile
{
    QString path = QString::fromUtf16(StationPolicyPath);
    uint owner = 0; // root
};

PolicyFile& policyFile()
{
    static PolicyFile file;
    return file;
}

QSettings userStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"admission-record"_s,
                     u"admission-record"_s);
}

constexpr auto OthersWrite = QFileDevice::WriteGroup | QFileDevice::WriteOther;

// Owned by the trusted user, and no one else may write to it.
bool closedToOthers(const QFileInfo& info, uint owner)
{
    return info.ownerId() == owner && !(info.permissions() & OthersWrite);
}

// The policy's value under `key`, `fallback` where the file or the value is missing.
// Throws AppError when the file or its folder may be changed by anyone but their owner.
QString stationSetting(QStringView key, QStringView fallback)
{
    const PolicyFile& file = policyFile();
    const QFileInfo info(file.path);
    if (!info.exists())
        return fallback.toString();
    if (!closedToOthers(info, file.owner) || !closedToOthers(QFileInfo(info.absolutePath()), file.owner))
        throw platform::AppError(
            u"The station policy %1 may be changed by users other than the administrator, so it is "
            u"not used and the program does not start.\nAsk the administrator to make it root's alone "
            u"(chown root:root, chmod 644, also its folder)."_s.arg(QDir::toNativeSeparators(file.path)));
    const QSettings store(file.path, QSettings::IniFormat);
    if (store.status() != QSettings::NoError || !info.isReadable())
        throw platform::AppError(
            u"The station policy %1 cannot be read."_s.arg(QDir::toNativeSeparators(file.path)));
    const QString value = store.value(key.toString()).toString().trimmed();
    return value.isEmpty() ? fallback.toString() : value;
}

QString userSetting(QStringView key)
{
    return userStore().value(key.toString()).toString().trimmed();
}

// A whole number of minutes, 0 or more; empty when it is not one.
std::optional<int> minutes(const QString& value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

} // namespace

QString SessionSettings::departmentCode()
{
    return stationSetting(DepartmentCodeKey, DefaultDepartmentCode);
}

QString SessionSettings::reportUserId()
{
    const QString user = userSetting(ReportUserIdKey);
    return user.isEmpty() ? stationSetting(ReportUserIdKey, DefaultReportUserId) : user;
}

int SessionSettings::idleLockMinutes()
{
    const int station = minutes(stationSetting(IdleLockMinutesKey, {})).value_or(DefaultIdleLockMinutes);
    const int user = minutes(userSetting(IdleLockMinutesKey)).value_or(0);
    // 0 is "never" on the station's side; on the user's, it asks for nothing.
    const bool shorter = user > 0 && (station == 0 || user < station);
    return shorter ? user : station;
}

double SessionSettings::positiveNumber(QStringView key, double fallback)
{
    bool ok = false;
    const double value = userSetting(key).toDouble(&ok);
    return ok && value > 0 ? value : fallback;
}

QString SessionSettings::text(QStringView key)
{
    return userSetting(key);
}

void SessionSettings::write(QStringView key, const QString& value)
{
    QSettings settings = userStore();
    if (value.isEmpty())
        settings.remove(key.toString());
    else
        settings.setValue(key.toString(), value);
}

void SessionSettings::setStationPolicyFile(const QString& path, uint owner)
{
    policyFile() = {path, owner};
}

} // namespace components
