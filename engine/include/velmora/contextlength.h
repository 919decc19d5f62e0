#pragma once

#include "velmora/parallel.h"
#include "velmora/statistics.h"

#include <array>
#include <climits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

// A range of context lengths: how many letters of the text were known
// before the guess, from `least` to `most`.
struct ContextRange
{
    int least;
    int most;
};

inline constexpr std::array<ContextRange, 10> kContextRanges{{
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 3},
        {4, 4},
        {5, 7},
        {8, 15},
        {16, 31},
        {32, 63},
        {64, INT_MAX},
}};

// The fewest letters a range needs for its bounds to be shown.
inline constexpr std::int64_t kMinLettersForContextRange = 10;

// The range of a context length (0 and more).
std::size_t contextRangeOf(int known);

// "0", "5-7", "64+" ...
std::string contextRangeName(std::size_t range);

// The counts of one game split by context range: the presses of the letter
// at position i count in the range of i.
std::array<PressCounts, kContextRanges.size()>
countsByContext(std::span<const int> pressesByPosition);

// Both bounds of one range over a group of games, with U's interval.
struct ContextRow
{
    Bounds bounds;
    bool shown = false; // enough letters for the bounds
    std::optional<Interval> upperInterval;
};

// Collects games' counts by context range and gives each range's row.
class ContextTable
{
public:
    void addGame(std::span<const int> pressesByPosition);
    // The ranges' intervals are computed through `parallel`.
    std::array<ContextRow, kContextRanges.size()> rows(const ParallelFor &parallel
                                                       = serially) const;
    // The games' counts in one range (games without letters there left out).
    const std::vector<PressCounts> &games(std::size_t range) const { return m_games[range]; }

private:
    std::array<std::vector<PressCounts>, kContextRanges.size()> m_games;
};

} // namespace velmora
