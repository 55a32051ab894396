/*
 * Builds semaphores, events, timers and work items from a mutex and a condition variable each.
 * Waits use a predicate or recheck state in a loop, so a spurious wakeup does no harm. Timer and
 * WorkItem each own a thread that runs callbacks with the mutex released, letting a callback call
 * back into its object; their destructors join that thread, so neither may be destroyed from its
 * own callback.
 */
#include "nivcam/ks/sync.h"
#include "nivcam/ks/timer.h"

namespace nivcam::ks {

Semaphore::Semaphore(int32_t initial, int32_t limit) : count_(initial), limit_(limit) {}

bool Semaphore::Wait(Milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    auto ready = [&] { return count_ > 0; };
    // Any negative timeout waits forever; zero only polls.
    if (timeout < Milliseconds(0))
        cv_.wait(lock, ready);
    else if (!cv_.wait_for(lock, timeout, ready))
        return false;
    --count_;
    return true;
}

int32_t Semaphore::Release(int32_t count)
{
    std::lock_guard lock(mutex_);
    const int32_t previous = count_;
    // Compares against the room left instead of adding first, which could overflow. With limit 2
    // and count_ 0, releasing 5 exceeds the room of 2 and stores 2.
    count_ = count > limit_ - count_ ? limit_ : count_ + count;
    cv_.notify_all();
    return previous;
}

int32_t Semaphore::ReadState() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

Event::Event(Reset reset, bool signalled) : reset_(reset), signalled_(signalled) {}

void Event::Set()
{
    std::lock_guard lock(mutex_);
    signalled_ = true;
    cv_.notify_all();
}

void Event::Clear()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool Event::IsSet() const
{
    std::lock_guard lock(mutex_);
    return signalled_;
}

bool Event::Wait(Milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    auto ready = [&] { return signalled_; };
    if (timeout < Milliseconds(0))
        cv_.wait(lock, ready);
    else if (!cv_.wait_for(lock, timeout, ready))
        return false;
    // Cleared under the lock that saw it set, so one waiter gets through and the others, woken as
    // well, go back to waiting.
    if (reset_ == Reset::Auto)
        signalled_ = false;
    return true;
}

// ---- Timer ------------------------------------------------------------------

Timer::Timer() : thread_([this] { run(); }) {}

Timer::~Timer()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        armed_ = false;
    }
    cv_.notify_all();
    thread_.join();
}

bool Timer::Set(Milliseconds due, Milliseconds period, std::function<void()> callback)
{
    std::lock_guard lock(mutex_);
    const bool was = armed_;
    callback_ = std::move(callback);
    due_ = std::chrono::steady_clock::now() + due;
    period_ = period;
    armed_ = true;
    cv_.notify_all();
    return was;
}

bool Timer::Cancel()
{
    std::lock_guard lock(mutex_);
    const bool was = armed_;
    armed_ = false;
    cv_.notify_all();
    return was;
}

bool Timer::CancelAndWait()
{
    std::unique_lock lock(mutex_);
    const bool was = armed_;
    // A periodic timer stays armed while its callback runs, so this also stops the next round.
    armed_ = false;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !running_; });
    return was;
}

bool Timer::Pending() const
{
    std::lock_guard lock(mutex_);
    return armed_;
}

void Timer::run()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!armed_) {
            cv_.wait(lock);
            continue;
        }
        // Checked again after each wakeup, because Set may have moved due_ and Cancel may have
        // disarmed the timer meanwhile.
        if (std::chrono::steady_clock::now() < due_) {
            cv_.wait_until(lock, due_);
            continue;
        }
        // A copy, since Set may replace callback_ while this one runs unlocked.
        auto callback = callback_;
        // The next time follows from the last due time, not from now, so the schedule does not
        // drift. Due at 10 with period 5 and a callback lasting until 22, the rounds for 15 and 20
        // run at once and the next waits for 25. A one-shot is disarmed before its callback, which
        // may therefore arm it again.
        if (period_ > Milliseconds(0))
            due_ += period_;
        else
            armed_ = false;
        running_ = true;
        lock.unlock();
        if (callback)
            callback();
        lock.lock();
        running_ = false;
        cv_.notify_all();
    }
}

// ---- WorkItem ---------------------------------------------------------------

WorkItem::WorkItem() : thread_([this] { run(); }) {}

WorkItem::~WorkItem()
{
    {
        std::unique_lock lock(mutex_);
        // Waits for queued work to finish before quit_ is set, so an accepted item is not dropped.
        cv_.wait(lock, [&] { return !busy_; });
        quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

bool WorkItem::Queue(std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    // busy_ stays set until the function has returned, so work that tries to queue its own
    // successor is refused.
    if (busy_ || quit_)
        return false;
    work_ = std::move(work);
    busy_ = true;
    cv_.notify_all();
    return true;
}

bool WorkItem::Busy() const
{
    std::lock_guard lock(mutex_);
    return busy_;
}

bool WorkItem::Wait(Milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    auto idle = [&] { return !busy_; };
    if (timeout < Milliseconds(0)) {
        cv_.wait(lock, idle);
        return true;
    }
    return cv_.wait_for(lock, timeout, idle);
}

void WorkItem::run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        cv_.wait(lock, [&] { return quit_ || work_; });
        if (!work_ && quit_)
            return;
        auto work = std::move(work_);
        // A moved-from std::function has an unspecified value; clearing it keeps the predicate
        // above from seeing the old work again.
        work_ = nullptr;
        lock.unlock();
        work();
        lock.lock();
        busy_ = false;
        cv_.notify_all();
    }
}

} // namespace nivcam::ks
