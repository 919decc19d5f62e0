// A class on one server: clients that record into their own local files
// and upload from worker threads, against a PostgreSQL 15 cluster that the
// test starts itself (tests/postgres). The server must end up with every
// guess once: with thirty clients at once, with the server stopped and
// started in the middle of play, and across runs of the program.
#include "postgrescluster.h"
#include "server_test_support.h"
#include "serverconnection.h"
#include "serverlink.h"
#include "serverschema.h"
#include "store.h"
#include "storerecords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

using namespace velmora;
using namespace velmora::server;
using velmora::testing::createPlayers;
using velmora::testing::PostgresCluster;
using velmora::testing::textLetter;
using velmora::testing::urlOf;

namespace {

const QString kPlayerPassword = QStringLiteral("class-secret");

// Plays `games` games of `letters` letters into the file at `path`, as one
// player's program would: a guess at a time, each committed before the
// next, the uploader told after each. Runs in its own thread (the store's
// connection belongs to it).
void play(const QString &path, const QString &player, int games, int letters, int seed,
          ServerLink *link, const std::function<void(int)> &afterGame = {})
{
    store::Store record(path);
    for (int g = 0; g < games; ++g) {
        store::GameStart game;
        game.player = player;
        game.textIndex = (seed + g) % 3;
        for (int position = 0; position < letters; ++position) {
            const int attempts = 1 + (position * 7 + g * 3 + seed) % 25;
            const auto recorded = record.recordGuess(
                    game, position, textLetter(game.textIndex, position), attempts);
            if (!recorded)
                qFatal("%s", qPrintable(recorded.message()));
            if (link)
                link->recordsAdded();
        }
        (void)record.setOutcome(game.id, g % 2 ? store::Outcome::Finished : store::Outcome::Reset);
        if (link)
            link->recordsAdded();
        if (afterGame)
            afterGame(g);
    }
}

// Every guess of a local file as "game|position|letter|attempts".
QStringList localLines(const QString &path)
{
    store::Store record(path, {store::Store::Mode::ReadOnly, 5000});
    QStringList lines;
    (void)record.forEachGuess([&](const store::ExportRow &row) {
        lines << QStringLiteral("%1|%2|%3|%4")
                         .arg(row.game.toString(QUuid::WithoutBraces))
                         .arg(row.position)
                         .arg(row.letter)
                         .arg(row.attempts);
    });
    return lines;
}

// The threads of this process.
qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
}

qint64 pendingIn(const QString &path)
{
    store::Store record(path);
    return record.pendingUploadCount().value_or(-1);
}

// The records of `factory`, with the uploader's tries counted in `tries`:
// each try that reaches the records reads the next batch.
class CountedRecords : public PendingRecords
{
public:
    CountedRecords(std::unique_ptr<PendingRecords> records, std::shared_ptr<std::atomic<int>> tries)
        : m_records(std::move(records)), m_tries(std::move(tries))
    { }
    static PendingRecordsFactory factory(PendingRecordsFactory factory,
                                         std::shared_ptr<std::atomic<int>> tries)
    {
        return [factory, tries]() -> std::unique_ptr<PendingRecords> {
            return std::make_unique<CountedRecords>(factory(), tries);
        };
    }

    server::Result<UploadBatch> next(int maxGuesses) override
    {
        ++*m_tries;
        return m_records->next(maxGuesses);
    }
    server::Result<> markUploaded(const UploadBatch &batch, const std::vector<RefusedGame> &refused,
                                  const QString &login) override
    {
        return m_records->markUploaded(batch, refused, login);
    }
    void setAside(const RefusedGame &game) override { m_records->setAside(game); }
    qint64 pendingGuesses() override { return m_records->pendingGuesses(); }

private:
    std::unique_ptr<PendingRecords> m_records;
    std::shared_ptr<std::atomic<int>> m_tries;
};

