#include "servercounts.h"

#include "serverconnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <set>

namespace velmora::server {

qint64 ServerCounts::letters() const
{
    qint64 sum = 0;
    for (const GameCounts &game : games)
        sum += game.letters;
    return sum;
}

std::map<QString, std::vector<PressCounts>> ServerCounts::gamesByPlayer() const
{
    std::map<QString, std::vector<PressCounts>> byPlayer;
    for (const GameCounts &game : games)
        byPlayer[game.player].push_back(game.counts);
    return byPlayer;
}

QStringList ServerCounts::players() const
{
    std::set<QString> names;
    for (const GameCounts &game : games)
        names.insert(game.player);
    return QStringList(names.begin(), names.end());
}

PressCounts ServerCounts::total() const
{
    PressCounts sum{};
    for (const GameCounts &game : games) {
        for (std::size_t k = 0; k < sum.size(); ++k)
            sum[k] += game.counts[k];
    }
    return sum;
}

Result<ServerCounts> fetchServerCounts(QSqlDatabase &database)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(
                // The player behind a '|': the driver would drop a leading
                // byte order mark of the text as it decodes it.
                QStringLiteral("SELECT g.game, '|' || g.player, g.text_index, s.attempts, s.n,"
                               " g.passage"
                               " FROM (SELECT game, attempts, count(*) AS n FROM velmora.guesses"
                               "       GROUP BY game, attempts) s"
                               " JOIN velmora.games g ON g.game = s.game"
                               " ORDER BY g.player, g.game, s.attempts"))) {
        return ServerConnection::failureOf(query.lastError());
    }
    ServerCounts result;
    while (query.next()) {
        const QUuid game(query.value(0).toString());
        if (result.games.empty() || result.games.back().game != game) {
            GameCounts added;
            added.game = game;
            added.player = query.value(1).toString().mid(1);
            added.textIndex = query.value(2).isNull() ? -1 : query.value(2).toInt();
            added.passage = query.value(5).toString();
            result.games.push_back(added);
        }
        const int attempts = query.value(3).toInt();
        const auto n = std::int32_t(query.value(4).toLongLong());
        GameCounts &current = result.games.back();
        if (attempts >= 1 && attempts <= int(current.counts.size())) {
            current.counts[std::size_t(attempts - 1)] += n;
            current.letters += n;
        }
    }
    if (query.lastError().isValid()) {
        return ServerConnection::failureOf(query.lastError());
    }
    return result;
}

Result<> fetchServerGuesses(QSqlDatabase &database,
                            const std::function<void(const GameRecord &, const GuessRecord &)> &row)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
                "SELECT g.game, '|' || g.player,"
                " to_char(g.started AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'),"
                " g.text_index, s.position, s.letter,"
                " s.attempts, g.passage FROM velmora.guesses s JOIN velmora.games g ON g.game = "
                "s.game"
                " ORDER BY g.started, g.game, s.position"))) {
        return ServerConnection::failureOf(query.lastError());
    }
    GameRecord game;
    GuessRecord guess;
    while (query.next()) {
        const QUuid uuid(query.value(0).toString());
        if (uuid != game.game) {
            game.game = uuid;
            game.player = query.value(1).toString().mid(1); // after the '|'
            game.started = QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs);
            game.textIndex = query.value(3).isNull() ? -1 : query.value(3).toInt();
            game.passage = query.value(7).toString();
        }
        guess.game = uuid;
        guess.position = query.value(4).toInt();
        guess.letter = query.value(5).toString();
        guess.attempts = query.value(6).toInt();
        row(game, guess);
    }
    if (query.lastError().isValid()) {
        return ServerConnection::failureOf(query.lastError());
    }
    return {};
}

} // namespace velmora::server
