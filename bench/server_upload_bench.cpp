// How fast a backlog reaches the shared server: 10,000 games of 120 letters
// recorded on this machine while the server was away, uploaded by the
// program's uploader (from the local record, in its worker thread, marking
// what the server confirmed), against the floor of loading the same rows
// with COPY through psql into the same server. Both in one run, on a
// throw-away PostgreSQL 15 cluster that the benchmark starts itself.
//
//   server_upload_bench [GAMES] [LETTERS]
//
// Prints both times and their ratio; exits 1 when the upload takes more
// than three times the COPY.
#include "classroster.h"
#include "postgrescluster.h"
#include "serverconnection.h"
#include "serverlink.h"
#include "serverschema.h"
#include "store.h"
#include "storerecords.h"
#include "velmora/texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace velmora;
using velmora::testing::PostgresCluster;

namespace {

constexpr double kGoal = 3.0;

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "server_upload_bench: %s\n", qPrintable(message));
    std::exit(2);
}

// The backlog: a record made by the store, then filled in one transaction
// (a real record gets one transaction per guess, which would only slow the
// set-up). Also writes the same rows as CSV for COPY.
void makeBacklog(const QString &path, const QString &csvFolder, int games, int letters)
{
    {
        store::Store record(path);
        if (const auto opened = record.open(); !opened)
            die(opened.message());
    }
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    raw.setDatabaseName(path);
    if (!raw.open())
        die(raw.lastError().text());
    QSqlQuery query(raw);
    query.exec(QStringLiteral("BEGIN"));
    QSqlQuery game(raw);
    game.prepare(QStringLiteral("INSERT INTO games (id, uuid, player, started, text_index, outcome)"
                                " VALUES (?, ?, ?, ?, ?, 'finished')"));
    QSqlQuery guess(raw);
    guess.prepare(QStringLiteral("INSERT INTO guesses (game, position, letter, attempts)"
                                 " VALUES (?, ?, ?, ?)"));
    QFile gamesCsv(csvFolder + QStringLiteral("/games.csv"));
    QFile endsCsv(csvFolder + QStringLiteral("/ends.csv"));
    QFile guessesCsv(csvFolder + QStringLiteral("/guesses.csv"));
    if (!gamesCsv.open(QIODevice::WriteOnly) || !endsCsv.open(QIODevice::WriteOnly)
        || !guessesCsv.open(QIODevice::WriteOnly))
        die(QStringLiteral("cannot write the CSV files"));
    const QDateTime start(QDate(2025, 9, 1), QTime(8, 0), Qt::UTC);
    for (int g = 0; g < games; ++g) {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString player = QStringLiteral("μαθητής %1").arg(g % 30);
        const QString started = start.addSecs(g * 60).toString(Qt::ISODateWithMs);
        game.bindValue(0, g + 1);
        game.bindValue(1, uuid);
        game.bindValue(2, player);
        game.bindValue(3, started);
        game.bindValue(4, g % 3);
        if (!game.exec())
            die(game.lastError().text());
        gamesCsv.write(
                QStringLiteral("%1,\"%2\",%3,%4\n").arg(uuid, player, started).arg(g % 3).toUtf8());
        endsCsv.write(QStringLiteral("%1,finished\n").arg(uuid).toUtf8());
        QByteArray lines;
        for (int p = 0; p < letters; ++p) {
            // The text's own letter: the server takes no other.
            const QString letter
                    = QString::fromStdU32String(fullText(g % 3).substr(std::size_t(p), 1));
            const int attempts = 1 + (p * 7 + g) % 25;
            guess.bindValue(0, g + 1);
            guess.bindValue(1, p);
            guess.bindValue(2, letter);
            guess.bindValue(3, attempts);
            if (!guess.exec())
                die(guess.lastError().text());
            lines += QStringLiteral("%1,%2,\"%3\",%4\n")
                             .arg(uuid)
                             .arg(p)
                             .arg(letter)
                             .arg(attempts)
                             .toUtf8();
        }
        guessesCsv.write(lines);
    }
    query.exec(QStringLiteral("COMMIT"));
    raw.close();
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

void initDatabase(PostgresCluster &cluster, const QString &name)
{
    if (!cluster.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name)))
        die(cluster.error());
    server::ServerConnection admin(
            *server::ServerUrl::parse(cluster.socketUrl(PostgresCluster::kAdmin, name)));
    if (const server::Result<> loggedIn = admin.openWithoutCheck(); !loggedIn)
        die(loggedIn.message());
    const server::Result<> init = server::initServerSchema(admin.database());
    if (!init)
        die(init.message());
    // A whole class's backlog from one login: more games than the day's
    // limit of one player, which the owner raises for it.
    if (!cluster.psql(name, QStringLiteral("UPDATE velmora.settings SET value = 1000000"
                                           " WHERE name = 'games_per_day'")))
        die(cluster.error());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int games = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int letters = argc > 2 ? std::atoi(argv[2]) : 120;

    PostgresCluster cluster;
    if (!cluster.start())
        die(cluster.error());
    initDatabase(cluster, QStringLiteral("upload"));
    initDatabase(cluster, QStringLiteral("copied"));

    QTemporaryDir folder;
    // The server's user reads the CSV files through psql's \copy, which
    // runs as this process: no rights to hand over.
    const QString record = folder.filePath(QStringLiteral("backlog.sqlite"));
    std::printf("Making a backlog of %d games of %d letters...\n", games, letters);
    std::fflush(stdout);
    makeBacklog(record, folder.path(), games, letters);

    // The upload, as the program does it, with a player's login (the
    // server takes letters from its players only).
    {
        server::ServerConnection admin(*server::ServerUrl::parse(
                cluster.socketUrl(PostgresCluster::kAdmin, QStringLiteral("upload"))));
        if (const server::Result<> loggedIn = admin.openWithoutCheck(); !loggedIn)
            die(loggedIn.message());
        server::ClassRoster roster(admin.database());
        const auto added = roster.addPlayers({QStringLiteral("bench")});
        if (!added)
            die(added.message());
    }
    server::ServerLink link(*server::ServerUrl::parse(cluster.socketUrl(QStringLiteral("bench"),
                                                                        QStringLiteral("upload"))),
                            server::StoreRecords::factory(record));
    link.setNoticeReporter(
            [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    QElapsedTimer uploadTimer;
    bool done = false;
    QObject::connect(&link, &server::ServerLink::statusChanged, &app,
                     [&](const server::ServerStatus &status) {
                         // A server that takes nothing would keep the run
                         // waiting for ever.
                         if (status.state != server::ServerState::Reachable
                             && status.state != server::ServerState::Connecting)
                             die(QStringLiteral("the upload stopped: %1 %2")
                                         .arg(server::describe(status.state), status.message));
                         if (status.pendingGuesses == 0 && status.sentGuesses > 0 && !done) {
                             done = true;
                             app.quit();
                         }
                     });
    uploadTimer.start();
    link.start();
    app.exec();
    const double uploadSeconds = uploadTimer.nsecsElapsed() / 1e9;
    link.stop();

    // The floor: COPY of the same rows through psql.
    QElapsedTimer copyTimer;
    copyTimer.start();
    const auto copy = [&](const QString &table, const QString &file) {
        return QStringLiteral("\\copy velmora.%1 FROM '%2' WITH (FORMAT csv)")
                .arg(table, folder.filePath(file));
    };
    if (!cluster.psql(
                QStringLiteral("copied"), {}, nullptr,
                {QStringLiteral("-c"),
                 copy(QStringLiteral("games (game, player, started, text_index)"),
                      QStringLiteral("games.csv")),
                 QStringLiteral("-c"),
                 copy(QStringLiteral("game_ends (game, outcome)"), QStringLiteral("ends.csv")),
                 QStringLiteral("-c"),
                 copy(QStringLiteral("guesses (game, position, letter, attempts)"),
                      QStringLiteral("guesses.csv"))}))
        die(cluster.error());
    const double copySeconds = copyTimer.nsecsElapsed() / 1e9;

    const QString uploaded = cluster.value(QStringLiteral("upload"),
                                           QStringLiteral("SELECT count(*) FROM velmora.guesses"));
    const QString copied = cluster.value(QStringLiteral("copied"),
                                         QStringLiteral("SELECT count(*) FROM velmora.guesses"));
    const qint64 expected = qint64(games) * letters;
    if (uploaded.toLongLong() != expected || copied.toLongLong() != expected)
        die(QStringLiteral("rows: uploaded %1, copied %2, expected %3")
                    .arg(uploaded, copied)
                    .arg(expected));
    store::Store check(record);
    const qint64 pending = check.pendingUploadCount().value_or(-1);

    const double ratio = uploadSeconds / copySeconds;
    std::printf("guesses            %lld\n", static_cast<long long>(expected));
    std::printf("upload (velmora)   %.2f s\n", uploadSeconds);
    std::printf("COPY through psql  %.2f s\n", copySeconds);
    std::printf("ratio              %.2f (goal: at most %.1f) %s\n", ratio, kGoal,
                ratio <= kGoal ? "met" : "MISSED");
    std::printf("still pending here %lld\n", static_cast<long long>(pending));
    return ratio <= kGoal && pending == 0 ? 0 : 1;
}
