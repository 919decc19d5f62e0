// What waits for the shared server: the backlog of guesses and games,
// what the server has confirmed, and the games it refused.
#include "storeconnection.h"

#include <QSqlError>

#include <algorithm>
#include <map>

namespace velmora::store {

// Adds to the backlog the games of one table that have something to send: those whose outcome the
// server does not hold yet, and those in `lastPositions`, which have letters in this batch. The
// map by row id keeps a game that is both from being added twice, and hands the games over in the
// order of their ids.
Result<> Store::pendingGames(const QString &table, bool betting, const QString &without,
                             const std::map<qint64, int> &lastPositions, UploadBacklog &backlog)
{
    const auto failed = [&](const QSqlQuery &query) {
        return failFromSql(query.lastError(), QStringLiteral("reading what waits for the server"));
    };
    // Ends after the table's name and a space, so that each query below can go on with its own
    // alias or condition. The text comes from a subquery rather than a join: a game without a
    // passage still gives a row, with a NULL text.
    const QString columns = QStringLiteral("SELECT id, uuid, player, started, text_index, outcome,"
                                           " passage, (SELECT p.text FROM passages p WHERE"
                                           " p.key = passage) FROM ")
                            + table + u' ';
    std::map<qint64, UploadGame> games;
    const auto readGame = [&](QSqlQuery &from) {
        UploadGame game;
        game.betting = betting;
        game.rowId = from.value(0).toLongLong();
        game.start.id = QUuid::fromString(from.value(1).toString());
        game.start.player = from.value(2).toString();
        game.start.started = QDateTime::fromString(from.value(3).toString(), Qt::ISODateWithMs);
        game.start.textIndex = from.value(4).isNull() ? -1 : from.value(4).toInt();
        game.outcome = from.value(5).toString();
        game.passage = from.value(6).toString();
        game.passageText = from.value(7).toString();
        games.emplace(game.rowId, game);
    };
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    // The NULL test stands apart because NULL <> outcome is not true in SQL, and a game never sent
    // would be missed. The alias g is needed by `without`, which names g.uuid. Games beyond the
    // first 1000 stay pending for a later batch.
    if (!query.exec(columns
                    + QStringLiteral("g WHERE (uploaded_outcome IS NULL OR uploaded_outcome <> "
                                     "outcome) AND upload_refused IS NULL")
                    + without + QStringLiteral(" ORDER BY id LIMIT 1000")))
        return failed(query);
    while (query.next())
        readGame(query);
    QSqlQuery one(m_connection->db);
    one.prepare(columns + QStringLiteral("WHERE id = ?"));
    // A game can have new letters and an outcome the server already holds: sent as 'playing', it
    // gained guesses and is still 'playing'. The query above passes it over, so its row is fetched
    // by id here, as it is for a game cut off by the limit.
    for (const auto &[id, last] : lastPositions) {
        if (!games.count(id)) {
            one.bindValue(0, id);
            if (!one.exec())
                return failed(one);
            if (one.next())
                readGame(one);
            one.finish();
        }
        // The last position in this batch, which markUploaded later writes as the confirmed mark.
        // Games with only an outcome to send are not touched here.
        games[id].lastPosition = last;
    }
    for (auto &entry : games)
        backlog.games.push_back(std::move(entry.second));
    return {};
}

// Gathers one batch: first up to `maxGuesses` unconfirmed letters, then the games they belong to
// and those with a changed outcome, then the bets. Nothing is marked here, so the same batch comes
// back until markUploaded or setAsideUpload is called for its games.
Result<UploadBacklog> Store::uploadBacklog(int maxGuesses, const QSet<QUuid> &leaveOut)
{
    // The games left out, as SQL text: UUIDs made by QUuid hold nothing
    // but hex digits and dashes.
    QString without;
    // Two games give " AND g.uuid NOT IN ('first','second')". An empty set adds nothing, since
    // "NOT IN ()" is never built. The text begins with AND, so it must follow a WHERE condition,
    // in a query that calls its table g.
    for (const QUuid &game : leaveOut) {
        without += without.isEmpty() ? QStringLiteral(" AND g.uuid NOT IN (") : QStringLiteral(",");
        without += u'\'' + game.toString(QUuid::WithoutBraces) + u'\'';
    }
    if (!without.isEmpty())
        without += u')';
    if (auto opened = open(); !opened)
        return opened.error();
    UploadBacklog backlog;
    if (m_connection->empty)
        return backlog;
    // One read transaction, so the games and guesses agree.
    QSqlQuery control(m_connection->db);
    if (!control.exec(QStringLiteral("BEGIN")))
        return failFromSql(control.lastError(),
                           QStringLiteral("reading what waits for the server"));
    Transaction transaction(m_connection);
    const auto failed = [&](const QSqlQuery &query) {
        return failFromSql(query.lastError(), QStringLiteral("reading what waits for the server"));
    };
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT g.id, g.uuid, s.position, s.letter, s.attempts"
                                 " FROM games g JOIN guesses s"
                                 "  ON s.game = g.id AND s.position > g.uploaded_through"
                                 " WHERE g.upload_refused IS NULL")
                  + without + QStringLiteral(" ORDER BY g.id, s.position LIMIT ?"));
    query.bindValue(0, maxGuesses);
    if (!query.exec())
        return failed(query);
    std::vector<qint64> gameIds;
    std::vector<int> lastPositions;
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        ExportRow &row = backlog.guesses.emplace_back();
        row.game = QUuid::fromString(query.value(1).toString());
        row.position = query.value(2).toInt();
        row.letter = query.value(3).toString();
        row.attempts = query.value(4).toInt();
        // The rows are ordered by game id, so a new id means a new game, and the last position
        // written for a game is its highest in the batch. With uploaded_through 3, guesses up to 9
        // and a limit of 4, the batch holds positions 4 to 7; 8 and 9 wait for the next one.
        if (gameIds.empty() || gameIds.back() != id) {
            gameIds.push_back(id);
            lastPositions.push_back(row.position);
        }
        lastPositions.back() = row.position;
    }
    if (query.lastError().isValid())
        return failed(query);

    std::map<qint64, int> lastOf;
    for (std::size_t i = 0; i < gameIds.size(); ++i)
        lastOf[gameIds[i]] = lastPositions[i];
    if (const Result<> games
        = pendingGames(QStringLiteral("games"), false, without, lastOf, backlog);
        !games)
        return games.error();
    // The bets share the batch's budget of letters.
    if (const Result<> bets
        = betBacklog(maxGuesses - int(backlog.guesses.size()), without, backlog);
        !bets)
        return bets.error();
    transaction.commit(control, QStringLiteral("COMMIT"));

    // Built only now that the games are all in the backlog: the map points into that vector, and a
    // later push_back could move its elements.
    std::map<QUuid, const UploadGame *> byUuid;
    for (const UploadGame &game : backlog.games)
        byUuid.emplace(game.start.id, &game);
    // The query of the guesses read only the game's UUID; the rest is copied from its game. Each
    // row finds one, because pendingGames was given the id of every game with a guess in the
    // batch.
    for (ExportRow &row : backlog.guesses) {
        const UploadGame *game = byUuid[row.game];
        row.player = game->start.player;
        row.started = game->start.started;
        row.textIndex = game->start.textIndex;
    }
    return backlog;
}

