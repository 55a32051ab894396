#pragma once
// The kernel's dispatcher objects as the driver uses them: a counting
// semaphore with a limit (the driver's mutexes are semaphores of limit 1), and
// events with manual or automatic reset.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace nivcam::ks {

using Milliseconds = std::chrono::milliseconds;
inline constexpr Milliseconds kInfinite{-1};

class Semaphore {
public:
    Semaphore(int32_t initial, int32_t limit);
    // False when the timeout passed first.
    bool Wait(Milliseconds timeout = kInfinite);
    // Adds `count`; never above the limit. Returns the previous count.
    int32_t Release(int32_t count = 1);
    int32_t ReadState() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int32_t count_;
    const int32_t limit_;
};

// Holds a semaphore of limit 1 for a scope.
class SemaphoreLock {
public:
    explicit SemaphoreLock(Semaphore &s) : s_(s) { s_.Wait(); }
    ~SemaphoreLock() { s_.Release(); }
    SemaphoreLock(const SemaphoreLock &) = delete;
    SemaphoreLock &operator=(const SemaphoreLock &) = delete;

private:
    Semaphore &s_;
};

class Event {
public:
    enum class Reset { Manual, Auto };
    Event(Reset reset, bool signalled);
    void Set();
    void Clear();
    bool IsSet() const;
    // An automatic event is cleared by the wait that sees it.
    bool Wait(Milliseconds timeout = kInfinite);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    const Reset reset_;
    bool signalled_;
};

} // namespace nivcam::ks
