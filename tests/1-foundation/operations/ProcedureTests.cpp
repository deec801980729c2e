/*
 * Checks asynchronous procedures, the queues that run them and the groups that chain them, by
 * making blocks that succeed, throw, hang or get cancelled and then reading the recorded error and
 * the order of events. A test wires up dependencies and observers first, then hands the procedures
 * to a queue and waits with a time limit before it looks at results. Blocks may run on other
 * threads, so what they record goes through atomics or a locked log. Work aimed at the main thread
 * runs only while the test itself processes main events.
 */
#include "mavrel/operations/AsyncProcedure.h"
#include "mavrel/operations/MainQueue.h"
#include "mavrel/operations/ProcedureQueue.h"
#include "mavrel/operations/Results.h"

#include <gtest/gtest.h>

#include "LogCapture.h"

#include <QThread>
#include <tolvane/Dispatch.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace mavrel::ops;

namespace {

// An upper limit, not a delay: a wait ends as soon as its condition holds, so only a failing test
// spends the whole 20 seconds.
constexpr int waitMs = 20000;

// A source whose output can be missing: built with nullopt it finishes with neither an output nor
// an error, the case that result handling has to tell apart from success and failure.
class IntProcedure : public OutputProcedure<int> {
public:
    explicit IntProcedure(std::optional<int> value) : value_(value) {}

protected:
    void execute() override
    {
        // The output is set before finish(), because whatever depends on this procedure may read
        // it as soon as it has finished.
        if (value_)
            setOutput(*value_);
        finish();
    }

private:
    std::optional<int> value_;
};

// Order of events, shared between threads.
struct EventLog {
    std::mutex m;
    std::vector<QString> events;
    void add(const QString& e)
    {
        std::lock_guard lock(m);
        events.push_back(e);
    }
    // Returns a copy made under the lock, so a caller can compare it while other threads go on
    // adding.
    std::vector<QString> all()
    {
        std::lock_guard lock(m);
        return events;
    }
};

} // namespace

TEST(Procedures, DependencyWaitsWhateverTheOutcomeAndObserversRunInOrder)
{
    ProcedureQueue queue;
    EventLog log;
    // The exception leaves the block and becomes the procedure's error, with what() as its
    // message.
    auto failing = std::make_shared<AsyncProcedure>(AsyncProcedure::VoidBlock([] { throw std::runtime_error("broken"); }));
    auto after = std::make_shared<AsyncProcedure>(AsyncProcedure::VoidBlock([&] { log.add("after runs"); }));
    after->addDependency(failing);
    failing->addWillExecuteObserver([&](Procedure&) { log.add("will execute"); });
    failing->addWillFinishObserver([&](Procedure&, const OptionalError& e) { log.add("will finish " + (e ? e->message : QString())); });
    failing->addDidFinishObserver([&](Procedure&, const OptionalError&) { log.add("did finish"); });
    // The dependent one is listed first on purpose: only the dependency can make it run second.
    queue.add({after, failing});
    ASSERT_TRUE(after->waitUntilFinished(waitMs));
    EXPECT_EQ(log.all(), (std::vector<QString>{"will execute", "will finish broken", "did finish", "after runs"}));
    EXPECT_EQ(failing->error(), ProcedureError::failed("broken"));
    EXPECT_FALSE(after->error());
}

TEST(Procedures, CancelledBeforeStartFinishesWithoutExecuting)
{
    // With a limit of one, the gate's block keeps the only slot taken, so the procedure behind it
    // is still waiting when it is cancelled.
    ProcedureQueue queue(1);
    std::atomic<bool> ran{false};
    auto gate = std::make_shared<AsyncProcedure>(false, [](AsyncProcedure&) {}); // never finishes on its own
    auto p = std::make_shared<AsyncProcedure>(AsyncProcedure::VoidBlock([&] { ran = true; }));
    queue.add({gate, p});
    p->cancel();
    // The gate still holds the slot here, so a cancelled procedure has to finish without waiting
    // for its turn.
    ASSERT_TRUE(p->waitUntilFinished(waitMs));
    EXPECT_EQ(p->error(), ProcedureError::cancelled());
    gate->cancel();
    // The flag is read only once the queue has drained, so a block that ran late would still be
    // noticed.
    ASSERT_TRUE(queue.waitUntilAllFinished(waitMs));
    EXPECT_FALSE(ran.load());
}

