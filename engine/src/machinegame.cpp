#include "velmora/machinegame.h"

#include "velmora/groupinterval.h"

#include <algorithm>
#include <cmath>

namespace velmora {

MachineGame machineGame(std::span<const ScoredSymbol> scored, std::size_t positions)
{
    MachineGame game;
    for (std::size_t i = 0; i < std::min(positions, scored.size()); ++i) {
        const ScoredSymbol &s = scored[i];
        if (s.rank < 1 || s.rank > static_cast<int>(game.counts.size()))
            continue;
        ++game.counts[static_cast<std::size_t>(s.rank - 1)];
        game.bits += s.bits;
    }
    return game;
}

namespace {

// The bootstrap of the mean of -log2 p: games drawn whole, with
// replacement, each bringing its sum of bits and its letters, so that a
// replicate costs one draw per game however long the games are.
Interval crossEntropyBootstrap(std::span<const std::vector<double>> games, long double estimate)
{
    Xoshiro256 random(kBootstrapSeed);
    std::vector<long double> means;
    means.reserve(kBootstrapResamples);
    {
        std::vector<long double> sums;
        sums.reserve(games.size());
        for (const std::vector<double> &game : games) {
            long double sum = 0;
            for (double b : game)
                sum += b;
            sums.push_back(sum);
        }
        const auto count = static_cast<std::uint32_t>(games.size());
        for (int r = 0; r < kBootstrapResamples; ++r) {
            long double bits = 0;
            std::int64_t letters = 0;
            for (std::uint32_t g = 0; g < count; ++g) {
                const std::uint32_t drawn = random.below(count);
                bits += sums[drawn];
                letters += static_cast<std::int64_t>(games[drawn].size());
            }
            means.push_back(bits / static_cast<long double>(letters));
        }
    }
    // Bias-corrected like U's: the mean of -log2 p over few letters is
    // skewed as U is.
    return interval95(means, estimate, IntervalMethod::BiasCorrected);
}

} // namespace

MachineFigures machineFigures(std::span<const MachineGame> games,
                              std::span<const std::vector<double>> bitsByGame)
{
    MachineFigures figures;
    std::vector<PressCounts> counts;
    counts.reserve(games.size());
    long double bits = 0;
    for (const MachineGame &game : games) {
        counts.push_back(game.counts);
        bits += game.bits;
    }
    figures.bounds = bounds(pooled(counts));
    if (figures.bounds.letters > 0)
        figures.crossEntropy = bits / static_cast<long double>(figures.bounds.letters);
    figures.intervals = groupIntervals(counts);
    if (figures.intervals && !bitsByGame.empty()) {
        std::vector<std::vector<double>> played;
        for (const std::vector<double> &game : bitsByGame)
            if (!game.empty())
                played.push_back(game);
        if (!played.empty())
            figures.crossEntropyInterval = crossEntropyBootstrap(played, figures.crossEntropy);
    }
    return figures;
}

} // namespace velmora
