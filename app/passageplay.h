#pragma once

#include "environment.h"

#include <QString>

#include <functional>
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
// recorder's record (at random without a record, or while it cannot be
// read). A file that cannot be played is reported through the environment's
// error reporter and leaves the built-in texts; skipped passages are noted
// on standard error. The play counts are read without waiting: `ready` is
// called once the first passage can be chosen (at once without a record,
// otherwise from the event loop when they are read), and the first game,
// which chooses it, is to be made after that. Returns the deck, which the
// environment shares; null when the built-in texts stay (also for an empty
// path).
std::shared_ptr<passages::PassageDeck> usePassageFile(
        const QString &path, ui::Environment &environment, store::Recorder *recorder = nullptr,
        std::function<void()> ready = [] {});

} // namespace velmora::app