TEST(Procedures, CancelRunsHandlerThenDidCancelThenFinishesWithTheCancellationError)
{
    ProcedureQueue queue;
    EventLog log;
    auto p = std::make_shared<AsyncProcedure>(false, [&](AsyncProcedure&) { log.add("started"); });
    p->addDidCancelObserver([&](Procedure&, const OptionalError&) { log.add("did cancel"); });
    queue.add(p);
    // Waits for the block to begin, so that the cancellation meets a running procedure and not one
    // still queued.
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return log.all().size() == 1; }, std::chrono::seconds(20)));
    // An error unlike the default cancelled() shows that the one given to cancel() is kept.
    const ProcedureError custom = ProcedureError::failed("stop now");
    p->cancel(custom);
    ASSERT_TRUE(p->waitUntilFinished(waitMs));
    EXPECT_EQ(p->error(), custom);
    p->finish(); // a late finish from the block changes nothing
    EXPECT_EQ(p->error(), custom);
    EXPECT_EQ(log.all(), (std::vector<QString>{"started", "did cancel"}));
}

TEST(Procedures, WatchdogCancelsWithTimedOutErrorCarryingItsDelay)
{
    // The default interval is static and so shared with the other tests in this process; the old
    // value is kept to be put back.
    const double before = AsyncProcedure::defaultTimeoutInterval();
    AsyncProcedure::setDefaultTimeoutInterval(0.05);
    ProcedureQueue queue;
    // The block never calls finish(), so only the timeout can end this procedure.
    auto p = std::make_shared<AsyncProcedure>(true, [](AsyncProcedure&) {});
    queue.add(p);
    ASSERT_TRUE(p->waitUntilFinished(waitMs));
    AsyncProcedure::setDefaultTimeoutInterval(before);
    EXPECT_EQ(p->error(), ProcedureError::timedOut(0.05));
    EXPECT_EQ(AsyncProcedure::watchdogWarning(3.0),
              "Block not finished after 3.0 seconds. This is likely a mistake, check that this block calls .finish() on all code paths.");
}

TEST(Procedures, QueueRespectsItsConcurrencyLimit)
{
    ProcedureQueue queue(2);
    std::atomic<int> now{0}, peak{0};
    // One deadline for all blocks, 10 seconds ahead. If no two ever overlap, the blocks stop
    // waiting for a partner then, and the queue can still drain within waitMs, so the test fails
    // on a peak of 1 and not on a timeout.
    const auto pairedBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs / 2);
    std::vector<Procedure::Ptr> all;
    for (int i = 0; i < 8; ++i) {
        all.push_back(std::make_shared<AsyncProcedure>(AsyncProcedure::VoidBlock([&] {
            // The count includes this block, so the first one in sees 1.
            const int n = ++now;
            int p = peak.load();
            // Raises the peak without a lock. A failed exchange reloads p: with n = 2 and p = 1,
            // if another thread has just stored 2, p becomes 2 and the loop ends without lowering
            // anything.
            while (n > p && !peak.compare_exchange_weak(p, n)) {
            }
            // The first ones wait for a second to run beside them, however slowly its thread starts.
            while (peak.load() < 2 && std::chrono::steady_clock::now() < pairedBy)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Stays in its slot a little longer, so that a third block let in beyond the limit
            // would overlap and push the peak to 3.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --now;
        })));
    }
    queue.add(all);
    ASSERT_TRUE(queue.waitUntilAllFinished(waitMs));
    // Equality checks both sides: 1 would mean the queue never ran two at once, 3 that it broke
    // its limit.
    EXPECT_EQ(peak.load(), 2);
}

TEST(Procedures, ResultBlockRunsHandlerOnlyForASuccessValue)
{
    struct Case {
        std::optional<int> value;
        bool handlerThrows;
        bool expectCalled;
        bool expectError;
    };
    // A value of 7 reaches the handler; a missing value skips it without an error; a handler that
    // throws has been called and its exception becomes the result's error.
    const Case cases[] = {{7, false, true, false}, {std::nullopt, false, false, false}, {7, true, true, true}};
    for (const Case& c : cases) {
        ProcedureQueue queue(1);
        auto source = std::make_shared<IntProcedure>(c.value);
        // No case supplies -1, so seen becomes 7 only if the handler ran.
        int seen = -1;
        auto result = resultProcessingProcedure(source, [&](int v) {
            seen = v;
            if (c.handlerThrows)
                throw std::runtime_error("handler failed");
        });
        queue.add({source, result});
        ASSERT_TRUE(result->waitUntilFinished(waitMs));
        EXPECT_EQ(seen == 7, c.expectCalled);
        EXPECT_EQ(result->error().has_value(), c.expectError);
    }
}

