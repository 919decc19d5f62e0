// The shared server for real: a PostgreSQL 15 cluster made and started by
// the test in a temporary folder (tests/postgres), set up by the program,
// with the players' role of the README, uploads that never duplicate, the
// uploader through refusals and a server that goes away and comes back.
#include "batchsender.h"
#include "postgrescluster.h"
#include "server_memory_records.h"
#include "server_test_support.h"
#include "serverconnection.h"
#include "servercounts.h"
#include "serverlink.h"
#include "serverplayed.h"
#include "serverschema.h"
#include "serverurl.h"
#include "store.h"
#include "storerecords.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora::server;
using velmora::testing::createPlayers;
using velmora::testing::MemoryRecords;
using velmora::testing::PostgresCluster;
using velmora::testing::textLetter;
using velmora::testing::urlOf;

namespace {

const QString kOwnerPassword = QStringLiteral("owner-secret");
const QString kPlayerPassword = QStringLiteral("player-secret");

// A game of `letters` solved letters with attempts that follow from the
// seed, added to the records.
QUuid addGame(MemoryRecords &records, const QString &player, int letters, int seed)
{
    GameRecord game;
    game.game = QUuid::createUuid();
    game.player = player;
    game.started = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).addSecs(seed);
    game.textIndex = seed % 3;
    records.addGame(game);
    for (int position = 0; position < letters; ++position) {
        GuessRecord guess;
        guess.game = game.game;
        guess.position = position;
        guess.letter = textLetter(game.textIndex, position);
        guess.attempts = 1 + (position * 7 + seed) % 25;
        records.addGuess(guess);
    }
    return game.game;
}

QString guessLine(const QUuid &game, int position, const QString &letter, int attempts)
{
    return QStringLiteral("%1|%2|%3|%4")
            .arg(game.toString(QUuid::WithoutBraces))
            .arg(position)
            .arg(letter)
            .arg(attempts);
}

QStringList expectedLines(MemoryRecords &records)
{
    QStringList lines;
    for (const GuessRecord &guess : records.guesses())
        lines << guessLine(guess.game, guess.position, guess.letter, guess.attempts);
    lines.sort();
    return lines;
}

} // namespace

class ServerPostgresTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initServerIsIdempotent();
    void initServerRefusesNewerTables();
    void initServerTakesAVersionOneServerOver();
    void passwordSources_data();
    void passwordSources();
    void playersCannotForgeBlockOrRead_data();
    void playersCannotForgeBlockOrRead();
    void playersHaveTimeLimitsAndNoPublicRights();
    void initServerGivesWayToAHeldTable();
    void rosterFindsLoginsByTheirExactNames();
    void removalReachesThePlayersOtherDatabases_data();
    void removalReachesThePlayersOtherDatabases();
    void twoPlayersUploadAndAConflictStaysUnsent();
    void resendingAddsNothing();
    void refusalsAreToldOnceAndLoseNothing_data();
    void refusalsAreToldOnceAndLoseNothing();
    void uploaderSendsEverythingAcrossARestart();
    void unreadableLocalRecordWaits();
    void countsAndGuessesOfTheClass();
    void betsArriveExactlyOnce();

private:
    QStringList serverLines(const QString &database);
    QString classSnapshot();
    QUuid aliceGame();
    std::pair<QUuid, QString> rivalFinishedGame();

    PostgresCluster m_cluster;
    QUuid m_aliceGame;
    QUuid m_rivalGame;
};

QStringList ServerPostgresTest::serverLines(const QString &database)
{
    QString output;
    if (!m_cluster.psql(database,
                        QStringLiteral("SELECT game, position, letter, attempts FROM "
                                       "velmora.guesses ORDER BY 1, 2"),
                        &output))
        qWarning("%s", qPrintable(m_cluster.error()));
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

void ServerPostgresTest::initTestCase()
{
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
    QVERIFY2(m_cluster.psql(
                     QStringLiteral("postgres"),
                     QStringLiteral("CREATE ROLE velmora_owner LOGIN CREATEROLE PASSWORD '%1'")
                             .arg(kOwnerPassword)),
             qPrintable(m_cluster.error()));
    for (const char *database : {"class", "blank", "newer", "spare", "held"}) {
        QVERIFY2(m_cluster.psql(QStringLiteral("postgres"),
                                QStringLiteral("CREATE DATABASE %1 OWNER velmora_owner")
                                        .arg(QLatin1String(database))),
                 qPrintable(m_cluster.error()));
    }
    // The class's server, set up by its owner, with the players' role.
    ServerConnection owner(urlOf(m_cluster.tcpUrl(QStringLiteral("velmora_owner"), kOwnerPassword,
                                                  QStringLiteral("class"))));
    const Result<> ownerIn = owner.openWithoutCheck();
    QVERIFY2(ownerIn, qPrintable(ownerIn.message()));
    QCOMPARE(initServerSchema(owner.database()).message(), QString());
    QVERIFY2(createPlayers(m_cluster, QStringLiteral("class"),
                           {QStringLiteral("velmora_player"), QStringLiteral("rival")},
                           kPlayerPassword),
             qPrintable(m_cluster.error()));
}

void ServerPostgresTest::initServerIsIdempotent()
{
    const QString catalog = QStringLiteral(
            "SELECT string_agg(c.relname || ':' || c.relkind::text || ':' || "
            "pg_get_userbyid(c.relowner), ',' ORDER BY c.relname) FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'velmora'");
    const QString before = m_cluster.value(QStringLiteral("class"), catalog);
    QVERIFY2(before.contains(QStringLiteral("guesses:r:velmora_owner")),
             qPrintable(before + m_cluster.error()));
    QVERIFY(before.contains(QStringLiteral("games_player:i:velmora_owner")));
    m_cluster.psql(QStringLiteral("class"),
                   QStringLiteral("INSERT INTO velmora.games VALUES "
                                  "('00000000-0000-0000-0000-000000000001', 'kept', now(), 0)"));
    // A login with the limits of an earlier program (more connections, no
    // check that its program is still there) gets this program's.
    const QString limits = QStringLiteral(
            "SELECT r.rolconnlimit || ' ' || coalesce(array_to_string(s.setconfig, ' '), '')"
            " FROM pg_roles r LEFT JOIN pg_db_role_setting s ON s.setrole = r.oid"
            " WHERE r.rolname = 'rival'");
    const QString current = m_cluster.value(QStringLiteral("class"), limits);
    QVERIFY(m_cluster.psql(
            QStringLiteral("class"),
            QStringLiteral("ALTER ROLE rival CONNECTION LIMIT 3;"
                           " ALTER ROLE rival RESET client_connection_check_interval")));
    QVERIFY(m_cluster.value(QStringLiteral("class"), limits) != current);

    ServerConnection owner(urlOf(m_cluster.tcpUrl(QStringLiteral("velmora_owner"), kOwnerPassword,
                                                  QStringLiteral("class"))));
    QVERIFY(owner.openWithoutCheck());
    QCOMPARE(initServerSchema(owner.database()).message(), QString());
    QCOMPARE(m_cluster.value(QStringLiteral("class"), catalog), before);
    QCOMPARE(m_cluster.value(QStringLiteral("class"), limits), current);
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) || ':' || max(version) FROM "
                                            "velmora.schema_version")),
             QStringLiteral("1:4"));
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT player FROM velmora.games WHERE game = "
                                            "'00000000-0000-0000-0000-000000000001'")),
             QStringLiteral("kept"));
    m_cluster.psql(QStringLiteral("class"), QStringLiteral("DELETE FROM velmora.games"));
}

void ServerPostgresTest::initServerRefusesNewerTables()
{
    ServerConnection owner(urlOf(m_cluster.tcpUrl(QStringLiteral("velmora_owner"), kOwnerPassword,
                                                  QStringLiteral("newer"))));
    QVERIFY(owner.openWithoutCheck());
    QCOMPARE(initServerSchema(owner.database()).message(), QString());
    QVERIFY(m_cluster.psql(QStringLiteral("newer"),
                           QStringLiteral("INSERT INTO velmora.schema_version VALUES (5)")));
    const Result<> refused = initServerSchema(owner.database());
    QCOMPARE(refused.failure(), Failure::Server);
    QVERIFY2(refused.message().contains(QStringLiteral("newer")), qPrintable(refused.message()));
    QCOMPARE(owner.open(), ServerState::SchemaNewer);
}

