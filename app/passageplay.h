#pragma once

#include "environment.h"

#include <QString>

#include <memory>

namespace velmora::passages {
class PassageDeck;
}
namespace velmora::store {
class Recorder;
}

namespace velmora::app {

// Loads the passage file `path` and lets the environment's resets play its
// passages, each time the one this player has played least often in the
// recorder's record (at random without a record). A file that cannot be
// played is reported through the environment's error reporter and leaves
// the built-in texts; skipped passages are noted on standard error. Returns
// the deck, which the environment shares; null when the built-in texts
// stay (also for an empty path).
std::shared_ptr<passages::PassageDeck> usePassageFile(const QString &path,
                                                      ui::Environment &environment,
                                                      store::Recorder *recorder = nullptr);

} // namespace velmora::app
