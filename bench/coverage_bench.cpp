// How often the interval for U covers the true U, measured on synthetic
// records from a known model of guessing.
//
// The model: a game has 20 to 131 letters (uniformly). Its player has a
// skill w, uniform in 0..1, and solves a letter at the k-th press with
// probability p_k = w a_k + (1 - w) b_k, where a_k is proportional to
// 0.55^(k-1) (a skilled player) and b_k to 0.8^(k-1) (a weak one), k =
// 1..25. Neighbouring letters depend on each other: the first letter's
// press count is drawn from p; each next letter repeats the previous one's
// with probability `stickiness`, and is drawn afresh from p otherwise. p is
// the stationary distribution of that chain, so every letter, wherever it
// stands, has press count k with probability p_k; and as w does not depend
// on the game's length, the share of letters solved at the k-th press over
// all games tends to (a_k + b_k) / 2. The true U is U of those shares,
// computed exactly; a record's U is its plug-in estimate from the pooled
// counts, as the program shows it.
//
// For 1, 2, 5, 10, 15, 20, 30, 100, 300 and 1,000 games, and for 10 to 30 games of
// 20-40 letters (the fewest letters for their games), it draws records (500 each unless told
// otherwise), takes the intervals of both methods (percentile and
// bias-corrected percentile, 2,000 replicates each) and reports how often
// each covers the true U, and how often the interval as the program shows
// it (bias-corrected, and only from the minimum number of games and
// letters) covers it where it is shown.
//
//   coverage_bench [records per size] [stickiness]
#include "velmora/statistics.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace velmora;

namespace {

constexpr int kLeastLetters = 20;
constexpr int kMostLetters = 131;

using Shares = std::array<long double, 25>;

Shares geometric(long double ratio)
{
    Shares shares{};
    long double sum = 0, term = 1;
    for (long double &share : shares) {
        share = term;
        sum += term;
        term *= ratio;
    }
    for (long double &share : shares)
        share /= sum;
    return shares;
}

const Shares kSkilled = geometric(0.55L);
const Shares kWeak = geometric(0.8L);

long double uniform(Xoshiro256 &random)
{
    return static_cast<long double>(random.next() >> 11) * 0x1p-53L;
}

int drawPress(const Shares &shares, Xoshiro256 &random)
{
    long double u = uniform(random);
    for (std::size_t k = 0; k + 1 < shares.size(); ++k) {
        if (u < shares[k])
            return static_cast<int>(k);
        u -= shares[k];
    }
    return static_cast<int>(shares.size()) - 1;
}

PressCounts drawGame(Xoshiro256 &random, long double stickiness, int most)
{
    const int letters = kLeastLetters + static_cast<int>(random.below(most - kLeastLetters + 1));
    const long double w = uniform(random);
    Shares shares{};
    for (std::size_t k = 0; k < shares.size(); ++k)
        shares[k] = w * kSkilled[k] + (1 - w) * kWeak[k];
    PressCounts counts{};
    int press = drawPress(shares, random);
    for (int i = 0; i < letters; ++i) {
        if (i > 0 && uniform(random) >= stickiness)
            press = drawPress(shares, random);
        ++counts[static_cast<std::size_t>(press)];
    }
    return counts;
}

long double trueUpper()
{
    long double u = 0;
    for (std::size_t k = 0; k < kSkilled.size(); ++k) {
        const long double p = (kSkilled[k] + kWeak[k]) / 2;
        u -= p * std::log2(p);
    }
    return u;
}

bool covers(const Interval &interval, long double value)
{
    return interval.low <= value && value <= interval.high;
}

} // namespace

int main(int argc, char **argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 500;
    const long double stickiness = argc > 2 ? std::strtold(argv[2], nullptr) : 0.3L;
    if (records <= 0 || stickiness < 0 || stickiness >= 1) {
        std::fprintf(stderr, "usage: coverage_bench [records per size] [stickiness 0..1)\n");
        return 2;
    }
    const long double truth = trueUpper();
    std::printf("Coverage of the true U = %.4Lf bits by 95%% intervals (two-stage bootstrap, "
                "%d replicates)\n",
                truth, kBootstrapResamples);
    std::printf("%d records per size; games of %d-%d letters, skill varying per game, "
                "stickiness %.2Lf\n",
                records, kLeastLetters, kMostLetters, stickiness);
    std::printf("Shown: from %zu games and %lld letters on.\n\n", kMinGamesForInterval,
                static_cast<long long>(kMinLettersForInterval));
    std::printf("| games | mean letters | mean U  | percentile | bias-corrected | mean width "
                "| shown | shown covers |\n");
    std::printf("|------:|-------------:|--------:|-----------:|---------------:|-----------:"
                "|------:|-------------:|\n");
    Xoshiro256 random(20240601);
    const auto started = std::chrono::steady_clock::now();
    // The sizes the issue asks for over games of every length, then short
    // games alone, where the letters are fewest for the number of games.
    struct Size
    {
        int games;
        int mostLetters;
    };
    const Size sizes[] = {{1, kMostLetters},
                          {2, kMostLetters},
                          {5, kMostLetters},
                          {10, kMostLetters},
                          {15, kMostLetters},
                          {20, kMostLetters},
                          {30, kMostLetters},
                          {100, kMostLetters},
                          {300, kMostLetters},
                          {1000, kMostLetters},
                          {10, 40},
                          {15, 40},
                          {20, 40},
                          {30, 40}};
    for (const auto [size, most] : sizes) {
        if (most != kMostLetters && size == 10)
            std::printf("| games of %d-%d letters: | | | | | | | |\n", kLeastLetters, most);
        int percentile = 0, corrected = 0, shown = 0, shownCovering = 0;
        long double letters = 0, width = 0, estimate = 0;
        for (int r = 0; r < records; ++r) {
            std::vector<PressCounts> games;
            for (int g = 0; g < size; ++g)
                games.push_back(drawGame(random, stickiness, most));
            letters += static_cast<long double>(letterCount(pooled(games)));
            estimate += upperBound(pooled(games));
            BootstrapSettings settings;
            settings.method = IntervalMethod::Percentile;
            const auto plain = bootstrapBounds(games, settings);
            settings.method = IntervalMethod::BiasCorrected;
            const auto biasCorrected = bootstrapBounds(games, settings);
            percentile += covers(plain->upper, truth);
            corrected += covers(biasCorrected->upper, truth);
            width += biasCorrected->upper.high - biasCorrected->upper.low;
            if (const auto interval = upperInterval(games)) {
                ++shown;
                shownCovering += covers(*interval, truth);
            }
        }
        const auto percent = [](int part, int whole) {
            return whole ? 100.0 * part / whole : 0.0;
        };
        const std::string coverage
                = shown ? std::to_string(percent(shownCovering, shown)).substr(0, 4) + " %"
                        : std::string("-");
        std::printf("| %5d | %12.0Lf | %.4Lf | %8.1f %% | %12.1f %% | %10.3Lf | %3.0f %% | %12s "
                    "|\n",
                    size, letters / records, estimate / records, percent(percentile, records),
                    percent(corrected, records), width / records, percent(shown, records),
                    coverage.c_str());
        std::fflush(stdout);
    }
    std::printf("\n%.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return 0;
}
