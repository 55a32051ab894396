/*
 * Runs one worker thread that takes tasks from a queue in order, so that code written against
 * SessionView finds a window thread without a GUI. A test starts work there with run or post;
 * calls the session makes back from other threads enter the same queue through callOnWindowThread.
 * While a task waits in waitHandlingEvents or pause, it goes on taking tasks from the queue, as a
 * nested event loop would. What the session shows is collected under a lock of its own and can be
 * read from a test thread while work goes on.
 */
#pragma once
// A window stand-in for the controller logic: its own thread plays the
// window thread, messages and displays are recorded instead of shown.

#include "link/session_view.h"
#include "link/window_call.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace stagepilot::test {

class TestWindow : public SessionView {
public:
    TestWindow() : thread_([this] { loop(); }) {}
    // Must run on a thread other than the window thread, which cannot join itself. A task already
    // running is finished first; tasks still queued are dropped, because loop tests quit_ before
    // it takes the next one.
    ~TestWindow() override
    {
        {
            std::lock_guard l(m_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

    // Runs fn on the window thread and waits for it.
    void run(const std::function<void()> &fn)
    {
        // The second argument never reports a cancel, so run gives up on fn for no reason of its
        // own. Called from a task, it runs fn in place.
        callOnWindowThread([&] { fn(); return 0L; }, [] { return false; }, {});
    }
    // Starts fn on the window thread without waiting.
    void post(std::function<void()> fn)
    {
        {
            std::lock_guard l(m_);
            tasks_.push_back(std::move(fn));
        }
        cv_.notify_all();
    }

    void showMessage(Message message, const std::string &detail) override
    {
        std::lock_guard l(record_);
        messages_.push_back({message, detail});
    }
    void showPortError(const std::string &text) override
    {
        std::lock_guard l(record_);
        portErrors_.push_back(text);
    }
    void setDisplay(Display display, const std::string &text) override
    {
        std::lock_guard l(record_);
        displays_[display] = text;
    }
    long callOnWindowThread(const std::function<long()> &fn, const std::function<bool()> &cancelled,
                            const WhileWaiting &meanwhile) override
    {
        // Posting from the window thread and then waiting would never end, since the thread that
        // should take the task is the one waiting.
        if (std::this_thread::get_id() == thread_.get_id())
            return fn();
        return callAndWait(
            fn, cancelled, [this](std::function<void()> task) { post(std::move(task)); }, meanwhile);
    }
    // Queued tasks run on the calling thread, so the call belongs on the window thread. The event
    // is tested before the deadline: one that is already set gives true even with timeoutMs 0. A
    // long task can carry the wait past its deadline.
    bool waitHandlingEvents(const platform::serial::Event &event, int timeoutMs) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (event.isSet())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // The short wait is used just when the queue is empty, so a new task is noticed soon
            // and a set event ends the wait early.
            if (!runOne())
                event.wait(5);
        }
    }
    void pause(int ms) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline)
            if (!runOne())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void block(int ms) override
    {
        // The hook is read without a lock, so set it before another thread can reach block.
        if (blockHook_)
            blockHook_(ms);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // What the window does instead of standing still for block(ms).
    void onBlock(std::function<void(int)> hook) { blockHook_ = std::move(hook); }
    // Work posted to the window thread and not yet started.
    size_t queued() const
    {
        std::lock_guard l(m_);
        return tasks_.size();
    }

    std::vector<std::pair<Message, std::string>> messages() const
    {
        std::lock_guard l(record_);
        return messages_;
    }
    size_t count(Message m) const
    {
        std::lock_guard l(record_);
        size_t n = 0;
        for (const auto &e : messages_)
            n += e.first == m;
        return n;
    }
    std::string display(Display d) const
    {
        std::lock_guard l(record_);
        // A display that was never set and one set to an empty text both give an empty string.
        auto it = displays_.find(d);
        return it == displays_.end() ? std::string() : it->second;
    }
    std::vector<std::string> portErrors() const
    {
        std::lock_guard l(record_);
        return portErrors_;
    }
    void clearMessages()
    {
        std::lock_guard l(record_);
        messages_.clear();
    }

    // Polls pred (any thread) until true or timeoutMs passed.
    static bool eventually(const std::function<bool()> &pred, int timeoutMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // pred is tested at least once, even with timeoutMs 0, and runs on the calling thread.
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    // Takes one task without waiting for one; false means the queue was empty. The lock is
    // released before the task runs, so the task may itself post or wait.
    bool runOne()
    {
        std::function<void()> task;
        {
            std::lock_guard l(m_);
            if (tasks_.empty())
                return false;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        return true;
    }
    void loop()
    {
        std::unique_lock l(m_);
        while (!quit_) {
            if (tasks_.empty()) {
                // A wakeup proves nothing by itself, so the loop goes back to test quit_ and the
                // queue again.
                cv_.wait(l);
                continue;
            }
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            l.unlock();
            task();
            l.lock();
        }
    }

    // Guards tasks_ and quit_; record_ guards the three containers of recorded output.
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    bool quit_ = false;
    std::function<void(int)> blockHook_;
    mutable std::mutex record_;
    std::vector<std::pair<Message, std::string>> messages_;
    std::vector<std::string> portErrors_;
    std::map<Display, std::string> displays_;
    // Declared last so that it is constructed last: loop starts at once and uses the mutex, the
    // condition variable and the queue above.
    std::thread thread_;
};

} // namespace stagepilot::test
