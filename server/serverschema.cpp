#include "serverschema.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace velmora::server {

namespace {

// PostgreSQL's codes for a missing table, a missing schema and a refused
// privilege.
const QString kUndefinedTable = QStringLiteral("42P01");
const QString kInvalidSchemaName = QStringLiteral("3F000");
const QString kInsufficientPrivilege = QStringLiteral("42501");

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
        // The players' only way to write: one call per batch, the rows as
        // arrays. The player is the login (session_user: the function runs
        // as the tables' owner), never a value that the program sends. A
        // game comes back as (game, problem) when it is malformed, belongs to
        // another login or meets rows that the server holds with other
        // values; nothing of such a game is taken, the rest of the batch is.
        QStringLiteral(R"sql(
CREATE OR REPLACE FUNCTION velmora.upload(
    p_games uuid[], p_started timestamptz[], p_text_indexes smallint[], p_passages text[],
    p_end_games uuid[], p_outcomes text[],
    p_guess_games uuid[], p_positions integer[], p_letters text[], p_attempts smallint[])
RETURNS TABLE (game uuid, problem text)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $body$
#variable_conflict use_column
DECLARE
    me text := session_user;
    malformed uuid[];
    foreign_games uuid[];
    changed uuid[];
    refused uuid[];
    late uuid[] := '{}';
    offered bigint;
    added bigint;
BEGIN
    IF cardinality(p_games) IS DISTINCT FROM cardinality(p_started)
       OR cardinality(p_games) IS DISTINCT FROM cardinality(p_text_indexes)
       OR cardinality(p_games) IS DISTINCT FROM cardinality(p_passages)
       OR cardinality(p_end_games) IS DISTINCT FROM cardinality(p_outcomes)
       OR cardinality(p_guess_games) IS DISTINCT FROM cardinality(p_positions)
       OR cardinality(p_guess_games) IS DISTINCT FROM cardinality(p_letters)
       OR cardinality(p_guess_games) IS DISTINCT FROM cardinality(p_attempts)
       OR array_position(p_games, NULL) IS NOT NULL
       OR array_position(p_end_games, NULL) IS NOT NULL
       OR array_position(p_guess_games, NULL) IS NOT NULL THEN
        RAISE EXCEPTION 'velmora.upload: arrays of different lengths or without a game'
            USING ERRCODE = '22023';
    END IF;

    SELECT coalesce(array_agg(DISTINCT m.game), '{}') INTO malformed FROM (
        SELECT g.game FROM unnest(p_games, p_started, p_text_indexes, p_passages)
                           AS g(game, started, text_index, passage)
         WHERE g.started IS NULL OR g.text_index < 0 OR char_length(g.passage) > 1000
        UNION ALL
        SELECT e.game FROM unnest(p_end_games, p_outcomes) AS e(game, outcome)
         WHERE e.outcome IS NULL OR e.outcome NOT IN ('finished', 'reset', 'closed')
            OR e.game <> ALL (p_games)
        UNION ALL
        SELECT s.game FROM unnest(p_guess_games, p_positions, p_letters, p_attempts)
                           AS s(game, position, letter, attempts)
         WHERE s.position IS NULL OR s.position < 0 OR s.letter IS NULL
            OR char_length(s.letter) <> 1 OR s.attempts IS NULL
            OR s.attempts NOT BETWEEN 1 AND 25 OR s.game <> ALL (p_games)) m;

    INSERT INTO velmora.games (game, player, started, text_index, passage)
    SELECT g.game, me, g.started, g.text_index, g.passage
      FROM unnest(p_games, p_started, p_text_indexes, p_passages)
           AS g(game, started, text_index, passage)
     WHERE g.game <> ALL (malformed)
    ON CONFLICT (game) DO NOTHING;

    SELECT coalesce(array_agg(DISTINCT g.game) FILTER (WHERE t.player <> me), '{}'),
           coalesce(array_agg(DISTINCT g.game) FILTER (
               WHERE t.player = me AND (t.started <> g.started
                   OR t.text_index IS DISTINCT FROM g.text_index
                   OR t.passage IS DISTINCT FROM g.passage)), '{}')
      INTO foreign_games, changed
      FROM unnest(p_games, p_started, p_text_indexes, p_passages)
           AS g(game, started, text_index, passage)
      JOIN velmora.games t ON t.game = g.game
     WHERE g.game <> ALL (malformed);
    refused := malformed || foreign_games || changed;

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
        IF cardinality(late) > 0 THEN
            RAISE EXCEPTION 'velmora.upload: conflicting rows' USING ERRCODE = 'P0001';
        END IF;
    EXCEPTION WHEN raise_exception THEN
        changed := changed || late;
        refused := malformed || foreign_games || changed;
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
    END;

    RETURN QUERY
        SELECT u.game, 'malformed'::text FROM unnest(malformed) AS u(game)
        UNION ALL
        SELECT u.game, 'another login''s game' FROM unnest(foreign_games) AS u(game)
        UNION ALL
        SELECT DISTINCT u.game, 'conflict' FROM unnest(changed) AS u(game);
END
$body$)sql"),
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
};

// Statements for the players' group $group of the database $database (both
// quoted).
const QStringList kGroupStatements = {
        QStringLiteral("REVOKE ALL ON DATABASE $database FROM PUBLIC"),
        QStringLiteral("REVOKE ALL ON DATABASE $database FROM $group"),
        QStringLiteral("GRANT CONNECT ON DATABASE $database TO $group"),
        QStringLiteral("GRANT USAGE ON SCHEMA velmora TO $group"),
        QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA velmora TO $group"),
        QStringLiteral("GRANT EXECUTE ON FUNCTION velmora.upload(uuid[], timestamptz[], "
                       "smallint[], text[], uuid[], text[], uuid[], integer[], text[], "
                       "smallint[]) TO $group"),
};

QString driverText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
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
    if (!database.transaction())
        return Error{Failure::Server, driverText(database.lastError())};
    QSqlQuery query(database);
    const auto fail = [&](const QString &why) {
        database.rollback();
        return Error{Failure::Server, why};
    };
    for (const QString &statement : kCreateStatements) {
        if (!query.exec(statement))
            return fail(driverText(query.lastError()));
    }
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
            return fail(driverText(query.lastError()));
    }
    if (!database.commit())
        return Error{Failure::Server, driverText(database.lastError())};
    return {};
}

} // namespace velmora::server
