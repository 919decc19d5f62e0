#include "velmora/game.h"
#include "velmora/numberformat.h"
#include "velmora/textconversion.h"
#include "velmora/texts.h"

#include <stdexcept>

namespace velmora {

namespace {

// How many lines at the top of the history box a reset blanks.
constexpr int kBlankedHistoryLines = 11;

// A line mask with every letter hidden: a space and an underscore per column.
std::u32string freshMask()
{
    std::u32string mask;
    for (int pair = 0; pair < kLineWidth; ++pair)
        mask += U" _";
    return mask;
}

} // namespace

Game::Game()
{
    // A game that was never reset plays text 0 from its start.
    m_masks.fill(freshMask());
    m_keyEnabled.fill(true);
    m_attemptsText = U"0";
    m_entropyText = U"0";
    m_resultValue = U"0";
}

void Game::setRegionalSettings(const RegionalSettings &settings)
{
    m_settings = settings;
}

std::optional<ConversionError> Game::reset(ClockTime now)
{
    std::optional<ConversionError> failure;
    m_position = 0;
    try {
        m_textIndex = chooseText(m_settings, now);
        m_text = PlayText::builtIn(m_textIndex);
    } catch (const ConversionError &error) {
        // The game still starts, on the text played last.
        failure = error;
    }
    resetDisplays();
    return failure;
}

void Game::reset(const PlayText &text)
{
    m_position = 0;
    m_text = text;
    resetDisplays();
}

void Game::resetDisplays()
{
    blankHistory();
    m_attempts = 0;
    m_entropyText = U"0";
    m_attemptsText = U"0";
    m_keyEnabled.fill(true);
    m_attemptCounts.fill(0);
    m_solvedPresses.clear();
    m_lastSolved = {};
    m_masks.fill(freshMask());
}

GuessResult Game::pressKey(std::size_t index)
{
    if (index >= kAlphabet.size())
        throw std::out_of_range("key index out of range");
    if (!m_keyEnabled[index])
        return GuessResult::Ignored;
    m_keyEnabled[index] = false;
    return evaluateChoice(kAlphabet[index].letter);
}

// Counts a press for the current letter; on a right guess reveals the
// letter, records its attempt count and recomputes the estimate.
GuessResult Game::evaluateChoice(char32_t letter)
{
    ++m_attempts;
    const std::u32string_view line = m_text.line(m_position / kLineWidth);
    const auto column = static_cast<std::size_t>(m_position % kLineWidth);

    GuessResult result = GuessResult::Wrong;
    if (letter == line[column]) {
        m_keyEnabled.fill(true);
        ++m_attemptCounts.at(static_cast<std::size_t>(m_attempts - 1));
        m_solvedPresses.push_back(m_attempts);
        m_lastSolved = {m_position, letter, m_attempts};

        std::u32string count = U"," + decimalText(m_attempts);
        m_history.insert(0, count);
        ++m_historyChange.revision;
        m_historyChange.prependedText = std::move(count);

        m_entropyValue = upperBound(m_attemptCounts);
        m_entropyText = formatGeneral(m_entropyValue, m_settings.decimalSeparator);
        m_resultValue = m_entropyText;
        m_attempts = 0;

        const int maskLine = currentMaskLine();
        m_masks[static_cast<std::size_t>(maskLine)][2 * column + 1] = line[column];
        // The closing full stop may open the next line of a passage.
        const auto next = static_cast<std::size_t>(m_position) + 1;
        const bool textEnds = next < m_text.whole().size() && m_text.whole()[next] == U'.';
        result = textEnds ? GuessResult::Finished : GuessResult::Right;
        ++m_position;
    }
    m_attemptsText = decimalText(m_attempts);
    return result;
}

bool Game::finished() const
{
    return m_position >= m_text.letters();
}

int Game::currentMaskLine() const
{
    const int line = m_position / kLineWidth;
    return line < kMaskCount ? line : kMaskCount - 1;
}

void Game::setHistoryText(std::u32string text)
{
    // An unchanged text is no change: a view need not redraw it.
    if (text == m_history)
        return;
    m_history = std::move(text);
    ++m_historyChange.revision;
    m_historyChange.prependedText.clear();
}

// Replaces each of the first lines of the history that exists with two
// spaces. Lines are the stored ones, split at line feeds: however far the
// box wraps the first line, the whole of it is blanked, so no count of the
// old game survives.
void Game::blankHistory()
{
    std::u32string blanked;
    std::size_t rest = m_history.size();
    std::size_t lineStart = 0;
    for (int line = 0; line < kBlankedHistoryLines; ++line) {
        blanked += U"  ";
        const std::size_t lineEnd = m_history.find(U'\n', lineStart);
        if (lineEnd == std::u32string::npos)
            break;
        if (line == kBlankedHistoryLines - 1) {
            rest = lineEnd;
            break;
        }
        blanked += U'\n';
        lineStart = lineEnd + 1;
    }
    blanked.append(m_history, rest);
    setHistoryText(std::move(blanked));
}

} // namespace velmora
