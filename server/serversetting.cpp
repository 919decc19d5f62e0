#include "serversetting.h"

#include <QProcessEnvironment>
#include <QSettings>

namespace velmora::server {

std::unique_ptr<QSettings> openServerSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Velmora"), QStringLiteral("Velmora"));
}

std::optional<ServerSetting> findServerSetting(const QString &commandLineValue,
                                               const QProcessEnvironment &environment,
                                               const QSettings &settings)
{
    if (!commandLineValue.trimmed().isEmpty())
        return ServerSetting{commandLineValue.trimmed(), QStringLiteral("--database-server")};
    const QString fromEnvironment = environment.value(kServerEnvironmentVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return ServerSetting{fromEnvironment, kServerEnvironmentVariable};
    const QString fromFile = settings.value(kServerSettingsKey).toString().trimmed();
    if (!fromFile.isEmpty())
        return ServerSetting{fromFile, QStringLiteral("the setting %1").arg(kServerSettingsKey)};
    return std::nullopt;
}

} // namespace velmora::server