// The first two procedures also hold an output of 1, so the kind shows which state wins. None of
// them is queued; their state is set by hand.
TEST(Procedures, ResultWrapperPrefersCancelledThenFailedThenValue)
{
    auto cancelled = std::make_shared<IntProcedure>(1);
    cancelled->setOutput(1);
    cancelled->cancel();
    EXPECT_EQ(ProcedureResultWrapper<int>(*cancelled).kind(), ProcedureResultWrapper<int>::Case::cancelled);

    auto failed = std::make_shared<IntProcedure>(1);
    failed->setOutput(1);
    failed->finish(ProcedureError::failed("x"));
    EXPECT_EQ(ProcedureResultWrapper<int>(*failed).kind(), ProcedureResultWrapper<int>::Case::failed);

    // Finished with no output and no error: the wrapper reports this as a failure with a message
    // of its own, whereas resultProcessingProcedure above passes over a missing value without an
    // error.
    auto empty = std::make_shared<IntProcedure>(std::nullopt);
    empty->finish();
    ProcedureResultWrapper<int> unknown(*empty);
    EXPECT_EQ(unknown.kind(), ProcedureResultWrapper<int>::Case::failed);
    EXPECT_EQ(unknown.error().message, "Unknown error");
}

TEST(Groups, SerialGroupRunsChildrenInOrderAndFinishesAfterThem)
{
    EventLog log;
    std::vector<Procedure::Ptr> steps;
    // The index is captured by value, since the loop variable is gone by the time the blocks run.
    for (int i = 0; i < 5; ++i)
        steps.push_back(std::make_shared<AsyncProcedure>(AsyncProcedure::VoidBlock([&log, i] { log.add(QString::number(i)); })));
    // The steps have no dependencies of their own here; their order comes from serial().
    auto group = GroupProcedure::serial(steps);
    ProcedureQueue queue;
    queue.add(group);
    ASSERT_TRUE(group->waitUntilFinished(waitMs));
    // Read as soon as the group has finished: a group that finished before its children could
    // leave entries missing.
    EXPECT_EQ(log.all(), (std::vector<QString>{"0", "1", "2", "3", "4"}));
    EXPECT_FALSE(group->error());
}

TEST(Groups, SerialGroupIsCancelledByAFailingChildAndSkipsTheRest)
{
    std::atomic<bool> thirdRan{false};
    // The first child succeeds and must not stop the group; the second throws, which has to keep
    // the third from running and give the group its error.
    auto group = GroupProcedure::serial({std::make_shared<AsyncProcedure>(AsyncProcedure::VoidBlock([] {})),
                                         std::make_shared<AsyncProcedure>(AsyncProcedure::VoidBlock([] { throw std::runtime_error("bad"); })),
                                         std::make_shared<AsyncProcedure>(AsyncProcedure::VoidBlock([&] { thirdRan = true; }))});
    ProcedureQueue queue;
    queue.add(group);
    ASSERT_TRUE(group->waitUntilFinished(waitMs));
    EXPECT_FALSE(thirdRan.load());
    EXPECT_EQ(group->error(), ProcedureError::failed("bad"));
}

TEST(Groups, CancellingAGroupCancelsRunningChildrenAndFinishesAfterThem)
{
    auto hanging = std::make_shared<AsyncProcedure>(false, [](AsyncProcedure&) {});
    auto group = std::make_shared<GroupProcedure>(std::vector<Procedure::Ptr>{hanging});
    ProcedureQueue queue;
    queue.add(group);
    // The child must be running before the group is cancelled, or the test would only cover a
    // child that never started.
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return hanging->isExecuting(); }, std::chrono::seconds(20)));
    group->cancel();
    ASSERT_TRUE(group->waitUntilFinished(waitMs));
    // Checked with no further wait, so the group cannot have finished ahead of its child.
    EXPECT_TRUE(hanging->isFinished());
    EXPECT_EQ(group->error(), ProcedureError::cancelled());
}

// With no child whose end could complete it, the group has to finish by itself.
TEST(Groups, EmptyGroupFinishesAtOnce)
{
    auto group = std::make_shared<GroupProcedure>();
    ProcedureQueue queue;
    queue.add(group);
    ASSERT_TRUE(group->waitUntilFinished(waitMs));
    EXPECT_FALSE(group->error());
}

