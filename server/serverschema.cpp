#include "serverschema.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "velmora/bettinggame.h"
#include "velmora/texts.h"

namespace velmora::server {

namespace {

// PostgreSQL's codes for a missing table, a missing schema and a refused
// privilege.
const QString kUndefinedTable = QStringLiteral("42P01");
const QString kInvalidSchemaName = QStringLiteral("3F000");
const QString kInsufficientPrivilege = QStringLiteral("42501");
const QString kLockNotAvailable = QStringLiteral("55P03");

// How long --init-server waits for a table that a session holds.
const QString kSetUpLockWait = QStringLiteral("5s");

// The functions that make large objects: a player's object would be theirs
// to keep (and to grant to a classmate), and unbounded.
const QString kLargeObjectFunctions
        = QStringLiteral("pg_catalog.lo_create(oid), pg_catalog.lo_creat(integer), "
                         "pg_catalog.lo_from_bytea(oid, bytea), pg_catalog.lo_import(text), "
                         "pg_catalog.lo_import(text, oid)");

// The bets of an upload as rows, each with its 25 chips (the chips come as
// one array, 25 a bet, in the bets' order).
const QString kBetRows
        = QStringLiteral("(SELECT b.game, b.position, b.letter,"
                         " p_bet_chips[(b.n - 1) * 25 + 1 : b.n * 25] AS chips"
                         " FROM unnest(p_bet_games, p_bet_positions, p_bet_letters) WITH ORDINALITY"
                         " AS b(game, position, letter, n))");

// The tables and the players' one way in. Every statement can run again on
// a server that has them ("already exists, skipping" is the expected answer
// on a second run), and takes a server of version 1 to this version.
const QStringList kCreateStatements = {
        QStringLiteral("SET LOCAL client_min_messages = warning"),
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS velmora"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.schema_version ("
                       " version integer PRIMARY KEY,"
                       " installed timestamptz NOT NULL DEFAULT now())"),
        // A game as the player's program started it; its UUID is made there,
        // so a game sent twice is still one row. `player` is the login that
        // sent it, set by the server.
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.games ("
                       " game uuid PRIMARY KEY,"
                       " player text NOT NULL,"
                       " started timestamptz NOT NULL,"
                       " text_index smallint CHECK (text_index >= 0),"
                       " passage text,"
                       " received timestamptz NOT NULL DEFAULT now())"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS games_player ON velmora.games (player)"),
        // How a game ended (finished, reset, closed): a row of its own, so that
        // nobody ever needs to update a game.
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.game_ends ("
                       " game uuid PRIMARY KEY REFERENCES velmora.games (game),"
                       " outcome text NOT NULL,"
                       " received timestamptz NOT NULL DEFAULT now())"),
        // One right guess: the letter at this position of the game's text took
        // this many presses.
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.guesses ("
                       " game uuid NOT NULL REFERENCES velmora.games (game),"
                       " position integer NOT NULL CHECK (position >= 0),"
                       " letter text NOT NULL CHECK (char_length(letter) = 1),"
                       " attempts smallint NOT NULL CHECK (attempts BETWEEN 1 AND 25),"
                       " PRIMARY KEY (game, position))"),
        // The built-in texts, so that the server can check every letter
        // sent against the text it belongs to (filled by --init-server).
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.texts ("
                       " text_index smallint PRIMARY KEY CHECK (text_index >= 0),"
                       " body text NOT NULL)"),
        // Each passage played, kept by its key (the SHA-256 of its text),
        // so that every letter of its games is checked against it.
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.passages ("
                       " key text PRIMARY KEY,"
                       " body text NOT NULL,"
                       " received timestamptz NOT NULL DEFAULT now())"),
        // A game of the betting game: a row of the games, so that its owner,
        // its text and the day's limit are checked as for any game.
        QStringLiteral("ALTER TABLE velmora.games ADD COLUMN IF NOT EXISTS betting boolean"
                       " NOT NULL DEFAULT false"),
        // One bet: the chips on each of the 25 symbols, in the alphabet's
        // order, before the letter at this position was shown.
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.bets ("
                       " game uuid NOT NULL REFERENCES velmora.games (game),"
                       " position integer NOT NULL CHECK (position >= 0),"
                       " letter text NOT NULL CHECK (char_length(letter) = 1),"
                       " chips smallint[] NOT NULL CHECK (array_ndims(chips) = 1"
                       "  AND cardinality(chips) = 25 AND array_position(chips, NULL) IS NULL"
                       "  AND 0 <= ALL (chips) AND $maxChips >= ALL (chips)),"
                       " PRIMARY KEY (game, position))"),
        // The upload of version 3 took no bets.
        QStringLiteral("DROP FUNCTION IF EXISTS velmora.upload(uuid[], timestamptz[], smallint[],"
                       " text[], uuid[], text[], uuid[], integer[], text[], smallint[], text[])"),
        // The upload of version 2 took no passages' texts.
        QStringLiteral("DROP FUNCTION IF EXISTS velmora.upload(uuid[], timestamptz[], smallint[],"
                       " text[], uuid[], text[], uuid[], integer[], text[], smallint[])"),
        // The class's limits, which its owner may change with an UPDATE:
        // rows in one upload, and new games of one login in a day.
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.settings ("
                       " name text PRIMARY KEY,"
                       " value integer NOT NULL CHECK (value > 0))"),
        QStringLiteral("INSERT INTO velmora.settings VALUES ('batch_rows', 50000),"
                       " ('games_per_day', 500) ON CONFLICT DO NOTHING"),
        // Which player's name owns which login (--add-players): names that
        // make the same login are told apart here, never by guessing.
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.players ("
                       " name text PRIMARY KEY,"
                       " login text NOT NULL UNIQUE,"
                       " added timestamptz NOT NULL DEFAULT now())"),
        // The players' only way to write: one call per batch, the rows as
        // arrays. The player is the login (session_user: the function runs
        // as the tables' owner), never a value that the program sends. A
        // game comes back as (game, problem) when it is malformed (its rows
        // break the rules, its letters are not its text's, its start lies
        // outside the project's life), belongs to another login, meets rows
        // that the server holds with other values (another end, another
        // letter at a position), or is over the day's limit; nothing of such a game is taken,
        // the rest of the batch is. The function's own time limits hold
        // whatever the caller's session sets, so that nobody holds a lock
        // for long through it.
        QStringLiteral(R"sql(
CREATE OR REPLACE FUNCTION velmora.upload(
    p_games uuid[], p_started timestamptz[], p_text_indexes smallint[], p_passages text[],
    p_end_games uuid[], p_outcomes text[],
    p_guess_games uuid[], p_positions integer[], p_letters text[], p_attempts smallint[],
    p_passage_texts text[] DEFAULT '{}',
    p_betting uuid[] DEFAULT '{}',
    p_bet_games uuid[] DEFAULT '{}', p_bet_positions integer[] DEFAULT '{}',
    p_bet_letters text[] DEFAULT '{}', p_bet_chips smallint[] DEFAULT '{}')
RETURNS TABLE (game uuid, problem text)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
SET lock_timeout = '2s'
SET statement_timeout = '30s'
AS $body$
#variable_conflict use_column
DECLARE
    me text := session_user;
    -- Control, bidirectional and zero-width characters: never in a text.
    unsafe constant text := '[\u0001-\u001f\u007f-\u009f\u00ad\u061c\u200b-\u200f\u2028-\u202e\u2060-\u2069\ufeff]';
    -- A passage's symbols: its letters and its closing full stop.
    passage_columns constant integer := 132;
    batch_cap integer;
    day_cap integer;
    today bigint;
    bodies text[];
    malformed uuid[];
    over_limit uuid[];
    foreign_games uuid[];
    changed uuid[];
    refused uuid[];
    late uuid[] := '{}';
    offered bigint;
    added bigint;
BEGIN
    IF p_games IS NULL OR p_started IS NULL OR p_text_indexes IS NULL OR p_passages IS NULL
       OR p_end_games IS NULL OR p_outcomes IS NULL OR p_guess_games IS NULL
       OR p_positions IS NULL OR p_letters IS NULL OR p_attempts IS NULL
       OR p_passage_texts IS NULL OR p_betting IS NULL OR p_bet_games IS NULL
       OR p_bet_positions IS NULL OR p_bet_letters IS NULL OR p_bet_chips IS NULL
       OR array_ndims(p_bet_games) > 1 OR array_ndims(p_bet_chips) > 1
       OR cardinality(p_bet_games) <> cardinality(p_bet_positions)
       OR cardinality(p_bet_games) <> cardinality(p_bet_letters)
       OR cardinality(p_bet_chips) <> 25 * cardinality(p_bet_games)
       OR array_position(p_bet_games, NULL) IS NOT NULL
       OR cardinality(p_passage_texts) NOT IN (0, cardinality(p_games))
       OR array_ndims(p_games) > 1 OR array_ndims(p_end_games) > 1
       OR array_ndims(p_guess_games) > 1
       OR cardinality(p_games) <> cardinality(p_started)
       OR cardinality(p_games) <> cardinality(p_text_indexes)
       OR cardinality(p_games) <> cardinality(p_passages)
       OR cardinality(p_end_games) <> cardinality(p_outcomes)
       OR cardinality(p_guess_games) <> cardinality(p_positions)
       OR cardinality(p_guess_games) <> cardinality(p_letters)
       OR cardinality(p_guess_games) <> cardinality(p_attempts)
       OR array_position(p_games, NULL) IS NOT NULL
       OR array_position(p_end_games, NULL) IS NOT NULL
       OR array_position(p_guess_games, NULL) IS NOT NULL THEN
        RAISE EXCEPTION 'velmora.upload: arrays of different lengths, NULL or without a game'
            USING ERRCODE = '22023';
    END IF;
    SELECT s.value INTO batch_cap FROM velmora.settings s WHERE s.name = 'batch_rows';
    SELECT s.value INTO day_cap FROM velmora.settings s WHERE s.name = 'games_per_day';
    IF cardinality(p_games) + cardinality(p_end_games) + cardinality(p_guess_games)
       + cardinality(p_bet_games) > coalesce(batch_cap, 50000) THEN
        RAISE EXCEPTION 'velmora.upload: more than % rows in one upload', coalesce(batch_cap, 50000)
            USING ERRCODE = '54000';
    END IF;

    -- Each game's text: a built-in text's body, or its passage's, sent in
    -- this batch or kept from an earlier one; a passage's text must match
    -- its key and be a passage (letters of the alphabet, a full stop).
    bodies := ARRAY(
        SELECT coalesce(x.body, k.body,
                        CASE WHEN g.text_index IS NULL
                                  AND encode(sha256(convert_to(t.body, 'UTF8')), 'hex') = g.passage
                                  AND t.body ~ ('^[\u0391-\u03a9 ]{1,' || (passage_columns - 1) || '}\.$')
                             THEN t.body END)
          FROM unnest(p_games, p_text_indexes, p_passages) WITH ORDINALITY
               AS g(game, text_index, passage, n)
          LEFT JOIN velmora.texts x ON x.text_index = g.text_index
          LEFT JOIN velmora.passages k ON g.text_index IS NULL AND k.key = g.passage
          LEFT JOIN unnest(p_passage_texts) WITH ORDINALITY AS t(body, n) ON t.n = g.n
         ORDER BY g.n);

    SELECT coalesce(array_agg(DISTINCT m.game), '{}') INTO malformed FROM (
        SELECT g.game FROM unnest(p_games, p_started, p_text_indexes, p_passages, bodies)
                           AS g(game, started, text_index, passage, body)
         WHERE g.started IS NULL OR g.body IS NULL
            OR (g.text_index IS NOT NULL AND g.passage IS NOT NULL
                AND g.passage <> encode(sha256(convert_to(g.body, 'UTF8')), 'hex'))
            OR NOT (g.started BETWEEN timestamptz '2024-01-01 00:00Z' AND now() + interval '1 day')
            OR char_length(g.passage) > 1000 OR g.passage ~ unsafe
        UNION ALL
        SELECT g.game FROM unnest(p_games) AS g(game) GROUP BY g.game HAVING count(*) > 1
        UNION ALL
        SELECT e.game FROM unnest(p_end_games, p_outcomes) AS e(game, outcome)
         WHERE e.outcome IS NULL OR e.outcome NOT IN ('finished', 'reset', 'closed')
            OR e.game <> ALL (p_games)
        UNION ALL
        SELECT e.game FROM unnest(p_end_games, p_outcomes) AS e(game, outcome)
         GROUP BY e.game HAVING count(DISTINCT e.outcome) > 1
        UNION ALL
        -- Each letter is its text's letter at its position, the full
        -- stop excluded.
        SELECT s.game FROM unnest(p_guess_games, p_positions, p_letters, p_attempts)
                           AS s(game, position, letter, attempts)
          LEFT JOIN (SELECT DISTINCT ON (g.game) g.game, g.body
                       FROM unnest(p_games, bodies) AS g(game, body)) b
                 ON b.game = s.game
         WHERE b.game IS NULL OR b.body IS NULL OR s.position IS NULL OR s.position < 0
            OR s.letter IS NULL OR char_length(s.letter) <> 1 OR s.attempts IS NULL
            OR s.attempts NOT BETWEEN 1 AND 25
            OR s.position >= char_length(b.body) - 1
            OR substr(b.body, s.position + 1, 1) <> s.letter
        UNION ALL
        SELECT s.game FROM unnest(p_guess_games, p_positions, p_letters, p_attempts)
                           AS s(game, position, letter, attempts)
         GROUP BY s.game, s.position HAVING count(DISTINCT (s.letter, s.attempts)) > 1
        UNION ALL
        -- A betting game takes bets and no guesses, and the other way round.
        SELECT s.game FROM unnest(p_guess_games) AS s(game) WHERE s.game = ANY (p_betting)
        UNION ALL
        SELECT b.game FROM unnest(p_bet_games) AS b(game) WHERE b.game <> ALL (p_betting)
        UNION ALL
        SELECT b.game FROM unnest(p_betting) AS b(game) WHERE b.game <> ALL (p_games)
        UNION ALL
        -- Each bet: its text's letter at its position, and 25 chips from 0
        -- to the program's cap.
        SELECT s.game FROM $bets s
          LEFT JOIN (SELECT DISTINCT ON (g.game) g.game, g.body
                       FROM unnest(p_games, bodies) AS g(game, body)) b
                 ON b.game = s.game
         WHERE b.game IS NULL OR b.body IS NULL OR s.position IS NULL OR s.position < 0
            OR s.letter IS NULL OR char_length(s.letter) <> 1
            OR s.position >= char_length(b.body) - 1
            OR substr(b.body, s.position + 1, 1) <> s.letter
            OR array_position(s.chips, NULL) IS NOT NULL
            OR NOT (0 <= ALL (s.chips) AND $maxChips >= ALL (s.chips))
        UNION ALL
        SELECT s.game FROM $bets s
         GROUP BY s.game, s.position HAVING count(DISTINCT (s.letter, s.chips)) > 1) m;

    -- New games beyond the day's limit of this login, in the batch's order.
    SELECT count(*) INTO today FROM velmora.games t
     WHERE t.player = me AND t.received > now() - interval '1 day';
    over_limit := ARRAY(
        SELECT g.game FROM unnest(p_games) WITH ORDINALITY AS g(game, n)
         WHERE g.game <> ALL (malformed)
           AND NOT EXISTS (SELECT 1 FROM velmora.games t WHERE t.game = g.game)
         ORDER BY g.n OFFSET greatest(coalesce(day_cap, 500) - today, 0));

    INSERT INTO velmora.passages (key, body)
    SELECT DISTINCT g.passage, g.body FROM unnest(p_games, p_text_indexes, p_passages, bodies)
                                          AS g(game, text_index, passage, body)
     WHERE g.text_index IS NULL AND g.game <> ALL (malformed) AND g.game <> ALL (over_limit)
    ON CONFLICT (key) DO NOTHING;

    INSERT INTO velmora.games (game, player, started, text_index, passage, betting)
    SELECT g.game, me, g.started, g.text_index, g.passage, g.game = ANY (p_betting)
      FROM unnest(p_games, p_started, p_text_indexes, p_passages)
           AS g(game, started, text_index, passage)
     WHERE g.game <> ALL (malformed) AND g.game <> ALL (over_limit)
    ON CONFLICT (game) DO NOTHING;

    SELECT coalesce(array_agg(DISTINCT g.game) FILTER (WHERE t.player <> me), '{}'),
           coalesce(array_agg(DISTINCT g.game) FILTER (
               WHERE t.player = me AND (t.started <> g.started
                   OR t.text_index IS DISTINCT FROM g.text_index
                   OR t.passage IS DISTINCT FROM g.passage
                   OR t.betting <> (g.game = ANY (p_betting)))), '{}')
      INTO foreign_games, changed
      FROM unnest(p_games, p_started, p_text_indexes, p_passages)
           AS g(game, started, text_index, passage)
      JOIN velmora.games t ON t.game = g.game
     WHERE g.game <> ALL (malformed) AND g.game <> ALL (over_limit);
    refused := malformed || over_limit || foreign_games || changed;

    -- Ends and guesses go in at once; when some meet rows held with other
    -- values, the block is undone and done again without those games, so
    -- that nothing of a refused game is taken. Conflicts are rare: the
    -- usual batch goes through once.
    BEGIN
        INSERT INTO velmora.game_ends (game, outcome)
        SELECT e.game, e.outcome FROM unnest(p_end_games, p_outcomes) AS e(game, outcome)
         WHERE e.game <> ALL (refused)
        ON CONFLICT (game) DO NOTHING;
        late := ARRAY(
            SELECT DISTINCT e.game FROM unnest(p_end_games, p_outcomes) AS e(game, outcome)
              JOIN velmora.game_ends t ON t.game = e.game
             WHERE e.game <> ALL (refused) AND t.outcome <> e.outcome);
        WITH offered_rows AS (
            SELECT s.game, s.position, s.letter, s.attempts
              FROM unnest(p_guess_games, p_positions, p_letters, p_attempts)
                   AS s(game, position, letter, attempts)
             WHERE s.game <> ALL (refused)),
        added_rows AS (
            INSERT INTO velmora.guesses (game, position, letter, attempts)
            SELECT * FROM offered_rows
            ON CONFLICT (game, position) DO NOTHING
            RETURNING 1)
        SELECT (SELECT count(*) FROM offered_rows), (SELECT count(*) FROM added_rows)
          INTO offered, added;
        -- Rows the server held already: the same values, or a conflict.
        IF added < offered THEN
            late := late || ARRAY(
                SELECT DISTINCT s.game
                  FROM unnest(p_guess_games, p_positions, p_letters, p_attempts)
                       AS s(game, position, letter, attempts)
                  JOIN velmora.guesses t ON t.game = s.game AND t.position = s.position
                 WHERE s.game <> ALL (refused)
                   AND (t.letter <> s.letter OR t.attempts <> s.attempts));
        END IF;
        WITH offered_rows AS (
            SELECT s.game, s.position, s.letter, s.chips FROM $bets s
             WHERE s.game <> ALL (refused)),
        added_rows AS (
            INSERT INTO velmora.bets (game, position, letter, chips)
            SELECT * FROM offered_rows
            ON CONFLICT (game, position) DO NOTHING
            RETURNING 1)
        SELECT (SELECT count(*) FROM offered_rows), (SELECT count(*) FROM added_rows)
          INTO offered, added;
        IF added < offered THEN
            late := late || ARRAY(
                SELECT DISTINCT s.game FROM $bets s
                  JOIN velmora.bets t ON t.game = s.game AND t.position = s.position
                 WHERE s.game <> ALL (refused)
                   AND (t.letter <> s.letter OR t.chips <> s.chips));
        END IF;
        IF cardinality(late) > 0 THEN
            RAISE EXCEPTION 'velmora.upload: conflicting rows' USING ERRCODE = 'P0001';
        END IF;
    EXCEPTION WHEN raise_exception THEN
        changed := changed || late;
        refused := malformed || over_limit || foreign_games || changed;
        INSERT INTO velmora.game_ends (game, outcome)
        SELECT e.game, e.outcome FROM unnest(p_end_games, p_outcomes) AS e(game, outcome)
         WHERE e.game <> ALL (refused)
        ON CONFLICT (game) DO NOTHING;
        INSERT INTO velmora.guesses (game, position, letter, attempts)
        SELECT s.game, s.position, s.letter, s.attempts
          FROM unnest(p_guess_games, p_positions, p_letters, p_attempts)
               AS s(game, position, letter, attempts)
         WHERE s.game <> ALL (refused)
        ON CONFLICT (game, position) DO NOTHING;
        INSERT INTO velmora.bets (game, position, letter, chips)
        SELECT s.game, s.position, s.letter, s.chips FROM $bets s
         WHERE s.game <> ALL (refused)
        ON CONFLICT (game, position) DO NOTHING;
    END;

    RETURN QUERY
        SELECT u.game, 'malformed'::text FROM unnest(malformed) AS u(game)
        UNION ALL
        SELECT u.game, 'over the day''s limit of games' FROM unnest(over_limit) AS u(game)
        UNION ALL
        SELECT u.game, 'another login''s game' FROM unnest(foreign_games) AS u(game)
        UNION ALL
        SELECT DISTINCT u.game, 'conflict' FROM unnest(changed) AS u(game);
END
$body$)sql")
                .replace(QStringLiteral("$bets"), kBetRows),
        // Nobody but the owner writes to the tables; the players' group
        // reads them and calls the function. Version 1 let a shared players'
        // login insert: a role that was granted more than SELECT on a table
        // loses all it had there (the group is granted SELECT again below).
        QStringLiteral(R"sql(
DO $do$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT DISTINCT c.oid::regclass AS tab, a.grantee::regrole AS who
               FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace,
                    aclexplode(c.relacl) a
              WHERE n.nspname = 'velmora' AND a.grantee <> c.relowner AND a.grantee <> 0
                AND a.privilege_type <> 'SELECT' LOOP
        EXECUTE format('REVOKE ALL ON %s FROM %s', r.tab, r.who);
    END LOOP;
END
$do$)sql"),
        QStringLiteral("REVOKE ALL ON SCHEMA velmora FROM PUBLIC"),
        QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA velmora FROM PUBLIC"),
        QStringLiteral("REVOKE ALL ON ALL FUNCTIONS IN SCHEMA velmora FROM PUBLIC"),
        QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"),
        // Only a superuser may take the large-object functions from
        // PUBLIC; for another owner, largeObjectsNote() says how.
        QStringLiteral("DO $do$ BEGIN IF (SELECT rolsuper FROM pg_roles WHERE rolname ="
                       " current_user) THEN EXECUTE 'REVOKE EXECUTE ON FUNCTION %1 FROM"
                       " PUBLIC'; END IF; END $do$")
                .arg(kLargeObjectFunctions),
};

// Statements for the players' group $group of the database $database (both
// quoted).
const QStringList kGroupStatements = {
        QStringLiteral("REVOKE ALL ON DATABASE $database FROM PUBLIC"),
        QStringLiteral("REVOKE ALL ON DATABASE $database FROM $group"),
        QStringLiteral("GRANT CONNECT ON DATABASE $database TO $group"),
        QStringLiteral("GRANT USAGE ON SCHEMA velmora TO $group"),
        QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA velmora TO $group"),
        // Which name owns which login is the teacher's.
        QStringLiteral("REVOKE ALL ON velmora.players FROM $group"),
        QStringLiteral("GRANT EXECUTE ON FUNCTION velmora.upload(uuid[], timestamptz[], "
                       "smallint[], text[], uuid[], text[], uuid[], integer[], text[], "
                       "smallint[], text[], uuid[], uuid[], integer[], text[], smallint[])"
                       " TO $group"),
};

QString driverText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// Who holds the class's tables, for a set-up that could not lock them.
QString tableHolders(QSqlDatabase &database)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT DISTINCT a.usename, a.application_name, a.state,"
                                   " coalesce(to_char(now() - a.xact_start, 'HH24:MI:SS'), '')"
                                   " FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
                                   " JOIN pg_class c ON c.oid = l.relation"
                                   " WHERE c.relnamespace = 'velmora'::regnamespace AND l.granted"
                                   " AND a.pid <> pg_backend_pid() ORDER BY 1")))
        return {};
    QStringList holders;
    while (query.next())
        holders << QStringLiteral("%1 (%2, %3, transaction open for %4)")
                           .arg(query.value(0).toString(), query.value(1).toString(),
                                query.value(2).toString(), query.value(3).toString());
    return holders.join(QStringLiteral(", "));
}

