#include "backgroundpool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#if defined(Q_OS_LINUX)
#    include <pthread.h>
#    include <sched.h>
#endif

namespace velmora::ui {

QThreadPool *backgroundPool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setThreadPriority(QThread::IdlePriority);
    }
    return pool;
}

void enterIdleClass()
{
#if defined(Q_OS_LINUX)
    // Where the class cannot be set, the thread keeps the pool's priority.
    thread_local const bool entered = [] {
        sched_param parameters{};
        parameters.sched_priority = 0;
        return pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters) == 0;
    }();
    (void)entered;
#endif
}

} // namespace velmora::ui
