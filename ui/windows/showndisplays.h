#pragma once

#include "velmora/game.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace velmora::ui {

// What the main window's displays show of the game, as last handed to them:
// tells a refresh which displays changed, so that it converts, measures,
// repaints and describes only those.
class ShownDisplays
{
public:
    enum Display : std::size_t {
        Mask1,
        Mask2,
        Mask3,
        Mask4,
        Attempts,
        Entropy,
        History,
        DisplayCount,
    };
    using Changes = std::bitset<DisplayCount>;

    // Takes the game's displays as shown from now on and returns those that
    // differ from what was shown before: all of them the first time and
    // after forget().
    Changes update(const Game &game);

    // The next update reports every display as changed.
    void forget() { m_known = false; }

    static constexpr Display maskDisplay(int line) { return static_cast<Display>(Mask1 + line); }

private:
    bool m_known = false;
    std::array<std::u32string, Game::kMaskCount> m_masks;
    std::u32string m_attempts;
    std::u32string m_entropy;
    std::uint64_t m_historyRevision = 0;
};

} // namespace velmora::ui
