/*
 * Sorts the letters of played games by how many letters of the passage came before them, and
 * derives one row of bounds per range of that count. Each added game is split into per-range press
 * counts, which are kept per game, not summed, because the intervals are computed from whole
 * games. Building the rows pools them for the bounds.
 */
#include "velmora/contextlength.h"

#include "velmora/groupinterval.h"

namespace velmora {

std::size_t contextRangeOf(int known)
{
    // Takes the first range whose upper end reaches the value, so the table must ascend; a value
    // beyond every end falls into the last range.
    for (std::size_t r = 0; r < kContextRanges.size(); ++r)
        if (known <= kContextRanges[r].most)
            return r;
    return kContextRanges.size() - 1;
}

std::string contextRangeName(std::size_t range)
{
    const ContextRange &r = kContextRanges.at(range);
    if (r.most == INT_MAX)
        return std::to_string(r.least) + "+";
    if (r.least == r.most)
        return std::to_string(r.least);
    return std::to_string(r.least) + "-" + std::to_string(r.most);
}

std::array<PressCounts, kContextRanges.size()>
countsByContext(std::span<const int> pressesByPosition)
{
    std::array<PressCounts, kContextRanges.size()> counts{};
    for (std::size_t i = 0; i < pressesByPosition.size(); ++i) {
        const int presses = pressesByPosition[i];
        // The index is the number of letters before this one. Presses outside 1 to 25 are skipped,
        // yet their position still counts as context for later letters.
        if (presses >= 1 && presses <= 25)
            ++counts[contextRangeOf(static_cast<int>(i))][static_cast<std::size_t>(presses - 1)];
    }
    return counts;
}

void ContextTable::addGame(std::span<const int> pressesByPosition)
{
    const auto counts = countsByContext(pressesByPosition);
    for (std::size_t r = 0; r < counts.size(); ++r)
        if (letterCount(counts[r]) > 0)
            m_games[r].push_back(counts[r]);
}

std::array<ContextRow, kContextRanges.size()> ContextTable::rows(const ParallelFor &parallel) const
{
    std::array<ContextRow, kContextRanges.size()> rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].bounds = bounds(pooled(m_games[r]));
        rows[r].shown = rows[r].bounds.letters >= kMinLettersForContextRange;
    }
    std::vector<std::span<const PressCounts>> shown;
    // Maps the compact list back to rows: if only ranges 0 and 2 are shown, interval 1 belongs to
    // row 2.
    std::vector<std::size_t> of;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].shown) {
            shown.emplace_back(m_games[r]);
            of.push_back(r);
        }
    }
    const auto intervals = groupIntervalsOf(shown, parallel);
    for (std::size_t i = 0; i < of.size(); ++i)
        if (intervals[i])
            rows[of[i]].upperInterval = intervals[i]->upper;
    return rows;
}

} // namespace velmora