// To be called with the backlog that the server has accepted, since it marks every game in it. All
// marks are made in one transaction, so a failure leaves none of them and the batch is sent again.
Result<> Store::markUploaded(const UploadBacklog &backlog, const QString &login)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_options.mode == Mode::ReadOnly)
        return fail(Failure::ReadOnly);
    QSqlQuery control(m_connection->db);
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failFromSql(control.lastError(), QStringLiteral("noting what the server holds"));
    Transaction transaction(m_connection);
    // The mark only moves forward: at 7, a batch ending at 5 leaves it at 7. The first login noted
    // for a game stays, whoever sends its later letters.
    const QString update = QStringLiteral(
            "UPDATE %1 SET uploaded_through = max(uploaded_through, ?),"
            " uploaded_outcome = ?, uploaded_by = coalesce(uploaded_by, ?) WHERE id = ?");
    QSqlQuery guessing(m_connection->db);
    guessing.prepare(update.arg(QStringLiteral("games")));
    QSqlQuery betting(m_connection->db);
    // `betting` stays unprepared when the batch has no betting game, and the loop below then never
    // picks it.
    if (std::any_of(backlog.games.begin(), backlog.games.end(),
                    [](const UploadGame &game) { return game.betting; }))
        betting.prepare(update.arg(QStringLiteral("bet_games")));
    for (const UploadGame &game : backlog.games) {
        QSqlQuery &query = game.betting ? betting : guessing;
        query.bindValue(0, game.lastPosition);
        // The outcome as it was sent, not as it is now. If the game ended in the meantime,
        // 'playing' is noted against 'finished', the two differ, and the game stays pending.
        query.bindValue(1, game.outcome);
        query.bindValue(2, login.isEmpty() ? QVariant() : QVariant(login));
        query.bindValue(3, game.rowId);
        if (!query.exec())
            return failFromSql(query.lastError(), QStringLiteral("noting what the server holds"));
    }
    if (!transaction.commit(control, QStringLiteral("COMMIT")))
        return failFromSql(control.lastError(), QStringLiteral("noting what the server holds"));
    return {};
}