TEST(Procedures, MainQueueHelpersAlwaysQueueOnTheMainThread)
{
    ProcedureQueue queue;
    QThread* mainThread = QThread::currentThread();
    // Needs no lock as long as both callbacks run on the main thread, which is also the thread
    // that reads it.
    std::vector<QString> seen;
    // The block and the finish observer run on the main thread, after the call that caused them returned.
    auto block = mainQueueBlockProcedure([&] { seen.push_back(QThread::currentThread() == mainThread ? "block on main" : "block elsewhere"); });
    addMainQueueFinishObserver<BlockProcedure>(block, [&](BlockProcedure&, const OptionalError& e) {
        seen.push_back(QThread::currentThread() == mainThread && !e ? "finished on main" : "finished wrongly");
    });
    queue.add(block);
    // The callbacks are queued on this very thread, so they run only while it processes its
    // events.
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return seen.size() == 2; }, std::chrono::milliseconds(waitMs)));
    EXPECT_EQ(seen, (std::vector<QString>{"block on main", "finished on main"}));

    // Finishing on the main thread itself still queues the observer's handler.
    auto direct = std::make_shared<IntProcedure>(1);
    bool told = false;
    addMainQueueFinishObserver<IntProcedure>(direct, [&](IntProcedure&, const OptionalError&) { told = true; });
    direct->finish();
    // No events have been processed since finish(), so a handler called directly would already
    // have set the flag.
    EXPECT_FALSE(told);
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return told; }, std::chrono::milliseconds(waitMs)));

    // A cancelled display procedure finishes at once; a running one finishes on the main thread.
    auto cancelled = displayErrorProcedure(ProcedureError::failed("x"));
    cancelled->cancel();
    // Holds without a queue and without processing events: the cancellation itself finishes the
    // procedure.
    EXPECT_TRUE(cancelled->isFinished());
    auto shown = displayErrorProcedure(ProcedureError::failed("x"));
    queue.add(shown);
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return shown->isFinished(); }, std::chrono::milliseconds(waitMs)));
    EXPECT_FALSE(shown->error());

    // The wrapper hands each case to its own handler only.
    auto value = std::make_shared<IntProcedure>(5);
    value->setOutput(5);
    value->finish();
    QStringList calls;
    ProcedureResultWrapper<int>(*value).handle([&](const ProcedureError&) { calls << "failed"; }, [&] { calls << "cancelled"; },
                                               [&](const int& v) { calls << QString::number(v); });
    auto stopped = std::make_shared<IntProcedure>(5);
    stopped->cancel();
    // The handlers left null include the one for cancellation, which is this procedure's case:
    // nothing is called, and the failure handler must not step in for it.
    ProcedureResultWrapper<int>(*stopped).handle([&](const ProcedureError&) { calls << "failed"; }, nullptr, nullptr);
    EXPECT_EQ(calls, QStringList{"5"});
}

TEST(Procedures, TheWatchdogWarnsOnlyForItsOwnDelay)
{
    // One capture spans all the cases, so its count adds up; that is why a running total is
    // compared below.
    kittest::ScopedLog log;
    const QString warning = "Block not finished after ";
    struct Case {
        ProcedureError error;
        int warnings;
    };
    // Only a timeout whose delay equals the default interval counts as the watchdog's own. One
    // second more is taken for somebody else's timeout, and a plain cancellation is no timeout, so
    // the total stays at 1 through all three cases.
    const Case cases[] = {{ProcedureError::timedOut(AsyncProcedure::defaultTimeoutInterval()), 1},
                          {ProcedureError::timedOut(AsyncProcedure::defaultTimeoutInterval() + 1), 0},
                          {ProcedureError::cancelled(), 0}};
    int expected = 0;
    for (const Case& c : cases) {
        auto p = std::make_shared<AsyncProcedure>(false, [](AsyncProcedure&) {});
        ProcedureQueue queue;
        queue.add(p);
        // Hands over the error directly in place of waiting for a real timeout, so no case has to
        // sit through the default interval.
        p->cancel(c.error);
        ASSERT_TRUE(p->waitUntilFinished(waitMs));
        EXPECT_EQ(p->error(), c.error);
        expected += c.warnings;
        // Compared right after the procedure has finished, so the warning has to be logged before
        // that.
        EXPECT_EQ(log.capture->count(warning), expected);
    }
}
