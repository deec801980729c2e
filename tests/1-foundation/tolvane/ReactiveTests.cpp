#include "tolvane/Reactive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

using namespace tolvane;

TEST(Published, AnnouncesBeforeStoringAndReplaysCurrentValue)
{
    Published<int> p(1);
    std::vector<std::pair<int, int>> seen; // (announced, stored at announce time)
    auto c = p.sink([&](const int& v) { seen.emplace_back(v, p.value()); });
    p = 2;
    p = 3;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(1, 1)); // replay
    EXPECT_EQ(seen[1], std::make_pair(2, 1)); // stored value is still the old one
    EXPECT_EQ(seen[2], std::make_pair(3, 2));
    EXPECT_EQ(p.value(), 3);
}

// A list not read yet is told from a list read empty: publications() starts with the first set value, an empty
// one included, and a subscriber coming later gets the value that was set.
TEST(Published, PublicationsStartWithTheFirstSetValue)
{
    Published<std::vector<int>> list;
    std::vector<std::vector<int>> early;
    auto c = list.publications().sink([&](const std::vector<int>& v) { early.push_back(v); });
    EXPECT_TRUE(early.empty()); // the value it was made with is no publication
    list.set({});
    list.mutate([](std::vector<int>& v) { v.push_back(4); });
    EXPECT_EQ(early, (std::vector<std::vector<int>>{{}, {4}}));
    std::vector<std::vector<int>> late;
    auto d = list.publications().sink([&](const std::vector<int>& v) { late.push_back(v); });
    EXPECT_EQ(late, (std::vector<std::vector<int>>{{4}}));

    Published<int> initial(7); // a starting value given to the constructor is still none
    std::vector<int> seen;
    auto e = initial.publications().sink([&](const int& v) { seen.push_back(v); });
    initial = 7;
    EXPECT_EQ(seen, std::vector<int>{7});
}

