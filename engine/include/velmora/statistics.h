#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

// How many letters were solved at the k-th press, k = 1..25; index 0 holds
// k = 1. Wide enough to pool any number of games.
using PressCounts = std::array<std::int64_t, 25>;

// Both of Shannon's bounds on the entropy of the text, in bits per letter,
// from the shares q_k = c_k / n of letters solved at the k-th press.
struct Bounds
{
    std::int64_t letters = 0; // n, the sum of the counts
    long double upper = 0; // U = -sum q_k log2 q_k
    long double lower = 0; // L = sum k (q_k - q_(k+1)) log2 k, with q_26 = 0
};

// A 95% interval for a bound.
struct Interval
{
    long double low = 0;
    long double high = 0;
};

// The 95% intervals of both bounds from one bootstrap.
struct BoundIntervals
{
    Interval upper;
    Interval lower;
};

inline constexpr int kBootstrapResamples = 2000;
inline constexpr std::uint64_t kBootstrapSeed = 0x5645'4C4D'4F52'4131ULL;
// The least a group of games needs for an interval: below these the
// bootstrap's intervals cover the true U less often than they claim (see
// coverage_bench).
inline constexpr std::size_t kMinGamesForInterval = 30;
inline constexpr std::int64_t kMinLettersForInterval = 600;

// How the replicates become an interval.
enum class IntervalMethod {
    // The 2.5% and 97.5% points of the replicates.
    Percentile,
    // The points moved by the share of replicates below the estimate
    // (Efron's bias-corrected percentile), which takes account of the
    // estimate of U from few letters lying below the true U.
    BiasCorrected,
};

struct BootstrapSettings
{
    int resamples = kBootstrapResamples;
    std::uint64_t seed = kBootstrapSeed;
    IntervalMethod method = IntervalMethod::BiasCorrected;
};

// What keeps a group of games from an interval.
enum class IntervalShortfall {
    None,
    FewGames, // fewer than kMinGamesForInterval games with letters
    FewLetters, // fewer than kMinLettersForInterval letters in all
};

// U alone, summed term by term from k = 1 up in extended precision: the
// main window's estimate is this value. No letters give 0.
long double upperBound(const PressCounts &counts);

// L alone. No letters give 0.
long double lowerBound(const PressCounts &counts);

Bounds bounds(const PressCounts &counts);

// n, the number of letters the counts cover.
std::int64_t letterCount(const PressCounts &counts);

// The counts of several games added together.
PressCounts pooled(std::span<const PressCounts> games);

// The counts of a sequence of presses per solved letter (each 1..25;
// others are ignored).
PressCounts countsOf(std::span<const int> presses);

// U and L after each letter of a game, from the presses per solved letter
// in the order they were solved: element i covers letters 0..i.
std::vector<Bounds> boundsAfterEachLetter(std::span<const int> presses);

// Whether `games` are enough for an interval; games without letters do
// not count.
IntervalShortfall intervalShortfall(std::span<const PressCounts> games);

// The value at `share` (0..1) of sorted replicates: the ceil(share *
// count)-th, kept within them. The one percentile every interval uses.
long double percentile(const std::vector<long double> &sorted, long double share);

// The 95% interval of an estimate from its bootstrap replicates (sorted
// here) and its value from the data, by `method`; the estimate itself when
// there are no replicates. The one interval of U, L and the machine's bits
// per letter, so that all are bias-corrected alike.
Interval interval95(std::vector<long double> &replicates, long double estimate,
                    IntervalMethod method = IntervalMethod::BiasCorrected);

// The two-stage bootstrap of a group of games: each replicate draws as many
// games as there are, with replacement, then within each drawn game as many
// letters as it has, with replacement, and takes U and L of the pooled
// counts. Games without letters are left out; none when no game has
// letters. Ignores the minimums: this is what the coverage study measures.
std::optional<BoundIntervals> bootstrapBounds(std::span<const PressCounts> games,
                                              const BootstrapSettings &settings = {});

// The interval shown for U: the two-stage bootstrap with the default
// settings, none while intervalShortfall() finds the games too few.
std::optional<Interval> upperInterval(std::span<const PressCounts> games);

// The interval of a mean of bits per letter over a group of games (the
// betting estimate, -log2 of the true letter's share averaged over every
// letter): the same two-stage bootstrap and minimums as U's. Each replicate
// draws as many games as there are, with replacement, then within each
// drawn game as many letters as it has, with replacement, and takes the
// mean over all letters drawn; the interval is interval95()'s. None while
// the games with letters are fewer than kMinGamesForInterval or their
// letters fewer than kMinLettersForInterval.
std::optional<Interval> meanBitsInterval(std::span<const std::vector<long double>> bitsByGame,
                                         const BootstrapSettings &settings = {});

// A small deterministic generator (xoshiro256**, seeded through
// splitmix64): the same seed gives the same numbers with any compiler and
// standard library, so a bootstrap always gives the same interval.
class Xoshiro256
{
public:
    explicit Xoshiro256(std::uint64_t seed);
    std::uint64_t next();
    // A number in 0..bound-1, for 0 < bound < 2^32.
    std::uint32_t below(std::uint32_t bound);

private:
    std::array<std::uint64_t, 4> m_state{};
};

} // namespace velmora
