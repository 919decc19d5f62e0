#include "velmora/entropy.h"
#include "velmora/game.h"
#include "velmora/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmora;

namespace {

// Counts from the presses of every solved letter.
PressCounts counts(const std::vector<int> &presses)
{
    return countsOf(presses);
}

std::vector<int> repeat(int presses, int times)
{
    return std::vector<int>(static_cast<std::size_t>(times), presses);
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const long double kLog2Of3 = 1.584962500721156181453738943947816508759814407692481060455L;
const long double kLog2Of25 = 4.643856189774724695740638858978780351729662786049161224L;

struct BoundsCase
{
    const char *name;
    std::vector<int> presses;
    long double upper;
    long double lower;
};

void PrintTo(const BoundsCase &c, std::ostream *os)
{
    *os << c.name;
}

class BothBounds : public testing::TestWithParam<BoundsCase>
{
};

TEST_P(BothBounds, MatchTheHandWorkedValues)
{
    const BoundsCase &c = GetParam();
    const Bounds b = bounds(counts(c.presses));
    EXPECT_EQ(b.letters, static_cast<std::int64_t>(c.presses.size()));
    // A few units in the last place of a double: the sums run in extended
    // precision, which valgrind's memcheck only emulates with doubles.
    EXPECT_NEAR(static_cast<double>(b.upper), static_cast<double>(c.upper), 1e-13);
    EXPECT_NEAR(static_cast<double>(b.lower), static_cast<double>(c.lower), 1e-13);
    EXPECT_EQ(b.upper, upperBound(counts(c.presses)));
    EXPECT_EQ(b.lower, lowerBound(counts(c.presses)));
}

// L = sum over k of k (q_k - q_(k+1)) log2 k; the k = 1 term is always 0.
// clang-format off
const BoundsCase kBoundsCases[] = {
    {"no_letters", {}, 0, 0},
    {"all_first_tries", repeat(1, 40), 0, 0},
    // q = (1/2, 1/2): L = 2 (1/2 - 0) 1 = 1.
    {"one_and_two", {1, 2}, 1, 1},
    // q = (3/4, 1/4): L = 2 (1/4) 1 = 1/2; U = 2 - (3/4) log2 3.
    {"three_ones_one_two", {1, 1, 1, 2}, 2 - 0.75L * kLog2Of3, 0.5L},
    // q = (1/2, 1/4, 1/4): the k = 2 term is 2 (1/4 - 1/4) = 0, so L = 3 (1/4) log2 3.
    {"half_quarter_quarter", {1, 1, 2, 3}, 1.5L, 0.75L * kLog2Of3},
    // q = (1/2, 0, 1/2): L = 2 (0 - 1/2) 1 + 3 (1/2) log2 3.
    {"gap_at_two", {1, 3}, 1, -1 + 1.5L * kLog2Of3},
    // Counts that rise with k break the ordering the bounds assume: every
    // letter at the second press gives L = 2 above U = 0.
    {"all_second_tries", repeat(2, 5), 0, 2},
    // Every count equal: only k = 25 adds to L, 25 (1/25) log2 25.
    {"every_count_equal", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                           21, 22, 23, 24, 25}, kLog2Of25, kLog2Of25},
    {"every_count_equal_twice", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                 20, 21, 22, 23, 24, 25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, kLog2Of25, kLog2Of25},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Counts, BothBounds, testing::ValuesIn(kBoundsCases),
                         [](const testing::TestParamInfo<BoundsCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(UpperBound, AgreesBitForBitWithTheMainWindowsEstimate)
{
    const std::vector<int> presses = repeat(1, 70) + repeat(2, 21) + repeat(3, 9) + repeat(7, 3)
                                     + std::vector<int>{25, 12, 4, 4, 5};
    AttemptHistogram histogram{};
    for (int p : presses)
        ++histogram[static_cast<std::size_t>(p - 1)];
    EXPECT_EQ(upperBound(counts(presses)),
              estimateEntropy(histogram, static_cast<std::int32_t>(presses.size())));
}

TEST(Counts, OutOfRangePressesAreLeftOutAndGamesPool)
{
    const PressCounts c = countsOf(std::vector<int>{0, 1, 26, 25, -3, 1});
    EXPECT_EQ(c[0], 2);
    EXPECT_EQ(c[24], 1);
    EXPECT_EQ(bounds(c).letters, 3);

    const std::vector<PressCounts> games{countsOf(std::vector<int>{1, 2}),
                                         countsOf(std::vector<int>{2, 2, 5})};
    const PressCounts all = pooled(games);
    EXPECT_EQ(all[0], 1);
    EXPECT_EQ(all[1], 3);
    EXPECT_EQ(all[4], 1);
}

TEST(BoundsSeries, OneEntryPerLetterEndingAtTheWholeGame)
{
    const std::vector<int> presses{1, 1, 2, 3};
    const auto series = boundsAfterEachLetter(presses);
    ASSERT_EQ(series.size(), 4u);
    EXPECT_EQ(series[0].letters, 1);
    EXPECT_EQ(series[0].upper, 0);
    EXPECT_EQ(series[0].lower, 0);
    EXPECT_EQ(series[2].upper, bounds(counts({1, 1, 2})).upper);
    EXPECT_EQ(series[3].upper, 1.5L);
    EXPECT_EQ(series[3].lower, bounds(counts(presses)).lower);
    EXPECT_TRUE(boundsAfterEachLetter({}).empty());
}

// A game of 120 letters shaped like real play: mostly first tries.
std::vector<int> typicalGame(int shift)
{
    return repeat(1, 60 + shift) + repeat(2, 25) + repeat(3, 15 - shift) + repeat(4, 8)
           + repeat(6, 6) + repeat(11, 4) + repeat(19, 2);
}

TEST(LetterInterval, NoneBelowTenLettersThenDeterministicAroundU)
{
    EXPECT_FALSE(letterInterval(counts({})).has_value());
    EXPECT_FALSE(letterInterval(counts(repeat(1, 5) + repeat(2, 4))).has_value());
    ASSERT_TRUE(letterInterval(counts(repeat(1, 5) + repeat(2, 5))).has_value());

    const PressCounts game = counts(typicalGame(0));
    const auto first = letterInterval(game);
    const auto second = letterInterval(game);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->low, second->low);
    EXPECT_EQ(first->high, second->high);
    const long double u = upperBound(game);
    EXPECT_LT(first->low, u);
    EXPECT_GT(first->high, u);
    EXPECT_GE(first->low, 0);
    EXPECT_LE(first->high, kLog2Of25);
}

TEST(LetterInterval, NoSpreadWhenEveryLetterTookTheSamePresses)
{
    const auto interval = letterInterval(counts(repeat(3, 30)));
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->low, 0);
    EXPECT_EQ(interval->high, 0);
}

TEST(GameInterval, NoneBelowTwoPlayedGames)
{
    const std::vector<PressCounts> one{counts(typicalGame(0)), PressCounts{}};
    EXPECT_FALSE(gameInterval(one).has_value());
    EXPECT_FALSE(gameInterval(std::vector<PressCounts>{}).has_value());
}

TEST(GameInterval, IdenticalGamesGiveAPointAtU)
{
    const std::vector<PressCounts> games(5, counts(typicalGame(0)));
    const auto interval = gameInterval(games);
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->low, upperBound(games[0]));
    EXPECT_EQ(interval->high, upperBound(games[0]));
}

