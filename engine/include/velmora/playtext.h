#pragma once

#include "velmora/texts.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Columns of the four lines together; the last symbol of a text is its
// closing full stop.
inline constexpr int kTextColumns = kLinesPerText * kLineWidth;

// The most symbols a passage can have in front of its full stop.
inline constexpr int kMaxPassageSymbols = kTextColumns - 1;

// The text one game plays: one of the built-in texts or a passage given by
// the player, as a continuous string of symbols of the alphabet closed by a
// full stop, cut into lines of kLineWidth by column, not by word.
class PlayText
{
public:
    // Built-in text 0..2; other indices are a programming error and throw
    // std::out_of_range.
    static PlayText builtIn(int textIndex);

    // A passage of 1 to kMaxPassageSymbols symbols of the alphabet (24
    // capitals and the space), without the full stop, which is added.
    // Anything else throws std::invalid_argument.
    static PlayText passage(std::u32string_view symbols);

    // The built-in text's index, or nothing for a passage.
    std::optional<int> builtInIndex() const;

    // The whole text, its closing full stop included.
    const std::u32string &whole() const { return m_whole; }

    // Line 0..3 as the game cuts it: columns 33 * line to 33 * line + 32 of
    // the whole text. Lines after the one holding the full stop are empty.
    std::u32string_view line(int lineNumber) const;

    // How many letters (spaces included) come before the full stop.
    int letters() const { return static_cast<int>(m_whole.size()) - 1; }

    bool operator==(const PlayText &) const = default;

private:
    PlayText(std::u32string whole, int builtIn);

    std::u32string m_whole;
    int m_builtIn;
};

} // namespace velmora
