#pragma once

#include "velmora/parallel.h"
#include "velmora/statistics.h"

#include <optional>
#include <span>
#include <vector>

namespace velmora {

// The intervals of both bounds shown for a group of games, whatever the
// group (people's or the machine's, one text, a passage set, this game):
// the two-stage bootstrap once intervalShortfall() finds the games enough,
// where the coverage study found it to cover; none otherwise, one game
// however long included. The same group always gives the same interval,
// wherever shown.
std::optional<BoundIntervals> groupIntervals(std::span<const PressCounts> games);

// groupIntervals() of each of `groups`, computed through `parallel`; a
// group that holds the same games as an earlier one is computed once.
std::vector<std::optional<BoundIntervals>>
groupIntervalsOf(const std::vector<std::span<const PressCounts>> &groups,
                 const ParallelFor &parallel = serially);

// The upper bound's part of groupIntervals().
std::optional<Interval> groupUpperInterval(std::span<const PressCounts> games);

} // namespace velmora
