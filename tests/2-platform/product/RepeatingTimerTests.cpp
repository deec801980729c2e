/*
 * Runs RepeatingTimer against the real clock and checks its state changes, its first delay,
 * handler replacement and teardown. Handlers bump atomic counters off the test thread, and waitFor
 * polls those counters until enough fires have arrived. Where a test must show that firing
 * stopped, it drains the serial queue first, records the count, sleeps for several intervals and
 * compares.
 */
#include "mavrel/RepeatingTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using mavrel::RepeatingTimer;
using namespace std::chrono_literals;

namespace {
// Polls every 2 ms and returns as soon as the predicate holds. The long default limit costs time
// only on failure.
bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // The predicate gets one last look after the deadline, so a condition met during the final
        // sleep still counts.
        if (std::chrono::steady_clock::now() > end)
            return pred();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}
} // namespace

TEST(RepeatingTimer, StartsSuspendedAndSuspendAloneMakesNothing)
{
    auto t = RepeatingTimer::make(0.01);
    EXPECT_EQ(t->state(), RepeatingTimer::State::suspended);
    t->suspend();
    EXPECT_EQ(t->state(), RepeatingTimer::State::suspended);
    EXPECT_FALSE(t->hasSource());
    EXPECT_EQ(t->leeway(), 0.0);
    EXPECT_EQ(RepeatingTimer::make(1, nullptr, 0.2)->leeway(), 0.2);
}

TEST(RepeatingTimer, FirstFireComesOneIntervalAfterResume)
{
    tolvane::SerialQueue queue("test.timer");
    auto t = RepeatingTimer::make(0.15, &queue);
    std::atomic<int> fires{0};
    std::atomic<bool> onQueue{true};
    std::chrono::steady_clock::time_point first;
    std::mutex m;
    t->setEventHandler([&] {
        onQueue = onQueue && queue.isCurrent();
        // The time point is not atomic, so the handler's write and the test's later read share
        // this mutex.
        std::lock_guard lock(m);
        if (fires++ == 0)
            first = std::chrono::steady_clock::now();
    });
    // Taken before resume(), so the measured delay cannot come out shorter than the real one.
    const auto resumed = std::chrono::steady_clock::now();
    t->resume();
    ASSERT_TRUE(waitFor([&] { return fires >= 2; }));
    std::lock_guard lock(m);
    // The interval is 150 ms; 10 ms of slack allows for early wakeups.
    EXPECT_GE(first - resumed, 140ms);
    EXPECT_TRUE(onQueue);
}

TEST(RepeatingTimer, DoubleResumeThenOneSuspendStopsFiring)
{
    tolvane::SerialQueue queue("test.timer.suspend");
    auto t = RepeatingTimer::make(0.01, &queue);
    std::atomic<int> fires{0};
    t->setEventHandler([&] { ++fires; });
    t->resume();
    t->resume();
    EXPECT_EQ(t->state(), RepeatingTimer::State::resumed);
    ASSERT_TRUE(waitFor([&] { return fires >= 3; }));
    t->suspend();
    EXPECT_EQ(t->state(), RepeatingTimer::State::suspended);
    queue.sync([] {}); // a fire that was already running has finished
    const int settled = fires;
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(fires.load(), settled);

    // Suspend and resume in any order keep working.
    t->suspend();
    // One resume is enough after two suspends, so suspends are not counted.
    t->resume();
    ASSERT_TRUE(waitFor([&] { return fires > settled; }));
}

TEST(RepeatingTimer, ReplacedHandlerRunsAtTheNextFire)
{
    auto t = RepeatingTimer::make(0.01);
    std::atomic<int> a{0}, b{0};
    t->setEventHandler([&] { ++a; });
    t->resume();
    ASSERT_TRUE(waitFor([&] { return a >= 1; }));
    t->setEventHandler([&] { ++b; });
    // Read after the swap. A call of the old handler already under way may still add one, hence
    // the bound below.
    const int aThen = a;
    ASSERT_TRUE(waitFor([&] { return b >= 2; }));
    EXPECT_LE(a.load(), aThen + 1);
}

TEST(RepeatingTimer, DroppingTheTimerEndsFiringAndKeepsNoOwnerAlive)
{
    struct Owner {
        std::shared_ptr<RepeatingTimer> timer;
        std::atomic<int> ticks{0};
    };
    tolvane::SerialQueue queue("test.timer.drop");
    std::atomic<int> after{0};
    std::weak_ptr<Owner> weakOwner;
    {
        auto owner = std::make_shared<Owner>();
        weakOwner = owner;
        owner->timer = RepeatingTimer::make(0.005, &queue);
        std::weak_ptr<Owner> w = owner;
        // The owner holds the timer and the timer holds this handler; a shared_ptr capture would
        // close a cycle and keep both alive.
        owner->timer->setEventHandler([w, &after] {
            if (auto o = w.lock())
                ++o->ticks;
            // Counted even when the owner is gone, so a late fire would show up.
            ++after;
        });
        owner->timer->resume();
        ASSERT_TRUE(waitFor([&] { return owner->ticks >= 2; }));
        // Block the queue so a fire is due while the timer goes away.
        queue.async([] { std::this_thread::sleep_for(30ms); });
    }
    EXPECT_TRUE(weakOwner.expired());
    queue.sync([] {});
    const int settled = after;
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(after.load(), settled);

    // Dropped while suspended, and never started: both end quietly.
    auto suspended = RepeatingTimer::make(0.01);
    suspended->resume();
    suspended->suspend();
    suspended.reset();
    RepeatingTimer::make(0.01).reset();
}