// How many games the clients of a test may play: after each game a client
// waits until the test allows one more, so that what the test does between
// two allowances (stop or start the server) falls between known games.
class GameGate
{
public:
    void allow(int games)
    {
        const std::lock_guard lock(m_mutex);
        m_allowed = games;
        m_changed.notify_all();
    }
    void allowAll() { allow(std::numeric_limits<int>::max()); }
    // Called by a client after each game.
    void played()
    {
        std::unique_lock lock(m_mutex);
        ++m_played;
        m_changed.wait(lock, [&] { return m_played < m_allowed; });
    }
    int gamesPlayed()
    {
        const std::lock_guard lock(m_mutex);
        return m_played;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_allowed = 0;
    int m_played = 0;
};

UploaderTiming quickTiming()
{
    UploaderTiming timing;
    timing.firstRetry = std::chrono::milliseconds(50);
    timing.longestRetry = std::chrono::milliseconds(400);
    timing.poll = std::chrono::milliseconds(200);
    timing.batchGuesses = 500;
    return timing;
}

} // namespace

class ServerClassTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void thirtyClientsAtOnce_data();
    void thirtyClientsAtOnce();
    void serverStoppedAndStartedDuringPlay();
    void pendingGuessesGoInALaterRun();
    void olderRecordIsMigratedWithEverythingPending();
    void betsOfTheRecordGoOnceAndAreMarkedSent();
    void malformedGameIsSetAsideForGood();
    void idleConnectionIsGivenBack();
    void stopBreaksOffAnUploadTheServerHolds();

private:
    // Each client logs in as a player of its own.
    QString playerUrl(int client = 0) const
    {
        return m_cluster.tcpUrl(QStringLiteral("player%1").arg(client), kPlayerPassword,
                                QStringLiteral("class"));
    }
    // The uploaders of `count` clients, each with a record of its own
    // (its path added to `paths`), started.
    std::vector<std::unique_ptr<ServerLink>>
    startClients(int count, QStringList &paths,
                 const std::function<void(const QString &)> &notices);
    QStringList serverLines();
    QString serverValue(const QString &sql)
    {
        return m_cluster.value(QStringLiteral("class"), sql);
    }
    // The server processes of a login, as the server lists them.
    int connectionsOf(const QString &login)
    {
        return m_cluster
                .value(QStringLiteral("postgres"),
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'")
                               .arg(login))
                .toInt();
    }

    PostgresCluster m_cluster;
    std::unique_ptr<QTemporaryDir> m_files;
};

std::vector<std::unique_ptr<ServerLink>>
ServerClassTest::startClients(int count, QStringList &paths,
                              const std::function<void(const QString &)> &notices)
{
    std::vector<std::unique_ptr<ServerLink>> links;
    for (int c = 0; c < count; ++c) {
        paths << m_files->filePath(QStringLiteral("client%1.sqlite").arg(c));
        links.push_back(std::make_unique<ServerLink>(
                urlOf(playerUrl(c)), StoreRecords::factory(paths.last()), quickTiming()));
        links.back()->setNoticeReporter(notices);
        links.back()->start();
    }
    return links;
}

