#include "velmora/game.h"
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

std::u32string decimalText(std::int64_t value)
{
    std::u32string text;
    for (char c : std::to_string(value))
        text.push_back(static_cast<char32_t>(c));
    return text;
}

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
    Position = 0;
    try {
        TextIndex = chooseText(m_settings, now);
    } catch (const ConversionError &error) {
        // The game still starts, on the text played last.
        failure = error;
    }
    blankHistory();
    Attempts = 0;
    m_entropyText = U"0";
    m_attemptsText = U"0";
    m_keyEnabled.fill(true);
    AttemptCounts.fill(0);
    m_solvedPresses.clear();
    m_masks.fill(freshMask());
    return failure;
}

GuessResult Game::pressKey(std::size_t index)
{
    if (index >= kAlphabet.size())
        throw std::out_of_range("key index out of range");
    if (!m_keyEnabled[index])
        return GuessResult::Ignored;
    m_keyEnabled[index] = false;
    return EvaluateChoice(kAlphabet[index].letter);
}

bool Game::finished() const
{
    return Position >= lettersInText(TextIndex);
}

int Game::currentMaskLine() const
{
    const int line = Position / kLineWidth;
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
