#pragma once

#include "playedgames.h"
#include "scoredgames.h"
#include "velmora/contextlength.h"

#include <vector>

namespace velmora::machine {

// People's and the machine's counts by the number of letters known.
struct ContextTables
{
    ContextTable people;
    ContextTable machine;
};
ContextTables contextTables(const std::vector<store::PlayedGame> &games,
                            const std::vector<ScoredGame> &machine);

} // namespace velmora::machine
