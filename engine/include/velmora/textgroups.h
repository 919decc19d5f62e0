#pragma once

#include "velmora/statistics.h"

#include <array>
#include <vector>

namespace velmora {

// Games with letters in the groups the statistics show: all of them first,
// then those of built-in text 0, 1 and 2.
struct TextGroups
{
    static constexpr std::size_t kAll = 0;
    std::array<std::vector<PressCounts>, 4> games;

    // Adds a game of built-in text `textIndex` (-1 or any other value for a
    // passage of the player's) to its groups; a game without letters to none.
    void add(int textIndex, const PressCounts &counts);
    // The group of built-in text `textIndex` (0..2).
    static constexpr std::size_t ofText(int textIndex)
    {
        return static_cast<std::size_t>(textIndex) + 1;
    }
};

} // namespace velmora
