/*
 * Plays Game through its public calls and checks what a player would see after each step: masks,
 * history, attempts and the displayed estimate. Most tests start from a clock time that selects a
 * built-in text, then use solve, which looks up the letter wanted at the current position and
 * spends a chosen number of wrong keys before the right one. Settings and history text are given
 * before reset, because reset uses the first to choose the text and blanks lines of the second.
 * Further tests cover a reset in mid-game, a failed text choice and history edited by the player.
 */
#include "velmora/game.h"
#include "velmora/textconversion.h"
#include "velmora/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;

namespace {

std::string u8(const std::u32string &s)
{
    return toUtf8(s);
}

// A 24-hour clock with a leading zero: the tens digit of the seconds picks
// the text, so second 10 * t + 5 chooses text t.
const RegionalSettings kPlainSettings{.decimalSeparator = U','};

ClockTime timeForText(int text)
{
    return {14, 7, 10 * text + 5};
}

std::size_t keyFor(char32_t letter)
{
    // The optional is dereferenced without a test, so the letter must be one of the alphabet.
    return *letterIndex(letter);
}

// Keys that are wrong for `letter`, in a fixed order.
std::vector<std::size_t> wrongKeys(char32_t letter)
{
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < kAlphabetSize; ++i) {
        if (kAlphabet[i].letter != letter)
            keys.push_back(i);
    }
    return keys;
}

// GoogleTest builds a new fixture object for each test, so no game state passes from one test to
// the next.
class GameTest : public testing::Test
{
protected:
    // Must return void because ASSERT macros leave the function with a plain return. Such a
    // failure ends start alone; the calling test goes on.
    void start(int text)
    {
        game.setRegionalSettings(kPlainSettings);
        // Three lines of old counts give reset something to blank; tests that check the history
        // expect three lines of two spaces.
        game.setHistoryText(U"22,22,22\n22,22\n22");
        // reset hands back an error when the text choice fails, so an empty result means the clock
        // time was usable.
        ASSERT_FALSE(game.reset(timeForText(text)));
        ASSERT_EQ(game.textIndex(), text);
    }

    // position() counts over the whole text, not within a line, so it indexes fullText directly.
    // at() throws if it ever passes the end.
    char32_t currentLetter() const { return fullText(game.textIndex()).at(game.position()); }

    // Solves the current letter with exactly `presses` presses.
    GuessResult solve(int presses)
    {
        // Read before any key is pressed, since the right key moves the position on to the next
        // letter.
        const char32_t letter = currentLetter();
        const auto wrong = wrongKeys(letter);
        // solve(3) presses the first two wrong keys and then the right one. Presses must lie
        // between 1 and 25, as there are 24 wrong keys and at() throws beyond them. No wrong key
        // may have been pressed for this letter beforehand, or the press could return Ignored
        // instead of Wrong.
        for (int i = 0; i < presses - 1; ++i)
            EXPECT_EQ(game.pressKey(wrong.at(static_cast<std::size_t>(i))), GuessResult::Wrong);
        // Gives Right, or Finished for the last letter; the caller decides which of them to
        // expect.
        return game.pressKey(keyFor(letter));
    }

    int enabledKeys() const
    {
        int n = 0;
        for (bool on : game.keysEnabled())
            n += on;
        return n;
    }

    Game game;
};

TEST_F(GameTest, ResetShowsAFreshGame)
{
    start(1);
    std::u32string fresh;
    // A mask has 33 columns, each a space followed by a symbol or an underscore, which makes the
    // 66 characters checked below.
    for (int i = 0; i < 33; ++i)
        fresh += U" _";
    for (int m = 0; m < Game::kMaskCount; ++m)
        EXPECT_EQ(u8(game.mask(m)), u8(fresh));
    EXPECT_EQ(game.mask(0).size(), 66u);
    EXPECT_EQ(u8(game.historyText()), "  \n  \n  ");
    EXPECT_EQ(u8(game.attemptsText()), "0");
    EXPECT_EQ(u8(game.entropyText()), "0");
    EXPECT_EQ(enabledKeys(), 25);
    EXPECT_EQ(game.position(), 0);
    EXPECT_EQ(game.attempts(), 0);
    EXPECT_FALSE(game.finished());
}