// A publisher handed out by a value that is gone (a view model's, a manager's) must not read it.
TEST(Published, APublisherOutlivingItsOwnerGivesNothing)
{
    auto owner = std::make_unique<Published<std::string>>("first");
    const Publisher<std::string> changes = owner->publisher();
    std::vector<std::string> seen;
    auto before = changes.sink([&](const std::string& v) { seen.push_back(v); });
    owner->set("second");
    owner.reset();
    auto after = changes.sink([&](const std::string& v) { seen.push_back("late " + v); });
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

// Two setters on two threads: announcements never overlap, and the stored value is the last one announced.
TEST(Published, SettersOnTwoThreadsAnnounceAndStoreAsOneStep)
{
    Published<int> p(0);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    int lastAnnounced = 0; // written only inside the serialised announcements
    auto c = p.changes().sink([&](const int& v) {
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        lastAnnounced = v;
        std::this_thread::yield();
        inside.fetch_sub(1);
    });
    auto writer = [&p](int base) {
        for (int i = 1; i <= 20000; ++i)
            p.set(base + i);
    };
    std::thread a(writer, 0);
    std::thread b(writer, 1000000);
    a.join();
    b.join();
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(p.value(), lastAnnounced);
}

TEST(Published, ASubscriberMaySetTheValueAgainOnItsOwnThread)
{
    Published<int> p(0);
    std::vector<int> seen;
    auto c = p.changes().sink([&](const int& v) {
        seen.push_back(v);
        if (v == 1)
            p.set(2);
    });
    p.mutate([](int& v) { v = 1; });
    // The inner set announces and stores first; the outer store then keeps the value it announced.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(p.value(), 1);
}

TEST(OwnerGuard, NothingRunsAfterCloseAndCloseWaitsForARunningCall)
{
    auto guard = std::make_unique<OwnerGuard>();
    std::atomic<int> calls{0};
    std::promise<void> entered;
    std::promise<void> release;
    auto releaseFuture = release.get_future().share();
    bool first = true;
    auto wrapped = guard->wrap([&](int) {
        ++calls;
        if (std::exchange(first, false)) {
            entered.set_value();
            releaseFuture.wait();
        }
    });
    std::thread caller([&] { wrapped(1); });
    entered.get_future().wait();
    auto closing = std::async(std::launch::async, [&] { guard->close(); });
    // close() cannot end while the call runs.
    EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    closing.wait();
    caller.join();
    EXPECT_FALSE(guard->isOpen());
    wrapped(2);
    guard.reset();
    wrapped(3);
    EXPECT_EQ(calls.load(), 1);
}

TEST(Cancellable, EndsTheSubscriptionOnDestruction)
{
    Subject<int> s;
    int count = 0;
    {
        auto c = s.sink([&](const int&) { ++count; });
        s.send(1);
        EXPECT_EQ(s.subscriberCount(), 1u);
    }
    s.send(2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(s.subscriberCount(), 0u);
}

TEST(Operators, MapFilterWithPreviousRemoveDuplicates)
{
    Subject<int> s;
    std::vector<std::string> out;
    auto c = s.publisher()
                 .filter([](int v) { return v >= 0; })
                 .removeDuplicates()
                 .map([](int v) { return std::to_string(v * 10); })
                 .withPrevious()
                 .sink([&](const auto& pair) { out.push_back(pair.first.value_or("-") + ">" + pair.second); });
    for (int v : {1, 1, -5, 2, 2, 3})
        s.send(v);
    EXPECT_EQ(out, (std::vector<std::string>{"->10", "10>20", "20>30"}));
}

TEST(Operators, CombineLatestWaitsForEveryInput)
{
    Subject<int> a;
    Subject<std::string> b;
    std::vector<std::string> out;
    auto c = combineLatest(a.publisher(), b.publisher()).sink([&](const auto& t) {
        out.push_back(std::to_string(std::get<0>(t)) + std::get<1>(t));
    });
    a.send(1);
    a.send(2);
    b.send("x");
    a.send(3);
    EXPECT_EQ(out, (std::vector<std::string>{"2x", "3x"}));
}

TEST(Operators, DebounceEmitsOnlyAfterQuiet)
{
    ManualScheduler clock;
    Subject<int> s;
    std::vector<int> out;
    auto c = s.publisher().debounce(1.0, clock).sink([&](const int& v) { out.push_back(v); });
    s.send(1);
    clock.advance(0.5);
    s.send(2);
    clock.advance(0.9);
    EXPECT_TRUE(out.empty());
    clock.advance(0.2);
    EXPECT_EQ(out, std::vector<int>{2});
    s.send(3);
    c.cancel();
    clock.advance(5);
    EXPECT_EQ(out, std::vector<int>{2});
}

TEST(Operators, ThrottleLatestEmitsFirstThenLatestPerInterval)
{
    ManualScheduler clock;
    Subject<int> s;
    std::vector<int> out;
    auto c = s.publisher().throttle(1.0, true, clock).sink([&](const int& v) { out.push_back(v); });
    s.send(1); // at once
    s.send(2);
    s.send(3);
    clock.advance(1.0); // latest of the window
    EXPECT_EQ(out, (std::vector<int>{1, 3}));
    clock.advance(1.0); // quiet window closes
    s.send(4);
    EXPECT_EQ(out, (std::vector<int>{1, 3, 4}));
}

// Values at 0, 0.5, 1.5, 2.5 and 3.5 s with a 1 s window: the first at once, then one per window while
// the windows stay busy, then the window closes and the next value passes at once again.
TEST(Operators, ThrottleKeepsEmittingThroughBusyWindowsInARow)
{
    struct Case {
        bool latest;
        std::vector<std::pair<double, int>> sends; // (time, value)
        std::vector<std::pair<double, int>> expected;
    };
    const std::vector<Case> cases = {
        {true,
         {{0, 1}, {0.5, 2}, {1.5, 3}, {2.5, 4}, {3.5, 5}, {6.0, 6}},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 6}}},
        // Two values per window: latest keeps the second, first keeps the first.
        {true,
         {{0, 1}, {0.2, 2}, {0.4, 3}, {1.2, 4}, {1.4, 5}, {2.2, 6}, {2.4, 7}, {3.2, 8}, {3.4, 9}},
         {{0, 1}, {1, 3}, {2, 5}, {3, 7}, {4, 9}}},
        {false,
         {{0, 1}, {0.2, 2}, {0.4, 3}, {1.2, 4}, {1.4, 5}, {2.2, 6}, {2.4, 7}, {3.2, 8}, {3.4, 9}},
         {{0, 1}, {1, 2}, {2, 4}, {3, 6}, {4, 8}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.latest ? "latest" : "first");
        ManualScheduler clock;
        Subject<int> s;
        std::vector<std::pair<double, int>> out;
        auto c = s.publisher().throttle(1.0, tc.latest, clock).sink([&](const int& v) {
            out.emplace_back(clock.now(), v);
        });
        for (const auto& [at, v] : tc.sends) {
            clock.advance(at - clock.now());
            s.send(v);
        }
        clock.advance(10);
        EXPECT_EQ(out, tc.expected);
        // Nothing is left scheduled that could still send after the quiet window.
        const size_t before = out.size();
        clock.advance(10);
        EXPECT_EQ(out.size(), before);
    }
}

TEST(Operators, ThrottleSendsNothingAfterCancellation)
{
    ManualScheduler clock;
    Subject<int> s;
    std::vector<int> out;
    auto c = s.publisher().throttle(1.0, true, clock).sink([&](const int& v) { out.push_back(v); });
    s.send(1);
    s.send(2);
    clock.advance(1.0);
    s.send(3);
    c.cancel();
    clock.advance(5.0);
    EXPECT_EQ(out, (std::vector<int>{1, 2}));
}

TEST(SerialQueue, RunsInOrderAndSyncWaits)
{
    std::vector<int> order;
    {
        SerialQueue q("org.tolvane.test");
        // Not due for an hour, however slow the machine: it waits behind what is due, and goes with the queue.
        q.asyncAfter(3600, [&] { order.push_back(3); });
        q.async([&] { order.push_back(1); });
        q.async([&] { order.push_back(2); });
        q.sync([&] { EXPECT_TRUE(q.isCurrent()); });
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        EXPECT_FALSE(q.isCurrent());
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

namespace {
bool waitForReactiveTest(const std::function<bool()>& pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return pred();
}
} // namespace

TEST(SerialQueue, AnIdleQueueEndsItsThreadAndStartsAnotherForLaterWork)
{
    SerialQueue q("org.tolvane.idle", QualityOfService::standard, std::chrono::milliseconds(20));
    EXPECT_FALSE(q.hasWorker()) << "a queue that was never used holds no thread";
    std::thread::id first;
    q.sync([&] { first = std::this_thread::get_id(); });
    ASSERT_TRUE(waitForReactiveTest([&] { return !q.hasWorker(); })) << "the idle worker did not end";

    std::atomic<int> ran = 0;
    std::thread::id second;
    q.async([&] {
        second = std::this_thread::get_id();
        EXPECT_TRUE(q.isCurrent());
        ran = 1;
    });
    ASSERT_TRUE(waitForReactiveTest([&] { return ran.load() == 1; })) << "work after the idle exit did not run";
    EXPECT_NE(second, std::thread::id());

    // Delayed work keeps the worker alive until it is due, however long that is beyond the idle time.
    std::atomic<bool> late = false;
    q.asyncAfter(0.1, [&] { late = true; });
    ASSERT_TRUE(waitForReactiveTest([&] { return late.load(); }));
}

TEST(SerialQueue, DestroyingAQueueWhoseWorkerEndedDrainsNewWork)
{
    std::atomic<int> ran = 0;
    {
        SerialQueue q("org.tolvane.drain", QualityOfService::standard, std::chrono::milliseconds(10));
        q.async([&] { ++ran; });
        ASSERT_TRUE(waitForReactiveTest([&] { return !q.hasWorker(); }));
        for (int i = 0; i < 50; ++i)
            q.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 51);
}
