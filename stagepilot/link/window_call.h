#pragma once
// A synchronous call into the window thread that a stop can cancel: the
// caller posts the work and waits; if cancelled() turns true before the
// window thread has started it, the work is skipped and -1 returned, so a
// thread that is being stopped never waits on a window that waits for it.
// While it waits the caller can go on with work of its own that must not
// wait for the window (the serial link's writes).

#include "platform/serial/event.h"

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace stagepilot {

// What a thread waiting for the window keeps doing: whenever one of `wake`
// is set, `serve` runs on the waiting thread. serve() returns false when it
// cannot do that work now; the wait then stops watching `wake`.
struct WhileWaiting {
    std::span<const platform::serial::Event *const> wake;
    std::function<bool()> serve;
};

inline long callAndWait(const std::function<long()> &fn, const std::function<bool()> &cancelled,
                        const std::function<void(std::function<void()>)> &post,
                        const WhileWaiting &meanwhile = {})
{
    struct State {
        std::mutex m;
        enum { Queued, Running, Done, Cancelled } stage = Queued;
        long result = 0;
        platform::serial::Event done;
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
        st->done.set();
    });
    std::vector<const platform::serial::Event *> events{&st->done};
    if (meanwhile.serve)
        events.insert(events.end(), meanwhile.wake.begin(), meanwhile.wake.end());
    for (;;) {
        {
            std::lock_guard l(st->m);
            if (st->stage == State::Done)
                return st->result;
            if (st->stage == State::Queued && cancelled()) {
                st->stage = State::Cancelled;
                return -1;
            }
        }
        // The stage is read under the lock above; the event only wakes us,
        // and cancelled() is asked again at least every 10 ms.
        if (platform::serial::waitAny(events, 10) > 0 && !meanwhile.serve())
            events.resize(1);
    }
}

} // namespace stagepilot
