// Evaluation of one guess: counts the press, and on a right guess reveals the
// letter, records its attempt count and recomputes the estimate.
#include "velmora/game.h"
#include "velmora/texts.h"

namespace velmora {

GuessResult Game::EvaluateChoice(char32_t letter)
{
    ++Attempts;
    const std::u32string_view line = textLine(Position / kLineWidth + kLinesPerText * TextIndex);
    const auto column = static_cast<std::size_t>(Position % kLineWidth);

    GuessResult result = GuessResult::Wrong;
    // A wrong letter skips this block, so the press count carries over to the next guess at the
    // same position.
    if (letter == line[column]) {
        m_keyEnabled.fill(true);
        // Slot 0 holds letters found on the first press, so a third-press hit raises slot 2.
        ++AttemptCounts.at(static_cast<std::size_t>(Attempts - 1));
        m_solvedPresses.push_back(Attempts);

        std::u32string count = U"," + decimalText(Attempts);
        m_history.insert(0, count);
        ++m_historyChange.revision;
        m_historyChange.prependedText = std::move(count);

        // Position has not advanced yet; adding 1 includes the letter just solved.
        EntropyValue = estimateEntropy(AttemptCounts, Position + 1);
        m_entropyText = formatGeneral(EntropyValue, m_settings.decimalSeparator);
        m_resultValue = m_entropyText;
        Attempts = 0;

        const int maskLine = currentMaskLine();
        // Each column takes two characters, a blank and then the letter: column 3 is written at
        // index 7.
        m_masks[static_cast<std::size_t>(maskLine)][2 * column + 1] = line[column];
        // Only a full stop directly after this letter, on the last mask line, ends the text.
        const bool textEnds = maskLine == kMaskCount - 1 && column + 1 < line.size()
                              && line[column + 1] == U'.';
        result = textEnds ? GuessResult::Finished : GuessResult::Right;
        ++Position;
    }
    m_attemptsText = decimalText(Attempts);
    return result;
}

} // namespace velmora
