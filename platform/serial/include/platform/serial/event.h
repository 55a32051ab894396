#pragma once
// A manual-reset event on an eventfd: set() keeps it signalled until
// reset(), so any number of waiters see it, and its descriptor can sit in a
// poll() set next to a serial port.

#include <span>

namespace platform::serial {

class Event {
public:
    Event();
    ~Event();
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    bool valid() const { return fd_ >= 0; }
    void set();
    void reset();
    bool isSet() const;
    // True when the event is (or becomes) set within timeoutMs; -1 waits forever.
    bool wait(int timeoutMs) const;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Index of the first set event in `events` (in their order), waiting up to
// timeoutMs (-1: forever); -1 on time-out.
int waitAny(std::span<const Event *const> events, int timeoutMs);

} // namespace platform::serial
