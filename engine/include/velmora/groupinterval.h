#pragma once

#include "velmora/statistics.h"

#include <optional>
#include <span>

namespace velmora {

// The intervals of both bounds shown for a group of games, whatever the
// group (people's or the machine's, one text, a passage set, this game):
// the two-stage bootstrap once intervalShortfall() finds the games enough,
// where the coverage study found it to cover; none otherwise, one game
// however long included. The same group always gives the same interval,
// wherever shown.
std::optional<BoundIntervals> groupIntervals(std::span<const PressCounts> games);

// The upper bound's part of groupIntervals().
std::optional<Interval> groupUpperInterval(std::span<const PressCounts> games);

} // namespace velmora
