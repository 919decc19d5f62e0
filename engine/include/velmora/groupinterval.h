#pragma once

#include "velmora/statistics.h"

#include <optional>
#include <span>

namespace velmora {

// The fewest letters one game needs for an interval of its own.
inline constexpr std::int64_t kMinLettersForOneGame = 10;

// Whether `games` hold exactly one game with letters, of at least
// kMinLettersForOneGame letters: its interval comes from resampling its
// letters alone.
bool isOneLongGame(std::span<const PressCounts> games);

// The intervals of both bounds shown for a group of games: for one game of
// kMinLettersForOneGame letters or more, its letters resampled; for several,
// the two-stage bootstrap once intervalShortfall() finds them enough; none
// otherwise. The same group always gives the same interval, wherever shown.
std::optional<BoundIntervals> groupIntervals(std::span<const PressCounts> games);

// The upper bound's part of groupIntervals().
std::optional<Interval> groupUpperInterval(std::span<const PressCounts> games);

} // namespace velmora
