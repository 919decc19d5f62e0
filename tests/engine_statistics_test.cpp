/*
 * Checks the two entropy bounds, their bootstrap intervals, the random generator and the list of
 * presses a Game keeps. Test data starts as presses per letter and is counted into one PressCounts
 * per game; a single game goes to bounds, a list of games to the bootstrap or to the test of
 * whether an interval can be given. Small cases have values worked out by hand. The bootstrap must
 * give the same result on each run, so its tests compare exactly or with fixed numbers.
 */
#include "velmora/game.h"
#include "velmora/numberformat.h"
#include "velmora/statistics.h"
#include "velmora/textconversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmora;

namespace {

// Counts from the presses of every solved letter.
PressCounts counts(const std::vector<int> &presses)
{
    // countsOf leaves out presses outside 1 to 25 without an error, so a slip in a case would just
    // shrink the game; the check of letters in BothBounds catches that.
    return countsOf(presses);
}

std::vector<int> repeat(int presses, int times)
{
    // Zero times gives an empty list. A negative number would turn into a huge size, so callers
    // keep it at 0 or more.
    return std::vector<int>(static_cast<std::size_t>(times), presses);
}

// A template because it joins both lists of presses and lists of games.
template<typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Written with more digits than a long double holds, so the constant is as close as the type
// allows.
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

// Runs each case through bounds and through the two single functions, so the three ways of getting
// a value cannot drift apart.
class BothBounds : public testing::TestWithParam<BoundsCase>
{
};

TEST_P(BothBounds, MatchTheHandWorkedValues)
{
    const BoundsCase &c = GetParam();
    const Bounds b = bounds(counts(c.presses));
    // The total must equal the length of the list, which also proves that no press in the case was
    // out of range.
    EXPECT_EQ(b.letters, static_cast<std::int64_t>(c.presses.size()));
    // A few units in the last place of a double: the sums run in extended
    // precision, which valgrind's memcheck only emulates with doubles.
    EXPECT_NEAR(static_cast<double>(b.upper), static_cast<double>(c.upper), 1e-13);
    EXPECT_NEAR(static_cast<double>(b.lower), static_cast<double>(c.lower), 1e-13);
    // Exact, unlike the checks above: both sides come from the same counts and must agree to the
    // last bit.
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

TEST(UpperBound, OfALongGameIsShownToFifteenDigits)
{
    // 108 letters with gaps in the histogram; the two 4s share a slot, while 5, 12 and 25 occur
    // once each.
    const std::vector<int> presses = repeat(1, 70) + repeat(2, 21) + repeat(3, 9) + repeat(7, 3)
                                     + std::vector<int>{25, 12, 4, 4, 5};
    // Fourteen digits appear because the fifteenth rounds to 0 and is dropped.
    EXPECT_EQ(toUtf8(formatGeneral(upperBound(counts(presses)), U'.')), "1.6014366727223");
}

TEST(Counts, OutOfRangePressesAreLeftOutAndGamesPool)
{
    // 0, 26 and -3 are left out, so two letters at one press and one at 25 remain.
    const PressCounts c = countsOf(std::vector<int>{0, 1, 26, 25, -3, 1});
    EXPECT_EQ(c[0], 2);
    EXPECT_EQ(c[24], 1);
    EXPECT_EQ(bounds(c).letters, 3);

    const std::vector<PressCounts> games{countsOf(std::vector<int>{1, 2}),
                                         countsOf(std::vector<int>{2, 2, 5})};
    // Pooling adds the games slot by slot: two presses occur once in the first game and twice in
    // the second, which makes 3.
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
    // A single letter has a single press count, so there is no uncertainty yet and both bounds are
    // 0.
    EXPECT_EQ(series[0].upper, 0);
    EXPECT_EQ(series[0].lower, 0);
    // Entry i covers the first i + 1 letters, so index 2 is the game 1, 1, 2.
    EXPECT_EQ(series[2].upper, bounds(counts({1, 1, 2})).upper);
    // Exact, because the shares 1/2, 1/4, 1/4 are powers of two and their logarithms whole
    // numbers.
    EXPECT_EQ(series[3].upper, 1.5L);
    EXPECT_EQ(series[3].lower, bounds(counts(presses)).lower);
    EXPECT_TRUE(boundsAfterEachLetter({}).empty());
}

// A game of 120 letters shaped like real play: mostly first tries.
std::vector<int> typicalGame(int shift)
{
    // The shift moves letters from three presses to one, so the total stays 120: 60 + 25 + 15 + 8
    // + 6 + 4 + 2. It may run from -60 to 15 before a repeat count turns negative.
    return repeat(1, 60 + shift) + repeat(2, 25) + repeat(3, 15 - shift) + repeat(4, 8)
           + repeat(6, 6) + repeat(11, 4) + repeat(19, 2);
}

// `count` games of 120 letters, each a little different.
std::vector<PressCounts> typicalGames(int count)
{
    std::vector<PressCounts> games;
    // The shift runs from -10 to 10 and starts over, so up to 21 games are all different.
    for (int i = 0; i < count; ++i)
        games.push_back(counts(typicalGame(i % 21 - 10)));
    return games;
}

TEST(IntervalShortfall, NeedsEnoughGamesWithLettersAndEnoughLetters)
{
    const auto gamesOf = [](std::size_t count, const std::vector<int> &presses) {
        return std::vector<PressCounts>(count, counts(presses));
    };
    // kMinGamesForInterval short games of `letters` letters in all.
    const auto shortGames = [](std::int64_t letters) {
        std::vector<PressCounts> games;
        const auto count = static_cast<std::int64_t>(kMinGamesForInterval);
        for (std::int64_t g = 0; g < count; ++g)
            games.push_back(counts(
                    repeat(2, static_cast<int>(letters / count + (g < letters % count ? 1 : 0)))));
        return games;
    };
    struct Case
    {
        const char *what;
        std::vector<PressCounts> games;
        IntervalShortfall expected;
    };
    // The two limits are tested one at a time: long games settle the number of games, short ones
    // the number of letters. With no games both are missed, and FewGames is the one reported.
    const Case cases[] = {
            {"no games", {}, IntervalShortfall::FewGames},
            {"one game", gamesOf(1, typicalGame(0)), IntervalShortfall::FewGames},
            {"one game short", gamesOf(kMinGamesForInterval - 1, typicalGame(0)),
             IntervalShortfall::FewGames},
            {"enough games", gamesOf(kMinGamesForInterval, typicalGame(0)),
             IntervalShortfall::None},
            {"enough short games, a letter short", shortGames(kMinLettersForInterval - 1),
             IntervalShortfall::FewLetters},
            {"enough short games and letters", shortGames(kMinLettersForInterval),
             IntervalShortfall::None},
            {"empty games do not count",
             gamesOf(kMinGamesForInterval - 1, typicalGame(0)) + gamesOf(3, {}),
             IntervalShortfall::FewGames},
    };
    for (const Case &c : cases) {
        // Names the case in the failure message, since all cases run inside one test.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(intervalShortfall(c.games), c.expected);
        // The interval must be there exactly when no shortfall is reported, so a caller may rely
        // on either of them.
        EXPECT_EQ(upperInterval(c.games).has_value(), c.expected == IntervalShortfall::None);
    }
}

TEST(TwoStageBootstrap, WorksFromOneGameDeterministicallyAroundU)
{
    // One game leaves nothing to vary between games, so the spread must come from its letters; 21
    // is the full set of different games.
    for (std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{21}}) {
        SCOPED_TRACE(count);
        const std::vector<PressCounts> games = typicalGames(static_cast<int>(count));
        const auto first = bootstrapBounds(games);
        const auto second = bootstrapBounds(games);
        ASSERT_TRUE(first && second);
        // Exact equality: two runs on the same games must draw the same random numbers.
        EXPECT_EQ(first->upper.low, second->upper.low);
        EXPECT_EQ(first->upper.high, second->upper.high);
        // The intervals are meant for all letters together, so the values they must enclose come
        // from the pooled games.
        const Bounds b = bounds(pooled(games));
        EXPECT_LT(first->upper.low, b.upper);
        EXPECT_GT(first->upper.high, b.upper);
        EXPECT_LT(first->lower.low, b.lower);
        EXPECT_GT(first->lower.high, b.lower);
        // An entropy over 25 press counts cannot leave the range 0 to log2 25, and neither may the
        // ends of its interval.
        EXPECT_GE(first->upper.low, 0);
        EXPECT_LE(first->upper.high, kLog2Of25);
    }
    // Two games can be drawn in only three ways, but their letters vary
    // too: the replicates take many values, not three.
    const auto two = bootstrapBounds(typicalGames(2));
    ASSERT_TRUE(two);
    EXPECT_LT(two->upper.low, two->upper.high);
}

TEST(TwoStageBootstrap, GamesWithoutLettersChangeNothingAndNoneGiveNoInterval)
{
    // One game more than the minimum, so that upperInterval below gives an interval too.
    std::vector<PressCounts> games = typicalGames(static_cast<int>(kMinGamesForInterval) + 1);
    const auto first = bootstrapBounds(games);
    // One empty game goes in the middle and one at the end, because an empty game that took part
    // in the draw would shift the choice of those after it.
    games.insert(games.begin() + 3, PressCounts{});
    games.push_back(PressCounts{});
    const auto withEmpty = bootstrapBounds(games);
    ASSERT_TRUE(first && withEmpty);
    // Exact, so an empty game may neither change the number of games drawn nor use up a random
    // number.
    EXPECT_EQ(withEmpty->upper.low, first->upper.low);
    EXPECT_EQ(withEmpty->upper.high, first->upper.high);
    const auto shown = upperInterval(games);
    ASSERT_TRUE(shown);
    // upperInterval adds the conditions on games and letters but must give the same interval as
    // the bootstrap.
    EXPECT_EQ(shown->low, first->upper.low);
    EXPECT_EQ(shown->high, first->upper.high);

    EXPECT_FALSE(bootstrapBounds(std::vector<PressCounts>{}).has_value());
    // Three games without letters are treated like no games at all.
    EXPECT_FALSE(bootstrapBounds(std::vector<PressCounts>(3, PressCounts{})).has_value());
}

TEST(TwoStageBootstrap, NoSpreadWhenEveryLetterTookTheSamePresses)
{
    // However games and letters are drawn, each sample again has three presses for every letter,
    // so all replicates are equal.
    const auto intervals = bootstrapBounds(std::vector<PressCounts>(20, counts(repeat(3, 30))));
    ASSERT_TRUE(intervals);
    EXPECT_EQ(intervals->upper.low, 0);
    EXPECT_EQ(intervals->upper.high, 0);
    // Not 0 here: with all letters at k = 3, L = -2 + 3 log2 3, about 2.755, while U is 0. The
    // interval shrinks to that one value.
    const long double l = lowerBound(counts(repeat(3, 30)));
    EXPECT_EQ(intervals->lower.low, l);
    EXPECT_EQ(intervals->lower.high, l);
}

TEST(TwoStageBootstrap, BiasCorrectionMovesASmallRecordsIntervalUp)
{
    // The plug-in U of few letters lies below the truth, and the replicates
    // below the estimate: the corrected interval sits higher.
    const std::vector<PressCounts> games = typicalGames(3);
    // Changes the method alone and keeps the other defaults, so the two intervals differ by the
    // correction and nothing else.
    BootstrapSettings percentile;
    percentile.method = IntervalMethod::Percentile;
    const auto plain = bootstrapBounds(games, percentile);
    const auto corrected = bootstrapBounds(games);
    ASSERT_TRUE(plain && corrected);
    // Both ends must rise; an interval that merely got wider would fail one of the two checks.
    EXPECT_GT(corrected->upper.low, plain->upper.low);
    EXPECT_GT(corrected->upper.high, plain->upper.high);
}

TEST(TwoStageBootstrap, AFixedSmallRecordKeepsItsInterval)
{
    // Fifteen games of 22 to 34 letters; any change to the scheme, the
    // generator or the percentiles shows here.
    std::vector<PressCounts> games;
    for (int g = 0; g < 15; ++g)
        games.push_back(counts(repeat(1, 10 + g % 5) + repeat(2, 5 + g % 3) + repeat(3, 4)
                               + repeat(5, 2 + g % 4) + repeat(9, 1 + g % 2)
                               + repeat(17, g % 3 == 0 ? 2 : 0)));
    const auto intervals = bootstrapBounds(games);
    ASSERT_TRUE(intervals);
    // EXPECT_NEAR compares doubles, which lie about 4.4e-16 apart just above 2, so the tolerance
    // allows two steps there.
    EXPECT_NEAR(intervals->upper.low, 2.018224303569613380L, 1e-15);
    EXPECT_NEAR(intervals->upper.high, 2.250164973442851499L, 1e-15);
    EXPECT_NEAR(intervals->lower.low, 1.470287263911912011L, 1e-15);
    EXPECT_NEAR(intervals->lower.high, 1.836245323438052744L, 1e-15);
}

TEST(Generator, SameSeedSameNumbersAndBelowStaysInRange)
{
    // Two generators share a seed and must stay in step; the third has another seed and must part
    // from them.
    Xoshiro256 a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const std::uint64_t x = a.next();
        EXPECT_EQ(x, b.next());
        // Once a difference is found, the third generator is no longer asked; a single one is
        // enough.
        differs = differs || x != c.next();
    }
    EXPECT_TRUE(differs);
    // One slot for each value below(7) may give; a 7 or more would make at() throw.
    std::vector<int> seen(7);
    // About 1000 hits are expected in each slot, so the limit of 800 leaves wide room for chance.
    // The seed is fixed, so the outcome does not vary between runs.
    for (int i = 0; i < 7000; ++i)
        ++seen.at(a.below(7));
    for (int hits : seen)
        EXPECT_GT(hits, 800);
}

