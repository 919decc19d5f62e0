#include "recordthread.h"

#ifdef __linux__
#    include <sched.h>
#endif

namespace velmora::store {

RecordThread::RecordThread(std::unique_ptr<Store> store)
    : m_store(std::move(store)), m_thread([this] { run(); })
{ }

RecordThread::~RecordThread()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void RecordThread::post(Job job)
{
    const std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    ++m_posted;
}

void RecordThread::start()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_jobs.empty() || m_started)
            return;
        m_started = true;
    }
    m_wake.notify_one();
}

void RecordThread::wait()
{
    start();
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_posted;
    m_ran.wait(lock, [&] { return m_done >= target; });
}

void RecordThread::run()
{
#ifdef __linux__
    // Woken by the windows' thread, a normal thread takes the processor
    // from it at once, and the click that posted waits after all. A batch
    // thread is not run ahead of the thread that woke it, and keeps its full
    // share of the processor, so that a busy machine still commits promptly.
    const sched_param batch{};
    sched_setscheduler(0, SCHED_BATCH, &batch);
#endif
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || (m_started && !m_jobs.empty()); });
        if (m_jobs.empty())
            break; // stopping, and nothing is left to record
        // Everything queued, and whatever is posted meanwhile.
        while (!m_jobs.empty()) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job(*m_store);
            lock.lock();
            ++m_done;
            m_ran.notify_all();
        }
        m_started = false;
    }
    lock.unlock();
    // The connection goes on the thread that made it.
    m_store.reset();
}

} // namespace velmora::store
