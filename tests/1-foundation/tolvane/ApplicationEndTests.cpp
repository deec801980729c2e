// Workers that serve the whole process are stopped when the application object goes, before exit destroys the
// statics their work may use; a stopped queue runs nothing more on its thread.
#include "ApplicationGone.h"
#include "ChildTest.h"

#include <gtest/gtest.h>

#include <tolvane/Dispatch.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

TEST(SerialQueueStop, WhatWasDueRunsWhatWasDelayedIsDroppedAndNothingMoreRunsOnItsThread)
{
    tolvane::SerialQueue queue("test.stop");
    std::mutex m;
    std::vector<int> ran;
    const auto record = [&](int n) {
        return [&, n] {
            std::lock_guard lock(m);
            ran.push_back(n);
        };
    };
    queue.async(record(1));
    queue.asyncAfter(60, record(99));
    queue.async(record(2));
    queue.stop();
    EXPECT_FALSE(queue.hasWorker());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    queue.async(record(3));
    queue.asyncAfter(0.001, record(4));
    EXPECT_FALSE(queue.hasWorker());
    // A sync after the stop is not left waiting: it runs on the caller's thread.
    std::thread::id where;
    queue.sync([&] { where = std::this_thread::get_id(); });
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// The blocks a cancel drops let go of what they hold before it waits for the block under way, and none of them runs.
TEST(SerialQueueStop, ACancelDropsWhatHasNotBegunAndWaitsForTheBlockUnderWay)
{
    tolvane::SerialQueue queue("test.cancel");
    std::atomic<bool> underWay{false}, sawThemGo{false}, ended{false};
    std::atomic<int> ran{0};
    // Gone with the last closure that holds it.
    std::atomic<bool> letGo{false};
    auto held = std::shared_ptr<int>(new int(0), [&letGo](int* p) {
        delete p;
        letGo = true;
    });
    queue.async([&] {
        underWay = true;
        // Ends once the blocks behind it were let go of; were they kept to run, a while later, and it says so.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!letGo && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawThemGo = letGo.load();
        ended = true;
    });
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return underWay.load(); }, std::chrono::seconds(20)));
    queue.async([&ran, held] { ++ran; });
    queue.asyncAfter(0.001, [&ran, held] { ++ran; });
    queue.asyncAfter(60, [&ran, held] { ++ran; });
    held.reset();
    queue.cancel();
    EXPECT_TRUE(ended) << "the block under way was not waited for";
    EXPECT_TRUE(sawThemGo) << "the blocks not begun were kept while the one under way ran";
    EXPECT_FALSE(queue.hasWorker());
    queue.async([&ran] { ++ran; });
    EXPECT_EQ(ran.load(), 0);
}

namespace {

// Told when exit destroys it, as the statics a worker's blocks use are.
struct ExitWitness {
    ~ExitWitness()
    {
        std::printf("exit destroys the statics\n");
        std::fflush(stdout);
    }
};

} // namespace

namespace {
constexpr const char* processQueueVariable = "MAVREL_PROCESS_QUEUE";
}

// A program that returns from main while a queue of the whole process draws: the routines run as the application
// object goes, the last added first, the block under way ends then, the block waiting behind it never runs, and exit
// comes after. Both ways to have such a queue: one made for the process, and one of the program's own stopped then.
TEST(ApplicationEnd, RoutinesRunAsTheApplicationGoesLastAddedFirstBeforeExit)
{
    if (!mavreltest::inChildTest()) {
        for (const char* queue : {"made for the process", "stopped at the end"}) {
            SCOPED_TRACE(queue);
            ::setenv(processQueueVariable, queue, 1);
            const auto outcome = mavreltest::runTestInChild(false);
            EXPECT_EQ(outcome.signal, 0) << outcome.output;
            EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
            const std::string& out = outcome.output;
            const auto second = out.find("second routine, application there");
            const auto first = out.find("first routine, application there");
            const auto block = out.find("the block ended with the application there");
            const auto exit = out.find("exit destroys the statics");
            ASSERT_NE(second, std::string::npos) << out;
            ASSERT_NE(first, std::string::npos) << out;
            ASSERT_NE(block, std::string::npos) << out;
            ASSERT_NE(exit, std::string::npos) << out;
            EXPECT_LT(second, first) << out;
            EXPECT_LT(block, exit) << out;
            EXPECT_LT(first, exit) << out;
            EXPECT_EQ(out.find("ran after the stop"), std::string::npos) << out;
        }
        ::unsetenv(processQueueVariable);
        return;
    }
    static ExitWitness witness;
    const auto say = [](const char* what) {
        return [what] {
            std::printf("%s routine, application %s\n", what, QCoreApplication::instance() ? "there" : "gone");
            std::fflush(stdout);
        };
    };
    tolvane::atApplicationEnd(say("first"));
    tolvane::atApplicationEnd(say("second"));
    static auto* queue = [] {
        if (std::string_view(std::getenv(processQueueVariable)) == "made for the process")
            return tolvane::SerialQueue::makeForTheProcess("test.process");
        auto* own = new tolvane::SerialQueue("test.process");
        own->stopAtApplicationEnd();
        return own;
    }();
    // Added after the queue's own, so run before it: the application's end has begun, the queue not yet stopped.
    static std::atomic<bool> ending{false};
    tolvane::atApplicationEnd([] { ending = true; });
    static std::atomic<bool> begun{false};
    queue->async([] {
        begun = true;
        // The block under way when the end comes: the due block behind it is still waiting then, whatever the speed.
        for (int i = 0; i < 20000 && !ending.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool gone = mavreltest::applicationGoneWithin(std::chrono::seconds(1));
        std::printf(gone ? "the block ran past the application\n" : "the block ended with the application there\n");
        std::fflush(stdout);
    });
    // Asked for and not begun when the quit comes: it never runs.
    queue->async([] {
        std::printf("a due block ran after the stop\n");
        std::fflush(stdout);
    });
    queue->asyncAfter(30, [] { std::printf("a delayed block ran after the stop\n"); });
    ASSERT_TRUE(tolvane::processMainEventsUntil([] { return begun.load(); }, std::chrono::seconds(20)));
}
