#include "recordthread.h"

#include <algorithm>

#ifdef __linux__
#    include <sched.h>
#endif

namespace velmora::store {

RecordThread::RecordThread(std::unique_ptr<Record> store)
    : m_store(std::move(store)), m_thread([this] { run(); })
{ }

RecordThread::RecordThread(MakeStore make, std::function<void(const QString &)> cannotMake)
    : m_make(std::move(make)), m_cannotMake(std::move(cannotMake)), m_thread([this] { run(); })
{ }

RecordThread::~RecordThread()
{
    stop(std::chrono::milliseconds(0));
}

void RecordThread::post(Job job, int letters)
{
    const std::lock_guard lock(m_mutex);
    m_jobs.push_back({std::move(job), letters, ++m_posted});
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

bool RecordThread::wait()
{
    start();
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_posted;
    m_ran.wait(lock, [&] { return m_lastDone >= target || m_stalled; });
    return m_lastDone >= target;
}

bool RecordThread::runNow(Job job)
{
    std::uint64_t id = 0;
    {
        const std::lock_guard lock(m_mutex);
        id = ++m_posted;
        m_jobs.push_back({std::move(job), 0, id});
    }
    start();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_ran.wait(lock, [&] { return m_lastDone >= id || m_stalled; });
        if (m_lastDone >= id)
            return true;
        // Behind a job that waits: taken back unless it is already running.
        const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                     [id](const Entry &entry) { return entry.id == id; });
        if (it != m_jobs.end()) {
            m_jobs.erase(it);
            return false;
        }
        m_ran.wait(lock, [&] { return m_lastDone >= id; });
        return true;
    }
}

bool RecordThread::stalled()
{
    const std::lock_guard lock(m_mutex);
    return m_stalled;
}

std::size_t RecordThread::queued()
{
    const std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

void RecordThread::stop(std::chrono::milliseconds patience)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
        m_giveUpAt = std::chrono::steady_clock::now() + patience;
    }
    m_wake.notify_one();
    m_thread.join();
}

int RecordThread::unwritten()
{
    const std::lock_guard lock(m_mutex);
    int letters = 0;
    for (const Entry &entry : m_jobs)
        letters += entry.letters;
    return letters;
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
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds retry{0};
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || (m_started && !m_jobs.empty()); });
        if (m_jobs.empty())
            break; // stopping, and nothing is left to record
        Entry entry = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Closing waits no longer than it was given: a try begun now waits
        // for another program's lock only for the time that is left.
        if (m_stopping && m_store) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_giveUpAt
                                                                                    - Clock::now());
            m_store->limitBusyTimeout(int(std::max<std::int64_t>(left.count(), 0)));
        }
        lock.unlock();
        if (!m_store && !m_unusable) {
            QString whyNot;
            if (m_make)
                m_store = m_make(&whyNot);
            if (!m_store) {
                m_unusable = true;
                if (m_cannotMake)
                    m_cannotMake(whyNot);
            }
        }
        // Without a store, the job is dropped as done: nothing can be written.
        const bool done = m_unusable || entry.job(*m_store);
        lock.lock();
        if (done) {
            m_lastDone = entry.id;
            m_stalled = false;
            retry = std::chrono::milliseconds(0);
            if (m_jobs.empty())
                m_started = false;
            m_ran.notify_all();
            continue;
        }
        // Tried again later, before everything posted after it.
        m_jobs.push_front(std::move(entry));
        m_stalled = true;
        m_ran.notify_all();
        retry = retry.count() == 0 ? kFirstRetry : std::min(retry * 2, kLongestRetry);
        Clock::time_point until = Clock::now() + retry;
        if (m_stopping) {
            if (Clock::now() >= m_giveUpAt)
                break;
            until = std::min(until, m_giveUpAt);
        }
        // Woken early by stop(), which may cut the wait short.
        const bool stoppingBefore = m_stopping;
        m_wake.wait_until(lock, until, [&] { return m_stopping != stoppingBefore; });
    }
    lock.unlock();
    // The connection goes on the thread that made it.
    m_store.reset();
}

} // namespace velmora::store
