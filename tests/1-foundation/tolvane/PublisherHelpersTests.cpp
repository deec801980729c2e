/*
 * Drives the publisher helpers with values sent through Subjects and compares what comes out. A
 * subscription lasts as long as the handle returned for it, so each test keeps its handles in
 * locals while it sends. The throttled tests have two separate things to move: the main event
 * loop, which delivers values, and a ManualScheduler, whose time passes only through advance().
 * Their order matters: a value has to be delivered before the clock is moved past the end of its
 * window.
 */
#include "tolvane/PublisherHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tolvane;

namespace {
// Subscribes before running drive, so both values sent at subscription and values sent by drive
// are gathered. The subscription ends on return, which lets a test use the same Subject in several
// calls without earlier collectors still listening.
template <class T>
std::vector<T> collect(const Publisher<T>& p, const std::function<void()>& drive)
{
    std::vector<T> out;
    auto c = p.sink([&](const T& v) { out.push_back(v); });
    drive();
    return out;
}
} // namespace

TEST(WithPrevious, PairsEachValueWithTheOneBefore)
{
    Subject<int> s;
    auto send = [&] {
        s.send(1);
        s.send(2);
        s.send(3);
    };
    using P = std::pair<std::optional<int>, int>;
    EXPECT_EQ(collect(s.publisher().withPrevious(), send), (std::vector<P>{{std::nullopt, 1}, {1, 2}, {2, 3}}));
    // With a starting value the first half of the pair is a plain int, not an optional. The
    // starting value only fills the first pair, {0, 1}; the next line shows that it is not sent by
    // itself.
    EXPECT_EQ(collect(withPrevious(s.publisher(), 0), send), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_TRUE(collect(withPrevious(s.publisher(), 0), [] {}).empty());
}

TEST(AssignUnique, WritesOnlyChanges)
{
    struct Model {
        int value = 0;
        int writes = 0;
    };
    // From 0, the first 5 is written, the second is skipped and 6 is written: two writes. From 5,
    // both 5s are skipped, so only 6 is written.
    for (int start : {0, 5}) {
        auto m = std::make_shared<Model>();
        m->value = start;
        Subject<int> s;
        // Both lambdas hold their own shared_ptr, so the model lives as long as the target does.
        AssignTarget<int> target{[m] { return m->value; }, [m](const int& v) {
                                     m->value = v;
                                     ++m->writes;
                                 }};
        auto c = assignUnique(s.publisher(), target);
        s.send(5);
        s.send(5);
        s.send(6);
        EXPECT_EQ(m->value, 6);
        EXPECT_EQ(m->writes, start == 5 ? 1 : 2);
    }
}

TEST(AssignUnique, PredicateDecidesAndMembersWork)
{
    struct Model {
        int plain = 1;
        Published<int> published{1};
    };
    auto m = std::make_shared<Model>();
    Subject<int> s;
    std::vector<std::pair<int, int>> asked;
    // The predicate answers whether the two values count as the same, so true suppresses the
    // write. As nothing is ever written, the current value stays 1 in both calls, giving {1, 1}
    // and {1, 9}.
    auto never = assignUnique(s.publisher(), member(m, &Model::plain), [&](int current, int next) {
        asked.emplace_back(current, next);
        return true;
    });
    auto pub = assignUnique(s.publisher(), member(m, &Model::published));
    std::vector<int> announced;
    // changes() does not replay the current value; otherwise 1 would come before 9 in announced.
    auto watch = m->published.changes().sink([&](const int& v) { announced.push_back(v); });
    s.send(1);
    s.send(9);
    EXPECT_EQ(m->plain, 1);
    EXPECT_EQ((asked), (std::vector<std::pair<int, int>>{{1, 1}, {1, 9}}));
    EXPECT_EQ(m->published.value(), 9);
    EXPECT_EQ(announced, std::vector<int>{9});
    // Only this subscription ends. The 2 sent next still reaches pub, but the predicate is not
    // asked a third time.
    never.cancel();
    s.send(2);
    EXPECT_EQ(asked.size(), 2u);
}

TEST(AssignUniqueThrottled, LatestOfEachIntervalOnTheMainThread)
{
    ManualScheduler clock;
    auto m = std::make_shared<Published<int>>(0);
    std::vector<int> writes;
    bool allOnMain = true;
    AssignTarget<int> target{[m] { return m->value(); }, [&, m](const int& v) {
                                 allOnMain = allOnMain && isMainThread();
                                 writes.push_back(v);
                                 m->set(v);
                             }};
    Subject<int> s;
    auto c = assignUniqueThrottled(s.publisher(), target, clock);
    // Sending from another thread makes the check in the setter meaningful: the writes must have
    // been moved to the main thread.
    std::thread worker([&] {
        for (int v : {1, 2, 3})
            s.send(v);
    });
    worker.join();
    // The predicate is never true, so the loop runs for the whole 50 ms. The manual clock stands
    // still meanwhile: 1 passes at once, and 3 replaces 2 as the value waiting for the window to
    // end.
    processMainEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    clock.advance(0.05);
    EXPECT_EQ(writes, (std::vector<int>{1, 3}));
    EXPECT_TRUE(allOnMain);
}

TEST(AssignThrottled, WritesEveryThrottledValue)
{
    ManualScheduler clock;
    // Declared before the subscription that writes to it, so it is destroyed after it.
    Published<int> target{0};
    Subject<int> s;
    auto c = assignThrottled(s.publisher(), target, clock);
    s.send(4);
    // The first value needs no clock movement, only the event loop; 20 s is just the upper limit
    // of the wait.
    processMainEventsUntil([&] { return target.value() == 4; }, std::chrono::seconds(20));
    EXPECT_EQ(target.value(), 4);
    s.send(4);
    s.send(5);
    processMainEventsUntil([] { return false; }, std::chrono::milliseconds(30));
    clock.advance(0.05);
    EXPECT_EQ(target.value(), 5);
}

// A source that keeps changing for several throttle windows in a row: each window's latest value still
// arrives, to the end.
TEST(AssignThrottled, KeepsWritingThroughBusyWindowsInARow)
{
    ManualScheduler clock;
    Published<int> target{0};
    auto m = std::make_shared<Published<int>>(0);
    AssignTarget<int> unique{[m] { return m->value(); }, [m](const int& v) { m->set(v); }};
    Subject<int> s;
    auto c1 = assignThrottled(s.publisher(), target, clock);
    auto c2 = assignUniqueThrottled(s.publisher(), unique, clock);
    // Gives a value queued for the main thread time to arrive before the clock moves on.
    auto deliver = [] { processMainEventsUntil([] { return false; }, std::chrono::milliseconds(20)); };
    s.send(1);
    deliver();
    // Each round moves the clock by 0.055 in total: 2 is sent at 0.01 and checked at 0.055, 3 is
    // sent at 0.065 and checked at 0.11.
    for (int v = 2; v <= 6; ++v) {
        clock.advance(0.01);
        s.send(v);
        deliver();
        clock.advance(0.045); // past the end of this window

        EXPECT_EQ(target.value(), v) << "window " << v;
        EXPECT_EQ(m->value(), v) << "window " << v;
    }
}

TEST(MapOptional, AbsentInnerGivesOneEmptyValueEach)
{
    Subject<int> s;
    Subject<QString> inner;
    auto out = mapOptional(s.publisher(), [&](int v) -> std::optional<Publisher<QString>> {
        if (v < 0)
            return std::nullopt;
        return inner.publisher();
    });
    std::vector<std::optional<QString>> got;
    auto c = out.sink([&](const std::optional<QString>& v) { got.push_back(v); });
    s.send(-1);
    s.send(-2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].has_value());
    EXPECT_FALSE(got[1].has_value());
    s.send(1);
    s.send(2); // two inner subscriptions, both live
    inner.send(QStringLiteral("x"));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2], QStringLiteral("x"));
    EXPECT_EQ(got[3], QStringLiteral("x"));
    // Cancelling the outer subscription must also end both inner ones.
    c.cancel();
    EXPECT_EQ(inner.subscriberCount(), 0u);
}

