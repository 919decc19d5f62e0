#pragma once

#include "record.h"

#include <chrono>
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
//
// A job that could not do its work for now (another program's lock, a
// full disk) says so, and stays first in the queue: it is run again after
// a wait that doubles from kFirstRetry up to kLongestRetry, and the jobs
// behind it wait, so that nothing is written out of order.
class RecordThread
{
public:
    // True when done; false to be run again later.
    using Job = std::function<bool(Record &)>;

    static constexpr std::chrono::milliseconds kFirstRetry{100};
    static constexpr std::chrono::milliseconds kLongestRetry{2000};

    // Makes the store on the thread, before the first job; null, with the
    // reason, when it cannot be made.
    using MakeStore = std::function<std::unique_ptr<Record>(QString *whyNot)>;

    explicit RecordThread(std::unique_ptr<Record> store);
    // The store is made by `make` on the thread, before the first job runs.
    // When it cannot be made, `cannotMake` is told why, on the thread, and
    // every job is dropped unrun, as done.
    RecordThread(MakeStore make, std::function<void(const QString &whyNot)> cannotMake);
    // Stops as stop() with no time to wait for a job that keeps failing.
    ~RecordThread();

    RecordThread(const RecordThread &) = delete;
    RecordThread &operator=(const RecordThread &) = delete;

    // `letters` is how many solved letters the job writes, counted by
    // unwritten() when it never could.
    void post(Job job, int letters = 0);
    // Runs what is posted now.
    void start();
    // Starts what is posted and returns once every job posted before the
    // call has run (true), or once a job waits to be run again (false).
    bool wait();
    // Posts `job`, starts it and waits for it as wait(); when a job before
    // it waits to be run again, takes it back unrun and returns false.
    bool runNow(Job job);
    // Whether a job waits to be run again.
    bool stalled();
    // How many jobs wait to be run, the one running not counted.
    std::size_t queued();
    // Runs what is queued; a job that keeps failing is tried again until
    // `patience` has passed, then it and every job behind it are left
    // unrun. Closes the store and ends the thread. Once only.
    void stop(std::chrono::milliseconds patience);
    // After stop(): the letters of the jobs left unrun.
    int unwritten();

private:
    struct Entry
    {
        Job job;
        int letters = 0;
        std::uint64_t id = 0;
    };

    void run();

    std::unique_ptr<Record> m_store;
    MakeStore m_make;
    std::function<void(const QString &)> m_cannotMake;
    bool m_unusable = false; // no store could be made
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ran;
    std::deque<Entry> m_jobs;
    std::uint64_t m_posted = 0; // the id of the last job posted
    std::uint64_t m_lastDone = 0; // the id of the last job run (jobs run in order)
    bool m_stopping = false;
    bool m_started = false;
    bool m_stalled = false;
    std::chrono::steady_clock::time_point m_giveUpAt;
    std::thread m_thread;
};

} // namespace velmora::store
