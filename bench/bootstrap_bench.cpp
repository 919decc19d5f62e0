// Cost of one two-stage bootstrap of U and L (2,000 replicates) over a
// large group of games, for the shapes the statistics draw: whole games of
// 120 letters, and the table by letters known, whose rows hold one letter
// of each game (known 0..4) or a few (5-7, 8-15, ...). The floor is the
// work no two-stage bootstrap avoids: drawing the games of every replicate.
#include "velmora/statistics.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace velmora;

namespace {

// Games whose presses follow a fixed generator: mostly first tries, a long
// tail, as statistics_bench fills its record.
std::vector<PressCounts> games(int count, int letters)
{
    Xoshiro256 random(7);
    std::vector<PressCounts> result(static_cast<std::size_t>(count));
    for (PressCounts &game : result) {
        for (int p = 0; p < letters; ++p) {
            int presses = 1;
            while (presses < 25 && random.below(100) < 45)
                ++presses;
            ++game[static_cast<std::size_t>(presses - 1)];
        }
    }
    return result;
}

void BM_Floor_DrawGames(benchmark::State &state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        Xoshiro256 random(kBootstrapSeed);
        std::uint64_t sum = 0;
        for (int r = 0; r < kBootstrapResamples; ++r)
            for (std::uint32_t g = 0; g < count; ++g)
                sum += random.below(count);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Floor_DrawGames)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Bootstrap(benchmark::State &state)
{
    const auto group = games(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bootstrapBounds(group));
}
BENCHMARK(BM_Bootstrap)
        ->Args({10000, 120})
        ->Args({10000, 1})
        ->Args({10000, 8})
        ->Args({10000, 32})
        ->Args({300, 120})
        ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
