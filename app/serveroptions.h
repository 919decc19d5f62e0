#pragma once

#include "commandresult.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QCommandLineParser;
class QProcessEnvironment;

namespace velmora::app {

// The shared server's part of the command line.
struct ServerOptions
{
    // The configured server (--database-server, else VELMORA_SERVER, else
    // server/url in the configuration files); empty for none.
    QString url;
    QString origin; // where it was configured, for messages
    QString initServer; // --init-server URL
    // The teacher's commands on the class's logins, with the owner's URL and
    // their one argument (the names' file, or a player's name).
    enum class Roster { None, AddPlayers, RemovePlayer, ResetPassword };
    Roster roster = Roster::None;
    QString rosterUrl;
    QString rosterArgument;
    // --roster: the new file that --add-players writes the new logins to;
    // empty for standard output.
    QString rosterFile;
    bool local = false; // --local: report and export this machine's record
    QString error; // a usage error

    bool useServer() const { return !url.isEmpty() && !local; }
};

ServerOptions readServerOptions(const QCommandLineParser &parser,
                                const QProcessEnvironment &environment);

// Where a signed-in player's password is kept besides the password file:
// the desktop's secret store. Either may be empty.
struct SecretStore
{
    std::function<std::optional<QString>(const QString &key)> read;
    std::function<bool(const QString &key, const QString &secret)> write;
};

// Asks the player for login and password: the pair, or nothing when the
// player declines. Given the server as it may be shown and the login to
// offer.
using SignInQuestion = std::function<std::optional<std::pair<QString, QString>>(
        const QString &server, const QString &login)>;

} // namespace velmora::app