void ServerPostgresTest::initServerTakesAVersionOneServerOver()
{
    // A server of version 1 as its owner set it up, with the shared login
    // that could insert, and a game on it.
    const QString spare = QStringLiteral("spare");
    QVERIFY2(m_cluster.psql(
                     spare,
                     QStringLiteral(
                             "SET ROLE velmora_owner;"
                             " CREATE SCHEMA velmora;"
                             " CREATE TABLE velmora.schema_version (version integer PRIMARY KEY,"
                             "  installed timestamptz NOT NULL DEFAULT now());"
                             " CREATE TABLE velmora.games (game uuid PRIMARY KEY, player text NOT"
                             "  NULL, started timestamptz NOT NULL, text_index smallint CHECK"
                             "  (text_index >= 0), passage text, received timestamptz NOT NULL"
                             "  DEFAULT now());"
                             " CREATE TABLE velmora.game_ends (game uuid PRIMARY KEY REFERENCES"
                             "  velmora.games (game), outcome text NOT NULL, received timestamptz"
                             "  NOT NULL DEFAULT now());"
                             " CREATE TABLE velmora.guesses (game uuid NOT NULL REFERENCES"
                             "  velmora.games (game), position integer NOT NULL CHECK (position >="
                             "  0), letter text NOT NULL CHECK (char_length(letter) = 1), attempts"
                             "  smallint NOT NULL CHECK (attempts BETWEEN 1 AND 25), PRIMARY KEY"
                             "  (game, position));"
                             " INSERT INTO velmora.schema_version VALUES (1);"
                             " INSERT INTO velmora.games VALUES"
                             "  ('00000000-0000-0000-0000-000000000009', 'άννα', now(), 0);"
                             " RESET ROLE;"
                             " CREATE ROLE shared_player LOGIN;"
                             " GRANT CONNECT ON DATABASE spare TO shared_player;"
                             " GRANT USAGE ON SCHEMA velmora TO shared_player;"
                             " GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA velmora TO"
                             "  shared_player")),
             qPrintable(m_cluster.error()));
    // This program does not write to it before its owner has run
    // --init-server again.
    ServerConnection player(urlOf(m_cluster.socketUrl(QStringLiteral("shared_player"), spare)));
    QCOMPARE(player.open(), ServerState::SchemaMissing);
    QVERIFY2(player.message().contains(QStringLiteral("older")), qPrintable(player.message()));
    ServerConnection stranger(urlOf(m_cluster.socketUrl(QStringLiteral("rival"), spare)));
    QVERIFY(stranger.openWithoutCheck()); // PUBLIC may connect to version 1
    stranger.close();

    ServerConnection owner(urlOf(m_cluster.socketUrl(QStringLiteral("velmora_owner"), spare)));
    QVERIFY(owner.openWithoutCheck());
    QCOMPARE(initServerSchema(owner.database()).message(), QString());
    QCOMPARE(m_cluster.value(spare, QStringLiteral("SELECT max(version) FROM "
                                                   "velmora.schema_version")),
             QStringLiteral("4"));
    QCOMPARE(m_cluster.value(spare, QStringLiteral("SELECT player FROM velmora.games")),
             QStringLiteral("άννα"));
    QCOMPARE(m_cluster.value(spare, QStringLiteral("SELECT has_table_privilege('shared_player',"
                                                   " 'velmora.guesses', 'INSERT')::text"
                                                   " || has_table_privilege('shared_player',"
                                                   " 'velmora.guesses', 'SELECT')::text")),
             QStringLiteral("falsefalse")); // the retired shared login keeps nothing
    // Another class's player may no longer connect.
    const Result<> strangerIn = stranger.openWithoutCheck();
    QVERIFY(!strangerIn);
    QVERIFY2(strangerIn.message().contains(QStringLiteral("permission denied")),
             qPrintable(strangerIn.message()));
}

void ServerPostgresTest::passwordSources_data()
{
    QTest::addColumn<QString>("urlPassword");
    QTest::addColumn<QString>("environmentPassword");
    QTest::addColumn<QString>("passwordFileLine");
    QTest::addColumn<int>("state");

    const int reachable = int(ServerState::Reachable);
    const int refused = int(ServerState::LoginRefused);
    QTest::newRow("in the URL") << kPlayerPassword << ""
                                << "" << reachable;
    QTest::newRow("PGPASSWORD") << "" << kPlayerPassword << "" << reachable;
    QTest::newRow("password file")
            << ""
            << ""
            << "127.0.0.1:*:class:velmora_player:" + kPlayerPassword << reachable;
    QTest::newRow("wrong password") << "not-the-password"
                                    << ""
                                    << "" << refused;
    QTest::newRow("none at all") << ""
                                 << ""
                                 << "" << refused;
}

