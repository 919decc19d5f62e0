#pragma once

#include "passagefile.h"
#include "velmora/leastplayed.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::passages {

// How often this player has played each of the passages, in their order,
// from the record of play; an empty list when there is no record.
using PlayCounts = std::function<std::vector<std::int64_t>(const std::vector<Passage> &)>;

// A random whole number from 0 to n - 1, from the system's generator.
std::size_t systemRandomPick(std::size_t n);

// The passages of a file, from which each reset takes the one this player
// has played least often, ties broken at random. Without a record every
// count is 0: each game takes one at random.
class PassageDeck
{
public:
    // `passages` must not be empty.
    explicit PassageDeck(std::vector<Passage> passages, RandomPick pick = systemRandomPick,
                         PlayCounts playCounts = {});

    void setPlayCounts(PlayCounts playCounts) { m_playCounts = std::move(playCounts); }

    const std::vector<Passage> &passages() const { return m_passages; }

    // The passage for the next game.
    const Passage &next() const;

private:
    std::vector<Passage> m_passages;
    RandomPick m_pick;
    PlayCounts m_playCounts;
};

} // namespace velmora::passages
