#pragma once

class QThreadPool;

namespace velmora::ui {

// The threads the statistics are computed on: the bootstraps over many
// games, the machine's training and scoring. They run at Qt's idle
// priority, which Linux runs as a batch thread: waking, it never takes a
// processor from the windows' thread, yet it keeps its share of the
// processor, so that on a machine busy with other programs the figures
// still come. (The idle scheduling class would also let the windows' thread
// in at once, but beside any busy program it starves the work, and
// measured beside nothing it stalled the windows no less.) The pool
// belongs to the application and ends with it.
QThreadPool *backgroundPool();

} // namespace velmora::ui
