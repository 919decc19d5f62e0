#pragma once

#include <cstddef>
#include <functional>

namespace velmora {

// Runs task(0), ..., task(count - 1), in any order and on any threads, and
// returns once every one has run. The engine's long computations (the
// intervals of many groups) take one, so that the program can spread them
// over its own threads; the engine itself starts none.
using ParallelFor
        = std::function<void(std::size_t count, const std::function<void(std::size_t)> &task)>;

// One after another, on the calling thread.
inline void serially(std::size_t count, const std::function<void(std::size_t)> &task)
{
    for (std::size_t i = 0; i < count; ++i)
        task(i);
}

} // namespace velmora