TEST_F(GameTest, RightKeyAtFirstPress)
{
    start(0);
    EXPECT_EQ(solve(1), GuessResult::Right);
    // The new count goes in front of the blanked first line: ",1" and then its two spaces.
    EXPECT_EQ(u8(game.historyText()).substr(0, 4), ",1  ");
    EXPECT_EQ(u8(game.entropyText()), "0");
    // The attempts belong to the letter being guessed, so a right key sets them back to zero.
    EXPECT_EQ(u8(game.attemptsText()), "0");
    // The mask is cut before it is encoded, because Α takes two bytes in UTF-8 and a cut by bytes
    // would take in less.
    EXPECT_EQ(u8(game.mask(0).substr(0, 4)), u8(U" \u0391 _"));
    EXPECT_EQ(game.position(), 1);
    // Slot 0 holds the letters solved at the first press.
    EXPECT_EQ(game.attemptCounts()[0], 1);
}

TEST_F(GameTest, HistoryPrependsNewestCountFirst)
{
    start(0);
    solve(3);
    solve(1);
    solve(2);
    EXPECT_EQ(u8(game.historyText()), ",2,1,3  \n  \n  ");
    // The change holds just the latest addition, not the whole history.
    EXPECT_EQ(game.lastHistoryChange().prependedText, U",2");
}

TEST_F(GameTest, WrongKeyOnlyCountsTheAttempt)
{
    start(0);
    // One solved letter first, so that the mask, history and estimate compared below come from a
    // game under way.
    solve(1);
    const auto masks = game.mask(0);
    const auto history = game.historyText();
    const auto entropy = game.entropyText();
    const auto wrong = wrongKeys(currentLetter()).front();
    EXPECT_EQ(game.pressKey(wrong), GuessResult::Wrong);
    EXPECT_FALSE(game.keyEnabled(wrong));
    EXPECT_EQ(enabledKeys(), 24);
    EXPECT_EQ(u8(game.attemptsText()), "1");
    EXPECT_EQ(game.mask(0), masks);
    EXPECT_EQ(game.historyText(), history);
    EXPECT_EQ(game.entropyText(), entropy);
    // A key that is off cannot be pressed again.
    EXPECT_EQ(game.pressKey(wrong), GuessResult::Ignored);
    // The ignored press was not counted.
    EXPECT_EQ(game.attempts(), 1);
    // An index past the last key is an error of the caller and throws, unlike a key that is merely
    // off.
    EXPECT_THROW(game.pressKey(kAlphabetSize), std::out_of_range);
}

TEST_F(GameTest, TwentyFourWrongKeysLeaveOnlyTheRightOne)
{
    start(0);
    const char32_t letter = currentLetter();
    for (std::size_t key : wrongKeys(letter))
        game.pressKey(key);
    EXPECT_EQ(enabledKeys(), 1);
    EXPECT_TRUE(game.keyEnabled(keyFor(letter)));
    EXPECT_EQ(u8(game.attemptsText()), "24");
    EXPECT_EQ(game.pressKey(keyFor(letter)), GuessResult::Right);
    // 24 wrong presses and the right one make 25, which is counted in the last slot.
    EXPECT_EQ(game.attemptCounts()[24], 1);
    EXPECT_EQ(u8(game.historyText()).substr(0, 3), ",25");
    // Solving a letter turns all keys on again for the next one.
    EXPECT_EQ(enabledKeys(), 25);
    solve(1);
    // The presses so far are 25 and 1, two values of equal share, which makes exactly one bit.
    EXPECT_EQ(u8(game.entropyText()), "1");
}

