#include "velmora/statistics.h"

#include <algorithm>
#include <cmath>

namespace velmora {

std::int64_t letterCount(const PressCounts &counts)
{
    std::int64_t n = 0;
    for (std::int64_t c : counts)
        n += c;
    return n;
}

namespace {

long double upperOf(const PressCounts &counts, std::int64_t letters)
{
    long double estimate = 0;
    if (letters <= 0)
        return estimate;
    const long double n = static_cast<long double>(letters);
    for (std::int64_t count : counts) {
        if (count <= 0)
            continue;
        const long double share = static_cast<long double>(count) / n;
        estimate -= std::log2(share) * share;
    }
    return estimate;
}

long double lowerOf(const PressCounts &counts, std::int64_t letters)
{
    if (letters <= 0)
        return 0;
    const long double n = static_cast<long double>(letters);
    long double bound = 0;
    // k = 1 adds nothing: log2 1 = 0.
    for (std::size_t i = 1; i < counts.size(); ++i) {
        const long double k = static_cast<long double>(i + 1);
        const long double next
                = i + 1 < counts.size() ? static_cast<long double>(counts[i + 1]) : 0;
        const long double difference = (static_cast<long double>(counts[i]) - next) / n;
        bound += k * difference * std::log2(k);
    }
    return bound;
}

// The 2.5% and 97.5% points of the resampled values: the 50th and the
// 1950th of 2000 in ascending order.
Interval percentiles(std::vector<long double> &values)
{
    std::sort(values.begin(), values.end());
    const auto count = static_cast<long double>(values.size());
    const auto lowRank = static_cast<std::size_t>(std::ceil(0.025L * count));
    const auto highRank = static_cast<std::size_t>(std::ceil(0.975L * count));
    return {values[std::max<std::size_t>(lowRank, 1) - 1],
            values[std::min(highRank, values.size()) - 1]};
}

} // namespace

long double upperBound(const PressCounts &counts)
{
    return upperOf(counts, letterCount(counts));
}

long double lowerBound(const PressCounts &counts)
{
    return lowerOf(counts, letterCount(counts));
}

Bounds bounds(const PressCounts &counts)
{
    const std::int64_t n = letterCount(counts);
    return {n, upperOf(counts, n), lowerOf(counts, n)};
}

PressCounts pooled(std::span<const PressCounts> games)
{
    PressCounts sum{};
    for (const PressCounts &game : games)
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += game[i];
    return sum;
}

PressCounts countsOf(std::span<const int> presses)
{
    PressCounts counts{};
    for (int p : presses)
        if (p >= 1 && p <= static_cast<int>(counts.size()))
            ++counts[static_cast<std::size_t>(p - 1)];
    return counts;
}

std::vector<Bounds> boundsAfterEachLetter(std::span<const int> presses)
{
    std::vector<Bounds> series;
    series.reserve(presses.size());
    PressCounts counts{};
    for (int p : presses) {
        if (p >= 1 && p <= static_cast<int>(counts.size()))
            ++counts[static_cast<std::size_t>(p - 1)];
        series.push_back(bounds(counts));
    }
    return series;
}

std::optional<Interval> letterInterval(const PressCounts &counts)
{
    const std::int64_t n = letterCount(counts);
    if (n < kMinLettersForInterval || n >= (std::int64_t{1} << 32))
        return std::nullopt;
    // The press count of every letter, to draw from.
    std::vector<std::uint8_t> letters;
    letters.reserve(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < counts.size(); ++i)
        letters.insert(letters.end(), static_cast<std::size_t>(counts[i]),
                       static_cast<std::uint8_t>(i));

    Xoshiro256 random(kBootstrapSeed);
    std::vector<long double> values;
    values.reserve(kBootstrapResamples);
    const auto bound = static_cast<std::uint32_t>(n);
    for (int r = 0; r < kBootstrapResamples; ++r) {
        PressCounts sample{};
        for (std::int64_t j = 0; j < n; ++j)
            ++sample[letters[random.below(bound)]];
        values.push_back(upperOf(sample, n));
    }
    return percentiles(values);
}

std::optional<Interval> gameInterval(std::span<const PressCounts> games)
{
    std::vector<const PressCounts *> played;
    played.reserve(games.size());
    for (const PressCounts &game : games)
        if (letterCount(game) > 0)
            played.push_back(&game);
    if (played.size() < kMinGamesForInterval || played.size() >= (std::size_t{1} << 32))
        return std::nullopt;

    Xoshiro256 random(kBootstrapSeed);
    std::vector<long double> values;
    values.reserve(kBootstrapResamples);
    const auto bound = static_cast<std::uint32_t>(played.size());
    for (int r = 0; r < kBootstrapResamples; ++r) {
        PressCounts sample{};
        for (std::size_t j = 0; j < played.size(); ++j) {
            const PressCounts &game = *played[random.below(bound)];
            for (std::size_t i = 0; i < sample.size(); ++i)
                sample[i] += game[i];
        }
        values.push_back(upperBound(sample));
    }
    return percentiles(values);
}

Xoshiro256::Xoshiro256(std::uint64_t seed)
{
    // splitmix64 spreads the seed over the four words of state.
    for (std::uint64_t &word : m_state) {
        seed += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        word = z ^ (z >> 31);
    }
}

std::uint64_t Xoshiro256::next()
{
    const auto rotl = [](std::uint64_t x, int k) {
        return (x << k) | (x >> (64 - k));
    };
    const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
}

std::uint32_t Xoshiro256::below(std::uint32_t bound)
{
    // The top 32 bits scaled to the range: a bias below 2^-32 * bound,
    // far under anything a bootstrap of this size can show.
    return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32);
}

} // namespace velmora
