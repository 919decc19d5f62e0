#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

class QThreadPool;

namespace velmora::ui {

// The threads the statistics are computed on: the bootstraps over many
// games, the machine's training and scoring. They run in the system's idle
// scheduling class, so that however long that work takes, the windows'
// thread and the record's never wait for a processor behind it: the
// scheduler stops an idle-class thread at once for any other, where a
// merely lower priority (nice, or Qt's idle priority, which Linux runs as a
// batch thread) still lets it finish a slice of several milliseconds first.
// On an otherwise idle machine the work runs at full speed; beside other
// busy programs it comes later. The pool belongs to the application and
// ends with it.
QThreadPool *backgroundPool();

// Puts the calling thread in the idle scheduling class, once per thread.
void enterIdleClass();

// Runs `work` on the background pool, in the idle class; its future.
template<typename Work>
auto runInBackground(Work work)
{
    return QtConcurrent::run(backgroundPool(), [work = std::move(work)]() mutable {
        enterIdleClass();
        return work();
    });
}

} // namespace velmora::ui