TEST(FlatMap, PassesInnerOptionalsThrough)
{
    Subject<int> s;
    Subject<std::optional<int>> inner;
    // The inner values are already optional and are not wrapped again. An absent inner publisher
    // and an inner nullopt therefore look the same downstream: the first two results come from one
    // of each.
    auto out = flatMap(s.publisher(), [&](int v) -> std::optional<Publisher<std::optional<int>>> {
        if (v == 0)
            return std::nullopt;
        return inner.publisher();
    });
    std::vector<std::optional<int>> got;
    auto c = out.sink([&](const std::optional<int>& v) { got.push_back(v); });
    s.send(0);
    s.send(1);
    inner.send(std::nullopt);
    inner.send(7);
    EXPECT_EQ(got, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, 7}));
}

TEST(SmallOperators, MapToVoidNotifyMapArrayMerge)
{
    Subject<int> s;
    int voids = 0;
    auto a = mapToVoid(s.publisher()).sink([&](const Unit&) { ++voids; });
    PassthroughSubject willChange;
    int signals = 0;
    auto b = willChange.sink([&](const Unit&) { ++signals; });
    auto n = notify(s.publisher(), willChange);
    s.send(1);
    s.send(2);
    EXPECT_EQ(voids, 2);
    EXPECT_EQ(signals, 2);

    // just() sends on subscription, so there is nothing to drive.
    EXPECT_EQ(collect(mapArray(just(std::vector<int>{1, 2, 3}), [](int v) { return v * 10; }), [] {}),
              (std::vector<std::vector<int>>{{10, 20, 30}}));

    Subject<int> x, y;
    EXPECT_EQ(collect(merge(std::vector<Publisher<int>>{x.publisher(), y.publisher()}), [&] {
                  x.send(1);
                  y.send(2);
                  x.send(3);
              }),
              (std::vector<int>{1, 2, 3}));
}