// Counts letters, not games: a game with only its outcome left to send adds nothing. Games set
// aside are left out, as they are from the backlog.
Result<qint64> Store::pendingUploadCount()
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_connection->empty)
        return 0;
    QSqlQuery query(m_connection->db);
    // A file opened read-only is not migrated and may be older. bet_games has its upload columns
    // only from version 6, and naming them before that would fail the whole query.
    const QString bets = m_connection->version >= 6
                                 ? QStringLiteral(" + (SELECT count(*) FROM bet_games g JOIN bets b"
                                                  " ON b.game = g.id AND b.position >"
                                                  " g.uploaded_through WHERE g.upload_refused IS"
                                                  " NULL)")
                                 : QString();
    if (!query.exec(QStringLiteral("SELECT (SELECT count(*) FROM games g JOIN guesses s"
                                   " ON s.game = g.id AND s.position > g.uploaded_through"
                                   " WHERE g.upload_refused IS NULL)")
                    + bets)
        || !query.next())
        return failFromSql(query.lastError(), QStringLiteral("counting what waits for the server"));
    return query.value(0).toLongLong();
}

// Keeps the game in the record but takes it out of later batches and of pendingUploadCount, which
// both ask for upload_refused IS NULL. A UUID found in neither table changes nothing and still
// counts as success.
Result<> Store::setAsideUpload(const QUuid &game, const QString &reason)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_options.mode == Mode::ReadOnly)
        return fail(Failure::ReadOnly);
    // The game is a guessing game or a betting game; the other table has
    // no row of that UUID.
    for (const QString &table : {QStringLiteral("games"), QStringLiteral("bet_games")}) {
        if (table == QLatin1String("bet_games") && m_connection->version < 6)
            continue;
        QSqlQuery query(m_connection->db);
        query.prepare(QStringLiteral("UPDATE %1 SET upload_refused = ? WHERE uuid = ?").arg(table));
        query.addBindValue(reason);
        query.addBindValue(game.toString(QUuid::WithoutBraces));
        if (!query.exec())
            return failFromSql(query.lastError(), QStringLiteral("setting a game aside"));
    }
    return {};
}

Result<std::vector<SetAsideGame>> Store::setAsideUploads()
{
    if (auto opened = open(); !opened)
        return opened.error();
    std::vector<SetAsideGame> games;
    if (m_connection->empty)
        return games;
    // Guessing games and, from the version that can set them aside,
    // betting games, in the order they were started.
    QString sql = QStringLiteral("SELECT uuid, player, started, upload_refused, 0 AS betting, id"
                                 " FROM games WHERE upload_refused IS NOT NULL");
    // The columns must match the first SELECT in number and order; their names, `betting` among
    // them, come from that one.
    if (m_connection->version >= 6)
        sql += QStringLiteral(" UNION ALL SELECT uuid, player, started, upload_refused, 1, id"
                              " FROM bet_games WHERE upload_refused IS NOT NULL");
    // Start times are written in UTC in one fixed format, so sorting them as text sorts them by
    // time. At equal times guessing games come first, then the lower id; the id is selected only
    // for this order and is not handed on.
    sql += QStringLiteral(" ORDER BY started, betting, id");
    QSqlQuery query(m_connection->db);
    if (!query.exec(sql))
        return failFromSql(query.lastError(), QStringLiteral("reading the games set aside"));
    while (query.next()) {
        games.push_back({QUuid::fromString(query.value(0).toString()), query.value(1).toString(),
                         QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs),
                         query.value(3).toString(), query.value(4).toInt() != 0});
    }
    return games;
}

} // namespace velmora::store
