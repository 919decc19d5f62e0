/*
 * Turns the parsed command line and the configured server setting into one ServerOptions. The
 * options about the server are read and cross-checked first, then the setting is looked up, and
 * last the URLs typed on the command line are parsed. Problems are not thrown but left as text in
 * `error`, with the other fields still filled as far as reading got, so a caller has to look at
 * `error` before acting on them.
 */
#include "serveroptions.h"
#include "serversetting.h"
#include "serverurl.h"

#include <QCommandLineParser>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QUrl>

#include <map>
#include <memory>
#include <set>

namespace velmora::app {

namespace {

// These names must be among those that addTableOptions gives the parser: QCommandLineParser
// answers false from isSet for a name it does not know, and the option would seem never to be
// given.
const QString kServerOption = QStringLiteral("database-server");
const QString kInitOption = QStringLiteral("init-server");
const QString kLocalOption = QStringLiteral("local");
const QString kAddPlayersOption = QStringLiteral("add-players");
const QString kRemovePlayerOption = QStringLiteral("remove-player");
const QString kResetPasswordOption = QStringLiteral("reset-password");
const QString kRosterOption = QStringLiteral("roster");

} // namespace

ServerOptions readServerOptions(const QCommandLineParser &parser,
                                const QProcessEnvironment &environment)
{
    ServerOptions options;
    options.local = parser.isSet(kLocalOption);
    if (parser.isSet(kInitOption)) {
        options.initServer = parser.value(kInitOption).trimmed();
        if (options.initServer.isEmpty())
            options.error = QStringLiteral("--init-server needs the server's URL.");
    }
    // The order here, not that of the command line, decides which command is recorded when two are
    // given: with --remove-player before --add-players, `roster` becomes AddPlayers and the second
    // match sets the error.
    const std::pair<QString, ServerOptions::Roster> rosterOptions[] = {
            {kAddPlayersOption, ServerOptions::Roster::AddPlayers},
            {kRemovePlayerOption, ServerOptions::Roster::RemovePlayer},
            {kResetPasswordOption, ServerOptions::Roster::ResetPassword},
    };
    for (const auto &[name, roster] : rosterOptions) {
        if (!parser.isSet(name))
            continue;
        if (options.roster != ServerOptions::Roster::None) {
            options.error = QStringLiteral("Give one of --add-players, --remove-player and "
                                           "--reset-password at a time.");
            break;
        }
        options.roster = roster;
        options.rosterUrl = parser.value(name).trimmed();
        // The option itself takes only the URL; the file or player's name arrives as a positional
        // argument. Exactly one is accepted, so a name with a space must be quoted in the shell.
        const QStringList rest = parser.positionalArguments();
        if (options.rosterUrl.isEmpty() || rest.size() != 1) {
            options.error = QStringLiteral("--%1 needs the server's URL and %2.")
                                    .arg(name, roster == ServerOptions::Roster::AddPlayers
                                                       ? QStringLiteral("the file of names")
                                                       : QStringLiteral("the player's name"));
            break;
        }
        options.rosterArgument = rest.constFirst();
    }
    // Runs after the loop because it needs the final `roster`. An error already found is kept, as
    // it is the likelier cause: two commands at once should not be reported as a misplaced
    // --roster.
    if (parser.isSet(kRosterOption)) {
        options.rosterFile = parser.value(kRosterOption);
        if (options.error.isEmpty() && options.roster != ServerOptions::Roster::AddPlayers)
            options.error = QStringLiteral("--roster goes with --add-players.");
        else if (options.error.isEmpty() && options.rosterFile.isEmpty())
            options.error = QStringLiteral("--roster needs the name of a new file.");
    }
    if (parser.isSet(kServerOption) && parser.value(kServerOption).trimmed().isEmpty())
        options.error = QStringLiteral("--database-server needs the server's URL.");
    const std::unique_ptr<QSettings> settings = server::openServerSettings();
    // Without --database-server the first argument is an empty string. If nothing is found, `url`
    // stays empty and useServer() is false.
    if (const auto found
        = server::findServerSetting(parser.value(kServerOption), environment, *settings)) {
        options.url = found->url;
        options.origin = found->origin;
    }
    // A URL typed on the command line must be right, and hold no password:
    // a command line can be read by every user of the machine (ps). One
    // from the environment or a file is checked when it is used, so that a
    // wrong lab setting does not stop anyone playing.
    const auto checkCommandLineUrl = [&](const QString &option, const QString &text) {
        // The first error stands, so later checks cannot replace it. Empty text means the option
        // was not given, since a given but empty one has already set an error above.
        if (!options.error.isEmpty() || text.isEmpty())
            return;
        const auto url = server::ServerUrl::parse(text);
        if (!url)
            options.error = url.message();
        else if (!url->password().isEmpty())
            options.error = QStringLiteral("--%1 was given a password inside the URL %2; a command "
                                           "line can be read by "
                                           "every user of this machine, so it is not used. Leave "
                                           "it out of the URL and "
                                           "give it in ~/.pgpass (mode 0600), in the file named by "
                                           "PGPASSFILE or in "
                                           "PGPASSWORD.")
                                    .arg(option, url->redacted());
    };
    // `url` may also come from the environment or a file, hence the test; `initServer` and
    // `rosterUrl` have no other source than the command line.
    if (parser.isSet(kServerOption))
        checkCommandLineUrl(kServerOption, options.url);
    checkCommandLineUrl(kInitOption, options.initServer);
    if (options.roster != ServerOptions::Roster::None) {
        // Finds the option's name again for the message. The last arm stands for ResetPassword,
        // None being excluded above, so a new Roster value needs its own arm here.
        const QString name = options.roster == ServerOptions::Roster::AddPlayers ? kAddPlayersOption
                             : options.roster == ServerOptions::Roster::RemovePlayer
                                     ? kRemovePlayerOption
                                     : kResetPasswordOption;
        checkCommandLineUrl(name, options.rosterUrl);
    }
    return options;
}

} // namespace velmora::app