void ServerPostgresTest::passwordSources()
{
    QFETCH(QString, urlPassword);
    QFETCH(QString, environmentPassword);
    QFETCH(QString, passwordFileLine);
    QFETCH(int, state);

    QTemporaryDir folder;
    const QString passwordFile = folder.filePath(QStringLiteral("pgpass"));
    {
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(passwordFileLine.toUtf8() + '\n');
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    qputenv("PGPASSFILE", passwordFile.toUtf8());
    if (environmentPassword.isEmpty())
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", environmentPassword.toUtf8());

    ServerConnection player(urlOf(m_cluster.tcpUrl(QStringLiteral("velmora_player"), urlPassword,
                                                   QStringLiteral("class"))));
    const ServerState reached = player.open();
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
    QVERIFY2(int(reached) == state, qPrintable(player.message()));
    if (!urlPassword.isEmpty())
        QVERIFY2(!player.message().contains(urlPassword), qPrintable(player.message()));
}

QString ServerPostgresTest::classSnapshot()
{
    // Every row of the class's tables, the upload function and the
    // players' group, in one text.
    return m_cluster.value(
            QStringLiteral("class"),
            QStringLiteral(
                    "SELECT md5(concat_ws('|',"
                    " (SELECT string_agg(t::text, ',' ORDER BY t::text) FROM velmora.games t),"
                    " (SELECT string_agg(t::text, ',' ORDER BY t::text) FROM velmora.game_ends t),"
                    " (SELECT string_agg(t::text, ',' ORDER BY t::text) FROM velmora.guesses t),"
                    " (SELECT string_agg(t::text, ',' ORDER BY t::text) FROM velmora.bets t),"
                    " (SELECT string_agg(t::text, ',' ORDER BY t::text)"
                    "    FROM velmora.schema_version t),"
                    " (SELECT string_agg(p.prosrc || p.prosecdef::text || p.proowner::text, ',')"
                    "    FROM pg_proc p WHERE p.pronamespace = 'velmora'::regnamespace),"
                    " (SELECT string_agg(c.relname || coalesce(c.relacl::text, ''), ','"
                    "    ORDER BY c.relname) FROM pg_class c"
                    "    WHERE c.relnamespace = 'velmora'::regnamespace)))"));
}

QUuid ServerPostgresTest::aliceGame()
{
    // velmora_player's game with positions 0-9 on the server.
    if (!m_aliceGame.isNull()
        && m_cluster.value(QStringLiteral("class"),
                           QStringLiteral("SELECT count(*) FROM velmora.guesses WHERE game = '%1'")
                                   .arg(m_aliceGame.toString(QUuid::WithoutBraces)))
                   == QLatin1String("10"))
        return m_aliceGame;
    auto records = std::make_shared<MemoryRecords>();
    m_aliceGame = addGame(*records, QStringLiteral("alice"), 10, 5);
    ServerConnection alice(
            urlOf(m_cluster.socketUrl(QStringLiteral("velmora_player"), QStringLiteral("class"))));
    if (alice.open() != ServerState::Reachable)
        qWarning("%s", qPrintable(alice.message()));
    BatchSender sender(alice);
    const Result<std::vector<RefusedGame>> sent
            = sender.send(records->factory(records)()->next(100).value_or({}));
    if (!sent || !sent->empty())
        qWarning("alice's game was not sent: %s", qPrintable(sent.message()));
    return m_aliceGame;
}

std::pair<QUuid, QString> ServerPostgresTest::rivalFinishedGame()
{
    // rival's game with positions 0-4 of text 0 on the server, finished.
    const QString started = QStringLiteral("2024-03-01T10:00:00Z");
    const auto onServer = [&] {
        return !m_rivalGame.isNull()
               && m_cluster.value(QStringLiteral("class"),
                                  QStringLiteral("SELECT count(*) FROM velmora.game_ends WHERE "
                                                 "game = '%1'")
                                          .arg(m_rivalGame.toString(QUuid::WithoutBraces)))
                          == QLatin1String("1");
    };
    if (onServer())
        return {m_rivalGame, started};
    auto records = std::make_shared<MemoryRecords>();
    GameRecord game{QUuid::createUuid(),
                    QStringLiteral("rival"),
                    QDateTime::fromString(started, Qt::ISODate),
                    0,
                    {},
                    {}};
    records->addGame(game);
    for (int position = 0; position < 5; ++position)
        records->addGuess({game.game, position, textLetter(0, position), 2});
    records->addEnd({game.game, QStringLiteral("finished")});
    ServerConnection rival(
            urlOf(m_cluster.socketUrl(QStringLiteral("rival"), QStringLiteral("class"))));
    if (rival.open() != ServerState::Reachable)
        qWarning("%s", qPrintable(rival.message()));
    BatchSender sender(rival);
    const Result<std::vector<RefusedGame>> sent
            = sender.send(records->factory(records)()->next(100).value_or({}));
    if (!sent || !sent->empty())
        qWarning("rival's game was not sent: %s", qPrintable(sent.message()));
    m_rivalGame = game.game;
    return {m_rivalGame, started};
}

void ServerPostgresTest::playersCannotForgeBlockOrRead_data()
{
    QTest::addColumn<QString>("statement");
    // An SQL state, or "refused": the upload answers with the game refused.
    QTest::addColumn<QString>("expected");

    const QString denied = QStringLiteral("42501");
    // One upload of rival's naming alice's game $G (of text 2): guesses
    // 10-30 that the text would take, and a reset end.
    const QString rewrite = QStringLiteral(
            "SELECT game, problem FROM velmora.upload(ARRAY['$G']::uuid[],"
            " ARRAY[now()]::timestamptz[], ARRAY[2]::smallint[], ARRAY[NULL]::text[],"
            " ARRAY['$G']::uuid[], ARRAY['reset'],"
            " ARRAY(SELECT '$G'::uuid FROM generate_series(10, 30)),"
            " ARRAY(SELECT generate_series(10, 30)),"
            " ARRAY(SELECT substr((SELECT body FROM velmora.texts WHERE text_index = 2), p + 1, 1)"
            "   FROM generate_series(10, 30) p),"
            " ARRAY(SELECT 1::smallint FROM generate_series(10, 30)))");
    QTest::newRow("block the class: a newer schema version")
            << "INSERT INTO velmora.schema_version VALUES (5)" << denied;
    QTest::newRow("impersonate: a game under another name")
            << "INSERT INTO velmora.games (game, player, started) VALUES (gen_random_uuid(), "
               "'velmora_player', now())"
            << denied;
    QTest::newRow("rewrite another's game through the upload")
            << rewrite << "refused:another login's game";
    // Ends and guesses of $G with the game arrays NULL or empty: no game of
    // the batch to own them.
    const QString ofG = QStringLiteral(
            " ARRAY['$G']::uuid[], ARRAY['reset'],"
            " ARRAY(SELECT '$G'::uuid FROM generate_series(10, 200)),"
            " ARRAY(SELECT generate_series(10, 200)),"
            " ARRAY(SELECT substr((SELECT body FROM velmora.texts WHERE text_index = 2), p + 1, 1)"
            "   FROM generate_series(10, 200) p),"
            " ARRAY(SELECT 1::smallint FROM generate_series(10, 200)))");
    QTest::newRow("NULL game arrays")
            << "SELECT * FROM velmora.upload(NULL, NULL, NULL, NULL," + ofG << "22023";
    QTest::newRow("NULL guess arrays")
            << "SELECT * FROM velmora.upload('{}', '{}', '{}', '{}', '{}', '{}', NULL, NULL, "
               "NULL, NULL)"
            << "22023";
    QTest::newRow("ends and guesses of a game not in the batch")
            << "SELECT * FROM velmora.upload('{}', '{}', '{}', '{}'," + ofG << "refused:malformed";
    QTest::newRow("arrays of two dimensions")
            << "SELECT * FROM velmora.upload(ARRAY[['$N'],['$N']]::uuid[], '{}', '{}', '{}', "
               "'{}', '{}', '{}', '{}', '{}', '{}')"
            << "22023";
    QTest::newRow("more rows than a batch may hold")
            << "SELECT * FROM velmora.upload('{}', '{}', '{}', '{}', '{}', '{}',"
               " ARRAY(SELECT '$N'::uuid FROM generate_series(1, 50001)),"
               " ARRAY(SELECT generate_series(1, 50001)), ARRAY(SELECT 'Α' FROM "
               "generate_series(1, 50001)), ARRAY(SELECT 1::smallint FROM generate_series(1, "
               "50001)))"
            << "54000";
    // One new game of rival's own, $N, with the one row named.
    const auto ownGame = [](const QString &started, const QString &text, const QString &passage,
                            const QString &positions, const QString &letters,
                            const QString &attempts) {
        return QStringLiteral("SELECT game, problem FROM velmora.upload(ARRAY['$N']::uuid[],"
                              " ARRAY[%1]::timestamptz[], ARRAY[%2]::smallint[],"
                              " ARRAY[%3]::text[], '{}', '{}',"
                              " ARRAY(SELECT '$N'::uuid FROM unnest(ARRAY[%4])),"
                              " ARRAY[%4]::integer[], ARRAY[%5]::text[], ARRAY[%6]::smallint[])")
                .arg(started, text, passage, positions, letters, attempts);
    };
    const QString now = QStringLiteral("now()");
    for (const auto &[name, statement] : {
                 std::pair{"a letter that is not its text's",
                           ownGame(now, "0", "NULL", "0", "'Ω'", "1")},
                 std::pair{"a letter outside the alphabet",
                           ownGame(now, "0", "NULL", "0", "'Z'", "1")},
                 std::pair{"a terminal's escape as a letter",
                           ownGame(now, "NULL", "'k'", "0", "E'\\x1b'", "1")},
                 std::pair{"an emoji in a passage's game",
                           ownGame(now, "NULL", "'k'", "0", "'😀'", "1")},
                 std::pair{"a position past the text's end",
                           ownGame(now, "0", "NULL", "2147483647", "'Α'", "1")},
                 std::pair{"a position past any passage",
                           ownGame(now, "NULL", "'k'", "500", "'Α'", "1")},
                 std::pair{"a text that is not built in",
                           ownGame(now, "7", "NULL", "0", "'Α'", "1")},
                 std::pair{"no text and no passage", ownGame(now, "NULL", "NULL", "0", "'Α'", "1")},
                 std::pair{"control characters in a passage",
                           ownGame(now, "NULL", "E'\\x1b]0;owned\\x07'", "0", "'Α'", "1")},
                 std::pair{"a right-to-left override in a passage",
                           ownGame(now, "NULL", "E'\\u202Eabc'", "0", "'Α'", "1")},
                 std::pair{"started at infinity",
                           ownGame("'infinity'", "0", "NULL", "0", "'Α'", "1")},
                 std::pair{"started in the year 200000",
                           ownGame("'200000-01-01'", "0", "NULL", "0", "'Α'", "1")},
                 std::pair{"started before the project",
                           ownGame("'1999-01-01'", "0", "NULL", "0", "'Α'", "1")},
                 std::pair{"started in two days",
                           ownGame("now() + interval '2 days'", "0", "NULL", "0", "'Α'", "1")},
                 std::pair{"one position twice with other values",
                           ownGame(now, "0", "NULL", "0, 0", "'Α', 'Α'", "1, 2")},
                 std::pair{"26 presses", ownGame(now, "0", "NULL", "0", "'Α'", "26")},
         })
        QTest::newRow(name) << statement << "refused:malformed";
    // A betting game $N of rival's own (or $G, alice's), with the bets named:
    // positions, letters and each bet's 25 chips as one array.
    const auto bettingGame = [](const QString &game, const QString &positions,
                                const QString &letters, const QString &chips) {
        return QStringLiteral("SELECT game, problem FROM velmora.upload(ARRAY['%1']::uuid[],"
                              " ARRAY[now()]::timestamptz[], ARRAY[2]::smallint[],"
                              " ARRAY[NULL]::text[], '{}', '{}', '{}', '{}', '{}', '{}', '{}',"
                              " ARRAY['%1']::uuid[], ARRAY(SELECT '%1'::uuid FROM"
                              " unnest(ARRAY[%2])), ARRAY[%2]::integer[], ARRAY[%3]::text[], %4)")
                .arg(game, positions, letters, chips);
    };
    // Text 2's letter at a position, and 25 chips with the first one named.
    const auto letterAt = [](int position) {
        return QStringLiteral("(SELECT substr(body, %1, 1) FROM velmora.texts WHERE"
                              " text_index = 2)")
                .arg(position + 1);
    };
    const auto chips = [](const QString &first) {
        return QStringLiteral("ARRAY[%1, 0,0,0,0,0, 0,0,0,0,0, 0,0,0,0,0, 0,0,0,0,0, 0,0,0,3]"
                              "::smallint[]")
                .arg(first);
    };
    QTest::newRow("bets on another login's game")
            << bettingGame("$G", "0", letterAt(0), chips("1")) << "refused:another login's game";
    for (const auto &[name, statement] : {
                 std::pair{"a bet on a letter that is not its text's",
                           bettingGame("$N", "0", "'Ω'", chips("1"))},
                 std::pair{"a bet past the text's end",
                           bettingGame("$N", "100000", "'Α'", chips("1"))},
                 std::pair{"a bet at a negative position",
                           bettingGame("$N", "-1", "'Α'", chips("1"))},
                 std::pair{"a negative chip", bettingGame("$N", "0", letterAt(0), chips("-1"))},
                 std::pair{"more chips than the program allows",
                           bettingGame("$N", "0", letterAt(0), chips("100"))},
                 std::pair{"a NULL chip", bettingGame("$N", "0", letterAt(0), chips("NULL"))},
                 std::pair{"one position bet twice with other chips",
                           bettingGame("$N", "0, 0", letterAt(0) + ", " + letterAt(0),
                                       chips("1") + " || " + chips("2"))},
         })
        QTest::newRow(name) << statement << "refused:malformed";
    QTest::newRow("24 chips to a bet") << bettingGame(
            "$N", "0", letterAt(0), "ARRAY(SELECT 1::smallint FROM generate_series(1, 24))")
                                       << "22023";
    QTest::newRow("bets of a game not in the batch")
            << "SELECT game, problem FROM velmora.upload('{}', '{}', '{}', '{}', '{}', '{}',"
               " '{}', '{}', '{}', '{}', '{}', '{}', ARRAY['$N']::uuid[], ARRAY[0], ARRAY['Α'],"
               " ARRAY(SELECT 1::smallint FROM generate_series(1, 25)))"
            << "refused:malformed";
    QTest::newRow("bets of a guessing game")
            << "SELECT game, problem FROM velmora.upload(ARRAY['$N']::uuid[],"
               " ARRAY[now()]::timestamptz[], ARRAY[2]::smallint[], ARRAY[NULL]::text[], '{}',"
               " '{}', '{}', '{}', '{}', '{}', '{}', '{}', ARRAY['$N']::uuid[], ARRAY[0],"
               " ARRAY["
                       + letterAt(0) + "], ARRAY(SELECT 1::smallint FROM generate_series(1, 25)))"
            << "refused:malformed";
    QTest::newRow("a bet directly")
            << "INSERT INTO velmora.bets VALUES ('$G', 10, 'Α', '{}')" << denied;
    // $F: a game of rival's own that ended on the server with letters 0-4.
    QTest::newRow("another end for an ended game")
            << "SELECT game, problem FROM velmora.upload(ARRAY['$F']::uuid[], ARRAY['$S']::"
               "timestamptz[], ARRAY[0]::smallint[], ARRAY[NULL]::text[], ARRAY['$F']::uuid[], "
               "ARRAY['reset'], '{}', '{}', '{}', '{}')"
            << "refused:conflict";
    QTest::newRow("a large object of one's own") << "SELECT lo_from_bytea(0, 'x')"
                                                 << "lo";
    QTest::newRow("rewrite another's game directly")
            << "INSERT INTO velmora.guesses VALUES ('$G', 10, 'Α', 1)" << denied;
    QTest::newRow("end another's game directly")
            << "INSERT INTO velmora.game_ends VALUES ('$G', 'reset')" << denied;
    QTest::newRow("hold a lock on another's rows")
            << "BEGIN; SELECT * FROM velmora.guesses WHERE game = '$G' FOR KEY SHARE" << denied;
    QTest::newRow("hold a table lock")
            << "BEGIN; LOCK TABLE velmora.guesses IN SHARE MODE" << denied;
    QTest::newRow("read the passwords") << "SELECT rolname, rolpassword FROM pg_authid" << denied;
    QTest::newRow("a terminal's escape in a name")
            << "INSERT INTO velmora.games (game, player, started) VALUES (gen_random_uuid(), "
               "E'\\x1b[2J\\rteacher', now())"
            << denied;
    QTest::newRow("replace the upload function")
            << "CREATE OR REPLACE FUNCTION velmora.upload() RETURNS int LANGUAGE sql AS 'SELECT 1'"
            << denied;
    QTest::newRow("make the upload run as the caller")
            << "ALTER FUNCTION velmora.upload(uuid[], timestamptz[], smallint[], text[], uuid[], "
               "text[], uuid[], integer[], text[], smallint[], text[], uuid[], uuid[], integer[], "
               "text[], "
               "smallint[]) SECURITY INVOKER"
            << denied;
    QTest::newRow("a temporary table") << "CREATE TEMP TABLE scratch (x int)" << denied;
    QTest::newRow("a schema of one's own") << "CREATE SCHEMA mine" << denied;
    QTest::newRow("a table in public") << "CREATE TABLE public.mine (x int)" << denied;
    QTest::newRow("a table in the class's schema") << "CREATE TABLE velmora.mine (x int)" << denied;
    for (const char *table : {"games", "game_ends", "guesses", "bets", "schema_version"}) {
        const QString name = QString::fromLatin1(table);
        const QString column = name == QLatin1String("schema_version") ? QStringLiteral("version")
                               : name == QLatin1String("guesses")      ? QStringLiteral("attempts")
                               : name == QLatin1String("bets")         ? QStringLiteral("position")
                                                                       : QStringLiteral("received");
        const QString value = column == QLatin1String("received") ? QStringLiteral("now()")
                                                                  : QStringLiteral("1");
        for (const auto &[what, statement] : {
                     std::pair{"UPDATE", QStringLiteral("UPDATE velmora.%1 SET %2 = %3")},
                     std::pair{"DELETE", QStringLiteral("DELETE FROM velmora.%1")},
                     std::pair{"TRUNCATE", QStringLiteral("TRUNCATE velmora.%1 CASCADE")},
                     std::pair{"ALTER", QStringLiteral("ALTER TABLE velmora.%1 ADD COLUMN x int")},
                     std::pair{"CREATE", QStringLiteral("CREATE INDEX ON velmora.%1 (%2)")},
                     std::pair{"DROP", QStringLiteral("DROP TABLE velmora.%1 CASCADE")},
             }) {
            QTest::addRow("%s %s", what, table) << QString(statement)
                                                           .replace(QStringLiteral("%1"), name)
                                                           .replace(QStringLiteral("%2"), column)
                                                           .replace(QStringLiteral("%3"), value)
                                                << denied;
        }
    }
}

void ServerPostgresTest::playersCannotForgeBlockOrRead()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    const QUuid game = aliceGame();
    const auto [finished, finishedStart] = rivalFinishedGame();
    statement.replace(QStringLiteral("$G"), game.toString(QUuid::WithoutBraces));
    statement.replace(QStringLiteral("$N"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    statement.replace(QStringLiteral("$F"), finished.toString(QUuid::WithoutBraces));
    statement.replace(QStringLiteral("$S"), finishedStart);
    const QString before = classSnapshot();
    QVERIFY(!before.isEmpty());
    {
        ServerConnection rival(urlOf(m_cluster.tcpUrl(QStringLiteral("rival"), kPlayerPassword,
                                                      QStringLiteral("class"))));
        QCOMPARE(rival.open(), ServerState::Reachable);
        QSqlQuery query(rival.database());
        // A lock lasts only in a transaction: BEGIN first, on its own (the
        // driver answers for the first statement of a string only).
        if (statement.startsWith(QLatin1String("BEGIN; "))) {
            QVERIFY(query.exec(QStringLiteral("BEGIN")));
            statement.remove(0, 7);
        }
        const bool ran = query.exec(statement);
        if (expected.startsWith(QLatin1String("refused:"))) {
            // Every game of the batch comes back, with the problem named.
            QVERIFY2(ran, qPrintable(query.lastError().text()));
            QVERIFY(query.next());
            do {
                QCOMPARE(query.value(1).toString(), expected.section(u':', 1));
            } while (query.next());
        } else if (expected == QLatin1String("lo")) {
            // Where the owner could not take the large-object functions
            // away, the object is made; --remove-player removes it (see
            // the roster's test). Either way the class's rows stay.
            if (!ran)
                QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501"));
            else
                QVERIFY(query.exec(QStringLiteral("SELECT lo_unlink(oid) FROM "
                                                  "pg_largeobject_metadata")));
        } else {
            QVERIFY2(!ran, qPrintable(statement));
            QCOMPARE(query.lastError().nativeErrorCode(), expected);
        }
    }
    QCOMPARE(classSnapshot(), before);
}

void ServerPostgresTest::playersHaveTimeLimitsAndNoPublicRights()
{
    // Every player's login has the limits (role settings are not inherited
    // from the group), and PUBLIC has nothing on the database.
    for (const QString &login : {QStringLiteral("velmora_player"), QStringLiteral("rival")}) {
        const QString settings = m_cluster.value(
                QStringLiteral("class"),
                QStringLiteral("SELECT array_to_string(s.setconfig, ' ') FROM pg_db_role_setting s"
                               " JOIN pg_roles r ON r.oid = s.setrole WHERE r.rolname = '%1'")
                        .arg(login));
        for (const QString &name :
             {QStringLiteral("lock_timeout="), QStringLiteral("statement_timeout="),
              QStringLiteral("idle_in_transaction_session_timeout="),
              QStringLiteral("client_connection_check_interval=")})
            QVERIFY2(settings.contains(name), qPrintable(login + u':' + settings));
    }
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) FROM pg_database d,"
                                            " aclexplode(d.datacl) a WHERE d.datname = 'class'"
                                            " AND a.grantee = 0")),
             QStringLiteral("0"));
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT has_database_privilege('rival', 'class', "
                                            "'TEMP')::text || has_schema_privilege('rival', "
                                            "'velmora', 'CREATE')::text")),
             QStringLiteral("falsefalse"));

    // The upload carries its own time limits, which no session lifts.
    const QString config
            = m_cluster.value(QStringLiteral("class"),
                              QStringLiteral("SELECT array_to_string(proconfig, ' ') FROM pg_proc"
                                             " WHERE oid = 'velmora.upload'::regproc"));
    QVERIFY2(config.contains(QStringLiteral("lock_timeout=2s"))
                     && config.contains(QStringLiteral("statement_timeout=30s")),
             qPrintable(config));

    // A rival with every time limit of the session lifted, holding an open
    // transaction over rows of alice's game and over a game of their own,
    // holds up neither her upload nor the teacher's set-up: her upload
    // would fail on the function's lock limit if it waited.
    const QUuid game = aliceGame();
    ServerConnection rival(urlOf(
            m_cluster.tcpUrl(QStringLiteral("rival"), kPlayerPassword, QStringLiteral("class"))));
    QCOMPARE(rival.open(), ServerState::Reachable);
    QSqlQuery hold(rival.database());
    const QString uuid = game.toString(QUuid::WithoutBraces);
    for (const char *statement : {"SET statement_timeout = 0", "SET lock_timeout = 0",
                                  "SET idle_in_transaction_session_timeout = 0", "BEGIN"})
        QVERIFY2(hold.exec(QLatin1String(statement)), statement);
    QVERIFY(hold.exec(
            QStringLiteral(
                    "SELECT * FROM velmora.upload(ARRAY['%1']::uuid[], ARRAY[now()]::timestamptz[],"
                    " ARRAY[2]::smallint[], ARRAY[NULL]::text[], '{}', '{}', ARRAY['%1']::uuid[],"
                    " ARRAY[10], ARRAY['Ε'], ARRAY[1]::smallint[])")
                    .arg(uuid)));
    QVERIFY(hold.next());
    QCOMPARE(hold.value(1).toString(), QStringLiteral("another login's game"));
    const QString own = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVERIFY2(hold.exec(QStringLiteral("SELECT * FROM velmora.upload(ARRAY['%1']::uuid[],"
                                      " ARRAY[now()]::timestamptz[], ARRAY[2]::smallint[],"
                                      " ARRAY[NULL]::text[], '{}', '{}', ARRAY['%1']::uuid[],"
                                      " ARRAY[0], ARRAY['Φ'], ARRAY[1]::smallint[])")
                               .arg(own)),
             qPrintable(hold.lastError().text()));
    QVERIFY(!hold.next());
    ServerConnection alice(urlOf(m_cluster.tcpUrl(QStringLiteral("velmora_player"), kPlayerPassword,
                                                  QStringLiteral("class"))));
    QCOMPARE(alice.open(), ServerState::Reachable);
    QSqlQuery next(alice.database());
    QElapsedTimer held;
    held.start();
    QVERIFY2(
            next.exec(QStringLiteral(
                              "SELECT * FROM velmora.upload(ARRAY['%1']::uuid[],"
                              " ARRAY['2024-03-01T09:00:05Z']::timestamptz[], ARRAY[2]::smallint[],"
                              " ARRAY[NULL]::text[], '{}', '{}', ARRAY['%1']::uuid[], ARRAY[10],"
                              " ARRAY['Ε'], ARRAY[3]::smallint[])")
                              .arg(uuid)),
            qPrintable(next.lastError().text()));
    QVERIFY(!next.next()); // nothing refused
    // The teacher's --init-server on a server at its version takes no lock.
    ServerConnection owner(urlOf(m_cluster.tcpUrl(QStringLiteral("velmora_owner"), kOwnerPassword,
                                                  QStringLiteral("class"))));
    QVERIFY(owner.openWithoutCheck());
    QCOMPARE(initServerSchema(owner.database()).message(), QString());
    qInfo("alice's upload and the set-up took %lld ms beside the open transaction", held.elapsed());
    QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT letter || attempts FROM velmora.guesses"
                                            " WHERE game = '%1' AND position = 10")
                                     .arg(uuid)),
             QStringLiteral("Ε3"));
    m_cluster.psql(
            QStringLiteral("class"),
            QStringLiteral(
                    "TRUNCATE velmora.bets, velmora.guesses, velmora.game_ends, velmora.games"));
}

