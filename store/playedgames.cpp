/*
 * Joins two reads of the record by game id: the counts decide which games appear and in what
 * order, and the letters, which come in no order, are then moved into their places.
 */
#include "playedgames.h"

#include <QHash>

namespace velmora::store {

Result<std::vector<PlayedGame>> playedGames(Record &record)
{
    const auto counted = record.gameCounts();
    if (!counted)
        return counted.error();
    std::vector<PlayedGame> games;
    QHash<QUuid, std::size_t> byId;
    for (const GameCounts &g : *counted) {
        if (letterCount(g.counts) == 0)
            continue;
        // An index stays right when the vector moves its elements as it grows: the third game kept
        // gets 2.
        byId.insert(g.game, games.size());
        games.push_back({g.game, g.textIndex, g.passage, g.passageSet, {}, {}});
    }
    auto read = record.gameLetters();
    if (!read)
        return read.error();
    for (GameLetters &letters : *read) {
        const auto it = byId.constFind(letters.game);
        if (it == byId.constEnd())
            continue;
        PlayedGame &game = games[it.value()];
        game.letters = std::move(letters.letters);
        game.presses = std::move(letters.presses);
    }
    return games;
}

} // namespace velmora::store
