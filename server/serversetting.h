#pragma once

#include <QString>

#include <memory>
#include <optional>

class QProcessEnvironment;
class QSettings;

namespace velmora::server {

inline const QString kServerEnvironmentVariable = QStringLiteral("VELMORA_SERVER");
inline const QString kServerSettingsKey = QStringLiteral("server/url");

// Which server to use, and where that was said (for messages).
struct ServerSetting
{
    QString url;
    QString origin;
};

// The configuration files the server's address is read from: the user's
// (~/.config/Velmora/Velmora.conf) and then the system's
// (/etc/xdg/Velmora/Velmora.conf), which configures a whole lab.
std::unique_ptr<QSettings> openServerSettings();

// The server to use: the command line's --database-server first, then the
// environment variable, then the configuration files; nothing when none of
// them names one (an empty value counts as none).
std::optional<ServerSetting> findServerSetting(const QString &commandLineValue,
                                               const QProcessEnvironment &environment,
                                               const QSettings &settings);

} // namespace velmora::server