void ServerPostgresTest::initServerGivesWayToAHeldTable()
{
    // A server of an older version, its tables held by an open transaction:
    // the set-up gives up within its limit, names who holds them, and
    // changes nothing.
    const QString spare = QStringLiteral("held");
    ServerConnection owner(urlOf(m_cluster.socketUrl(QStringLiteral("velmora_owner"), spare)));
    QVERIFY(owner.openWithoutCheck());
    QCOMPARE(initServerSchema(owner.database()).message(), QString());
    QVERIFY(m_cluster.psql(spare, QStringLiteral("UPDATE velmora.schema_version SET version = 2")));
    ServerConnection holder(urlOf(m_cluster.socketUrl(QStringLiteral("velmora_owner"), spare)));
    QVERIFY(holder.openWithoutCheck());
    QSqlQuery hold(holder.database());
    QVERIFY(hold.exec(QStringLiteral("BEGIN")));
    QVERIFY(hold.exec(QStringLiteral("LOCK TABLE velmora.games IN ROW EXCLUSIVE MODE")));
    const Result<> refused = initServerSchema(owner.database());
    QCOMPARE(refused.failure(), Failure::Server);
    QVERIFY2(refused.message().contains(QStringLiteral("in use"))
                     && refused.message().contains(QStringLiteral("velmora_owner")),
             qPrintable(refused.message()));
    QCOMPARE(m_cluster.value(spare, QStringLiteral("SELECT max(version) FROM "
                                                   "velmora.schema_version")),
             QStringLiteral("2"));
    QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(initServerSchema(owner.database()).message(), QString());
    QCOMPARE(m_cluster.value(spare, QStringLiteral("SELECT max(version) FROM "
                                                   "velmora.schema_version")),
             QStringLiteral("4"));
}

