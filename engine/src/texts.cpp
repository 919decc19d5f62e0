/*
 * Gives out the built-in texts, which lie in one table of lines, kLinesPerText in a row for each
 * text; an index out of range throws.
 */
#include "velmora/texts.h"

#include <stdexcept>

namespace velmora {

std::u32string_view textLine(int lineNumber)
{
    if (lineNumber < 0 || lineNumber >= static_cast<int>(kTextLines.size()))
        throw std::out_of_range("text line number out of range");
    return kTextLines[static_cast<std::size_t>(lineNumber)];
}

std::u32string fullText(int textIndex)
{
    if (textIndex < 0 || textIndex >= kTextCount)
        throw std::out_of_range("text index out of range");
    std::u32string text;
    for (int line = 0; line < kLinesPerText; ++line)
        text += textLine(kLinesPerText * textIndex + line);
    return text;
}

// Only the last line's length is looked up, so every earlier line of a text must be exactly
// kLineWidth long. Any spaces are counted as letters.
int lettersInText(int textIndex)
{
    if (textIndex < 0 || textIndex >= kTextCount)
        throw std::out_of_range("text index out of range");
    const auto last = textLine(textIndex * kLinesPerText + kLinesPerText - 1);
    // Three full lines, then the last line up to its closing full stop.
    return (kLinesPerText - 1) * kLineWidth + static_cast<int>(last.size()) - 1;
}

} // namespace velmora
