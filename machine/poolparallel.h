#pragma once

#include "velmora/parallel.h"

class QThreadPool;

namespace velmora {

// Spreads the engine's tasks over the threads of `pool`, the calling thread
// taking its share: helpers that the pool has not started when the caller
// runs out of tasks are taken back, so that a caller that is itself one of
// the pool's threads never waits for a thread the pool cannot give.
ParallelFor parallelOn(QThreadPool *pool);

} // namespace velmora