void ServerPostgresTest::rosterFindsLoginsByTheirExactNames()
{
    // As the class's owner, who is no superuser: names that make the same
    // login, two long names that share their first 63 bytes, a Greek name,
    // a name a spreadsheet would run.
    const QString longA = QString(63, u'a') + u'b';
    const QString longB = QString(63, u'a') + u'c';
    const QStringList names = {QStringLiteral("Dave"),
                               QStringLiteral("dave"),
                               QStringLiteral("DAVE"),
                               longA,
                               longB,
                               QStringLiteral("Μαρία Παπαδοπούλου"),
                               QStringLiteral("=HYPERLINK(\"http://x\")")};
    const QStringList logins = {QStringLiteral("dave"),
                                QStringLiteral("dave_2"),
                                QStringLiteral("dave_3"),
                                QString(63, u'a'),
                                QString(61, u'a') + QStringLiteral("_2"),
                                QStringLiteral("maria_papadopoulou"),
                                QStringLiteral("hyperlinkhttpx")};
    ServerConnection owner(
            urlOf(m_cluster.socketUrl(QStringLiteral("velmora_owner"), QStringLiteral("class"))));
    QVERIFY(owner.openWithoutCheck());
    ClassRoster roster(owner.database());
    const auto added = roster.addPlayers(names);
    QVERIFY2(added, qPrintable(added.message()));
    QCOMPARE(added->size(), std::size_t(names.size()));
    for (std::size_t i = 0; i < added->size(); ++i) {
        QCOMPARE((*added)[i].login, logins[qsizetype(i)]);
        QVERIFY(!(*added)[i].password.isEmpty());
        QCOMPARE(m_cluster.value(QStringLiteral("class"),
                                 QStringLiteral("SELECT rolconnlimit FROM pg_roles WHERE rolname"
                                                " = '%1'")
                                         .arg(logins[qsizetype(i)])),
                 QString::number(schema::kPlayerConnections));
    }
    const QString csv = ClassRoster::csv(*added);
    QVERIFY2(csv.contains(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\",hyperlinkhttpx,")),
             qPrintable(csv));
    // Again: the same logins, kept.
    const auto again = roster.addPlayers(names);
    QVERIFY(again);
    for (std::size_t i = 0; i < again->size(); ++i) {
        QCOMPARE((*again)[i].login, logins[qsizetype(i)]);
        QVERIFY((*again)[i].password.isEmpty());
    }

    const auto reset = roster.resetPassword(QStringLiteral("DAVE"));
    QVERIFY2(reset, qPrintable(reset.message()));
    QCOMPARE(reset->login, QStringLiteral("dave_3"));
    QVERIFY(!roster.resetPassword(QStringLiteral("Dav")));

    // Objects a player owns or was granted do not stop their removal:
    // dave_2 makes a large object and grants it to dave.
    {
        ServerConnection dave2(
                urlOf(m_cluster.socketUrl(QStringLiteral("dave_2"), QStringLiteral("class"))));
        QVERIFY(dave2.openWithoutCheck());
        QSqlQuery query(dave2.database());
        if (query.exec(QStringLiteral("SELECT lo_from_bytea(0, 'x')")) && query.next()) {
            const QString oid = query.value(0).toString();
            QVERIFY2(query.exec(QStringLiteral("GRANT SELECT ON LARGE OBJECT %1 TO dave").arg(oid)),
                     qPrintable(query.lastError().text()));
        }
    }
    const auto removed = roster.removePlayer(QStringLiteral("DAVE"));
    QVERIFY2(removed && *removed, qPrintable(removed.message()));
    const QString left = QStringLiteral(
            "SELECT string_agg(rolname, ',' ORDER BY rolname) FROM pg_roles WHERE rolname LIKE "
            "'dave%'");
    QCOMPARE(m_cluster.value(QStringLiteral("class"), left), QStringLiteral("dave,dave_2"));
    for (const QString &name : {QStringLiteral("Dave"), QStringLiteral("dave")}) {
        const auto gone = roster.removePlayer(name);
        QVERIFY2(gone && *gone, qPrintable(name + u':' + gone.message()));
    }
    QCOMPARE(m_cluster.value(QStringLiteral("class"), left), QString());
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")),
             QStringLiteral("0"));
    const auto none = roster.removePlayer(QStringLiteral("Dave"));
    QVERIFY(none && !*none);
    for (const QString &name : names.mid(3))
        QVERIFY(roster.removePlayer(name));
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) FROM velmora.players")),
             QStringLiteral("2")); // velmora_player and rival
}

void ServerPostgresTest::removalReachesThePlayersOtherDatabases_data()
{
    // Where a student left a large object of their own, outside the
    // class's database, and whether the teacher's login can go there.
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("the server's postgres database") << "postgres" << true;
    QTest::newRow("a database closed to logins") << "closed" << false;
}

