#include "servercommands.h"
#include "classroster.h"
#include "passwordfile.h"
#include "recorder.h"
#include "report.h"
#include "serverconnection.h"
#include "servercounts.h"
#include "serverlink.h"
#include "serverplayed.h"
#include "serverschema.h"
#include "serversetting.h"
#include "serverurl.h"
#include "storerecords.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlError>
#include <QUrl>

#include <map>
#include <memory>
#include <set>

namespace velmora::app {

namespace {

void writeLine(std::FILE *file, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
    std::fflush(file);
}

// A connection to the configured server that is set up and lets this login
// in.
Result<std::shared_ptr<server::ServerConnection>> connectToServer(const ServerOptions &options)
{
    const auto url = server::ServerUrl::parse(options.url);
    if (!url)
        return Error{Failure::Invalid,
                     url.message() + QStringLiteral(" (from %1)").arg(options.origin)};
    auto connection = std::make_shared<server::ServerConnection>(*url);
    const server::ServerState state = connection->open();
    if (state == server::ServerState::Reachable)
        return connection;
    return Error{Failure::Server,
                 QStringLiteral("the server %1 is %2: %3; --local reads this machine's record "
                                "instead")
                         .arg(url->redacted(), server::describe(state), connection->message())};
}

// What a failed read from the server says.
Error readFailed(const server::ServerConnection &connection, const server::Error &error)
{
    return Error{Failure::Server, QStringLiteral("reading from the server failed: %1")
                                          .arg(connection.url().scrub(error.message))};
}

} // namespace

std::unique_ptr<server::ServerLink>
startServerLink(const ServerOptions &options, const QString &database, store::Recorder *recorder)
{
    if (options.url.isEmpty())
        return nullptr;
    const auto url = server::ServerUrl::parse(options.url);
    if (!url) {
        writeLine(stderr, QStringLiteral("velmora: %1 (from %2) Play goes on without the server.")
                                  .arg(url.message(), options.origin));
        return nullptr;
    }
    if (!recorder) {
        writeLine(stderr, QStringLiteral("velmora: nothing is recorded, so nothing is sent to the "
                                         "server %1.")
                                  .arg(url->redacted()));
        return nullptr;
    }
    auto link = std::make_unique<server::ServerLink>(*url, server::StoreRecords::factory(database));
    QObject::connect(recorder, &store::Recorder::guessRecorded, link.get(),
                     &server::ServerLink::recordsAdded);
    link->start();
    return link;
}

Result<QString> signInToServer(ServerOptions &server, const QProcessEnvironment &environment,
                               const SignInQuestion &ask, std::FILE *err,
                               const SecretStore &secrets)
{
    if (!server.useServer())
        return QString();
    const auto url = server::ServerUrl::parse(server.url);
    if (!url)
        return QString(); // said when the link starts
    const bool socket = url->host().isEmpty() || url->host().startsWith(u'/');
    const bool certificate = url->connectOptions().contains(QLatin1String("sslcert="));
    server::PasswordFile passwords(server::PasswordFile::pathFor(environment));
    // The secret store's keys: the login at the server's address and
    // database, and (for a URL without a login) the login signed in there.
    const QString address
            = QStringLiteral("%1:%2/%3")
                      .arg(url->host(), QString::number(url->port()), url->databaseName());
    const auto keyOf = [&](const QString &user) {
        return user + u'@' + address;
    };
    const QString loginKey = QStringLiteral("login@") + address;
    const auto useLogin = [&](const QString &login) {
        QUrl changed(server.url.trimmed(), QUrl::StrictMode);
        changed.setUserName(login);
        server.url = changed.toString();
        return login;
    };
    // The login: the URL's, PGUSER, the one signed in here before, else
    // none known (libpq would take the system's user name).
    QString login = url->user();
    if (login.isEmpty())
        login = environment.value(QStringLiteral("PGUSER"));
    if (login.isEmpty())
        login = passwords.userFor(*url);
    if (login.isEmpty() && secrets.read)
        login = secrets.read(loginKey).value_or(QString());
    const bool atHand = !url->password().isEmpty()
                        || !environment.value(QStringLiteral("PGPASSWORD")).isEmpty()
                        || (!login.isEmpty() && passwords.hasPasswordFor(*url, login));
    if (atHand || socket || certificate)
        return login.isEmpty() ? QString() : useLogin(login);
    // A password found in the secret store reaches libpq through this
    // run's environment only.
    if (!login.isEmpty() && secrets.read) {
        if (const auto kept = secrets.read(keyOf(login))) {
            qputenv("PGPASSWORD", kept->toUtf8());
            return useLogin(login);
        }
    }
    const auto answer = ask(url->redacted(),
                            login.isEmpty() ? environment.value(QStringLiteral("USER")) : login);
    if (!answer) {
        const Error declined{Failure::Server,
                             QStringLiteral("no login for the server %1; play goes on without it.")
                                     .arg(url->redacted())};
        writeLine(err, QStringLiteral("velmora: ") + declined.message);
        server.url.clear();
        return declined;
    }
    const auto &[given, password] = *answer;
    const bool inSecretStore = secrets.write && secrets.write(keyOf(given), password)
                               && secrets.write(loginKey, given);
    if (!inSecretStore) {
        if (const server::Result<> stored = passwords.store(*url, given, password); !stored)
            writeLine(err, QStringLiteral("velmora: the password could not be kept (%1); it is "
                                          "asked again next time.")
                                   .arg(stored.message()));
    }
    // The login goes into the URL; the password stays in the file, which
    // libpq reads itself, and in this run's environment when it could not
    // be kept there.
    if (inSecretStore || !passwords.hasPasswordFor(*url, given))
        qputenv("PGPASSWORD", password.toUtf8());
    return useLogin(given);
}

Result<> runInitServer(const QString &text, std::FILE *out)
{
    const auto url = server::ServerUrl::parse(text);
    if (!url)
        return Error{Failure::Usage, url.message()};
    server::ServerConnection connection(*url);
    if (const server::Result<> loggedIn = connection.openWithoutCheck(); !loggedIn)
        return Error{
                Failure::Server,
                QStringLiteral("cannot log in to %1: %2").arg(url->redacted(), loggedIn.message())};
    const server::Result<> init = server::initServerSchema(connection.database());
    if (!init)
        return Error{Failure::Server,
                     QStringLiteral("the server %1 was not set up: %2")
                             .arg(url->redacted(), connection.url().scrub(init.message()))};
    writeLine(out, QStringLiteral("The server %1 is set up (tables of version %2 in the schema "
                                  "\"%3\"). Make the players' logins with --add-players.")
                           .arg(url->redacted(), QString::number(server::schema::kVersion),
                                server::schema::kName));
    return {};
}

namespace {

// The owner's connection for a teacher's command.
Result<std::unique_ptr<server::ServerConnection>> ownerConnection(const QString &text)
{
    const auto url = server::ServerUrl::parse(text);
    if (!url)
        return Error{Failure::Usage, url.message()};
    auto connection = std::make_unique<server::ServerConnection>(*url);
    const server::ServerState state = connection->open();
    if (state != server::ServerState::Reachable)
        return Error{Failure::Server,
                     QStringLiteral("the server %1 is %2: %3")
                             .arg(url->redacted(), server::describe(state), connection->message())};
    return connection;
}

} // namespace

Result<> runRosterCommand(const ServerOptions &options, std::FILE *out, std::FILE *err)
{
    Result<std::unique_ptr<server::ServerConnection>> owner = ownerConnection(options.rosterUrl);
    if (!owner)
        return owner.error();
    const std::unique_ptr<server::ServerConnection> connection = std::move(*owner);
    const QString server = connection->url().redacted();
    server::ClassRoster roster(connection->database());
    const auto failed = [&](const QString &what, const server::Error &why) {
        return Error{Failure::Server,
                     QStringLiteral("%1 on the server %2: %3")
                             .arg(what, server, connection->url().scrub(why.message))};
    };
    const Error noCommand{Failure::Usage, QStringLiteral("no command on the class's logins")};
    switch (options.roster) {
    case ServerOptions::Roster::None:
        return noCommand;
    case ServerOptions::Roster::AddPlayers: {
        QFile file(options.rosterArgument);
        if (!file.open(QIODevice::ReadOnly))
            return Error{Failure::Invalid,
                         QStringLiteral("cannot read the list of players %1: %2")
                                 .arg(options.rosterArgument, file.errorString())};
        const auto names = server::ClassRoster::readNames(file.readAll());
        if (!names)
            return Error{Failure::Invalid, QStringLiteral("in %1, %2; no login was made.")
                                                   .arg(options.rosterArgument, names.message())};
        const auto entries = roster.addPlayers(*names);
        if (!entries)
            return failed(QStringLiteral("no login was made"), entries.error());
        std::vector<server::RosterEntry> made;
        QStringList kept;
        for (const server::RosterEntry &entry : *entries) {
            if (entry.password.isEmpty())
                kept << entry.login;
            else
                made.push_back(entry);
        }
        const QByteArray csv = server::ClassRoster::csv(made).toUtf8();
        std::fwrite(csv.constData(), 1, std::size_t(csv.size()), out);
        std::fflush(out);
        writeLine(err, QStringLiteral("velmora: %1 new login(s) on the server %2.")
                               .arg(made.size())
                               .arg(server));
        if (!kept.isEmpty())
            writeLine(err, QStringLiteral("velmora: these players had a login already, left as "
                                          "it was (--reset-password gives a new password): %1")
                                   .arg(kept.join(QStringLiteral(", "))));
        return {};
    }
    case ServerOptions::Roster::RemovePlayer: {
        const server::Result<bool> removed = roster.removePlayer(options.rosterArgument);
        if (!removed)
            return failed(QStringLiteral("the login was not removed"), removed.error());
        writeLine(err, *removed ? QStringLiteral("velmora: the login of %1 was removed from the "
                                                 "server %2; the games sent stay.")
                                          .arg(options.rosterArgument, server)
                                : QStringLiteral("velmora: the server %2 has no login for %1; "
                                                 "nothing to remove.")
                                          .arg(options.rosterArgument, server));
        return {};
    }
    case ServerOptions::Roster::ResetPassword: {
        const auto entry = roster.resetPassword(options.rosterArgument);
        if (!entry)
            return failed(QStringLiteral("the password was not changed"), entry.error());
        const QByteArray csv = server::ClassRoster::csv({*entry}).toUtf8();
        std::fwrite(csv.constData(), 1, std::size_t(csv.size()), out);
        std::fflush(out);
        return {};
    }
    }
    return noCommand;
}

Result<RowSource> serverRowSource(const ServerOptions &options)
{
    Result<std::shared_ptr<server::ServerConnection>> connected = connectToServer(options);
    if (!connected)
        return connected.error();
    return RowSource([connection = std::move(*connected)](const RowSink &sink) -> Result<> {
        store::ExportRow row;
        const server::Result<> read = server::fetchServerGuesses(
                connection->database(),
                [&](const server::GameRecord &game, const server::GuessRecord &guess) {
                    row.game = game.game;
                    row.player = game.player;
                    row.started = game.started;
                    row.textIndex = game.textIndex;
                    row.passage = game.passage;
                    row.position = guess.position;
                    row.letter = guess.letter;
                    row.attempts = guess.attempts;
                    sink(row);
                });
        if (!read)
            return readFailed(*connection, read.error());
        return {};
    });
}

Result<store::ReportDocument> serverReportText(const ServerOptions &options)
{
    const auto connected = connectToServer(options);
    if (!connected)
        return connected.error();
    server::ServerConnection &connection = **connected;
    const server::Result<server::ServerCounts> read
            = server::fetchServerCounts(connection.database());
    if (!read)
        return readFailed(connection, read.error());
    const server::ServerCounts &counts = *read;
    // A text is known by its passage key, else (older rows) by its index.
    const auto textOf = [](const server::GameCounts &game) {
        return game.passage.isEmpty() ? QStringLiteral("#%1").arg(game.textIndex) : game.passage;
    };
    TextGroups byText;
    std::map<QString, std::vector<PressCounts>> byPlayer = counts.gamesByPlayer();
    std::map<QString, std::set<QString>> textsByPlayer;
    std::set<QString> allTexts;
    for (const server::GameCounts &game : counts.games) {
        byText.add(game.textIndex, game.counts);
        if (game.letters > 0) {
            textsByPlayer[game.player].insert(textOf(game));
            allTexts.insert(textOf(game));
        }
    }
    std::vector<ReportRow> rows = reportRowsByText(byText);
    rows[0].passages = allTexts.size();
    for (auto &[player, games] : byPlayer)
        rows.push_back({QStringLiteral("player %1").arg(player), std::move(games),
                        textsByPlayer[player].size()});
    return reportTable(QStringLiteral("Class server: %1, %2 players")
                               .arg(connection.url().redacted(), QString::number(byPlayer.size())),
                       rows);
}

Result<store::ReportDocument> serverMachineReportText(const ServerOptions &options,
                                                      const TrainedMachine &machine)
{
    const auto connected = connectToServer(options);
    if (!connected)
        return connected.error();
    server::ServerConnection &connection = **connected;
    const server::Result<std::vector<store::PlayedGame>> games
            = server::fetchServerPlayed(connection.database());
    if (!games)
        return readFailed(connection, games.error());
    return machineReportBody(*games, machine);
}

} // namespace velmora::app
