#pragma once
// A synchronous call into the window thread that a stop can cancel: the
// caller posts the work and waits; if cancelled() turns true before the
// window thread has started it, the work is skipped and -1 returned, so a
// thread that is being stopped never waits on a window that waits for it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace stagepilot {

inline long callAndWait(const std::function<long()> &fn, const std::function<bool()> &cancelled,
                        const std::function<void(std::function<void()>)> &post)
{
    struct State {
        std::mutex m;
        std::condition_variable cv;
        enum { Queued, Running, Done, Cancelled } stage = Queued;
        long result = 0;
    };
    auto st = std::make_shared<State>();
    // fn is only touched while this caller still waits (Running).
    post([st, &fn] {
        {
            std::lock_guard l(st->m);
            if (st->stage != State::Queued)
                return;
            st->stage = State::Running;
        }
        const long r = fn();
        {
            std::lock_guard l(st->m);
            st->result = r;
            st->stage = State::Done;
        }
        st->cv.notify_all();
    });
    std::unique_lock l(st->m);
    for (;;) {
        if (st->stage == State::Done)
            return st->result;
        if (st->stage == State::Queued && cancelled()) {
            st->stage = State::Cancelled;
            return -1;
        }
        st->cv.wait_for(l, std::chrono::milliseconds(10));
    }
}

} // namespace stagepilot
