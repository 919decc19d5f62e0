#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace velmora {

// Returns a whole number from 0 to n - 1 (n >= 1), drawn at random.
using RandomPick = std::function<std::size_t(std::size_t n)>;

// The index of a passage played least often, given how often each one has
// been played: among the passages with the lowest count, the one `pick`
// draws (it is asked only when there is a tie). With no record every count
// is 0 and the choice is at random over all of them. An empty list, or a
// pick out of range, throws std::invalid_argument / std::out_of_range.
std::size_t chooseLeastPlayed(std::span<const std::int64_t> playCounts, const RandomPick &pick);

} // namespace velmora
