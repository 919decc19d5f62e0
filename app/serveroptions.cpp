#include "serveroptions.h"
#include "options.h"
#include "recorder.h"
#include "serverconnection.h"
#include "servercounts.h"
#include "serverlink.h"
#include "serverschema.h"
#include "serversetting.h"
#include "serverurl.h"
#include "storerecords.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlError>

#include <map>
#include <memory>

namespace velmora::app {

namespace {

const QString kServerOption = QStringLiteral("database-server");
const QString kInitOption = QStringLiteral("init-server");
const QString kLocalOption = QStringLiteral("local");

void writeLine(std::FILE *file, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
    std::fflush(file);
}

// A connection to the configured server that is set up and lets this login
// in, or null with *error set.
std::shared_ptr<server::ServerConnection> connectToServer(const ServerOptions &options,
                                                          QString *error)
{
    const auto url = server::ServerUrl::parse(options.url, error);
    if (!url) {
        *error += QStringLiteral(" (from %1)").arg(options.origin);
        return nullptr;
    }
    auto connection = std::make_shared<server::ServerConnection>(*url);
    const server::ServerState state = connection->open();
    if (state == server::ServerState::Reachable)
        return connection;
    *error = QStringLiteral("the server %1 is %2: %3; --local reads this machine's record instead")
                     .arg(url->redacted(), server::describe(state), connection->message());
    return nullptr;
}

} // namespace

QList<QCommandLineOption> serverCommandLineOptions()
{
    return {
            QCommandLineOption(
                    kServerOption,
                    QStringLiteral("Also send every guess to the shared PostgreSQL server "
                                   "<url> (postgresql://user@host:port/dbname?sslmode=...; "
                                   "default: $VELMORA_SERVER, else server/url in the "
                                   "configuration files)."),
                    QStringLiteral("url")),
            QCommandLineOption(
                    kInitOption,
                    QStringLiteral("Create the shared server's tables at <url>, with the "
                                   "rights of its owner, and exit."),
                    QStringLiteral("url")),
            QCommandLineOption(kLocalOption,
                               QStringLiteral("Report and export this machine's record even when a "
                                              "server is configured.")),
    };
}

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
    if (parser.isSet(kServerOption) && parser.value(kServerOption).trimmed().isEmpty())
        options.error = QStringLiteral("--database-server needs the server's URL.");
    const std::unique_ptr<QSettings> settings = server::openServerSettings();
    if (const auto found
        = server::findServerSetting(parser.value(kServerOption), environment, *settings)) {
        options.url = found->url;
        options.origin = found->origin;
    }
    // A URL typed on the command line must be right; one from the
    // environment or a file is checked when it is used, so that a wrong
    // lab setting does not stop anyone playing.
    QString error;
    if (parser.isSet(kServerOption) && options.error.isEmpty()
        && !server::ServerUrl::parse(options.url, &error))
        options.error = error;
    return options;
}

std::unique_ptr<server::ServerLink> startServerLink(const Options &options,
                                                    store::Recorder *recorder)
{
    if (options.server.url.isEmpty())
        return nullptr;
    QString error;
    const auto url = server::ServerUrl::parse(options.server.url, &error);
    if (!url) {
        writeLine(stderr, QStringLiteral("velmora: %1 (from %2) Play goes on without the server.")
                                  .arg(error, options.server.origin));
        return nullptr;
    }
    if (!recorder) {
        writeLine(stderr, QStringLiteral("velmora: nothing is recorded, so nothing is sent to the "
                                         "server %1.")
                                  .arg(url->redacted()));
        return nullptr;
    }
    auto link = std::make_unique<server::ServerLink>(
            *url, server::StoreRecords::factory(options.database));
    QObject::connect(recorder, &store::Recorder::guessRecorded, link.get(),
                     &server::ServerLink::recordsAdded);
    link->start();
    return link;
}

int runInitServer(const QString &text, std::FILE *out, std::FILE *err)
{
    QString error;
    const auto url = server::ServerUrl::parse(text, &error);
    if (!url) {
        writeLine(err, QStringLiteral("velmora: ") + error);
        return 2;
    }
    server::ServerConnection connection(*url);
    if (!connection.openWithoutCheck()) {
        writeLine(err, QStringLiteral("velmora: cannot log in to %1: %2")
                               .arg(url->redacted(), connection.message()));
        return 1;
    }
    error = connection.url().scrub(server::initServerSchema(connection.database()));
    if (!error.isEmpty()) {
        writeLine(err, QStringLiteral("velmora: the server %1 was not set up: %2")
                               .arg(url->redacted(), error));
        return 1;
    }
    writeLine(out, QStringLiteral("The server %1 is set up (tables of version %2 in the schema "
                                  "\"%3\"). Make the players' logins with --add-players.")
                           .arg(url->redacted(), QString::number(server::schema::kVersion),
                                server::schema::kName));
    return 0;
}

RowSource serverRowSource(const ServerOptions &options, QString *error)
{
    std::shared_ptr<server::ServerConnection> connection = connectToServer(options, error);
    if (!connection)
        return nullptr;
    return [connection](const RowSink &sink, QString *failure) {
        QSqlError sqlError;
        store::ExportRow row;
        const bool read = server::fetchServerGuesses(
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
                },
                &sqlError);
        if (!read)
            *failure = QStringLiteral("reading from the server failed: %1")
                               .arg(connection->errorText(sqlError));
        return read;
    };
}

QString serverReportText(const ServerOptions &options, QString *error)
{
    const auto connection = connectToServer(options, error);
    if (!connection)
        return {};
    server::ServerCounts counts;
    QSqlError sqlError;
    if (!server::fetchServerCounts(connection->database(), &counts, &sqlError)) {
        *error = QStringLiteral("reading from the server failed: %1")
                         .arg(connection->errorText(sqlError));
        return {};
    }
    std::vector<std::pair<int, PressCounts>> byText;
    std::map<QString, std::vector<PressCounts>> byPlayer;
    for (const server::GameCounts &game : counts.games) {
        byText.emplace_back(game.textIndex, game.counts);
        byPlayer[game.player].push_back(game.counts);
    }
    std::vector<ReportRow> rows = reportRowsByText(byText);
    for (auto &[player, games] : byPlayer)
        rows.push_back({QStringLiteral("player %1").arg(player), std::move(games)});
    return reportTable(QStringLiteral("Class server: %1, %2 players")
                               .arg(connection->url().redacted())
                               .arg(byPlayer.size()),
                       rows);
}

} // namespace velmora::app