TEST(GameInterval, DeterministicAroundThePooledU)
{
    std::vector<PressCounts> games;
    for (int shift = -10; shift <= 10; ++shift)
        games.push_back(counts(typicalGame(shift)));
    const auto first = gameInterval(games);
    const auto second = gameInterval(games);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->low, second->low);
    EXPECT_EQ(first->high, second->high);
    const long double u = upperBound(pooled(games));
    EXPECT_LT(first->low, u);
    EXPECT_GT(first->high, u);
    // Games differ far less than letters do: the interval over games is the
    // narrower one here.
    const auto letters = letterInterval(pooled(games));
    ASSERT_TRUE(letters);
    EXPECT_LT(first->high - first->low, letters->high - letters->low);

    // Games without letters change nothing.
    games.push_back(PressCounts{});
    const auto withEmpty = gameInterval(games);
    ASSERT_TRUE(withEmpty);
    EXPECT_EQ(withEmpty->low, first->low);
    EXPECT_EQ(withEmpty->high, first->high);
}

TEST(Generator, SameSeedSameNumbersAndBelowStaysInRange)
{
    Xoshiro256 a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const std::uint64_t x = a.next();
        EXPECT_EQ(x, b.next());
        differs = differs || x != c.next();
    }
    EXPECT_TRUE(differs);
    std::vector<int> seen(7);
    for (int i = 0; i < 7000; ++i)
        ++seen.at(a.below(7));
    for (int hits : seen)
        EXPECT_GT(hits, 800);
}

TEST(GameRecord, SolvedPressesInOrderClearedByReset)
{
    Game game;
    (void)game.reset({14, 7, 5});
    // Text 0 starts with Α: two wrong keys, then the right one.
    game.pressKey(*letterIndex(U'Β'));
    game.pressKey(*letterIndex(U'Γ'));
    game.pressKey(*letterIndex(U'Α'));
    game.pressKey(*letterIndex(U'Ν'));
    EXPECT_EQ(game.solvedPresses(), (std::vector<int>{3, 1}));
    (void)game.reset({14, 7, 5});
    EXPECT_TRUE(game.solvedPresses().empty());
}

} // namespace
