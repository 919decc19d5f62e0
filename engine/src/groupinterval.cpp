#include "velmora/groupinterval.h"

namespace velmora {

bool isOneLongGame(std::span<const PressCounts> games)
{
    int played = 0;
    std::int64_t letters = 0;
    for (const PressCounts &game : games) {
        const std::int64_t n = letterCount(game);
        if (n > 0) {
            ++played;
            letters = n;
        }
    }
    return played == 1 && letters >= kMinLettersForOneGame;
}

std::optional<BoundIntervals> groupIntervals(std::span<const PressCounts> games)
{
    // With one game the two-stage bootstrap draws that game every time, so
    // only its letters are resampled.
    if (!isOneLongGame(games) && intervalShortfall(games) != IntervalShortfall::None)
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
