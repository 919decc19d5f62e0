#include "serverschema.h"

#include <QSqlDatabase>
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

const QStringList kCreateStatements = {
        // "already exists, skipping" is the expected answer on a second run.
        QStringLiteral("SET LOCAL client_min_messages = warning"),
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS velmora"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.schema_version ("
                       " version integer PRIMARY KEY,"
                       " installed timestamptz NOT NULL DEFAULT now())"),
        // A game as the player's program started it; its UUID is made there,
        // so a game sent twice is still one row.
        QStringLiteral("CREATE TABLE IF NOT EXISTS velmora.games ("
                       " game uuid PRIMARY KEY,"
                       " player text NOT NULL,"
                       " started timestamptz NOT NULL,"
                       " text_index smallint CHECK (text_index >= 0),"
                       " passage text,"
                       " received timestamptz NOT NULL DEFAULT now())"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS games_player ON velmora.games (player)"),
        // How a game ended (finished, reset, closed): a row of its own, so that
        // the players' role never needs to update a game.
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
        QStringLiteral("INSERT INTO velmora.schema_version (version) VALUES (%1)"
                       " ON CONFLICT DO NOTHING")
                .arg(schema::kVersion),
};

QString driverText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

} // namespace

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
    check.state = check.version > schema::kVersion ? SchemaState::Newer : SchemaState::Ready;
    return check;
}

QString initServerSchema(QSqlDatabase &database)
{
    const SchemaCheck before = checkServerSchema(database);
    if (before.state == SchemaState::Newer) {
        return QStringLiteral("The server's tables are of version %1, newer than this "
                              "program's %2; they were left as they are.")
                .arg(before.version)
                .arg(schema::kVersion);
    }
    if (!database.transaction())
        return driverText(database.lastError());
    QSqlQuery query(database);
    for (const QString &statement : kCreateStatements) {
        if (!query.exec(statement)) {
            const QString error = driverText(query.lastError());
            database.rollback();
            return error;
        }
    }
    if (!database.commit())
        return driverText(database.lastError());
    return {};
}

} // namespace velmora::server