void ServerPostgresTest::removalReachesThePlayersOtherDatabases()
{
    QFETCH(QString, database);
    QFETCH(bool, reachable);
    if (database != QLatin1String("postgres"))
        QVERIFY(m_cluster.psql(QStringLiteral("postgres"),
                               QStringLiteral("CREATE DATABASE %1").arg(database)));
    const auto cleanUp = qScopeGuard([&] {
        if (database != QLatin1String("postgres"))
            m_cluster.psql(QStringLiteral("postgres"),
                           QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    });
    const QString owner = QStringLiteral("velmora_owner");
    ServerConnection teacher(urlOf(m_cluster.socketUrl(owner, QStringLiteral("class"))));
    QVERIFY(teacher.openWithoutCheck());
    ClassRoster roster(teacher.database());
    QVERIFY(roster.addPlayers({QStringLiteral("Eve")}));
    {
        ServerConnection eve(urlOf(m_cluster.socketUrl(QStringLiteral("eve"), database)));
        QVERIFY2(eve.openWithoutCheck(), qPrintable(database));
        QSqlQuery query(eve.database());
        QVERIFY2(query.exec(QStringLiteral("SELECT lo_from_bytea(0, 'kept')")),
                 qPrintable(query.lastError().text()));
    }
    if (!reachable)
        QVERIFY(m_cluster.psql(
                QStringLiteral("postgres"),
                QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(database)));
    const QString objects = QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata");
    const QString login = QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'eve'");
    const auto removed = roster.removePlayer(
            QStringLiteral("Eve"), ClassRoster::sameLoginElsewhere(urlOf(
                                           m_cluster.socketUrl(owner, QStringLiteral("class")))));
    if (reachable) {
        QVERIFY2(removed && *removed, qPrintable(removed.message()));
        QCOMPARE(m_cluster.value(QStringLiteral("class"), login), QStringLiteral("0"));
        QCOMPARE(m_cluster.value(database, objects), QStringLiteral("0"));
        return;
    }
    // Refused, saying where and what to run; nothing removed.
    QVERIFY(!removed);
    QVERIFY2(removed.message().contains(QStringLiteral("database \"%1\"").arg(database))
                     && removed.message().contains(QStringLiteral("DROP OWNED BY \"eve\"")),
             qPrintable(removed.message()));
    QCOMPARE(m_cluster.value(QStringLiteral("class"), login), QStringLiteral("1"));
    QCOMPARE(
            m_cluster.value(QStringLiteral("class"),
                            QStringLiteral("SELECT login FROM velmora.players WHERE name = 'Eve'")),
            QStringLiteral("eve"));
    // Done as told, the removal goes through.
    QVERIFY(m_cluster.psql(
            QStringLiteral("postgres"),
            QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(database)));
    QVERIFY(m_cluster.psql(database, QStringLiteral("DROP OWNED BY eve")));
    const auto again = roster.removePlayer(QStringLiteral("Eve"));
    QVERIFY2(again && *again, qPrintable(again.message()));
}

void ServerPostgresTest::twoPlayersUploadAndAConflictStaysUnsent()
{
    // Alice's game A meets a row the server holds with other values (as a
    // version-1 server could hold); her game B and rival's game C go on.
    auto alice = std::make_shared<MemoryRecords>();
    const QUuid a = addGame(*alice, QStringLiteral("alice"), 10, 11);
    const QUuid b = addGame(*alice, QStringLiteral("alice"), 8, 12);
    // And a game with a NUL in a letter, from a damaged record: set aside.
    GameRecord damaged{QUuid::createUuid(),
                       QStringLiteral("alice"),
                       QDateTime(QDate(2024, 3, 2), QTime(9, 0), Qt::UTC),
                       1,
                       {},
                       {}};
    alice->addGame(damaged);
    alice->addGuess({damaged.game, 0, QString(QChar(0)), 1});
    alice->addGuess({damaged.game, 1, QStringLiteral("Α"), 1});
    auto rival = std::make_shared<MemoryRecords>();
    addGame(*rival, QStringLiteral("alice"), 6, 13);

    const QString uuid = a.toString(QUuid::WithoutBraces);
    QVERIFY(m_cluster.psql(
            QStringLiteral("class"),
            QStringLiteral("INSERT INTO velmora.games VALUES ('%1', 'velmora_player',"
                           " '2024-03-01T09:00:11Z', 2);"
                           " INSERT INTO velmora.guesses VALUES ('%1', 3, 'Ω', 25)")
                    .arg(uuid)));
    UploaderTiming timing;
    timing.firstRetry = std::chrono::milliseconds(20);
    timing.longestRetry = std::chrono::milliseconds(100);
    timing.batchGuesses = 5;
    timing.poll = std::chrono::milliseconds(20);
    QStringList notices;
    {
        ServerLink aliceLink(urlOf(m_cluster.tcpUrl(QStringLiteral("velmora_player"),
                                                    kPlayerPassword, QStringLiteral("class"))),
                             alice->factory(alice), timing);
        ServerLink rivalLink(urlOf(m_cluster.tcpUrl(QStringLiteral("rival"), kPlayerPassword,
                                                    QStringLiteral("class"))),
                             rival->factory(rival), timing);
        aliceLink.setNoticeReporter([&](const QString &line) { notices << line; });
        rivalLink.setNoticeReporter([&](const QString &line) { notices << line; });
        aliceLink.start();
        rivalLink.start();
        // A's 10 guesses and the damaged game's 2 stay; everything else goes.
        QTRY_COMPARE_WITH_TIMEOUT(alice->pending(), qint64(12), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rival->pending(), qint64(0), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(aliceLink.status().refused.size(), std::size_t(2), 20000);
        // More tries: still said once, and still unsent.
        const int readBefore = alice->reads();
        aliceLink.recordsAdded();
        QTRY_VERIFY_WITH_TIMEOUT(alice->reads() >= readBefore + 3, 20000);
        QCOMPARE(alice->pending(), qint64(12));
        QVERIFY(aliceLink.stop());
        QVERIFY(rivalLink.stop());
    }
    QCOMPARE(notices.filter(uuid).size(), qsizetype(1));
    QVERIFY2(notices.filter(uuid).first().contains(QStringLiteral("conflict")),
             qPrintable(notices.join(u'\n')));
    const QStringList damagedNotices = notices.filter(damaged.game.toString(QUuid::WithoutBraces));
    QCOMPARE(damagedNotices.size(), qsizetype(1));
    QVERIFY(damagedNotices.first().contains(QStringLiteral("malformed")));
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT string_agg(player || ':' || n, ',' ORDER BY"
                                            " player) FROM (SELECT g.player, count(s.*) AS n"
                                            " FROM velmora.games g JOIN velmora.guesses s"
                                            " USING (game) GROUP BY g.player) t")),
             QStringLiteral("rival:6,velmora_player:9"));
    QCOMPARE(
            m_cluster.value(QStringLiteral("class"),
                            QStringLiteral("SELECT count(*) FROM velmora.guesses WHERE game = '%1'")
                                    .arg(b.toString(QUuid::WithoutBraces))),
            QStringLiteral("8"));
    m_cluster.psql(
            QStringLiteral("class"),
            QStringLiteral(
                    "TRUNCATE velmora.bets, velmora.guesses, velmora.game_ends, velmora.games"));
}

void ServerPostgresTest::resendingAddsNothing()
{
    ServerConnection owner(
            urlOf(m_cluster.socketUrl(QStringLiteral("velmora_owner"), QStringLiteral("class"))));
    QCOMPARE(owner.open(), ServerState::Reachable);
    auto records = std::make_shared<MemoryRecords>();
    const QUuid first = addGame(*records, QStringLiteral("άννα"), 30, 2);
    addGame(*records, QStringLiteral("O'Brien \"quoted\" \\"), 12, 3);
    records->addEnd({first, QStringLiteral("finished")});
    auto view = records->factory(records)();
    const UploadBatch all = view->next(1000).value_or({});
    const UploadBatch part = view->next(10).value_or({});

    BatchSender sender(owner);
    for (const UploadBatch *batch : {&part, &all, &all}) {
        const Result<std::vector<RefusedGame>> sent = sender.send(*batch);
        QVERIFY2(sent.ok(), qPrintable(sent.message()));
    }
    QCOMPARE(serverLines(QStringLiteral("class")), expectedLines(*records));
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT string_agg(DISTINCT player, '/') FROM "
                                            "velmora.games")),
             QStringLiteral("velmora_owner"));
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) FROM velmora.game_ends")),
             QStringLiteral("1"));

    // A game with a row that breaks the tables' rules is refused whole and
    // said; the batch itself goes through.
    UploadBatch bad = all;
    bad.guesses.push_back({first, 999, QStringLiteral("Α"), 26});
    const Result<std::vector<RefusedGame>> refused = sender.send(bad);
    QVERIFY2(refused.ok(), qPrintable(refused.message()));
    QCOMPARE(refused->size(), std::size_t(1));
    QCOMPARE(refused->front().game, first);
    QCOMPARE(refused->front().problem, QStringLiteral("malformed"));
    QCOMPARE(serverLines(QStringLiteral("class")), expectedLines(*records));

    // A passage's game: its text goes with it once and the server keeps it,
    // so that a later game of the same passage needs only its key; a text
    // that is not its key's, or a letter that is not the text's, is refused.
    const QString body = QStringLiteral("ΚΑΛΗ ΜΕΡΑ.");
    const QString key = QString::fromLatin1(
            QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex());
    const auto passageGame = [&](const QString &text, const QString &secondLetter) {
        UploadBatch batch;
        GameRecord game{QUuid::createUuid(),
                        QStringLiteral("άννα"),
                        QDateTime(QDate(2024, 3, 3), QTime(9, 0), Qt::UTC),
                        -1,
                        key,
                        text};
        batch.games.push_back(game);
        batch.guesses.push_back({game.game, 0, body.mid(0, 1), 2});
        batch.guesses.push_back({game.game, 1, secondLetter, 3});
        return batch;
    };
    const QString second = body.mid(1, 1);
    for (const auto &[what, batch, taken] : {
                 std::tuple{"with its text", passageGame(body, second), true},
                 std::tuple{"by its key alone", passageGame({}, second), true},
                 std::tuple{"a letter not the passage's", passageGame({}, QStringLiteral("Ω")),
                            false},
                 std::tuple{
                         "past the passage's end",
                         [&] {
                             UploadBatch b = passageGame({}, second);
                             b.guesses.push_back({b.games.front().game, 9, QStringLiteral("."), 1});
                             return b;
                         }(),
                         false},
         }) {
        const Result<std::vector<RefusedGame>> sent = sender.send(batch);
        QVERIFY2(sent.ok(), qPrintable(sent.message()));
        QVERIFY2(sent->empty() == taken, what);
    }
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) || ':' || min(body) FROM "
                                            "velmora.passages")),
             QStringLiteral("1:") + body);
    UploadBatch otherText = passageGame(QStringLiteral("ΑΛΛΟ."), second);
    otherText.games.front().passage = QString(64, u'f'); // not the text's key
    const Result<std::vector<RefusedGame>> mismatched = sender.send(otherText);
    QVERIFY(mismatched.ok());
    QCOMPARE(mismatched->size(), std::size_t(1));
    m_cluster.psql(
            QStringLiteral("class"),
            QStringLiteral(
                    "TRUNCATE velmora.bets, velmora.guesses, velmora.game_ends, velmora.games,"
                    " velmora.passages"));
}

