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
    // Forgets the password that the sign-in found kept (password file or
    // secret store), so that the next start asks again; set by the sign-in
    // when the password came from there, called when the server refuses
    // it.
    std::function<void()> forgetKeptPassword;
    QString error; // a usage error

    bool useServer() const { return !url.isEmpty() && !local; }
};

ServerOptions readServerOptions(const QCommandLineParser &parser,
                                const QProcessEnvironment &environment);

// Where a signed-in player's password is kept besides the password file:
// the desktop's secret store. Any may be empty. `remove` is true when a
// secret was removed.
struct SecretStore
{
    std::function<std::optional<QString>(const QString &key)> read;
    std::function<bool(const QString &key, const QString &secret)> write;
    std::function<bool(const QString &key)> remove;
};

// What the sign-in window is asked with: the server as host and database,
// the login to offer, and after a refusal why, in Greek, with the server's
// own words apart (shown escaped, as details).
struct SignInRequest
{
    QString host;
    QString database;
    QString login;
    QString refusal;
    QString details;
};

// Asks the player for login and password: the pair, or nothing when the
// player declines.
using SignInQuestion
        = std::function<std::optional<std::pair<QString, QString>>(const SignInRequest &request)>;

} // namespace velmora::app
