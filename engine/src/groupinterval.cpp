/*
 * Computes bootstrap intervals for groups of games, giving no value where a group falls short of
 * what an interval needs. Groups with identical content are computed once and share the result.
 */
#include "velmora/groupinterval.h"

#include <algorithm>

namespace velmora {

std::optional<BoundIntervals> groupIntervals(std::span<const PressCounts> games)
{
    if (intervalShortfall(games) != IntervalShortfall::None)
        return std::nullopt;
    return bootstrapBounds(games);
}

std::vector<std::optional<BoundIntervals>>
groupIntervalsOf(const std::vector<std::span<const PressCounts>> &groups,
                 const ParallelFor &parallel)
{
    // The first group of each content: the others copy its result.
    std::vector<std::size_t> sameAs(groups.size());
    std::vector<std::size_t> distinct;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // A group stands for itself until an earlier equal one is found. Contents A, B, A give 0,
        // 1, 0, so two bootstraps serve three groups.
        sameAs[g] = g;
        for (const std::size_t d : distinct) {
            if (std::equal(groups[g].begin(), groups[g].end(), groups[d].begin(),
                           groups[d].end())) {
                sameAs[g] = d;
                break;
            }
        }
        if (sameAs[g] == g)
            distinct.push_back(g);
    }
    std::vector<std::optional<BoundIntervals>> intervals(groups.size());
    // Each task writes only its own element of the presized vector, so tasks need no lock between
    // them.
    parallel(distinct.size(),
             [&](std::size_t i) { intervals[distinct[i]] = groupIntervals(groups[distinct[i]]); });
    for (std::size_t g = 0; g < groups.size(); ++g)
        intervals[g] = intervals[sameAs[g]];
    return intervals;
}

std::optional<Interval> groupUpperInterval(std::span<const PressCounts> games)
{
    const auto intervals = groupIntervals(games);
    if (!intervals)
        return std::nullopt;
    return intervals->upper;
}

} // namespace velmora