void ServerPostgresTest::refusalsAreToldOnceAndLoseNothing_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("hint");

    // Made in the test body: the cluster's port is known only then.
    QTest::newRow("wrong password") << "tcp:velmora_player:wrong-secret:class"
                                    << int(ServerState::LoginRefused) << "password";
    QTest::newRow("unknown user") << "tcp:nobody_here:x-secret:class"
                                  << int(ServerState::LoginRefused) << "nobody_here";
    QTest::newRow("unknown database") << "tcp:velmora_player:" + kPlayerPassword + ":nodb"
                                      << int(ServerState::LoginRefused) << "nodb";
    QTest::newRow("server without tables")
            << "socket:velmora_owner::blank" << int(ServerState::SchemaMissing) << "--init-server";
    QTest::newRow("newer tables") << "socket:velmora_owner::newer" << int(ServerState::SchemaNewer)
                                  << "newer";
    QTest::newRow("nothing listens")
            << "closed:velmora_player:x-secret:class" << int(ServerState::Unreachable) << "refused";
}

void ServerPostgresTest::refusalsAreToldOnceAndLoseNothing()
{
    QFETCH(QString, url);
    QFETCH(int, state);
    QFETCH(QString, hint);
    const QStringList parts = url.split(u':');
    QString text;
    if (parts[0] == QLatin1String("tcp"))
        text = m_cluster.tcpUrl(parts[1], parts[2], parts[3]);
    else if (parts[0] == QLatin1String("socket")) // the socket's folder written with %2F
        text = m_cluster.socketUrl(parts[1], parts[3])
                       .replace(QStringLiteral("host=/"), QStringLiteral("host=%2F"));
    else
        text = QStringLiteral("postgresql://%1:%2@127.0.0.1:1/%3")
                       .arg(parts[1], parts[2], parts[3]);

    // A real local record of one game of 20 letters: nothing of it may be
    // lost, nor marked as sent.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("refused.sqlite"));
    velmora::store::GameStart game;
    game.player = QStringLiteral("player");
    {
        velmora::store::Store record(path);
        for (int position = 0; position < 20; ++position) {
            const auto recorded
                    = record.recordGuess(game, position, QStringLiteral("Α"), 1 + position % 25);
            QVERIFY2(recorded, qPrintable(recorded.message()));
        }
    }
    UploaderTiming timing;
    timing.firstRetry = std::chrono::milliseconds(20);
    timing.longestRetry = std::chrono::milliseconds(60);
    ServerLink link(urlOf(text), StoreRecords::factory(path), timing);
    QStringList notices;
    link.setNoticeReporter([&](const QString &line) { notices << line; });
    int statuses = 0;
    connect(&link, &ServerLink::statusChanged, this, [&](const ServerStatus &status) {
        if (int(status.state) == state)
            ++statuses;
    });
    link.start();
    QTRY_VERIFY2_WITH_TIMEOUT(statuses >= 3, qPrintable(link.status().message), 20000);
    QVERIFY(link.stop());

    QCOMPARE(int(link.status().state), state);
    QCOMPARE(link.status().pendingGuesses, qint64(20));
    {
        velmora::store::Store record(path, {velmora::store::Store::Mode::ReadOnly, 5000});
        int guesses = 0;
        QVERIFY(record.forEachGuess([&](const velmora::store::ExportRow &) { ++guesses; }));
        QCOMPARE(guesses, 20);
        QCOMPARE(velmora::store::Store(path).pendingUploadCount().value_or(-1), qint64(20));
    }
    QCOMPARE(
            m_cluster.value(QStringLiteral("class"),
                            QStringLiteral("SELECT count(*) FROM velmora.guesses WHERE game = '%1'")
                                    .arg(game.id.toString(QUuid::WithoutBraces))),
            QStringLiteral("0"));
    QCOMPARE(notices.size(), qsizetype(1));
    QVERIFY2(notices.first().contains(hint), qPrintable(notices.first()));
    QVERIFY2(notices.first().contains(urlOf(text).redacted()), qPrintable(notices.first()));
    for (const QString &secret :
         {QStringLiteral("wrong-secret"), QStringLiteral("x-secret"), kPlayerPassword}) {
        QVERIFY2(!notices.first().contains(secret), qPrintable(notices.first()));
        QVERIFY(!link.status().message.contains(secret));
    }
}

