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

// The two-stage bootstrap of the mean of -log2 p: games drawn with
// replacement, then letters within each drawn game.
Interval crossEntropyBootstrap(std::span<const std::vector<double>> games)
{
    Xoshiro256 random(kBootstrapSeed);
    std::vector<long double> means;
    means.reserve(kBootstrapResamples);
    const auto count = static_cast<std::uint32_t>(games.size());
    for (int r = 0; r < kBootstrapResamples; ++r) {
        long double bits = 0;
        std::int64_t letters = 0;
        for (std::uint32_t g = 0; g < count; ++g) {
            const std::vector<double> &game = games[random.below(count)];
            const auto n = static_cast<std::uint32_t>(game.size());
            for (std::uint32_t j = 0; j < n; ++j)
                bits += game[random.below(n)];
            letters += n;
        }
        means.push_back(letters > 0 ? bits / static_cast<long double>(letters) : 0);
    }
    std::sort(means.begin(), means.end());
    const auto at = [&](long double share) {
        const auto rank = static_cast<std::size_t>(std::ceil(share * means.size()));
        return means[std::clamp<std::size_t>(rank, 1, means.size()) - 1];
    };
    return {at(0.025L), at(0.975L)};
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
            figures.crossEntropyInterval = crossEntropyBootstrap(played);
    }
    return figures;
}

} // namespace velmora