TEST_F(GameTest, SpacesAndLineEnds)
{
    start(0);
    // Column 32 of line 0 is the last pair of the first mask; line 1 starts
    // with a space, revealed in the second mask.
    for (int i = 0; i < 33; ++i)
        solve(1);
    // Column c has its symbol at index 2c + 1, so column 32 is at 65.
    EXPECT_EQ(game.mask(0)[65], U'\u039D');
    EXPECT_EQ(game.mask(1)[1], U'_');
    // The space is a letter of the alphabet with a key of its own, and has to be guessed like the
    // others.
    EXPECT_EQ(currentLetter(), U' ');
    EXPECT_EQ(solve(2), GuessResult::Right);
    // Index 1 held an underscore until now; the revealed symbol is a real space.
    EXPECT_EQ(game.mask(1)[1], U' ');
    EXPECT_EQ(game.mask(1)[3], U'_');
    EXPECT_EQ(game.mask(0)[65], U'\u039D');
}

struct PlayCase
{
    int text;
    // Letters to solve before the game is finished; the full stop is not among them.
    int letters;
    const char *estimate; // as shown, with a decimal comma
};

void PrintTo(const PlayCase &c, std::ostream *os)
{
    *os << "text " << c.text;
}

// Adds the parameter through WithParamInterface, because TestWithParam would bring in
// testing::Test a second time beside the one in GameTest.
class WholeGame : public GameTest, public testing::WithParamInterface<PlayCase>
{
};

TEST_P(WholeGame, PlaysToTheEndAndStaysFinished)
{
    const auto [text, letters, estimate] = GetParam();
    start(text);
    const std::u32string all = fullText(text);
    std::vector<int> pressesPerLetter;
    std::string expectedHistory = "  \n  \n  ";
    for (int i = 0; i < letters; ++i) {
        // Runs through 1, 3, 5, 2, 4 and starts over, so all five values occur almost equally
        // often and the estimate comes close to log2 5.
        const int presses = 1 + (i * 7) % 5;
        pressesPerLetter.push_back(presses);
        const GuessResult r = solve(presses);
        EXPECT_EQ(r, i + 1 == letters ? GuessResult::Finished : GuessResult::Right) << i;
        // Newest first, in the same order as the game writes it.
        expectedHistory = "," + std::to_string(presses) + expectedHistory;
        // After each letter the histogram must add up to the number of letters solved; a letter
        // counted twice or missed shows at once.
        std::int32_t sum = 0;
        for (auto n : game.attemptCounts())
            sum += n;
        ASSERT_EQ(sum, game.position());
    }
    EXPECT_TRUE(game.finished());
    EXPECT_EQ(game.position(), letters);
    EXPECT_EQ(u8(game.historyText()), expectedHistory);

    // Counted again from the test's own list, so the game's histogram is not compared with itself.
    PressCounts counts{};
    for (int p : pressesPerLetter)
        ++counts[static_cast<std::size_t>(p - 1)];
    EXPECT_EQ(game.attemptCounts(), counts);
    // With 122 letters the values 1 and 3 occur 25 times and the other three 24 times, just short
    // of log2 5 = 2.3219.
    EXPECT_EQ(u8(game.entropyText()), estimate);
    EXPECT_EQ(u8(game.resultValue()), estimate);

    // Every letter is revealed in place; the full stop keeps its underscore.
    for (int m = 0; m < Game::kMaskCount; ++m) {
        const auto line = textLine(kLinesPerText * text + m);
        std::u32string expected;
        for (char32_t c : line)
            expected += std::u32string(U" ") + (c == U'.' ? U'_' : c);
        // Fills the columns after the text with underscores; the loop below turns the even indices
        // back into spaces. A line of 20 symbols gets spaces at 40, 42, ... and keeps underscores
        // at 41, 43, ...
        expected.resize(66, U'_');
        for (std::size_t i = 2 * line.size(); i < 66; i += 2)
            expected[i] = U' ';
        EXPECT_EQ(u8(game.mask(m)), u8(expected)) << "mask " << m;
    }

    // Finished: every press is wrong until all 25 keys are off.
    const auto entropy = game.entropyText();
    // Each key is still on at its first press, so the attempts climb from 1 to 25 while the
    // position stays put.
    for (std::size_t key = 0; key < kAlphabetSize; ++key) {
        EXPECT_EQ(game.pressKey(key), GuessResult::Wrong);
        EXPECT_EQ(u8(game.attemptsText()), std::to_string(key + 1));
    }
    EXPECT_EQ(enabledKeys(), 0);
    EXPECT_EQ(game.entropyText(), entropy);
    EXPECT_EQ(game.position(), letters);
    for (std::size_t key = 0; key < kAlphabetSize; ++key)
        EXPECT_EQ(game.pressKey(key), GuessResult::Ignored);
}

