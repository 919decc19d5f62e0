#pragma once

#include "store.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora::store {

// A thread of its own that owns a store and runs jobs on it, one at a
// time, in the order they were posted. The store's connection is opened,
// used and closed on that thread alone, as Qt SQL requires, so that the
// thread that posts (the windows') never waits for the disk unless it asks
// to.
//
// Posted jobs wait for start(), which the windows' thread calls when it has
// nothing left to do (before its event loop sleeps), so that a commit does
// not compete for the processor with the click that made it.
class RecordThread
{
public:
    using Job = std::function<void(Store &)>;

    explicit RecordThread(std::unique_ptr<Store> store);
    // Runs every job still queued, then closes the store and stops.
    ~RecordThread();

    RecordThread(const RecordThread &) = delete;
    RecordThread &operator=(const RecordThread &) = delete;

    void post(Job job);
    // Runs what is posted now.
    void start();
    // Starts what is posted and returns once every job posted before the
    // call has run.
    void wait();

private:
    void run();

    std::unique_ptr<Store> m_store;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ran;
    std::deque<Job> m_jobs;
    std::uint64_t m_posted = 0;
    std::uint64_t m_done = 0;
    bool m_stopping = false;
    bool m_started = false;
    std::thread m_thread;
};

} // namespace velmora::store
