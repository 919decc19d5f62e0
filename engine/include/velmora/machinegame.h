#pragma once

#include "velmora/charactermodel.h"
#include "velmora/statistics.h"

#include <optional>
#include <span>
#include <vector>

namespace velmora {

// The machine's game over the letters one person played: at each position
// its number of presses is the rank of the true letter among the model's
// probabilities (ties in alphabet order), and it adds -log2 of the true
// letter's probability.
struct MachineGame
{
    PressCounts counts{};
    long double bits = 0; // summed over the letters
};

// The machine's game over the first `positions` symbols of a scored text.
MachineGame machineGame(std::span<const ScoredSymbol> scored, std::size_t positions);

// The machine's figures over a group of games.
struct MachineFigures
{
    Bounds bounds; // U and L of its ranks
    long double crossEntropy = 0; // bits per letter: a direct estimate, not a bound
    // As people's (groupIntervals()): none while the games are too few.
    std::optional<BoundIntervals> intervals;
    // The cross-entropy's bias-corrected interval (interval95()), when U
    // has one: the games drawn whole.
    std::optional<Interval> crossEntropyInterval;
};

// `bitsByGame[i]` holds game i's -log2 p per letter; needed only for the
// cross-entropy's interval (left out when empty).
MachineFigures machineFigures(std::span<const MachineGame> games,
                              std::span<const std::vector<double>> bitsByGame = {});

} // namespace velmora