INSTANTIATE_TEST_SUITE_P(Texts, WholeGame,
                         testing::Values(PlayCase{0, 122, "2,32163807903289"},
                                         PlayCase{1, 122, "2,32163807903289"},
                                         PlayCase{2, 126, "2,32174776755435"}));

TEST_F(GameTest, ResetMidGameClearsTheGameButNotTheResult)
{
    start(0);
    solve(1);
    solve(2);
    // Leaves a key off and one attempt counted, so the reset has both to clear.
    game.pressKey(wrongKeys(currentLetter()).front());
    // Saved before the reset, which puts the displayed estimate back to 0 but must leave these two
    // as they are.
    const auto result = game.resultValue();
    const auto value = game.entropyValue();
    ASSERT_FALSE(game.reset(timeForText(2)));
    EXPECT_EQ(game.textIndex(), 2);
    EXPECT_EQ(game.position(), 0);
    EXPECT_EQ(game.attempts(), 0);
    EXPECT_EQ(game.attemptCounts(), PressCounts{});
    EXPECT_EQ(enabledKeys(), 25);
    EXPECT_EQ(u8(game.historyText()), "  \n  \n  ");
    EXPECT_EQ(u8(game.entropyText()), "0");
    EXPECT_EQ(game.resultValue(), result);
    EXPECT_EQ(game.entropyValue(), value);
}

TEST_F(GameTest, FailedTextChoiceStillCompletesTheReset)
{
    // Text 2 is played first, so that keeping it can be told apart from falling back to text 0.
    start(2);
    solve(3);
    game.pressKey(wrongKeys(currentLetter()).front());
    // G is the seventh character of the marker, the place where a time written HH:MM:SS has the
    // tens digit of its seconds. Both markers are the same, so the hour makes no difference.
    game.setRegionalSettings({.twelveHour = true,
                              .markerFirst = true,
                              .amMarker = U"ABCDEFG",
                              .pmMarker = U"ABCDEFG",
                              .decimalSeparator = U','});
    // The time would choose text 0 under the plain settings; the index staying at 2 therefore
    // shows that nothing was chosen.
    const auto error = game.reset(timeForText(0));
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "'G' is not a valid integer value");
    EXPECT_EQ(game.textIndex(), 2); // the previous text is played again
    EXPECT_EQ(game.position(), 0);
    EXPECT_EQ(game.attempts(), 0);
    EXPECT_EQ(enabledKeys(), 25);
    EXPECT_EQ(game.attemptCounts(), PressCounts{});
    EXPECT_EQ(u8(game.attemptsText()), "0");
    EXPECT_EQ(u8(game.mask(0)).substr(0, 4), " _ _");
    // The game goes on consistently.
    EXPECT_EQ(solve(1), GuessResult::Right);
    EXPECT_EQ(game.attemptCounts()[0], 1);
}

