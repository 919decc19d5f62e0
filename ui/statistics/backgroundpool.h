#pragma once

class QThreadPool;

namespace velmora::ui {

// The threads the statistics are computed on: the bootstraps over many
// games, the machine's training and scoring. They run at the system's idle
// priority, so that however long that work takes, the windows' thread and
// the record's never wait for a processor behind it; on an otherwise idle
// machine it runs at full speed. The pool belongs to the application and
// ends with it.
QThreadPool *backgroundPool();

} // namespace velmora::ui
