// The schema's migrations: each takes the record from one version to the
// next in one transaction. Only ever appended to.
#include "storeconnection.h"

#include "velmora/texts.h"

#include <QSqlError>

#include <array>

namespace velmora::store {

namespace {

QString sqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// Version 2: the texts played, kept once by their key, and for every game
// the text it played and the passage file it came from. Games recorded
// before played the built-in texts, whose keys are filled in.
QStringList passagesMigration()
{
    QStringList statements{QStringLiteral("CREATE TABLE passages ("
                                          " key TEXT NOT NULL PRIMARY KEY,"
                                          " text TEXT NOT NULL) WITHOUT ROWID")};
    QString byIndex;
    for (int index = 0; index < kTextCount; ++index) {
        const std::u32string text = fullText(index);
        const QString key = sqlText(textKey(text));
        statements << QStringLiteral("INSERT INTO passages (key, text) VALUES (%1, %2)")
                              .arg(key, sqlText(QString::fromStdU32String(text)));
        byIndex += QStringLiteral(" WHEN %1 THEN %2").arg(index).arg(key);
    }
    statements << QStringLiteral(
            "ALTER TABLE games ADD COLUMN passage TEXT REFERENCES passages (key)")
               << QStringLiteral("ALTER TABLE games ADD COLUMN passage_set TEXT")
               << QStringLiteral("UPDATE games SET passage = CASE text_index%1 END").arg(byIndex)
               << QStringLiteral("CREATE INDEX games_player_passage ON games (player, passage)");
    return statements;
}

// Each entry takes the schema from version i to version i + 1. Only append.
const std::array<QStringList, Store::kSchemaVersion> kMigrations{{
        {
                QStringLiteral("CREATE TABLE games ("
                               " id INTEGER PRIMARY KEY,"
                               " uuid TEXT NOT NULL UNIQUE,"
                               " player TEXT NOT NULL,"
                               " started TEXT NOT NULL,"
                               " text_index INTEGER CHECK (text_index IS NULL OR text_index >= 0),"
                               " outcome TEXT NOT NULL DEFAULT 'playing'"
                               "  CHECK (outcome IN ('playing', 'finished', 'reset', 'closed')),"
                               " press_counts BLOB)"),
                QStringLiteral("CREATE INDEX games_started ON games (started)"),
                QStringLiteral("CREATE TABLE guesses ("
                               " game INTEGER NOT NULL REFERENCES games (id),"
                               " position INTEGER NOT NULL CHECK (position >= 0),"
                               " letter TEXT NOT NULL,"
                               " attempts INTEGER NOT NULL CHECK (attempts BETWEEN 1 AND 25),"
                               " PRIMARY KEY (game, position)) WITHOUT ROWID"),
        },
        passagesMigration(),
        // Version 3: what the shared server has confirmed, per game. Within
        // a game letters are recorded in the order of their positions, so
        // the highest position confirmed marks every guess up to it.
        {
                QStringLiteral("ALTER TABLE games ADD COLUMN uploaded_through INTEGER NOT NULL"
                               " DEFAULT -1"),
                // The outcome the server holds: NULL before the game's row
                // was sent.
                QStringLiteral("ALTER TABLE games ADD COLUMN uploaded_outcome TEXT"),
                QStringLiteral("CREATE INDEX games_upload_pending ON games (id)"
                               " WHERE uploaded_outcome IS NULL OR uploaded_outcome <> outcome"),
        },
        // Version 4: games that the server refused as malformed, set aside
        // so that they never hold back the others.
        {
                QStringLiteral("ALTER TABLE games ADD COLUMN upload_refused TEXT"),
                // The server's login that sent the game (first sent).
                QStringLiteral("ALTER TABLE games ADD COLUMN uploaded_by TEXT"),
        },
        // Version 5: the betting game, in tables of its own.
        {
                QStringLiteral("CREATE TABLE bet_games ("
                               " id INTEGER PRIMARY KEY,"
                               " uuid TEXT NOT NULL UNIQUE,"
                               " player TEXT NOT NULL,"
                               " started TEXT NOT NULL,"
                               " text_index INTEGER CHECK (text_index IS NULL OR text_index >= 0),"
                               " passage TEXT NOT NULL REFERENCES passages (key),"
                               " passage_set TEXT,"
                               " outcome TEXT NOT NULL DEFAULT 'playing'"
                               "  CHECK (outcome IN ('playing', 'finished', 'reset', 'closed')))"),
                QStringLiteral("CREATE INDEX bet_games_started ON bet_games (started)"),
                QStringLiteral("CREATE TABLE bets ("
                               " game INTEGER NOT NULL REFERENCES bet_games (id),"
                               " position INTEGER NOT NULL CHECK (position >= 0),"
                               " letter TEXT NOT NULL,"
                               " chips TEXT NOT NULL,"
                               " share REAL NOT NULL CHECK (share > 0 AND share <= 1),"
                               " PRIMARY KEY (game, position)) WITHOUT ROWID"),
        },
        // Version 6: what the shared server holds of the betting games, as
        // versions 3 and 4 keep it for the guessing games.
        {
                QStringLiteral("ALTER TABLE bet_games ADD COLUMN uploaded_through INTEGER NOT NULL"
                               " DEFAULT -1"),
                QStringLiteral("ALTER TABLE bet_games ADD COLUMN uploaded_outcome TEXT"),
                QStringLiteral("ALTER TABLE bet_games ADD COLUMN upload_refused TEXT"),
                QStringLiteral("ALTER TABLE bet_games ADD COLUMN uploaded_by TEXT"),
        },
}};

} // namespace

Result<> Store::migrate()
{
    QSqlQuery query(m_connection->db);
    auto readInt = [&](const QString &sql, int &value) {
        if (!query.exec(sql) || !query.next())
            return false;
        value = query.value(0).toInt();
        query.finish();
        return true;
    };
    int version = 0;
    if (!readInt(QStringLiteral("PRAGMA user_version"), version))
        return failFromSql(query.lastError(), QStringLiteral("reading its version"));
    if (version == kSchemaVersion)
        return {};

    // Another program may be migrating the same file: decide again inside
    // the write transaction.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failFromSql(query.lastError(), QStringLiteral("starting to update it"));
    Transaction transaction(m_connection);
    const auto rollBack = [&](const QSqlError &error, const QString &doing) {
        return failFromSql(error, doing);
    };
    int applicationId = 0;
    int objects = 0;
    if (!readInt(QStringLiteral("PRAGMA user_version"), version)
        || !readInt(QStringLiteral("PRAGMA application_id"), applicationId)
        || !readInt(QStringLiteral("SELECT count(*) FROM sqlite_schema"), objects))
        return rollBack(query.lastError(), QStringLiteral("reading its version"));
    if (version > kSchemaVersion || (version == 0 && (applicationId != 0 || objects != 0))) {
        return version > kSchemaVersion
                       ? fail(Failure::NewerSchema, QString::number(version))
                       : fail(Failure::NotADatabase,
                              QStringLiteral("an SQLite database of another program"));
    }
    for (int step = version; step < kSchemaVersion; ++step) {
        for (const QString &sql : kMigrations[static_cast<std::size_t>(step)]) {
            if (!query.exec(sql))
                return rollBack(query.lastError(), QStringLiteral("updating its schema"));
        }
    }
    if (!query.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId))
        || !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))
        || !transaction.commit(query, QStringLiteral("COMMIT")))
        return rollBack(query.lastError(), QStringLiteral("updating its schema"));
    return {};
}

} // namespace velmora::store
