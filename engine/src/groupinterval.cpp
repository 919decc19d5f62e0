#include "velmora/groupinterval.h"

namespace velmora {

std::optional<BoundIntervals> groupIntervals(std::span<const PressCounts> games)
{
    if (intervalShortfall(games) != IntervalShortfall::None)
        return std::nullopt;
    return bootstrapBounds(games);
}

std::optional<Interval> groupUpperInterval(std::span<const PressCounts> games)
{
    const auto intervals = groupIntervals(games);
    if (!intervals)
        return std::nullopt;
    return intervals->upper;
}

} // namespace velmora
