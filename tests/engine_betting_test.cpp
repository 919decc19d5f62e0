#include "velmora/bettinggame.h"
#include "velmora/statistics.h"
#include "velmora/textconversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

using namespace velmora;

namespace {

std::size_t key(char32_t letter)
{
    return *letterIndex(letter);
}

struct ChipsOn
{
    char32_t letter;
    int chips;
};

struct BetCase
{
    const char *name;
    std::u32string passage;
    // Per letter of the passage, the chips put before the bet.
    std::vector<std::vector<ChipsOn>> bets;
    // Worked out by hand: each share is 0.05/25 + 0.95 * chips/total (0.04
    // with no chips), the estimate is -(1/n) sum log2 share and log2 of the
    // capital n log2 25 + sum log2 share.
    std::vector<long double> shares;
    long double estimate;
    long double log2Capital;
};

// A case is named by its name: printing its bytes would read the padding
// of its long doubles.
void PrintTo(const BetCase &c, std::ostream *os)
{
    *os << c.name;
}

class BettingEstimate : public testing::TestWithParam<BetCase>
{
};

TEST_P(BettingEstimate, MatchesTheHandComputation)
{
    const BetCase &c = GetParam();
    BettingGame game;
    game.reset(PlayText::passage(c.passage));
    ASSERT_EQ(c.bets.size(), static_cast<std::size_t>(game.text().letters()));
    for (std::size_t i = 0; i < c.bets.size(); ++i) {
        for (const ChipsOn &on : c.bets[i])
            for (int chip = 0; chip < on.chips; ++chip)
                ASSERT_TRUE(game.addChip(key(on.letter)));
        const auto bet = game.placeBet();
        ASSERT_TRUE(bet);
        EXPECT_EQ(bet->position, static_cast<int>(i));
        EXPECT_EQ(bet->letter, c.passage[i]);
        EXPECT_NEAR(static_cast<double>(bet->share), static_cast<double>(c.shares[i]), 1e-15);
        EXPECT_NEAR(static_cast<double>(bet->bits), -std::log2(static_cast<double>(c.shares[i])),
                    1e-12);
    }
    EXPECT_TRUE(game.finished());
    EXPECT_FALSE(game.placeBet());
    EXPECT_EQ(game.figures().letters, static_cast<std::int64_t>(c.bets.size()));
    EXPECT_NEAR(static_cast<double>(game.figures().estimate), static_cast<double>(c.estimate),
                1e-12);
    EXPECT_NEAR(static_cast<double>(game.figures().log2Capital), static_cast<double>(c.log2Capital),
                1e-12);
}

INSTANTIATE_TEST_SUITE_P(Table, BettingEstimate,
                         testing::Values(
                                 // All on the true letter: the even part is still spread.
                                 BetCase{"AllOnTheTrueLetter",
                                         U"\u0391",
                                         {{{U'\u0391', 1}}},
                                         {0.952L},
                                         0.0709665213541436L,
                                         4.572889668420581L},
                                 // A quarter of the chips on the true letter, then no chips:
                                 // the whole stake spread evenly.
                                 BetCase{"AQuarterThenNothing",
                                         U"\u0391\u0392",
                                         {{{U'\u0392', 3}, {U'\u0391', 1}}, {}},
                                         {0.2395L, 0.04L},
                                         3.3528793143503157L,
                                         2.5819537508488173L},
                                 // A bet wholly on a wrong letter keeps the even part alone,
                                 // and the capital can fall below its start.
                                 BetCase{"WrongThenEvenThenHalf",
                                         U"\u0391 \u0392",
                                         {{{U'\u03A9', 5}}, {}, {{U'\u0392', 2}, {U'\u0393', 2}}},
                                         {0.002L, 0.04L, 0.477L},
                                         4.892526434364463L,
                                         -0.7460107337692143L}),
                         [](const testing::TestParamInfo<BetCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(BettingGame, UndoTakesBackTheLastChipAndClearTakesAll)
{
    BettingGame game;
    game.reset(PlayText::passage(U"\u0391"));
    EXPECT_FALSE(game.undo());
    game.addChip(key(U'\u0391'));
    game.addChip(key(U'\u0392'));
    game.addChip(key(U'\u0392'));
    ASSERT_TRUE(game.undo());
    EXPECT_EQ(game.chips()[key(U'\u0392')], 1);
    EXPECT_EQ(game.chips()[key(U'\u0391')], 1);
    EXPECT_NEAR(static_cast<double>(game.shares()[key(U'\u0391')]), 0.002 + 0.475, 1e-15);
    game.clear();
    EXPECT_EQ(game.chipCount(), 0);
    EXPECT_FALSE(game.undo());
    for (long double share : game.shares())
        EXPECT_EQ(share, 1.0L / 25);
    EXPECT_FALSE(game.addChip(kAlphabetSize));
}

TEST(BettingGame, ASymbolTakesAtMostItsLimitOfChips)
{
    BettingGame game;
    game.reset(PlayText::passage(U"\u0391"));
    for (int i = 0; i < kMaxChipsPerSymbol; ++i)
        ASSERT_TRUE(game.addChip(0));
    EXPECT_FALSE(game.addChip(0));
    EXPECT_EQ(game.chips()[0], kMaxChipsPerSymbol);
}

TEST(BettingGame, TextsShowTheRegionalSeparator)
{
    BettingGame game;
    game.setRegionalSettings({.decimalSeparator = U','});
    game.reset(PlayText::passage(U"\u0391\u0392"));
    EXPECT_EQ(toUtf8(game.shareText(0.0423L)), "4,2");
    game.placeBet();
    // One letter at 1/25: 0 bits of capital, log2 25 bits per letter.
    EXPECT_EQ(toUtf8(game.capitalText()), "0,00");
    EXPECT_EQ(toUtf8(game.estimateText()), "4,64385618977472");
    EXPECT_EQ(toUtf8(game.mask(0).substr(0, 4)), " \u0391 _");
}

// Whatever the player does, no symbol's share is ever zero: every share is
// at least the even part's 0.05/25, and they sum to one.
TEST(BettingGame, NoSequenceOfInputsGivesAZeroShare)
{
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        Xoshiro256 random(seed);
        BettingGame game;
        game.reset(PlayText::builtIn(static_cast<int>(seed % 3)));
        while (!game.finished()) {
            switch (random.below(8)) {
            case 0:
                game.undo();
                break;
            case 1:
                if (random.below(4) == 0)
                    game.clear();
                break;
            case 2: {
                const auto bet = game.placeBet();
                ASSERT_TRUE(bet);
                ASSERT_GE(bet->share, kLeastShare);
                ASSERT_TRUE(std::isfinite(bet->bits));
                break;
            }
            default: {
                // Piles on one symbol now and then, to reach its limit.
                const std::size_t symbol = random.below(kAlphabetSize + 1);
                const int times = random.below(10) == 0 ? 150 : 1;
                for (int i = 0; i < times; ++i)
                    game.addChip(symbol);
            }
            }
            long double sum = 0;
            for (long double share : game.shares()) {
                ASSERT_GE(share, kLeastShare) << "seed " << seed;
                sum += share;
            }
            ASSERT_NEAR(static_cast<double>(sum), 1.0, 1e-15) << "seed " << seed;
        }
        ASSERT_TRUE(std::isfinite(game.figures().log2Capital));
        ASSERT_LE(game.figures().estimate, -std::log2(kLeastShare));
    }
}

TEST(BettingGame, ChipsBelowZeroCountAsNone)
{
    Chips chips{};
    chips[0] = -5;
    chips[1] = 1;
    const Shares shares = sharesOf(chips);
    EXPECT_EQ(shares[0], kLeastShare);
    EXPECT_NEAR(static_cast<double>(shares[1]), 0.952, 1e-15);
}

TEST(MeanBitsInterval, NeedsAsManyGamesAsUAndCoversTheMean)
{
    // 29 games are too few, as for U; 30 of 20 letters are enough.
    std::vector<std::vector<long double>> games(29, std::vector<long double>(25, 1.0L));
    EXPECT_FALSE(meanBitsInterval(games));
    games.clear();
    for (int g = 0; g < 30; ++g) {
        std::vector<long double> bits;
        for (int i = 0; i < 20; ++i)
            bits.push_back(static_cast<long double>((g + i) % 5));
        games.push_back(bits);
    }
    const auto interval = meanBitsInterval(games);
    ASSERT_TRUE(interval);
    EXPECT_LT(interval->low, 2.0L);
    EXPECT_GT(interval->high, 2.0L);
    EXPECT_LT(interval->high - interval->low, 1.0L);
    // The same games give the same interval.
    const auto again = meanBitsInterval(games);
    EXPECT_EQ(again->low, interval->low);
    EXPECT_EQ(again->high, interval->high);
}

} // namespace
