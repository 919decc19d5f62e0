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

// The standard normal distribution function.
long double normalShare(long double z)
{
    return 0.5L * std::erfc(-z / std::sqrt(2.0L));
}

// Its inverse, by halving: once per interval, so speed does not matter.
long double normalPoint(long double share)
{
    long double low = -40, high = 40;
    for (int i = 0; i < 200; ++i) {
        const long double middle = (low + high) / 2;
        (normalShare(middle) < share ? low : high) = middle;
    }
    return (low + high) / 2;
}

} // namespace

long double percentile(const std::vector<long double> &sorted, long double share)
{
    const auto count = static_cast<long double>(sorted.size());
    const auto rank = static_cast<std::size_t>(std::ceil(share * count));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// The 95% interval from the replicates of an estimate (U, L or the
// cross-entropy) and its value from the data. The percentile interval takes the 2.5% and 97.5%
// points (the 50th and the 1950th of 2000). The bias-corrected one first measures how far the
// replicates lie below the estimate, z0 = Phi^-1(share below, ties counted half), and takes the
// points Phi(2 z0 -+ 1.96): the plug-in bound from few letters lies below the truth by about as
// much as the replicates lie below it, and this moves the interval back by that much.
Interval interval95(std::vector<long double> &values, long double estimate, IntervalMethod method)
{
    if (values.empty())
        return {estimate, estimate};
    std::sort(values.begin(), values.end());
    long double low = 0.025L, high = 0.975L;
    if (method == IntervalMethod::BiasCorrected) {
        const auto below = std::lower_bound(values.begin(), values.end(), estimate);
        const auto above = std::upper_bound(below, values.end(), estimate);
        const auto count = static_cast<long double>(values.size());
        long double share = (static_cast<long double>(below - values.begin())
                             + static_cast<long double>(above - below) / 2)
                            / count;
        // Every replicate on one side would put z0 at infinity.
        share = std::clamp(share, 0.5L / count, 1 - 0.5L / count);
        const long double z0 = normalPoint(share);
        const long double z = normalPoint(0.975L);
        low = normalShare(2 * z0 - z);
        high = normalShare(2 * z0 + z);
    }
    return {percentile(values, low), percentile(values, high)};
}

namespace {

// Each game's letters resampled, drawn ahead: a pool of resamples per game
// that the replicates take in turn, so that a replicate costs one addition
// per press count a drawn game has rather than one draw per letter. Few
// games get a resample for every replicate; many games fewer each (at least
// kLeastPool, taken in turn), since a replicate then sums so many games' resamples that
// sharing them between replicates changes nothing measurable.
constexpr std::size_t kPoolDraws = 16000;
constexpr std::size_t kLeastPool = 16;

// Two numbers below a bound from each 64 bits of the generator.
class PairDraws
{
public:
    explicit PairDraws(std::uint64_t seed) : m_random(seed) { }
    std::uint32_t below(std::uint32_t bound)
    {
        std::uint64_t bits;
        if (m_haveSpare) {
            bits = m_spare << 32;
        } else {
            bits = m_random.next();
            m_spare = bits;
        }
        m_haveSpare = !m_haveSpare;
        return static_cast<std::uint32_t>(((bits >> 32) * bound) >> 32);
    }

private:
    Xoshiro256 m_random;
    std::uint64_t m_spare = 0;
    bool m_haveSpare = false;
};

// A game with letters: the press counts it has (its columns) and how many
// letters took each, where its resamples lie and how many of them the
// replicates have taken.
struct PlayedGame
{
    std::size_t pool = 0;
    std::uint32_t first = 0; // of its columns
    std::uint32_t letters = 0;
    std::uint32_t taken = 0;
    std::uint8_t width = 0;
};

struct Bootstrap
{
    std::vector<PlayedGame> played;
    std::vector<std::uint8_t> columns;
    std::vector<std::uint32_t> counts;

    // U and L of every replicate.
    template<typename Count>
    void run(std::size_t resamples, PairDraws &draws, std::vector<long double> &upper,
             std::vector<long double> &lower)
    {
        // The second stage, drawn ahead: resamples of every game's letters.
        const std::size_t poolSize = std::min(
                resamples, std::max(kLeastPool, (kPoolDraws + played.size() - 1) / played.size()));
        std::vector<Count> pool(columns.size() * poolSize, 0);
        std::vector<std::uint8_t> letters;
        std::size_t next = 0;
        for (PlayedGame &p : played) {
            // The column of every letter, to draw from.
            letters.clear();
            for (std::size_t c = 0; c < p.width; ++c)
                letters.insert(letters.end(), counts[p.first + c], static_cast<std::uint8_t>(c));
            p.pool = next;
            next += poolSize * p.width;
            for (std::size_t entry = p.pool; entry < next; entry += p.width)
                for (std::uint32_t j = 0; j < p.letters; ++j)
                    ++pool[entry + letters[draws.below(p.letters)]];
        }

        upper.reserve(resamples);
        lower.reserve(resamples);
        // A game may be drawn as often as there are games.
        if (played.size() <= 0xFFFF)
            firstStage<Count, std::uint16_t>(resamples, poolSize, pool, draws, upper, lower);
        else
            firstStage<Count, std::uint32_t>(resamples, poolSize, pool, draws, upper, lower);
    }

    // The first stage: games drawn with replacement, each bringing its next
    // resample. The replicates go in blocks: the draws of a block's
    // replicates are counted per game first, then each game adds its
    // resamples to the block's replicates in turn, so that a game's
    // resamples are read from memory once a block rather than once a
    // replicate. A game's k-th draw takes its k-th resample, as if the
    // replicates were made one by one.
    template<typename Count, typename Drawn>
    void firstStage(std::size_t resamples, std::size_t poolSize, const std::vector<Count> &pool,
                    PairDraws &draws, std::vector<long double> &upper,
                    std::vector<long double> &lower)
    {
        constexpr std::size_t kBlock = 16;
        const auto gameCount = static_cast<std::uint32_t>(played.size());
        std::vector<Drawn> drawn(played.size() * kBlock);
        std::array<PressCounts, kBlock> samples;
        // A game's draws in a block, and one more.
        std::vector<std::uint8_t> owner(std::size_t{gameCount} * kBlock + 1);
        for (std::size_t start = 0; start < resamples; start += kBlock) {
            const std::size_t block = std::min(kBlock, resamples - start);
            std::fill(drawn.begin(), drawn.end(), 0);
            for (std::size_t b = 0; b < block; ++b)
                for (std::uint32_t j = 0; j < gameCount; ++j)
                    ++drawn[std::size_t{draws.below(gameCount)} * kBlock + b];
            samples.fill({});
            for (std::size_t g = 0; g < played.size(); ++g) {
                PlayedGame &p = played[g];
                const std::uint8_t *column = &columns[p.first];
                const Drawn *times = &drawn[g * kBlock];
                if (p.width == 1) {
                    // Every letter took as many presses: each resample is
                    // the game itself.
                    for (std::size_t b = 0; b < block; ++b)
                        samples[b][column[0]] += std::int64_t{times[b]} * p.letters;
                    continue;
                }
                // The replicate of each of the game's draws, in order: each
                // replicate marks where its draws begin, and a running
                // maximum fills in the rest, so that no branch depends on
                // the draws, which the processor could not foresee.
                std::size_t total = 0;
                for (std::size_t b = 0; b < block; ++b)
                    total += times[b];
                std::fill_n(owner.begin(), total + 1, 0);
                std::size_t at = 0;
                for (std::size_t b = 0; b < block; ++b) {
                    owner[at] = static_cast<std::uint8_t>(b);
                    at += times[b];
                }
                std::uint8_t latest = 0;
                for (std::size_t k = 0; k < total; ++k) {
                    latest = std::max(latest, owner[k]);
                    PressCounts &sample = samples[latest];
                    const Count *resample = &pool[p.pool + p.taken * p.width];
                    for (std::size_t c = 0; c < p.width; ++c)
                        sample[column[c]] += resample[c];
                    p.taken = p.taken + 1 == poolSize ? 0 : p.taken + 1;
                }
            }
            for (std::size_t b = 0; b < block; ++b) {
                const std::int64_t n = letterCount(samples[b]);
                upper.push_back(upperOf(samples[b], n));
                lower.push_back(lowerOf(samples[b], n));
            }
        }
    }
};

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

IntervalShortfall intervalShortfall(std::span<const PressCounts> games)
{
    std::size_t played = 0;
    std::int64_t letters = 0;
    for (const PressCounts &game : games) {
        const std::int64_t n = letterCount(game);
        if (n > 0) {
            ++played;
            letters += n;
        }
    }
    if (played < kMinGamesForInterval)
        return IntervalShortfall::FewGames;
    if (letters < kMinLettersForInterval)
        return IntervalShortfall::FewLetters;
    return IntervalShortfall::None;
}

std::optional<BoundIntervals> bootstrapBounds(std::span<const PressCounts> games,
                                              const BootstrapSettings &settings)
{
    Bootstrap bootstrap;
    PressCounts all{};
    std::uint32_t longest = 0;
    for (const PressCounts &game : games) {
        const std::int64_t n = letterCount(game);
        if (n <= 0)
            continue;
        if (n >= (std::int64_t{1} << 32))
            return std::nullopt;
        PlayedGame &p = bootstrap.played.emplace_back();
        p.first = static_cast<std::uint32_t>(bootstrap.columns.size());
        p.letters = static_cast<std::uint32_t>(n);
        longest = std::max(longest, p.letters);
        for (std::size_t i = 0; i < game.size(); ++i) {
            if (game[i] > 0) {
                bootstrap.columns.push_back(static_cast<std::uint8_t>(i));
                bootstrap.counts.push_back(static_cast<std::uint32_t>(game[i]));
                all[i] += game[i];
            }
        }
        p.width = static_cast<std::uint8_t>(bootstrap.columns.size() - p.first);
    }
    const std::size_t resamples = static_cast<std::size_t>(std::max(settings.resamples, 0));
    if (bootstrap.played.empty() || resamples == 0
        || bootstrap.played.size() >= (std::size_t{1} << 32)
        || bootstrap.columns.size() >= (std::size_t{1} << 32)
        || letterCount(all) >= (std::int64_t{1} << 40))
        return std::nullopt;

    PairDraws draws(settings.seed);
    std::vector<long double> upper, lower;
    // The resamples' counts as narrow as the longest game allows, so that
    // many games' resamples stay in the processor's caches.
    if (longest <= 0xFF)
        bootstrap.run<std::uint8_t>(resamples, draws, upper, lower);
    else if (longest <= 0xFFFF)
        bootstrap.run<std::uint16_t>(resamples, draws, upper, lower);
    else
        bootstrap.run<std::uint32_t>(resamples, draws, upper, lower);
    const Bounds estimate = bounds(all);
    return BoundIntervals{interval95(upper, estimate.upper, settings.method),
                          interval95(lower, estimate.lower, settings.method)};
}

std::optional<Interval> upperInterval(std::span<const PressCounts> games)
{
    if (intervalShortfall(games) != IntervalShortfall::None)
        return std::nullopt;
    const auto intervals = bootstrapBounds(games);
    if (!intervals)
        return std::nullopt;
    return intervals->upper;
}

std::optional<Interval> meanBitsInterval(std::span<const std::vector<long double>> bitsByGame,
                                         const BootstrapSettings &settings)
{
    std::vector<const std::vector<long double> *> played;
    std::int64_t letters = 0;
    long double total = 0;
    for (const std::vector<long double> &game : bitsByGame) {
        if (game.empty())
            continue;
        if (game.size() >= (std::size_t{1} << 32))
            return std::nullopt;
        played.push_back(&game);
        letters += static_cast<std::int64_t>(game.size());
        for (long double b : game)
            total += b;
    }
    if (played.size() < kMinGamesForInterval || letters < kMinLettersForInterval
        || played.size() >= (std::size_t{1} << 32) || settings.resamples <= 0)
        return std::nullopt;
    Xoshiro256 random(settings.seed);
    std::vector<long double> means;
    means.reserve(static_cast<std::size_t>(settings.resamples));
    const auto games = static_cast<std::uint32_t>(played.size());
    for (int r = 0; r < settings.resamples; ++r) {
        long double bits = 0;
        std::int64_t drawnLetters = 0;
        for (std::uint32_t g = 0; g < games; ++g) {
            const std::vector<long double> &game = *played[random.below(games)];
            const auto n = static_cast<std::uint32_t>(game.size());
            for (std::uint32_t i = 0; i < n; ++i)
                bits += game[random.below(n)];
            drawnLetters += n;
        }
        means.push_back(bits / static_cast<long double>(drawnLetters));
    }
    return interval95(means, total / static_cast<long double>(letters), settings.method);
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