TEST(Generator, GivesTheKnownNumbersOfXoshiro256StarStarSeededBySplitmix64)
{
    // Worked out apart from this code: splitmix64 from 42 fills the state,
    // then xoshiro256** runs; below(10) takes the top 32 bits times 10.
    Xoshiro256 random(42);
    EXPECT_EQ(random.next(), 0x15780b2e0c2ec716ULL);
    EXPECT_EQ(random.next(), 0x6104d9866d113a7eULL);
    EXPECT_EQ(random.next(), 0xae17533239e499a1ULL);
    // A new generator with the same seed, so the digits come from the numbers above: their top
    // bits are about 0.084, 0.379 and 0.680 of the range, which times 10 gives 0, 3 and 6.
    Xoshiro256 digits(42);
    const std::vector<std::uint32_t> expected{0, 3, 6, 9, 9};
    for (std::uint32_t d : expected)
        EXPECT_EQ(digits.below(10), d);
}

TEST(GameRecord, SolvedPressesInOrderClearedByReset)
{
    Game game;
    (void)game.reset({14, 7, 5});
    // Text 0 starts with Α: two wrong keys, then the right one.
    game.pressKey(*letterIndex(U'Β'));
    game.pressKey(*letterIndex(U'Γ'));
    game.pressKey(*letterIndex(U'Α'));
    // The second letter is found at once, so the list must keep the order of solving, 3 before 1,
    // which a histogram could not show.
    game.pressKey(*letterIndex(U'Ν'));
    EXPECT_EQ(game.solvedPresses(), (std::vector<int>{3, 1}));
    (void)game.reset({14, 7, 5});
    // The list belongs to the game in play, so a reset must empty it or the next game would begin
    // with foreign presses.
    EXPECT_TRUE(game.solvedPresses().empty());
}

} // namespace