// The built-in texts as the server keeps them.
Result<> fillTexts(QSqlQuery &query)
{
    query.prepare(QStringLiteral("INSERT INTO velmora.texts (text_index, body) VALUES (?, ?)"
                                 " ON CONFLICT (text_index) DO UPDATE SET body = EXCLUDED.body"
                                 " WHERE velmora.texts.body <> EXCLUDED.body"));
    for (int index = 0; index < kTextCount; ++index) {
        query.addBindValue(index);
        query.addBindValue(QString::fromStdU32String(fullText(index)));
        if (!query.exec())
            return Error{Failure::Server, driverText(query.lastError())};
    }
    query.finish();
    return {};
}

} // namespace

QString quoteIdentifier(const QString &identifier)
{
    // The driver's own quoting splits at dots (schema.table); a role's name
    // is one identifier, dots and all.
    QString quoted = identifier;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QStringList playerSettingStatements(const QString &quotedRole)
{
    QStringList statements;
    for (const auto &[name, value] : schema::kPlayerSettings)
        statements << QStringLiteral("ALTER ROLE %1 SET %2 = '%3'").arg(quotedRole, name, value);
    statements << QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT %2")
                          .arg(quotedRole)
                          .arg(schema::kPlayerConnections);
    return statements;
}

Result<bool> isClassPlayer(QSqlDatabase &database)
{
    // Direct membership, as --add-players grants it: a superuser is a
    // member of every role by pg_has_role, and is no player.
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral(
                "SELECT EXISTS (SELECT 1 FROM pg_auth_members m"
                " JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles u ON u.oid = m.member"
                " WHERE g.rolname = current_database() || '_players'"
                " AND u.rolname = session_user)"))
        || !query.next())
        return Error{Failure::Server, driverText(query.lastError())};
    return query.value(0).toBool();
}

