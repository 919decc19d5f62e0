#pragma once

#include "velmora/alphabet.h"
#include "velmora/gameevents.h"
#include "velmora/playtext.h"
#include "velmora/statistics.h"
#include "velmora/textchoice.h"
#include "velmora/texts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

enum class GuessResult {
    Ignored, // the key was already switched off; nothing changed
    Wrong, // the key is now off and the attempt counted
    Right, // the letter is solved and revealed
    Finished, // the letter before the closing full stop is solved: show the result
};

// One game of the experiment and everything its windows show. A window
// pushes this state to its controls after every call; the one thing that
// flows back is the history text, which the player may edit.
class Game
{
public:
    static constexpr int kMaskCount = 4;
    // A space and an underscore, or the solved letter, per column of a line.
    static constexpr int kMaskLength = 2 * kLineWidth;

    // How the history text last changed, so that a view can patch a long
    // history instead of replacing it.
    struct HistoryChange
    {
        std::uint64_t revision = 0;
        // Non-empty when the change of `revision` was only this text put in
        // front of the previous history.
        std::u32string prependedText;
    };

    Game();

    // The settings that decide the time text of the next reset and the
    // decimal separator of the next estimate written.
    void setRegionalSettings(const RegionalSettings &settings);
    const RegionalSettings &regionalSettings() const { return m_settings; }

    // Starts a new game at the given time of day. Every step of the reset is
    // done even when the text choice fails; then the previous text index is
    // kept and the conversion error is returned for the caller to report.
    [[nodiscard]] std::optional<ConversionError> reset(ClockTime now);

    // Starts a new game on the given text instead of one chosen by the
    // clock. Every other step of the reset is the same; nothing can fail.
    void reset(const PlayText &text);

    // A click on key `index` of kAlphabet: switches the key off, then
    // evaluates its letter. A key that is already off is ignored.
    GuessResult pressKey(std::size_t index);

    // The history box's text as the player left it.
    void setHistoryText(std::u32string text);

    // Game state. The text index is the built-in text last chosen by the
    // clock; while a passage is played, text() tells which one.
    const PlayText &text() const { return m_text; }
    std::int32_t textIndex() const { return m_textIndex; }
    std::int32_t position() const { return m_position; }
    std::int32_t attempts() const { return m_attempts; }
    // How many letters of this game were solved at each press count.
    const PressCounts &attemptCounts() const { return m_attemptCounts; }
    long double entropyValue() const { return m_entropyValue; }
    // The presses each solved letter of this game took, in the order solved.
    const std::vector<int> &solvedPresses() const { return m_solvedPresses; }
    // The game begun by the last reset, and the letter solved last (its
    // attempts 0 before the first).
    NewGame newGame() const { return {m_text}; }
    const SolvedLetter &lastSolved() const { return m_lastSolved; }
    bool finished() const;

    // What the windows show.
    const std::u32string &mask(int line) const { return m_masks.at(line); }
    const std::u32string &historyText() const { return m_history; }
    const HistoryChange &lastHistoryChange() const { return m_historyChange; }
    const std::u32string &attemptsText() const { return m_attemptsText; }
    const std::u32string &entropyText() const { return m_entropyText; }
    const std::u32string &resultValue() const { return m_resultValue; }
    bool keyEnabled(std::size_t index) const { return m_keyEnabled.at(index); }
    const std::array<bool, kAlphabetSize> &keysEnabled() const { return m_keyEnabled; }

private:
    // Counts a press of `letter` for the current letter of the text. Only
    // reached through pressKey, which keeps a letter to at most 25 presses.
    GuessResult evaluateChoice(char32_t letter);

    void resetDisplays();
    void blankHistory();
    int currentMaskLine() const;

    std::int32_t m_textIndex = 0;
    std::int32_t m_position = 0;
    std::int32_t m_attempts = 0;
    PressCounts m_attemptCounts{};
    long double m_entropyValue = 0;
    PlayText m_text = PlayText::builtIn(0);
    std::vector<int> m_solvedPresses;
    SolvedLetter m_lastSolved;

    RegionalSettings m_settings;
    std::array<std::u32string, kMaskCount> m_masks;
    std::u32string m_history;
    HistoryChange m_historyChange;
    std::u32string m_attemptsText;
    std::u32string m_entropyText;
    std::u32string m_resultValue;
    std::array<bool, kAlphabetSize> m_keyEnabled{};
};

} // namespace velmora