QStringList ServerClassTest::serverLines()
{
    QString output;
    m_cluster.psql(QStringLiteral("class"),
                   QStringLiteral("SELECT game, position, letter, attempts FROM velmora.guesses"),
                   &output);
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

void ServerClassTest::initTestCase()
{
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
    QVERIFY(m_cluster.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE class")));
    QVERIFY(m_cluster.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE blank")));
    ServerConnection admin(
            urlOf(m_cluster.socketUrl(PostgresCluster::kAdmin, QStringLiteral("class"))));
    QVERIFY(admin.openWithoutCheck());
    QCOMPARE(initServerSchema(admin.database()).message(), QString());
    QStringList players;
    for (int c = 0; c < 30; ++c)
        players << QStringLiteral("player%1").arg(c);
    QVERIFY2(createPlayers(m_cluster, QStringLiteral("class"), players, kPlayerPassword),
             qPrintable(m_cluster.error()));
}

void ServerClassTest::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cluster.start());
    m_cluster.psql(
            QStringLiteral("class"),
            QStringLiteral(
                    "TRUNCATE velmora.bets, velmora.guesses, velmora.game_ends, velmora.games"));
}

void ServerClassTest::thirtyClientsAtOnce_data()
{
    // max_connections: 0 for the server as made; 15 leaves 12 for the 30
    // clients (3 are kept for superusers), who get in by turns.
    QTest::addColumn<int>("maxConnections");
    QTest::newRow("a server with room for all") << 0;
    QTest::newRow("a server with room for 12") << 15;
}

void ServerClassTest::thirtyClientsAtOnce()
{
    QFETCH(int, maxConnections);
    const auto restartWith = [&](const QString &setting) {
        return m_cluster.psql(QStringLiteral("postgres"), setting) && m_cluster.stop()
               && m_cluster.start();
    };
    if (maxConnections > 0)
        QVERIFY2(restartWith(QStringLiteral("ALTER SYSTEM SET max_connections = %1")
                                     .arg(maxConnections)),
                 qPrintable(m_cluster.error()));
    const auto restore = qScopeGuard([&] {
        if (maxConnections > 0)
            restartWith(QStringLiteral("ALTER SYSTEM RESET max_connections"));
    });
    constexpr int kClients = 30;
    constexpr int kGames = 50;
    constexpr int kLettersPerGame = 24;
    QStringList paths;
    const std::vector<std::unique_ptr<ServerLink>> links = startClients(
            kClients, paths, [](const QString &line) { qWarning("%s", qPrintable(line)); });
    std::atomic<int> finished = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            play(paths[c], QStringLiteral("μαθητής %1").arg(c), kGames, kLettersPerGame, c,
                 links[std::size_t(c)].get());
            ++finished;
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), kClients, 300000);
    for (std::thread &client : clients)
        client.join();
    for (int c = 0; c < kClients; ++c)
        QTRY_COMPARE_WITH_TIMEOUT(links[std::size_t(c)]->status().pendingGuesses, qint64(0),
                                  120000);
    for (auto &link : links)
        QVERIFY(link->stop());

    QStringList expected;
    for (const QString &path : paths) {
        expected << localLines(path);
        QCOMPARE(pendingIn(path), qint64(0));
    }
    expected.sort();
    QCOMPARE(expected.size(), qsizetype(kClients * kGames * kLettersPerGame));
    QCOMPARE(serverLines(), expected);
    QCOMPARE(serverValue(QStringLiteral("SELECT count(*) FROM velmora.games")),
             QString::number(kClients * kGames));
    QCOMPARE(serverValue(QStringLiteral("SELECT count(DISTINCT player) FROM velmora.games")),
             QString::number(kClients));
    QCOMPARE(serverValue(QStringLiteral("SELECT count(*) FROM velmora.game_ends WHERE outcome = "
                                        "'finished'")),
             QString::number(kClients * kGames / 2));
}

void ServerClassTest::serverStoppedAndStartedDuringPlay()
{
    constexpr int kClients = 4;
    QStringList paths;
    const std::vector<std::unique_ptr<ServerLink>> links
            = startClients(kClients, paths, [](const QString &) {});
    // The clients play on through a stop, an immediate (crash-like) stop
    // and two starts of the server, made by the test's own thread: a number
    // of games is played in each of these states.
    GameGate gate;
    gate.allow(20);
    std::atomic<int> finished = 0;
    std::vector<std::thread> clients;
    // A failed step lets the clients play to the end, so that they can be
    // joined.
    const auto joinClients = qScopeGuard([&] {
        gate.allowAll();
        for (std::thread &client : clients)
            if (client.joinable())
                client.join();
    });
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            play(paths[c], QStringLiteral("p%1").arg(c), 40, 30, c, links[std::size_t(c)].get(),
                 [&](int) { gate.played(); });
            ++finished;
        });
    }
    QTRY_VERIFY_WITH_TIMEOUT(gate.gamesPlayed() >= 20, 60000);
    QVERIFY(m_cluster.stop());
    gate.allow(60);
    QTRY_VERIFY_WITH_TIMEOUT(gate.gamesPlayed() >= 60, 60000);
    for (auto &link : links)
        QTRY_COMPARE_WITH_TIMEOUT(link->status().state, ServerState::Unreachable, 30000);
    QVERIFY(m_cluster.start());
    gate.allow(100);
    QTRY_VERIFY_WITH_TIMEOUT(gate.gamesPlayed() >= 100, 60000);
    for (auto &link : links)
        QTRY_COMPARE_WITH_TIMEOUT(link->status().state, ServerState::Reachable, 30000);
    QVERIFY(m_cluster.stop(true));
    gate.allow(130);
    QTRY_VERIFY_WITH_TIMEOUT(gate.gamesPlayed() >= 130, 60000);
    // Every client has found the server gone before it comes back.
    for (auto &link : links)
        QTRY_COMPARE_WITH_TIMEOUT(link->status().state, ServerState::Unreachable, 30000);
    QVERIFY(m_cluster.start());
    gate.allowAll();
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), kClients, 120000);
    for (std::thread &client : clients)
        client.join();
    for (auto &link : links)
        QTRY_COMPARE_WITH_TIMEOUT(link->status().pendingGuesses, qint64(0), 120000);
    for (auto &link : links)
        QVERIFY(link->stop());

    QStringList expected;
    for (const QString &path : paths)
        expected << localLines(path);
    expected.sort();
    QCOMPARE(expected.size(), qsizetype(kClients * 40 * 30));
    QCOMPARE(serverLines(), expected);
}

