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

// A 95% interval for the upper bound.
struct Interval
{
    long double low = 0;
    long double high = 0;
};

inline constexpr int kBootstrapResamples = 2000;
inline constexpr std::uint64_t kBootstrapSeed = 0x5645'4C4D'4F52'4131ULL;
// Fewer letters (one game) or games (several) than this give no interval.
inline constexpr std::int64_t kMinLettersForInterval = 10;
inline constexpr std::size_t kMinGamesForInterval = 2;

// U alone; computed term by term as the main window's estimate is, so that
// the two agree to the last bit. No letters give 0.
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

// Percentile bootstrap interval for U within one game: resamples its
// letters. None below kMinLettersForInterval letters.
std::optional<Interval> letterInterval(const PressCounts &counts);

// Percentile bootstrap interval for U over several games: resamples whole
// games, since the letters of one player's game are not independent. Games
// without letters are left out; none below kMinGamesForInterval games.
std::optional<Interval> gameInterval(std::span<const PressCounts> games);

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
