#include "passagesets.h"

#include <map>

namespace velmora::store {

PassageSets groupByPassageSet(const std::vector<GameCounts> &games)
{
    std::map<QString, PassageSet> byName; // "" sorts first: the built-in texts
    std::set<QString> all;
    for (const GameCounts &game : games) {
        if (letterCount(game.counts) == 0)
            continue;
        // A passage of the player's from a file with no name on record still
        // belongs apart from the built-in texts.
        const QString name = game.textIndex >= 0         ? QString()
                             : game.passageSet.isEmpty() ? QStringLiteral("?")
                                                         : game.passageSet;
        PassageSet &set = byName[name];
        set.name = name;
        set.games.push_back(game.counts);
        set.passages.insert(game.passage);
        all.insert(game.passage);
    }
    PassageSets result;
    result.distinctPassages = all.size();
    for (auto &[name, set] : byName)
        result.sets.push_back(std::move(set));
    return result;
}

} // namespace velmora::store
