// Passages given by the player: folding to the alphabet, cutting into
// pieces a game can play, the text a game plays, a game on a passage and the
// choice of the passage played least often.
#include "velmora/game.h"
#include "velmora/leastplayed.h"
#include "velmora/passage.h"
#include "velmora/playtext.h"
#include "velmora/textconversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;

namespace {

std::string u8(std::u32string_view s)
{
    return toUtf8(s);
}

// `n` symbols of words of five letters and a space, cycling through the
// alphabet so that neighbouring letters differ.
std::u32string words(int n)
{
    std::u32string text;
    for (int i = 0; i < n; ++i)
        text += i % 6 == 5 ? U' ' : kAlphabet[static_cast<std::size_t>(i % 24)].letter;
    return text;
}

// The folding itself, case by case, is tested with the removal of marks
// before it, as a passage file is read (passages_file_test).

TEST(FoldOrigins, EverySymbolPointsAtWhereItCameFrom)
{
    const FoldedText greek = foldToAlphabet(U" αβ, γδ");
    EXPECT_EQ(u8(greek.symbols), u8(U"ΑΒ ΓΔ"));
    // The space stands for the run ", " and points at its first character.
    EXPECT_EQ(greek.origins, (std::vector<std::size_t>{1, 2, 3, 5, 6}));
}

struct CutCase
{
    const char *name;
    std::u32string folded;
    std::vector<int> pieceLengths;
    std::vector<std::size_t> starts;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

class Cut : public testing::TestWithParam<CutCase>
{
};

TEST_P(Cut, PiecesFitAndFollowEachOther)
{
    const CutCase &c = GetParam();
    const auto pieces = cutIntoPieces(c.folded);
    std::vector<int> lengths;
    std::vector<std::size_t> starts;
    for (const PassagePiece &piece : pieces) {
        lengths.push_back(static_cast<int>(piece.symbols.size()));
        starts.push_back(piece.start);
        EXPECT_EQ(piece.symbols, c.folded.substr(piece.start, piece.symbols.size()));
        EXPECT_EQ(piece.letters, countLetters(piece.symbols));
        EXPECT_NE(piece.symbols.front(), U' ');
        EXPECT_NE(piece.symbols.back(), U' ');
    }
    EXPECT_EQ(lengths, c.pieceLengths);
    EXPECT_EQ(starts, c.starts);
}

// words(n) has its spaces at 5, 11, 17, ..., so the last space that lets a
// piece of at most 131 fit is at 131 itself; one letter in front moves the
// spaces to 6, 12, ..., and the cut to 126.
INSTANTIATE_TEST_SUITE_P(
        Lengths, Cut,
        testing::Values(
                CutCase{"empty", U"", {}, {}}, CutCase{"short", words(20), {20}, {0}},
                CutCase{"exactly full", words(131), {131}, {0}},
                CutCase{"one over: cut at the space at 131", words(137), {131, 5}, {0, 132}},
                CutCase{"cut at an earlier space", U"Α" + words(135), {126, 9}, {0, 127}},
                CutCase{"three pieces", words(400), {131, 131, 131, 4}, {0, 132, 264, 396}},
                CutCase{"no space to cut at", std::u32string(140, U'Α'), {131, 9}, {0, 131}}),
        [](const auto &info) {
            std::string name = info.param.name;
            for (char &c : name)
                c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            return name;
        });

TEST(PassagePieceTest, PlayableFromTwentyLettersNotCountingSpaces)
{
    // 19 letters and 3 spaces: too short, however long the string.
    const auto shortOne = cutIntoPieces(U"ΑΒΓΔΕ ΖΗΘΙΚ ΛΜΝΞΟ ΠΡΣΤ");
    ASSERT_EQ(shortOne.size(), 1u);
    EXPECT_EQ(shortOne[0].letters, 19);
    EXPECT_FALSE(shortOne[0].playable());
    const auto enough = cutIntoPieces(U"ΑΒΓΔΕ ΖΗΘΙΚ ΛΜΝΞΟ ΠΡΣΤΥ");
    EXPECT_EQ(enough[0].letters, 20);
    EXPECT_TRUE(enough[0].playable());
}

TEST(PlayTextTest, BuiltInTextsAreCutAsTheirLines)
{
    for (int text = 0; text < kTextCount; ++text) {
        const PlayText played = PlayText::builtIn(text);
        EXPECT_EQ(played.builtInIndex(), text);
        EXPECT_EQ(played.letters(), lettersInText(text));
        for (int line = 0; line < kLinesPerText; ++line)
            EXPECT_EQ(played.line(line), textLine(kLinesPerText * text + line));
    }
    EXPECT_THROW(PlayText::builtIn(3), std::out_of_range);
}

TEST(PlayTextTest, PassageIsCutByColumnWithItsFullStop)
{
    const std::u32string symbols = words(70);
    const PlayText played = PlayText::passage(symbols);
    EXPECT_FALSE(played.builtInIndex());
    EXPECT_EQ(played.letters(), 70);
    EXPECT_EQ(played.whole(), symbols + U".");
    EXPECT_EQ(played.line(0), std::u32string_view(symbols).substr(0, 33));
    EXPECT_EQ(played.line(1), std::u32string_view(symbols).substr(33, 33));
    EXPECT_EQ(u8(played.line(2)), u8(symbols.substr(66) + U"."));
    EXPECT_TRUE(played.line(3).empty());
    EXPECT_THROW((void)played.line(4), std::out_of_range);

    const PlayText full = PlayText::passage(words(kMaxPassageSymbols));
    EXPECT_EQ(full.line(3).size(), 33u);
    EXPECT_EQ(full.line(3).back(), U'.');
}

TEST(PlayTextTest, RefusesWhatAGameCannotPlay)
{
    for (const std::u32string &bad :
         {std::u32string(), words(kMaxPassageSymbols + 1), std::u32string(U"ΑΒγ"),
          std::u32string(U"ΑΒ."), std::u32string(U"ΑΒς"), std::u32string(U"AB")}) {
        EXPECT_THROW(PlayText::passage(bad), std::invalid_argument) << u8(bad);
    }
}

// A game on a passage: each letter solved at the first press.
class PassageGame : public testing::TestWithParam<int>
{
};

TEST_P(PassageGame, FinishesAfterTheLetterBeforeTheFullStop)
{
    const int length = GetParam();
    const std::u32string symbols = words(length);
    Game game;
    game.setHistoryText(U"22,22\n22");
    game.reset(PlayText::passage(symbols));
    EXPECT_EQ(u8(game.historyText()), "  \n  ");
    EXPECT_FALSE(game.text().builtInIndex());

    for (int i = 0; i < length; ++i) {
        const auto key = *letterIndex(symbols[static_cast<std::size_t>(i)]);
        ASSERT_EQ(game.pressKey(key), i + 1 == length ? GuessResult::Finished : GuessResult::Right)
                << "letter " << i;
    }
    EXPECT_TRUE(game.finished());
    EXPECT_EQ(game.attemptCounts()[0], length);

    // Every letter is shown in place; the full stop and the columns after
    // it keep their underscores.
    for (int m = 0; m < Game::kMaskCount; ++m) {
        std::u32string expected;
        for (int column = 0; column < kLineWidth; ++column) {
            const int at = m * kLineWidth + column;
            expected += U' ';
            expected += at < length ? symbols[static_cast<std::size_t>(at)] : U'_';
        }
        EXPECT_EQ(u8(game.mask(m)), u8(expected)) << "mask " << m;
    }

    // No key enters the full stop.
    for (std::size_t key = 0; key < kAlphabetSize; ++key)
        EXPECT_EQ(game.pressKey(key), GuessResult::Wrong);
}

// One line; the full stop at column 0 of the second line; at the last
// column of the third; the longest passage, full stop at the very end.
INSTANTIATE_TEST_SUITE_P(Lengths, PassageGame, testing::Values(20, 33, 98, 131));

TEST(PassageGameTest, ClockResetAfterAPassagePlaysABuiltInTextAgain)
{
    Game game;
    game.reset(PlayText::passage(words(40)));
    ASSERT_EQ(game.pressKey(*letterIndex(U'Α')), GuessResult::Right);
    ASSERT_FALSE(game.reset(ClockTime{14, 7, 15}));
    EXPECT_EQ(game.text(), PlayText::builtIn(1));
    EXPECT_EQ(game.textIndex(), 1);
    EXPECT_EQ(game.position(), 0);
    EXPECT_EQ(game.attemptCounts(), PressCounts{});
}

struct ChoiceCase
{
    const char *name;
    std::vector<std::int64_t> counts;
    std::size_t drawn; // what the random source returns when asked
    std::size_t chosen;
    std::size_t tieSize; // how many it was asked to choose from; 0: not asked
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class LeastPlayed : public testing::TestWithParam<ChoiceCase>
{
};

TEST_P(LeastPlayed, ChoosesAmongTheLeastPlayed)
{
    const ChoiceCase &c = GetParam();
    std::size_t askedFor = 0;
    const RandomPick pick = [&](std::size_t n) {
        askedFor = n;
        return c.drawn;
    };
    EXPECT_EQ(chooseLeastPlayed(c.counts, pick), c.chosen);
    EXPECT_EQ(askedFor, c.tieSize);
}

INSTANTIATE_TEST_SUITE_P(
        Counts, LeastPlayed,
        testing::Values(ChoiceCase{"single", {7}, 0, 0, 0},
                        ChoiceCase{"one least played", {3, 1, 2}, 0, 1, 0},
                        ChoiceCase{"no record: at random over all", {0, 0, 0, 0}, 2, 2, 4},
                        ChoiceCase{"tie: first drawn", {2, 1, 5, 1}, 0, 1, 2},
                        ChoiceCase{"tie: last drawn", {2, 1, 5, 1}, 1, 3, 2},
                        ChoiceCase{"unplayed beats played", {4, 0, 4}, 0, 1, 0}),
        [](const auto &info) {
            std::string name = info.param.name;
            for (char &c : name)
                c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            return name;
        });

TEST(LeastPlayedTest, RefusesNothingToChooseAndABadPick)
{
    const RandomPick first = [](std::size_t) {
        return std::size_t{0};
    };
    EXPECT_THROW(chooseLeastPlayed({}, first), std::invalid_argument);
    const std::vector<std::int64_t> tie{1, 1};
    EXPECT_THROW(chooseLeastPlayed(tie, [](std::size_t n) { return n; }), std::out_of_range);
}

TEST(LeastPlayedTest, GoesThroughTheWholeSetBeforeRepeating)
{
    std::vector<std::int64_t> counts(5, 0);
    const RandomPick last = [](std::size_t n) {
        return n - 1;
    };
    for (int round = 0; round < 3; ++round) {
        std::vector<bool> seen(counts.size(), false);
        for (std::size_t game = 0; game < counts.size(); ++game) {
            const std::size_t i = chooseLeastPlayed(counts, last);
            EXPECT_FALSE(seen[i]) << "round " << round;
            seen[i] = true;
            ++counts[i];
        }
    }
}

} // namespace