TEST_F(GameTest, FailedTextChoiceAtStartPlaysTextZero)
{
    game.setRegionalSettings(
            {.twelveHour = true, .markerFirst = true, .amMarker = U"", .pmMarker = U""});
    EXPECT_TRUE(game.reset({10, 7, 35}));
    // No text was played before, so there is none to repeat and the index is 0.
    EXPECT_EQ(game.textIndex(), 0);
}

struct HistoryCase
{
    const char *name;
    std::u32string before;
    std::u32string after;
};

void PrintTo(const HistoryCase &c, std::ostream *os)
{
    *os << c.name;
}

class HistoryReset : public testing::TestWithParam<HistoryCase>
{
};

// Each line from 0 to 10 becomes two spaces whatever its length, and the line breaks stay. A
// trailing newline counts as opening one more, empty line, so "abc\n" gives two blank lines. The
// twelfth line, 11,5, is left alone.
TEST_P(HistoryReset, BlanksStoredLinesZeroToTen)
{
    Game game;
    game.setHistoryText(GetParam().before);
    (void)game.reset({14, 7, 5});
    EXPECT_EQ(u8(game.historyText()), u8(GetParam().after));
}

// clang-format off
const HistoryCase kHistoryCases[] = {
    {"empty", U"", U"  "},
    {"one_line", U"abc", U"  "},
    {"trailing_newline", U"abc\n", U"  \n  "},
    // A first line far wider than the box is blanked whole.
    {"long_first_line", std::u32string(5000, U'7') + U",3\nx", U"  \n  "},
    {"eleven_lines", U"0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10", U"  \n  \n  \n  \n  \n  \n  \n  \n  \n  \n  "},
    {"twelve_lines", U"0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11,5", U"  \n  \n  \n  \n  \n  \n  \n  \n  \n  \n  \n11,5"},
    {"empty_lines", U"\n\n", U"  \n  \n  "},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, HistoryReset, testing::ValuesIn(kHistoryCases),
                         [](const testing::TestParamInfo<HistoryCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(GameTest, PlayersEditsStayBehindTheNextCount)
{
    start(0);
    solve(2);
    game.setHistoryText(U"note: ,2  \nsecond");
    // An edit replaces the whole text, so nothing is reported as prepended.
    EXPECT_TRUE(game.lastHistoryChange().prependedText.empty());
    const auto revision = game.lastHistoryChange().revision;
    solve(4);
    EXPECT_EQ(u8(game.historyText()), ",4note: ,2  \nsecond");
    // Three wrong presses and a right one raise the revision by one: wrong keys do not touch the
    // history.
    EXPECT_EQ(game.lastHistoryChange().revision, revision + 1);
    EXPECT_EQ(game.lastHistoryChange().prependedText, U",4");
}

TEST_F(GameTest, UnchangedHistoryIsNoChange)
{
    start(0);
    const auto revision = game.lastHistoryChange().revision;
    // start has already blanked the three lines, so blanking them again gives the same text and
    // must not raise the revision.
    ASSERT_FALSE(game.reset(timeForText(1)));
    game.setHistoryText(game.historyText());
    EXPECT_EQ(game.lastHistoryChange().revision, revision);
    game.setHistoryText(U"x");
    EXPECT_EQ(game.lastHistoryChange().revision, revision + 1);
}

TEST_F(GameTest, DecimalSeparatorAppliesFromTheNextValue)
{
    start(0);
    solve(1);
    solve(1);
    solve(2);
    EXPECT_EQ(u8(game.entropyText()), "0,91829583405449");
    game.setRegionalSettings({.decimalSeparator = U'.'});
    // The text was made when the letter was solved; new settings do not rewrite it.
    EXPECT_EQ(u8(game.entropyText()), "0,91829583405449");
    // Presses 1, 1, 2, 3 have shares 1/2, 1/4, 1/4: 1/2 + 1/2 + 1/2 = 1.5 bits, now with a point.
    solve(3);
    EXPECT_EQ(u8(game.entropyText()), "1.5");
}

} // namespace
