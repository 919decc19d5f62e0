#pragma once

#include "figuretext.h"
#include "passagesets.h"
#include "velmora/statistics.h"

#include <array>
#include <optional>
#include <vector>

namespace velmora::store {
struct GameCounts;
}

namespace velmora::ui {

// The people's figures of the statistics table as shown, computed off the
// windows' thread: this game's row, the record's groups (all games, then
// texts 0, 1 and 2) with their columns (games, letters, U, L, interval),
// the passage sets' lines and the note on the intervals.
struct RecordFigures
{
    static constexpr std::size_t kGroups = 4;

    // The record's games with letters per group, for the intervals.
    std::array<std::vector<PressCounts>, kGroups> groups;
    // The figures of each group's row, in the table's columns.
    std::array<std::vector<FigureText>, kGroups> rows;
    // The counts of all games, for the chart of shares.
    PressCounts allCounts{};
    // The passage sets as lines of text, with the tooltip of a marked L.
    FigureText passageSets;
    QString note;
    bool recorded = false;

    // The figures of the record's games; nothing recorded gives the dashes.
    static RecordFigures of(const std::optional<std::vector<store::GameCounts>> &games,
                            char32_t separator);
    // This game's row: no count of games, and the dash with why for its
    // interval, one game being too few for one.
    static std::vector<FigureText> gameRow(const PressCounts &counts, char32_t separator);
    // Whether the group has enough games and letters for an interval.
    static bool hasInterval(std::span<const PressCounts> games);
    // Whether any group has an interval to compute.
    bool anyInterval() const;
    // The figure of a group's interval once computed: the dash with why
    // where there is none.
    static FigureText interval(std::span<const PressCounts> games,
                               const std::optional<Interval> &value, char32_t separator);
};

} // namespace velmora::ui
