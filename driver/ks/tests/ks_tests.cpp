/*
 * Exercises the semaphore, event, timer, work item and filter factory with real threads. Events
 * order the threads where a result depends on timing, and the long timeouts only bound a failing
 * run.
 */
#include "nivcam/ks/filter.h"
#include "nivcam/ks/sync.h"
#include "nivcam/ks/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace nivcam;
using namespace nivcam::ks;

TEST(Semaphore, NeverExceedsItsLimit)
{
    Semaphore s(0, 2);
    // Five released into a limit of 2 leaves 2, and the return value is the count before, 0. Two
    // waits then succeed and the third times out.
    EXPECT_EQ(s.Release(5), 0);
    EXPECT_EQ(s.ReadState(), 2);
    EXPECT_TRUE(s.Wait(Milliseconds(0)));
    EXPECT_TRUE(s.Wait(Milliseconds(0)));
    EXPECT_FALSE(s.Wait(Milliseconds(1)));
}

TEST(Semaphore, LimitOneSerializesThreads)
{
    Semaphore s(1, 1);
    // Plain ints on purpose of the check: only the semaphore orders access to them. Four threads
    // of 500 rounds must give exactly 2000.
    int inside = 0, maxInside = 0, total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                SemaphoreLock lock(s);
                maxInside = std::max(maxInside, ++inside);
                ++total;
                --inside;
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(maxInside, 1);
    EXPECT_EQ(total, 2000);
}

TEST(Event, AutoResetWakesOneWaitManualStays)
{
    Event a(Event::Reset::Auto, true);
    EXPECT_TRUE(a.Wait(Milliseconds(0)));
    EXPECT_FALSE(a.Wait(Milliseconds(0)));
    Event m(Event::Reset::Manual, false);
    std::thread setter([&] { m.Set(); });
    // Works whether Set comes before or after this wait, because a manual event stays set.
    EXPECT_TRUE(m.Wait());
    EXPECT_TRUE(m.Wait(Milliseconds(0)));
    setter.join();
    m.Clear();
    EXPECT_FALSE(m.IsSet());
}

TEST(Timer, OneShotFiresOncePeriodicRepeatsCancelStops)
{
    Timer t;
    Event fired(Event::Reset::Auto, false);
    std::atomic<int> count{0};
    t.Set(Milliseconds(1), [&] {
        ++count;
        fired.Set();
    });
    ASSERT_TRUE(fired.Wait(Milliseconds(5000)));
    // No race with the timer thread: a one-shot is disarmed before its callback runs, so it is no
    // longer pending once fired is set.
    EXPECT_FALSE(t.Pending());
    EXPECT_EQ(count.load(), 1);

    std::atomic<int> ticks{0};
    Event third(Event::Reset::Manual, false);
    t.Set(Milliseconds(1), Milliseconds(1), [&] {
        if (++ticks == 3)
            third.Set();
    });
    ASSERT_TRUE(third.Wait(Milliseconds(5000)));
    // True because a periodic timer is armed again before each callback.
    EXPECT_TRUE(t.CancelAndWait());
    // Read only after CancelAndWait, since more ticks may have come after the third; from here the
    // count must stand still.
    const int after = ticks.load();
    std::this_thread::sleep_for(Milliseconds(20));
    EXPECT_EQ(ticks.load(), after);
    EXPECT_FALSE(t.Cancel());
}

TEST(WorkItem, OneAtATime)
{
    WorkItem w;
    Event release(Event::Reset::Manual, false);
    std::atomic<int> ran{0};
    ASSERT_TRUE(w.Queue([&] {
        // Holds the first item in place, so the refusal and the timeout below do not depend on
        // thread timing.
        release.Wait();
        ++ran;
    }));
    EXPECT_FALSE(w.Queue([&] { ++ran; }));
    EXPECT_FALSE(w.Wait(Milliseconds(1)));
    release.Set();
    EXPECT_TRUE(w.Wait());
    EXPECT_TRUE(w.Queue([&] { ++ran; }));
    w.Wait();
    // The first and third functions ran; the refused second one never did.
    EXPECT_EQ(ran.load(), 2);
}

TEST(FilterFactory, CountsOpenFiltersAndRefusesAfterDisable)
{
    int opened = 0, closed = 0;
    FilterDescriptor d;
    d.pins.push_back({PinCategory::Capture, {}, 2});
    d.propertyHandler = [](PropertyRequest &r) {
        r.returned = 4;
        return STATUS_SUCCESS;
    };
    FilterFactory f(std::move(d), {[&] {
                                       ++opened;
                                       return STATUS_SUCCESS;
                                   },
                                   [&] { ++closed; }});
    std::unique_ptr<Filter> a, b;
    ASSERT_EQ(f.Open(a), STATUS_SUCCESS);
    ASSERT_EQ(f.Open(b), STATUS_SUCCESS);
    EXPECT_EQ(f.OpenCount(), 2);
    PropertyRequest r;
    EXPECT_EQ(a->DispatchProperty(r), STATUS_SUCCESS);
    EXPECT_EQ(r.returned, 4u);
    a.reset();
    EXPECT_EQ(f.OpenCount(), 1);
    f.Disable();
    std::unique_ptr<Filter> c;
    EXPECT_EQ(f.Open(c), STATUS_DEVICE_NOT_CONNECTED);
    b.reset();
    // The refused open returned before onOpen, so this stays at 2. b was closed after Disable and
    // still reached onClose.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(closed, 2);
}