TEST(CombineLatestMany, CollectionForms)
{
    // No inputs give no value at all, rather than one empty vector.
    EXPECT_TRUE(collect(combineLatestMany(std::vector<Publisher<int>>{}), [] {}).empty());

    Subject<int> a, b, c;
    // Results keep the order of the arguments, a first and then the list, whatever order the
    // values arrive in. The 3 replaces 1 before the first result, {3, 2, 4}.
    auto got = collect(combineLatestMany(a.publisher(), std::vector<Publisher<int>>{b.publisher(), c.publisher()}), [&] {
        a.send(1);
        b.send(2);
        a.send(3); // nothing yet: c has not published
        c.send(4);
        b.send(5);
    });
    EXPECT_EQ(got, (std::vector<std::vector<int>>{{3, 2, 4}, {3, 5, 4}}));

    Subject<int> only;
    EXPECT_EQ(collect(combineLatestMany(std::vector<Publisher<int>>{only.publisher()}), [&] { only.send(8); }),
              (std::vector<std::vector<int>>{{8}}));
}

TEST(CombineLatestMany, FivePublishers)
{
    Subject<int> a, b, c, d;
    Subject<QString> e;
    // The first result waits for e: 1+2+3+4 gives "=10". Replacing a's 1 with 10 gives "=19".
    auto sum = combineLatestMany(a.publisher(), b.publisher(), c.publisher(), d.publisher(), e.publisher(),
                                 [](int p, int q, int r, int s, const QString& t) { return t + QString::number(p + q + r + s); });
    auto got = collect(sum, [&] {
        a.send(1);
        b.send(2);
        c.send(3);
        d.send(4);
        e.send(QStringLiteral("="));
        a.send(10);
    });
    EXPECT_EQ(got, (std::vector<QString>{QStringLiteral("=10"), QStringLiteral("=19")}));

    // A new subscription remembers nothing from the previous one, so all five must send again, and
    // the only tuple comes with d.
    auto tuples = collect(combineLatestMany(a.publisher(), b.publisher(), c.publisher(), d.publisher(), e.publisher()), [&] {
        e.send(QStringLiteral("x"));
        a.send(1);
        b.send(1);
        c.send(1);
        d.send(1);
    });
    ASSERT_EQ(tuples.size(), 1u);
    EXPECT_EQ(tuples[0], std::make_tuple(1, 1, 1, 1, QStringLiteral("x")));
}
