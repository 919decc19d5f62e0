#pragma once

#include "playedgames.h"
#include "scoredgames.h"
#include "velmora/machinegame.h"
#include "velmora/parallel.h"
#include "velmora/statistics.h"

#include <QString>

#include <vector>

namespace velmora::machine {

// A group of games: its people's counts and the machine's games.
struct GameGroup
{
    QString name;
    std::vector<PressCounts> people;
    std::vector<MachineGame> machine;
    std::vector<std::vector<double>> machineBits;
};

// All games, texts 0, 1, 2, then each passage set that has games (the
// built-in texts first, then passage files by name).
std::vector<GameGroup> gameGroups(const std::vector<store::PlayedGame> &games,
                                  const std::vector<ScoredGame> &machine);

// machineFigures() of each group, computed through `parallel`; a group of
// the same machine's games as an earlier one (all games and the built-in
// texts' set, when only those were played) is computed once.
std::vector<MachineFigures> groupFigures(const std::vector<GameGroup> &groups,
                                         const ParallelFor &parallel = serially);

} // namespace velmora::machine
