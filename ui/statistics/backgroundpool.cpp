/*
 * Makes the statistics' thread pool at the first call and returns that same pool afterwards, until
 * the application object that owns it is destroyed.
 */
#include "backgroundpool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace velmora::ui {

QThreadPool *backgroundPool()
{
    // A QPointer turns null when its pool is deleted, so no dangling pointer is returned.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setThreadPriority(QThread::IdlePriority);
    }
    return pool;
}

} // namespace velmora::ui