void ServerPostgresTest::uploaderSendsEverythingAcrossARestart()
{
    auto records = std::make_shared<MemoryRecords>();
    for (int game = 0; game < 40; ++game)
        addGame(*records, QStringLiteral("p%1").arg(game % 4), 120, game);
    UploaderTiming timing;
    timing.firstRetry = std::chrono::milliseconds(50);
    timing.longestRetry = std::chrono::milliseconds(200);
    timing.batchGuesses = 150;
    ServerLink link(urlOf(m_cluster.tcpUrl(QStringLiteral("velmora_player"), kPlayerPassword,
                                           QStringLiteral("class"))),
                    records->factory(records), timing);
    QStringList notices;
    link.setNoticeReporter([&](const QString &line) { notices << line; });
    link.start();
    QTRY_VERIFY_WITH_TIMEOUT(link.status().sentGuesses > 0, 20000);
    QVERIFY2(m_cluster.stop(), qPrintable(m_cluster.error()));
    QTRY_COMPARE_WITH_TIMEOUT(link.status().state, ServerState::Unreachable, 20000);
    QVERIFY(link.status().pendingGuesses > 0);

    // Play goes on while the server is away, and the link tries again,
    // in vain, after the last game.
    QSignalSpy tries(&link, &ServerLink::statusChanged);
    for (int game = 40; game < 50; ++game) {
        addGame(*records, QStringLiteral("late"), 30, game);
        link.recordsAdded();
    }
    const qsizetype triedBefore = tries.count();
    QTRY_VERIFY_WITH_TIMEOUT(tries.count() >= triedBefore + 2, 20000);
    QCOMPARE(link.status().state, ServerState::Unreachable);
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
    QTRY_COMPARE_WITH_TIMEOUT(records->pending(), qint64(0), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(link.status().state, ServerState::Reachable, 20000);
    QVERIFY(link.stop());
    QCOMPARE(serverLines(QStringLiteral("class")), expectedLines(*records));
    QCOMPARE(notices.size(), qsizetype(1));
    QVERIFY(notices.first().contains(QStringLiteral("cannot be reached")));
    m_cluster.psql(
            QStringLiteral("class"),
            QStringLiteral(
                    "TRUNCATE velmora.bets, velmora.guesses, velmora.game_ends, velmora.games"));
}

void ServerPostgresTest::unreadableLocalRecordWaits()
{
    auto records = std::make_shared<MemoryRecords>();
    addGame(*records, QStringLiteral("p"), 10, 7);
    records->failNextRead();
    UploaderTiming timing;
    timing.longestRetry = std::chrono::milliseconds(100);
    ServerLink link(
            urlOf(m_cluster.socketUrl(QStringLiteral("velmora_player"), QStringLiteral("class"))),
            records->factory(records), timing);
    QStringList messages;
    connect(&link, &ServerLink::statusChanged, this,
            [&](const ServerStatus &status) { messages << status.message; });
    link.start();
    QTRY_COMPARE_WITH_TIMEOUT(records->pending(), qint64(0), 20000);
    QVERIFY(link.stop());
    QVERIFY(messages.contains(QStringLiteral("the record is locked")));
    QCOMPARE(serverLines(QStringLiteral("class")), expectedLines(*records));
    m_cluster.psql(
            QStringLiteral("class"),
            QStringLiteral(
                    "TRUNCATE velmora.bets, velmora.guesses, velmora.game_ends, velmora.games"));
}

void ServerPostgresTest::countsAndGuessesOfTheClass()
{
    // Attempts 1 + (7 * position + seed) % 25: game a (seed 0) of 4
    // letters takes 1, 8, 15, 22; game b (seed 1) of 2 takes 2, 9; game c
    // (seed 2, another login) of 1 takes 3. Whatever name a record holds,
    // the server's player is the login that sent the game.
    auto records = std::make_shared<MemoryRecords>();
    const QUuid a = addGame(*records, QStringLiteral("anna"), 4, 0);
    const QUuid b = addGame(*records, QStringLiteral("anna"), 2, 1);
    GameRecord empty{QUuid::createUuid(),
                     QStringLiteral("carl"),
                     QDateTime::currentDateTimeUtc(),
                     0,
                     {},
                     {}};
    records->addGame(empty);
    auto rivalRecords = std::make_shared<MemoryRecords>();
    const QUuid c = addGame(*rivalRecords, QStringLiteral("anna"), 1, 2);

    for (const auto &[login, from] : {std::pair{QStringLiteral("velmora_player"), records},
                                      std::pair{QStringLiteral("rival"), rivalRecords}}) {
        ServerConnection player(urlOf(m_cluster.socketUrl(login, QStringLiteral("class"))));
        QCOMPARE(player.open(), ServerState::Reachable);
        BatchSender sender(player);
        const Result<std::vector<RefusedGame>> sent
                = sender.send(from->factory(from)()->next(100).value_or({}));
        QVERIFY(sent.ok());
        QVERIFY(sent->empty());
    }

    ServerConnection owner(
            urlOf(m_cluster.socketUrl(QStringLiteral("velmora_owner"), QStringLiteral("class"))));
    QCOMPARE(owner.open(), ServerState::Reachable);
    const Result<ServerCounts> read = fetchServerCounts(owner.database());
    QVERIFY2(read.ok(), qPrintable(read.message()));
    const ServerCounts &counts = *read;
    QCOMPARE(counts.games.size(), std::size_t(3)); // a game without letters counts for nothing
    QCOMPARE(counts.players(), (QStringList{"rival", "velmora_player"}));
    QCOMPARE(counts.letters(), qint64(7));
    velmora::PressCounts total{};
    for (const int attempts : {1, 8, 15, 22, 2, 9, 3})
        ++total[std::size_t(attempts - 1)];
    QCOMPARE(counts.total(), total);
    for (const GameCounts &game : counts.games) {
        const int expected = game.game == a ? 4 : game.game == b ? 2 : 1;
        QCOMPARE(game.letters, expected);
        QCOMPARE(game.player,
                 game.game == c ? QStringLiteral("rival") : QStringLiteral("velmora_player"));
    }

    QStringList exported;
    const Result<> guesses = fetchServerGuesses(
            owner.database(), [&](const GameRecord &game, const GuessRecord &guess) {
                exported << QStringLiteral("%1 %2 %3 %4 %5")
                                    .arg(game.player, game.started.toString(Qt::ISODate))
                                    .arg(guess.position)
                                    .arg(guess.letter)
                                    .arg(guess.attempts);
            });
    QVERIFY2(guesses.ok(), qPrintable(guesses.message()));
    QCOMPARE(exported.size(), qsizetype(7));
    QCOMPARE(exported.first(), QStringLiteral("velmora_player 2024-03-01T09:00:00Z 0 Α 1"));
    QCOMPARE(exported.last(), QStringLiteral("rival 2024-03-01T09:00:02Z 0 Φ 3"));

    // Rows that a hostile owner (or an older server) could hold: a text
    // that is not built in, none at all, a name longer than any login, a
    // start at infinity, a position past any text, a letter outside the
    // alphabet. They are skipped and counted; nothing else changes.
    QVERIFY2(m_cluster.psql(
                     QStringLiteral("class"),
                     QStringLiteral(
                             "INSERT INTO velmora.games (game, player, started, text_index) VALUES"
                             " ('00000000-0000-0000-0000-0000000000a1', 'x', now(), 7),"
                             " ('00000000-0000-0000-0000-0000000000a2', 'x', now(), NULL),"
                             " ('00000000-0000-0000-0000-0000000000a3', repeat('n', 10000), now(),"
                             "  0),"
                             " ('00000000-0000-0000-0000-0000000000a4', 'x', 'infinity', 0),"
                             " ('00000000-0000-0000-0000-0000000000a5', 'x', now(), 0);"
                             " INSERT INTO velmora.guesses VALUES"
                             " ('00000000-0000-0000-0000-0000000000a1', 0, 'Α', 1),"
                             " ('00000000-0000-0000-0000-0000000000a2', 0, 'Α', 1),"
                             " ('00000000-0000-0000-0000-0000000000a3', 0, 'Α', 1),"
                             " ('00000000-0000-0000-0000-0000000000a4', 0, 'Α', 1),"
                             " ('00000000-0000-0000-0000-0000000000a5', 2147483647, 'Α', 1),"
                             " ('00000000-0000-0000-0000-0000000000a5', 1, 'Z', 1)")),
             qPrintable(m_cluster.error()));
    const Result<ServerCounts> hostile = fetchServerCounts(owner.database());
    QVERIFY2(hostile.ok(), qPrintable(hostile.message()));
    QCOMPARE(hostile->letters(), qint64(7 + 1)); // the game started at infinity has no date here
    QCOMPARE(hostile->unreadable, qint64(5));
    qint64 unreadable = 0;
    qint64 rows = 0;
    QVERIFY(fetchServerGuesses(
            owner.database(), [&](const GameRecord &, const GuessRecord &) { ++rows; },
            &unreadable));
    QCOMPARE(rows, qint64(7));
    QCOMPARE(unreadable, qint64(6));
    QCOMPARE(unreadableRowsLine(unreadable),
             QStringLiteral("6 rows on the server could not be read."));
    qint64 unplayed = 0;
    const auto played = fetchServerPlayed(owner.database(), &unplayed);
    QVERIFY(played);
    QCOMPARE(played->size(), std::size_t(3));
    QCOMPARE(unplayed, qint64(6));
    m_cluster.psql(
            QStringLiteral("class"),
            QStringLiteral(
                    "TRUNCATE velmora.bets, velmora.guesses, velmora.game_ends, velmora.games"));
}

void ServerPostgresTest::betsArriveExactlyOnce()
{
    // A player's betting game of text 1, with the chips of each bet, and a
    // guessing game beside it in one batch.
    UploadBatch batch;
    GameRecord game{QUuid::createUuid(),
                    QStringLiteral("alice"),
                    QDateTime(QDate(2024, 5, 2), QTime(11, 0), Qt::UTC),
                    1,
                    {},
                    {},
                    true};
    batch.games.push_back(game);
    batch.ends.push_back({game.game, QStringLiteral("reset")});
    QStringList expected;
    for (int position = 0; position < 12; ++position) {
        BetRecord bet{game.game, position, textLetter(1, position), {}};
        // Zeros, the program's cap and everything between.
        for (std::size_t symbol = 0; symbol < bet.chips.size(); ++symbol)
            bet.chips[symbol] = int((symbol * 7 + std::size_t(position) * 13) % 100);
        batch.bets.push_back(bet);
        QStringList chips;
        for (int c : bet.chips)
            chips << QString::number(c);
        expected << QStringLiteral("%1|%2|%3|{%4}")
                            .arg(game.game.toString(QUuid::WithoutBraces))
                            .arg(position)
                            .arg(bet.letter, chips.join(u','));
    }
    auto records = std::make_shared<MemoryRecords>();
    const QUuid guessing = addGame(*records, QStringLiteral("alice"), 4, 11);
    const UploadBatch guesses = records->factory(records)()->next(100).value_or({});
    batch.games.insert(batch.games.end(), guesses.games.begin(), guesses.games.end());
    batch.guesses = guesses.guesses;

    const QString bets = QStringLiteral("SELECT game, position, letter, chips FROM velmora.bets"
                                        " ORDER BY 1, 2");
    const auto serverBets = [&] {
        QString output;
        m_cluster.psql(QStringLiteral("class"), bets, &output);
        return output.split(u'\n', Qt::SkipEmptyParts);
    };
    ServerConnection alice(urlOf(m_cluster.tcpUrl(QStringLiteral("velmora_player"), kPlayerPassword,
                                                  QStringLiteral("class"))));
    QCOMPARE(alice.open(), ServerState::Reachable);
    BatchSender sender(alice);
    for (int round = 0; round < 2; ++round) { // sent again: nothing added, nothing refused
        const Result<std::vector<RefusedGame>> sent = sender.send(batch);
        QVERIFY2(sent, qPrintable(sent.message()));
        QVERIFY(sent->empty());
        QCOMPARE(serverBets(), expected);
    }
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT string_agg(g.betting::text || ':' ||"
                                            " g.player || ':' || coalesce(e.outcome, '-'), ','"
                                            " ORDER BY g.betting) FROM velmora.games g LEFT JOIN"
                                            " velmora.game_ends e ON e.game = g.game WHERE g.game"
                                            " IN ('%1', '%2')")
                                     .arg(game.game.toString(QUuid::WithoutBraces),
                                          guessing.toString(QUuid::WithoutBraces))),
             QStringLiteral("false:velmora_player:-,true:velmora_player:reset"));
    QCOMPARE(
            m_cluster.value(QStringLiteral("class"),
                            QStringLiteral("SELECT count(*) FROM velmora.guesses WHERE game = '%1'")
                                    .arg(guessing.toString(QUuid::WithoutBraces))),
            QStringLiteral("4"));

    // The same bet with other chips: the game is refused, the guessing game
    // and the server's bets stay as they were.
    batch.bets[3].chips[0] = (batch.bets[3].chips[0] + 1) % 100;
    const Result<std::vector<RefusedGame>> changed = sender.send(batch);
    QVERIFY2(changed, qPrintable(changed.message()));
    QCOMPARE(changed->size(), std::size_t(1));
    QCOMPARE(changed->front().game, game.game);
    QCOMPARE(changed->front().problem, QStringLiteral("conflict"));
    QCOMPARE(serverBets(), expected);
    m_cluster.psql(QStringLiteral("class"),
                   QStringLiteral("TRUNCATE velmora.bets, velmora.guesses, velmora.game_ends, "
                                  "velmora.games"));
}

QTEST_GUILESS_MAIN(ServerPostgresTest)
#include "server_postgres_test.moc"
