/*
 * Fills both tables game by game, people's from the presses and the machine's from its ranks;
 * machine[i] must belong to games[i], so `machine` needs at least as many entries.
 */
#include "contexttables.h"

namespace velmora::machine {

ContextTables contextTables(const std::vector<store::PlayedGame> &games,
                            const std::vector<ScoredGame> &machine)
{
    ContextTables tables;
    for (std::size_t i = 0; i < games.size(); ++i) {
        tables.people.addGame(games[i].presses);
        std::vector<int> ranks;
        for (const ScoredSymbol &s : machine[i].scored)
            ranks.push_back(s.rank);
        tables.machine.addGame(ranks);
    }
    return tables;
}

} // namespace velmora::machine
