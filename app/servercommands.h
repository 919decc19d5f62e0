#pragma once

#include "commandresult.h"
#include "csv.h"
#include "modelcommands.h"
#include "serveroptions.h"
#include "store.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QProcessEnvironment;

namespace velmora::server {
class ServerLink;
class ServerUrl;
} // namespace velmora::server
namespace velmora::store {
class Recorder;
}

namespace velmora::app {

// Starts sending the record's guesses to the configured server, or gives
// null when none is configured or recording is off. A URL that cannot be
// used is said on standard error, and play goes on without the server.
// `database` is the local record's file.
std::unique_ptr<server::ServerLink>
startServerLink(const ServerOptions &options, const QString &database, store::Recorder *recorder);

// Before play with a server: when no password is at hand for the login (in
// the URL, PGPASSWORD, the password file or the secret store), asks through
// `ask`, keeps the password in the secret store or, where it cannot, in the
// password file (PGPASSFILE, else ~/.pgpass, mode 0600), and puts the login
// into the server's URL. Gives the server's login whenever one is known,
// which becomes the player's name, else an empty string. A player who
// declines plays on without the server: fails as Server, said on `err`.
Result<QString> signInToServer(ServerOptions &server, const QProcessEnvironment &environment,
                               const SignInQuestion &ask, std::FILE *err,
                               const SecretStore &secrets = {});

// `velmora --sign-out`: forgets the login and password that the sign-in
// kept for the configured server (its line in the password file, and the
// secret store's entries); other lines of the file stay as they are. Says
// what was forgotten on `out`; the exit status.
int signOutOfServer(const ServerOptions &server, const QProcessEnvironment &environment,
                    const SecretStore &secrets, std::FILE *out, std::FILE *err);

// The server's host as the windows show it: "localhost" for a local socket.
QString serverHost(const server::ServerUrl &url);

// Sets up the server's tables with the rights of the URL's login, and says
// so on `out`; a URL that cannot be used fails as Usage.
Result<> runInitServer(const QString &url, std::FILE *out);

// Runs --add-players, --remove-player or --reset-password with the rights of
// the URL's login; a URL that cannot be used fails as Usage. New passwords
// go to `out` as CSV (player,login,password) only, what was done to `err`.
Result<> runRosterCommand(const ServerOptions &options, std::FILE *out, std::FILE *err);

using store::RowSink;
// Gives every row to the sink, or says why the rows could not be read.
using RowSource = std::function<Result<>(const RowSink &)>;
// Every guess on the server, as the export writes it, once the server can
// be used.
Result<RowSource> serverRowSource(const ServerOptions &options);

// The report over every player's games on the server: overall, per text
// and per player.
Result<store::ReportDocument> serverReportText(const ServerOptions &options);

// Every game with letters on the server, for the machine to play; fails
// with a message when the server cannot be read or holds no game.
Result<std::vector<store::PlayedGame>> serverPlayedGames(const ServerOptions &options);

// The machine's rows beside the class's, played on the server's letters.
Result<store::ReportDocument> serverMachineReportText(const ServerOptions &options,
                                                      const TrainedMachine &machine);

} // namespace velmora::app