void ServerClassTest::pendingGuessesGoInALaterRun()
{
    const QString path = m_files->filePath(QStringLiteral("later.sqlite"));
    // First run: the server is down the whole time.
    QVERIFY(m_cluster.stop());
    {
        ServerLink link(urlOf(playerUrl()), StoreRecords::factory(path), quickTiming());
        link.setNoticeReporter([](const QString &) {});
        link.start();
        std::thread client([&] { play(path, QStringLiteral("later"), 5, 20, 1, &link); });
        client.join();
        QTRY_COMPARE_WITH_TIMEOUT(link.status().state, ServerState::Unreachable, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(link.status().pendingGuesses, qint64(100), 30000);
        QVERIFY(link.stop());
    }
    QCOMPARE(pendingIn(path), qint64(100));
    // Second run: nothing new is played; what waited goes.
    QVERIFY(m_cluster.start());
    ServerLink link(urlOf(playerUrl()), StoreRecords::factory(path), quickTiming());
    link.start();
    QTRY_COMPARE_WITH_TIMEOUT(link.status().state, ServerState::Reachable, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(link.status().pendingGuesses, qint64(0), 30000);
    QVERIFY(link.stop());
    QStringList expected = localLines(path);
    expected.sort();
    QCOMPARE(serverLines(), expected);
    QCOMPARE(serverValue(QStringLiteral("SELECT string_agg(outcome, ',' ORDER BY outcome) FROM "
                                        "velmora.game_ends")),
             QStringLiteral("finished,finished,reset,reset,reset"));
}

void ServerClassTest::olderRecordIsMigratedWithEverythingPending()
{
    // A record written before uploads existed: the same file with the
    // upload columns taken away and the version set back.
    const QString path = m_files->filePath(QStringLiteral("old.sqlite"));
    play(path, QStringLiteral("old"), 2, 12, 3, nullptr);
    {
        QSqlDatabase raw
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(path);
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        for (const char *sql :
             {"DROP INDEX games_upload_pending", "ALTER TABLE games DROP COLUMN uploaded_through",
              "ALTER TABLE games DROP COLUMN uploaded_outcome",
              "ALTER TABLE games DROP COLUMN upload_refused",
              "ALTER TABLE games DROP COLUMN uploaded_by", "DROP TABLE bets",
              "DROP TABLE bet_games", "PRAGMA user_version = 2"})
            QVERIFY2(query.exec(QLatin1String(sql)), qPrintable(query.lastError().text()));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    QCOMPARE(pendingIn(path), qint64(24));

    ServerLink link(urlOf(playerUrl()), StoreRecords::factory(path), quickTiming());
    link.start();
    QTRY_COMPARE_WITH_TIMEOUT(link.status().pendingGuesses, qint64(0), 30000);
    QVERIFY(link.stop());
    QStringList expected = localLines(path);
    expected.sort();
    QCOMPARE(serverLines(), expected);
}

void ServerClassTest::betsOfTheRecordGoOnceAndAreMarkedSent()
{
    // A record with a guessing game and two betting games, one of a built-in
    // text that was reset, one of a passage still open; batches smaller than
    // a game, so that games are marked sent in parts.
    const QString path = m_files->filePath(QStringLiteral("bets.sqlite"));
    play(path, QStringLiteral("nikos"), 1, 6, 4, nullptr);
    const std::u32string passage = U"ΤΟ ΦΩΣ ΤΗΣ ΑΥΓΗΣ.";
    QStringList expected;
    {
        store::Store record(path);
        store::GameStart text;
        text.player = QStringLiteral("nikos");
        text.textIndex = 1;
        store::GameStart own;
        own.player = QStringLiteral("nikos");
        own.textIndex = -1;
        own.text = passage;
        own.passageSet = QStringLiteral("mine.txt");
        for (const auto &[game, letters] : {std::pair{&text, 12}, std::pair{&own, 5}}) {
            for (int position = 0; position < letters; ++position) {
                const QString letter = game->text.empty()
                                               ? textLetter(1, position)
                                               : QString::fromStdU32String(
                                                       passage.substr(std::size_t(position), 1));
                Chips chips{};
                for (std::size_t symbol = 0; symbol < chips.size(); ++symbol)
                    chips[symbol] = std::int32_t((symbol * 11 + std::size_t(position)) % 100);
                QVERIFY(record.recordBet(*game, position, letter, chips));
            }
        }
        QVERIFY(record.setBetOutcome(text.id, store::Outcome::Reset));
        QVERIFY(record.forEachBet([&](const store::BetRow &row) {
            QStringList chips;
            for (std::int32_t c : row.chips)
                chips << QString::number(c);
            expected << QStringLiteral("%1|%2|%3|{%4}")
                                .arg(row.game.toString(QUuid::WithoutBraces))
                                .arg(row.position)
                                .arg(row.letter, chips.join(u','));
        }));
    }
    expected.sort();
    QCOMPARE(expected.size(), qsizetype(17));
    QCOMPARE(pendingIn(path), qint64(6 + 17));

    UploaderTiming timing = quickTiming();
    timing.batchGuesses = 7;
    ServerLink link(urlOf(playerUrl()), StoreRecords::factory(path), timing);
    link.start();
    QTRY_COMPARE_WITH_TIMEOUT(link.status().pendingGuesses, qint64(0), 30000);
    QVERIFY(link.stop());
    QVERIFY(link.status().refused.empty());
    QString output;
    QVERIFY(m_cluster.psql(QStringLiteral("class"),
                           QStringLiteral("SELECT game, position, letter, chips FROM velmora.bets"),
                           &output));
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    QCOMPARE(lines, expected);
    QCOMPARE(serverLines().size(), qsizetype(6));
    QCOMPARE(serverValue(QStringLiteral("SELECT string_agg(k, ',' ORDER BY k) FROM (SELECT"
                                        " g.betting::text || ':' || coalesce(e.outcome, '-') AS k"
                                        " FROM velmora.games g LEFT JOIN velmora.game_ends e"
                                        " ON e.game = g.game) s")),
             QStringLiteral("false:reset,true:-,true:reset"));

    // The next run finds nothing to send.
    StoreRecords again(path);
    const server::Result<UploadBatch> next = again.next(100);
    QVERIFY2(next, qPrintable(next.message()));
    QVERIFY(next->isEmpty());
}

void ServerClassTest::malformedGameIsSetAsideForGood()
{
    // A damaged record: a NUL in a letter of the middle game. The games
    // before and after it arrive; it stays, said once, and later runs do not
    // offer it again.
    const QString path = m_files->filePath(QStringLiteral("damaged.sqlite"));
    store::GameStart damaged;
    {
        store::Store record(path);
        for (int g = 0; g < 3; ++g) {
            store::GameStart game;
            game.player = QStringLiteral("p");
            for (int position = 0; position < 4; ++position) {
                const QString letter = g == 1 && position == 2
                                               ? QString(QChar(0))
                                               : textLetter(game.textIndex, position);
                QVERIFY(record.recordGuess(game, position, letter, 2));
            }
            if (g == 1)
                damaged = game;
        }
    }
    for (int run = 0; run < 2; ++run) {
        const auto tries = std::make_shared<std::atomic<int>>(0);
        ServerLink link(urlOf(playerUrl()),
                        CountedRecords::factory(StoreRecords::factory(path), tries), quickTiming());
        QStringList notices;
        link.setNoticeReporter([&](const QString &line) { notices << line; });
        link.start();
        QTRY_COMPARE_WITH_TIMEOUT(link.status().pendingGuesses, qint64(0), 20000);
        // Three more tries at the records, none of which offers the
        // damaged game again.
        const int triedBefore = *tries;
        QTRY_VERIFY_WITH_TIMEOUT(*tries >= triedBefore + 3, 20000);
        QVERIFY(link.stop());
        const QStringList said = notices.filter(damaged.id.toString(QUuid::WithoutBraces));
        QCOMPARE(said.size(), qsizetype(run == 0 ? 1 : 0));
        if (run == 0)
            QVERIFY2(said.first().contains(QStringLiteral("malformed")), qPrintable(said.first()));
    }
    QCOMPARE(serverValue(QStringLiteral("SELECT count(*) FROM velmora.guesses")),
             QStringLiteral("8"));
    store::Store record(path, {store::Store::Mode::ReadOnly, 5000});
    const auto aside = record.setAsideUploads();
    QVERIFY(aside);
    QCOMPARE(aside->size(), std::size_t(1));
    QCOMPARE(aside->front().game, damaged.id);
    QCOMPARE(aside->front().reason, QStringLiteral("malformed"));

    // The record keeps which login sent each game: the server's login,
    // whatever name the record holds.
    {
        QSqlDatabase raw
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sent-by"));
        raw.setDatabaseName(path);
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        QVERIFY(query.exec(QStringLiteral("SELECT group_concat(coalesce(uploaded_by, '-'), ',')"
                                          " FROM (SELECT uploaded_by FROM games ORDER BY id)")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("player0,-,player0"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sent-by"));
}

void ServerClassTest::idleConnectionIsGivenBack()
{
    const QString path = m_files->filePath(QStringLiteral("idle.sqlite"));
    UploaderTiming timing = quickTiming();
    timing.idleClose = std::chrono::milliseconds(300);
    ServerLink link(urlOf(playerUrl(1)), StoreRecords::factory(path), timing);
    link.setNoticeReporter([](const QString &line) { qWarning("%s", qPrintable(line)); });
    int countsRead = 0;
    connect(&link, &ServerLink::countsReady, this, [&] { ++countsRead; });
    link.start();
    // While it plays, sends and reads the class's counts, the program holds
    // no more than the two connections its login is allowed. Each game waits
    // until the uploader has sent it, so that play and upload interleave.
    std::mutex sentMutex;
    std::condition_variable sentChanged;
    qint64 sent = 0;
    connect(&link, &ServerLink::statusChanged, this, [&](const server::ServerStatus &status) {
        const std::lock_guard lock(sentMutex);
        sent = std::max(sent, status.sentGuesses);
        sentChanged.notify_all();
    });
    std::atomic<bool> played = false;
    std::thread client([&] {
        play(path, QStringLiteral("idle"), 6, 20, 4, &link, [&](int game) {
            std::unique_lock lock(sentMutex);
            sentChanged.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return sent >= (game + 1) * 20; });
        });
        played = true;
    });
    int most = 0;
    while (!played) {
        link.refreshCounts();
        most = std::max(most, connectionsOf(QStringLiteral("player1")));
        QCoreApplication::processEvents();
    }
    client.join();
    QVERIFY2(most <= 2, qPrintable(QString::number(most)));
    QTRY_COMPARE_WITH_TIMEOUT(link.status().pendingGuesses, qint64(0), 30000);
    QVERIFY(countsRead > 0);

    // Nothing to do: the connection is given back, and the server's
    // process for it ends.
    QTRY_VERIFY_WITH_TIMEOUT(!link.status().connected, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(connectionsOf(QStringLiteral("player1")), 0, 20000);
    // Opened again on demand: the counts, then new letters.
    const int before = countsRead;
    link.refreshCounts();
    QTRY_VERIFY_WITH_TIMEOUT(countsRead > before, 20000);
    std::thread later([&] { play(path, QStringLiteral("idle"), 1, 10, 5, &link); });
    later.join();
    QTRY_COMPARE_WITH_TIMEOUT(link.status().pendingGuesses, qint64(0), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(connectionsOf(QStringLiteral("player1")), 0, 20000);
    QVERIFY(link.stop());
    QStringList expected = localLines(path);
    expected.sort();
    QCOMPARE(expected.size(), qsizetype(6 * 20 + 10));
    QCOMPARE(serverLines(), expected);
}

void ServerClassTest::stopBreaksOffAnUploadTheServerHolds()
{
    // The teacher's open transaction holds the class's tables: an upload
    // waits for them (up to the upload's own lock timeout, 2 s).
    ServerConnection holder(
            urlOf(m_cluster.socketUrl(PostgresCluster::kAdmin, QStringLiteral("class"))));
    QVERIFY(holder.openWithoutCheck());
    QSqlQuery hold(holder.database());
    QVERIFY(holder.database().transaction());
    QVERIFY2(hold.exec(QStringLiteral("LOCK TABLE velmora.games, velmora.guesses, "
                                      "velmora.game_ends IN ACCESS EXCLUSIVE MODE")),
             qPrintable(hold.lastError().text()));

    const QString path = m_files->filePath(QStringLiteral("held.sqlite"));
    play(path, QStringLiteral("held"), 1, 20, 6, nullptr);
    UploaderTiming timing = quickTiming();
    timing.stopWait = std::chrono::milliseconds(100);
    QStringList notices;
    const qsizetype threadsBefore = threadCount();
    {
        ServerLink link(urlOf(playerUrl(2)), StoreRecords::factory(path), timing);
        link.setNoticeReporter([&](const QString &line) { notices << line; });
        link.start();
        const QString waiting
                = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename "
                                 "= 'player2' AND wait_event_type = 'Lock'");
        QTRY_COMPARE_WITH_TIMEOUT(m_cluster.value(QStringLiteral("postgres"), waiting),
                                  QStringLiteral("1"), 20000);
        // Closing now breaks the upload off rather than wait for it: well
        // within the upload's own 2 s, and the thread is joined.
        QElapsedTimer stopping;
        stopping.start();
        QVERIFY(!link.stop());
        QVERIFY2(stopping.elapsed() < 1500, qPrintable(QString::number(stopping.elapsed())));
        // Joined, not left running.
        QCOMPARE(threadCount(), threadsBefore);
    }
    QCOMPARE(notices.filter(QStringLiteral("did not answer in time")).size(), qsizetype(1));
    // The server notices that the program has gone and ends the upload
    // (and its process) without waiting for the tables.
    QTRY_COMPARE_WITH_TIMEOUT(connectionsOf(QStringLiteral("player2")), 0, 20000);
    QVERIFY(holder.database().rollback());
    // Nothing was lost: all 20 letters wait here, none reached the server,
    // and the next run sends them.
    QCOMPARE(pendingIn(path), qint64(20));
    QCOMPARE(serverValue(QStringLiteral("SELECT count(*) FROM velmora.guesses")),
             QStringLiteral("0"));
    ServerLink link(urlOf(playerUrl(2)), StoreRecords::factory(path), quickTiming());
    link.start();
    QTRY_COMPARE_WITH_TIMEOUT(link.status().pendingGuesses, qint64(0), 30000);
    QVERIFY(link.stop());
    QStringList expected = localLines(path);
    expected.sort();
    QCOMPARE(serverLines(), expected);
}

QTEST_GUILESS_MAIN(ServerClassTest)
#include "server_class_test.moc"
