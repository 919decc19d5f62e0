/*
 * Runs a counted loop on a thread pool with the calling thread taking part. Caller and helpers
 * draw indices from one shared counter until it reaches the count, and the call returns only when
 * no helper can still touch its local state.
 */
#include "poolparallel.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace velmora {

namespace {

// Takes tasks until none are left, then says it is done.
class Helper : public QRunnable
{
public:
    // The caller's unique_ptr owns the helper, so the pool must not delete it after the run.
    explicit Helper(std::function<void()> work) : m_work(std::move(work)) { setAutoDelete(false); }
    void run() override
    {
        m_work();
        m_done.release();
    }
    void waitUntilDone() { m_done.acquire(); }

private:
    std::function<void()> m_work;
    QSemaphore m_done;
};

} // namespace

ParallelFor parallelOn(QThreadPool *pool)
{
    return [pool](std::size_t count, const std::function<void(std::size_t)> &task) {
        if (!pool || count <= 1) {
            serially(count, task);
            return;
        }
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i = next++; i < count; i = next++)
                task(i);
        };
        std::vector<std::unique_ptr<Helper>> helpers;
        // One less, because the caller works too: 3 tasks on 8 threads start 2 helpers.
        const auto wanted
                = std::min<std::size_t>(
                          count, static_cast<std::size_t>(std::max(pool->maxThreadCount(), 1)))
                  - 1;
        for (std::size_t h = 0; h < wanted; ++h) {
            helpers.push_back(std::make_unique<Helper>(work));
            pool->start(helpers.back().get());
        }
        work();
        // A helper still queued is taken back instead of awaited, so a call from a thread of a
        // full pool cannot wait forever for a free one.
        for (const std::unique_ptr<Helper> &helper : helpers)
            if (!pool->tryTake(helper.get()))
                helper->waitUntilDone();
    };
}

} // namespace velmora