Result<QString> playersGroup(QSqlDatabase &database)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT current_database()")) || !query.next())
        return Error{Failure::Server, driverText(query.lastError())};
    return query.value(0).toString() + QStringLiteral("_players");
}

SchemaCheck checkServerSchema(QSqlDatabase &database)
{
    SchemaCheck check;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT max(version) FROM velmora.schema_version"))) {
        const QSqlError error = query.lastError();
        const QString code = error.nativeErrorCode();
        check.error = driverText(error);
        if (code == kUndefinedTable || code == kInvalidSchemaName)
            check.state = SchemaState::Missing;
        else if (code == kInsufficientPrivilege)
            check.state = SchemaState::Denied;
        else
            check.state = SchemaState::Failed;
        return check;
    }
    if (!query.next() || query.value(0).isNull()) {
        check.state = SchemaState::Missing;
        return check;
    }
    check.version = query.value(0).toInt();
    check.state = check.version > schema::kVersion   ? SchemaState::Newer
                  : check.version < schema::kVersion ? SchemaState::Older
                                                     : SchemaState::Ready;
    return check;
}

Result<> initServerSchema(QSqlDatabase &database)
{
    const SchemaCheck before = checkServerSchema(database);
    if (before.state == SchemaState::Newer) {
        return Error{Failure::Server,
                     QStringLiteral("The server's tables are of version %1, newer than this "
                                    "program's %2; they were left as they are.")
                             .arg(before.version)
                             .arg(schema::kVersion)};
    }
    const auto group = playersGroup(database);
    if (!group)
        return group.error();
    // A server at this version has all of it: no table is locked, so that
    // a run during a lesson holds nobody up. The players' limits are set
    // again (roles only, no table), so that a server set up by an earlier
    // program of this version gets this one's.
    if (before.state == SchemaState::Ready) {
        QSqlQuery query(database);
        query.prepare(QStringLiteral("SELECT quote_ident(r.rolname) FROM pg_roles r"
                                     " WHERE r.rolname = ? OR r.oid IN (SELECT a.member"
                                     " FROM pg_auth_members a JOIN pg_roles g ON g.oid = a.roleid"
                                     " WHERE g.rolname = ?)"));
        query.addBindValue(*group);
        query.addBindValue(*group);
        if (!query.exec())
            return Error{Failure::Server, driverText(query.lastError())};
        QStringList statements;
        while (query.next())
            statements << playerSettingStatements(query.value(0).toString());
        query.finish();
        for (const QString &statement : statements) {
            if (!query.exec(statement))
                return Error{Failure::Server, driverText(query.lastError())};
        }
        return {};
    }
    if (!database.transaction())
        return Error{Failure::Server, driverText(database.lastError())};
    QSqlQuery query(database);
    const auto fail = [&](const QString &why) {
        database.rollback();
        return Error{Failure::Server, why};
    };
    // A session holding the tables makes the set-up give up soon and say
    // who it is, rather than queue everybody's uploads behind it.
    const auto failedStatement = [&]() {
        const QSqlError error = query.lastError();
        if (error.nativeErrorCode() != kLockNotAvailable)
            return fail(driverText(error));
        database.rollback();
        const QString holders = tableHolders(database);
        return Error{Failure::Server,
                     QStringLiteral("the class's tables are in use and were not changed (waited "
                                    "%1)%2; run it again when they are free")
                             .arg(kSetUpLockWait,
                                  holders.isEmpty() ? QString()
                                                    : QStringLiteral("; held by ") + holders)};
    };
    if (!query.exec(QStringLiteral("SET LOCAL lock_timeout = '%1'").arg(kSetUpLockWait)))
        return fail(driverText(query.lastError()));
    const QString maxChips = QString::number(kMaxChipsPerSymbol);
    for (QString statement : kCreateStatements) {
        if (!query.exec(statement.replace(QStringLiteral("$maxChips"), maxChips)))
            return failedStatement();
    }
    if (const Result<> filled = fillTexts(query); !filled)
        return fail(filled.message());
    // The players' group: made once; a role of that name that can log in
    // or do more than a group is not taken over.
    query.prepare(QStringLiteral("SELECT rolcanlogin OR rolsuper OR rolcreaterole OR rolcreatedb"
                                 " OR rolbypassrls FROM pg_roles WHERE rolname = ?"));
    query.addBindValue(*group);
    if (!query.exec())
        return fail(driverText(query.lastError()));
    const QString role = quoteIdentifier(*group);
    QStringList statements;
    if (!query.next()) {
        statements << QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role);
    } else if (query.value(0).toBool()) {
        return fail(QStringLiteral("the role %1 exists and is not a group of players; rename it "
                                   "or drop it first")
                            .arg(role));
    }
    query.finish();
    if (!query.exec(QStringLiteral("SELECT quote_ident(current_database())")) || !query.next())
        return fail(driverText(query.lastError()));
    const QString currentDatabase = query.value(0).toString();
    query.finish();
    for (QString statement : kGroupStatements) {
        statements << statement.replace(QStringLiteral("$group"), role)
                              .replace(QStringLiteral("$database"), currentDatabase);
    }
    statements << playerSettingStatements(role);
    // Role settings are not inherited: each player's login has its own.
    query.prepare(QStringLiteral("SELECT quote_ident(m.rolname) FROM pg_auth_members a"
                                 " JOIN pg_roles g ON g.oid = a.roleid"
                                 " JOIN pg_roles m ON m.oid = a.member WHERE g.rolname = ?"));
    query.addBindValue(*group);
    if (!query.exec())
        return fail(driverText(query.lastError()));
    while (query.next())
        statements << playerSettingStatements(query.value(0).toString());
    query.finish();
    statements << QStringLiteral("INSERT INTO velmora.schema_version (version) VALUES (%1)"
                                 " ON CONFLICT DO NOTHING")
                          .arg(schema::kVersion);
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            return failedStatement();
    }
    if (!database.commit())
        return Error{Failure::Server, driverText(database.lastError())};
    return {};
}

QString largeObjectsNote(QSqlDatabase &database)
{
    const auto group = playersGroup(database);
    if (!group)
        return {};
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT has_function_privilege(?, "
                                 "'pg_catalog.lo_from_bytea(oid, bytea)', 'EXECUTE')"));
    query.addBindValue(*group);
    if (!query.exec() || !query.next() || !query.value(0).toBool())
        return {};
    return QStringLiteral("players can still make large objects in this database (only a "
                          "superuser can stop it, once: REVOKE EXECUTE ON FUNCTION %1 FROM "
                          "PUBLIC); --remove-player removes a player's objects first.")
            .arg(kLargeObjectFunctions);
}

} // namespace velmora::server
