#pragma once
// A kernel-style timer with its deferred call: armed with a due time and an
// optional period, its callback runs on the timer's own thread. Cancel stops
// a pending expiry; it does not wait for a callback already running unless
// asked with CancelAndWait.

#include "nivcam/ks/sync.h"

#include <functional>
#include <thread>

namespace nivcam::ks {

class Timer {
public:
    Timer();
    ~Timer(); // cancels and waits
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    // Re-arming replaces the previous due time. Returns whether it was pending.
    bool Set(Milliseconds due, Milliseconds period, std::function<void()> callback);
    bool Set(Milliseconds due, std::function<void()> callback) { return Set(due, Milliseconds(0), std::move(callback)); }
    // True when an expiry was pending and is now cancelled.
    bool Cancel();
    // Cancel, then wait until no callback runs. Not from the callback itself.
    bool CancelAndWait();
    bool Pending() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::function<void()> callback_;
    std::chrono::steady_clock::time_point due_;
    Milliseconds period_{0};
    bool armed_ = false;
    bool running_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// A work item: a function queued to a worker thread, one at a time. Queue
// fails while the previous one has not finished.
class WorkItem {
public:
    WorkItem();
    ~WorkItem(); // waits for a queued item
    WorkItem(const WorkItem &) = delete;
    WorkItem &operator=(const WorkItem &) = delete;

    bool Queue(std::function<void()> work);
    bool Busy() const;
    // Waits for the queued item to finish; false on timeout.
    bool Wait(Milliseconds timeout = kInfinite);

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::function<void()> work_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace nivcam::ks
