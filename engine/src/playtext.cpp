/*
 * Holds a text to be played, built in or a passage, and hands it out in lines of fixed width. Both
 * factories end in the same constructor, and the index stored there, -1 for a passage, tells the
 * two apart later.
 */
#include "velmora/playtext.h"
#include "velmora/alphabet.h"

#include <stdexcept>

namespace velmora {

PlayText::PlayText(std::u32string whole, int builtIn)
    : m_whole(std::move(whole)), m_builtIn(builtIn)
{ }

PlayText PlayText::builtIn(int textIndex)
{
    return PlayText(fullText(textIndex), textIndex);
}

PlayText PlayText::passage(std::u32string_view symbols)
{
    if (symbols.empty() || symbols.size() > static_cast<std::size_t>(kMaxPassageSymbols))
        throw std::invalid_argument("a passage has 1 to 131 symbols");
    for (char32_t symbol : symbols) {
        if (!letterIndex(symbol))
            throw std::invalid_argument("a passage holds only symbols of the alphabet");
    }
    std::u32string whole(symbols);
    // The limit is checked before the full stop is added, so 131 symbols are stored as 132.
    whole += U'.';
    return PlayText(std::move(whole), -1);
}

std::optional<int> PlayText::builtInIndex() const
{
    if (m_builtIn < 0)
        return std::nullopt;
    return m_builtIn;
}

std::u32string_view PlayText::line(int lineNumber) const
{
    if (lineNumber < 0 || lineNumber >= kLinesPerText)
        throw std::out_of_range("line number out of range");
    const std::u32string_view whole(m_whole);
    const auto start = static_cast<std::size_t>(lineNumber * kLineWidth);
    // A short passage may end before this line, and substr throws for a start past the end.
    if (start >= whole.size())
        return {};
    return whole.substr(start, kLineWidth);
}

} // namespace velmora
