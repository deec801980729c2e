// No execution step outlives what it may use: a queue that goes waits for the steps it started, and one still
// running when the application object goes (its queue went on the step's own thread) is waited for then.
#include "mavrel/operations/ProcedureQueue.h"

#include "ApplicationGone.h"
#include "ChildTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <tolvane/Dispatch.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

using namespace mavrel::ops;

namespace {

// A step that runs until it is cancelled, then goes on until its queue's end has returned (at most a second), as a
// walk goes on before it sees the flag: it tells whether it was still running once its queue had gone.
Procedure::Ptr stepEndingAfterItsCancel(std::atomic<int>& started, std::atomic<int>& returned, std::atomic<int>& ranPast,
                                        const std::atomic<bool>& queueGone)
{
    return BlockProcedure::make([&](BlockProcedure& self) {
        ++started;
        for (int waited = 0; waited < 5000 && !self.isCancelled(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int waited = 0; waited < 1000 && !queueGone; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (queueGone)
            ++ranPast;
        ++returned;
        self.finish();
    });
}

} // namespace

// A serial queue and one without a limit: when the queue goes, every step it started has returned.
TEST(QueueLifetime, AQueueThatGoesWaitsUntilEveryStepItStartedHasReturned)
{
    for (const int limit : {1, 0}) {
        std::atomic<int> started{0}, returned{0}, ranPast{0};
        std::atomic<bool> queueGone{false};
        auto queue = std::make_unique<ProcedureQueue>(limit);
        for (int i = 0; i < 3; ++i)
            queue->add(stepEndingAfterItsCancel(started, returned, ranPast, queueGone));
        const int running = limit == 1 ? 1 : 3;
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return started.load() == running; }, std::chrono::seconds(20))) << limit;
        queue.reset();
        queueGone = true;
        EXPECT_EQ(returned.load(), running) << "a step still ran after its queue went, limit " << limit;
        // A step left running: let it end before what it uses goes.
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return returned.load() == running; }, std::chrono::seconds(20))) << limit;
        EXPECT_EQ(ranPast.load(), 0) << "steps running after their queue went, limit " << limit;
        // The ones not started never start.
        EXPECT_EQ(started.load(), running) << limit;
    }
}

// A step whose queue goes on the step's own thread (the step held the last of its owner) ends as it would: the
// queue does not wait for the thread it is taken apart on.
TEST(QueueLifetime, AQueueThatGoesOnItsOwnStepsThreadDoesNotWaitForIt)
{
    auto holder = std::make_shared<std::unique_ptr<ProcedureQueue>>(std::make_unique<ProcedureQueue>());
    std::atomic<bool> gone{false};
    (*holder)->add(BlockProcedure::make([holder, &gone](BlockProcedure& self) {
        holder->reset();
        gone = true;
        self.finish();
    }));
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return gone.load(); }, std::chrono::seconds(20)));
}

// A program whose queue went on the step's own thread, and which then returns from main while the step still runs:
// the step ends before the application object has gone.
TEST(QueueLifetime, AStepStillRunningWhenTheApplicationGoesIsWaitedForThen)
{
    if (!mavreltest::inChildTest()) {
        const auto outcome = mavreltest::runTestInChild(false);
        EXPECT_EQ(outcome.signal, 0) << outcome.output;
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        EXPECT_NE(outcome.output.find("the step ended with the application there"), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find("the step ran past the application"), std::string::npos) << outcome.output;
        return;
    }
    static auto* holder = new std::unique_ptr<ProcedureQueue>(std::make_unique<ProcedureQueue>());
    static std::atomic<bool> begun{false};
    (*holder)->add(BlockProcedure::make([](BlockProcedure& self) {
        holder->reset();
        begun = true;
        const bool gone = mavreltest::applicationGoneWithin(std::chrono::seconds(1));
        std::printf(gone ? "the step ran past the application\n" : "the step ended with the application there\n");
        std::fflush(stdout);
        self.finish();
    }));
    ASSERT_TRUE(tolvane::processMainEventsUntil([] { return begun.load(); }, std::chrono::seconds(20)));
}
