/*
 * Picks a passage index at random among those with the lowest play count.
 */
#include "velmora/leastplayed.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace velmora {

std::size_t chooseLeastPlayed(std::span<const std::int64_t> playCounts, const RandomPick &pick)
{
    if (playCounts.empty())
        throw std::invalid_argument("no passage to choose from");
    const std::int64_t least = *std::min_element(playCounts.begin(), playCounts.end());
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < playCounts.size(); ++i) {
        if (playCounts[i] == least)
            candidates.push_back(i);
    }
    // A sole candidate is returned without consuming a random draw.
    if (candidates.size() == 1)
        return candidates.front();
    const std::size_t drawn = pick(candidates.size());
    // The draw indexes the candidates, not the passages: for counts 2, 0, 0, a draw of 1 returns
    // passage 2.
    if (drawn >= candidates.size())
        throw std::out_of_range("random pick out of range");
    return candidates[drawn];
}

} // namespace velmora
