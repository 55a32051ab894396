/*
 * Wraps an eventfd as a manual-reset event that poll() can watch beside other descriptors. set()
 * makes the kernel counter non-zero, which leaves the descriptor readable for every waiter until
 * reset() drains it. isSet() and wait() both go through waitAny(), which polls without reading, so
 * waiting does not consume the event.
 */
#include "platform/serial/event.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace platform::serial {

Event::Event() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Event::~Event()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void Event::set()
{
    const uint64_t one = 1;
    // EAGAIN only when the counter is saturated, which still reads as set.
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

void Event::reset()
{
    uint64_t value;
    // One read takes the whole counter, so it undoes several set() calls; EFD_NONBLOCK makes it
    // return at once when nothing is set.
    [[maybe_unused]] ssize_t n = ::read(fd_, &value, sizeof value);
}

bool Event::isSet() const { return wait(0); }

bool Event::wait(int timeoutMs) const
{
    const Event *self = this;
    return waitAny(std::span<const Event *const>(&self, 1), timeoutMs) == 0;
}

int waitAny(std::span<const Event *const> events, int timeoutMs)
{
    std::vector<pollfd> fds;
    fds.reserve(events.size());
    for (const Event *e : events)
        fds.push_back({e->fd(), POLLIN, 0});
    for (;;) {
        const int n = ::poll(fds.data(), fds.size(), timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        // The lowest index wins when several are set, so the order of the span is the priority.
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents & POLLIN)
                return static_cast<int>(i);
        return -1;
    }
}

} // namespace platform::serial
