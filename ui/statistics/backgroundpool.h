#pragma once

class QThreadPool;

namespace velmora::ui {

// The threads the statistics are computed on: the bootstraps over many
// games, the machine's training and scoring. They run at the system's idle
// priority, so that however long that work takes, the windows' thread and
// the record's never wait for a processor behind it: the scheduler stops an
// idle-class thread at once for any other, where a merely lower priority
// (nice) still lets it finish its slice of a few milliseconds first. On an
// otherwise idle machine the work runs at full speed; beside other busy
// programs it comes later. The pool belongs to the application and ends
// with it.
QThreadPool *backgroundPool();

} // namespace velmora::ui
