// What the operations keep for the whole process ends with the application object: the timeouts' thread is stopped
// with its checks dropped, and no procedure starts once the application has gone.
#include "mavrel/operations/ProcedureQueue.h"

#include "ApplicationGone.h"
#include "ChildTest.h"

#include <gtest/gtest.h>

#include <tolvane/Dispatch.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace mavrel::ops;

namespace {

// Looks, as exit destroys the statics (the application object is gone by then), at what is still alive.
struct AfterTheApplication {
    ~AfterTheApplication()
    {
        // The label's tail names the thread: "org.tolvane.Procedure.timeouts".
        std::printf(mavreltest::threadGoneWithin("cedure.timeouts", std::chrono::seconds(3)) ? "the timeouts' thread had ended\n"
                                                                                             : "the timeouts' thread outlived the application\n");
        ProcedureQueue late;
        auto step = BlockProcedure::make([](BlockProcedure& self) { self.finish(); });
        late.add(step);
        std::printf(step->isExecuting() || step->isFinished() ? "a procedure started after the application's end\n"
                                                              : "no procedure started after the application's end\n");
        std::fflush(stdout);
    }
};

} // namespace

// A program that returns from main while a procedure's timeout is still two minutes ahead.
TEST(ProcessEnd, TheTimeoutsThreadEndsWithTheApplicationAndNoProcedureStartsAfterIt)
{
    if (!mavreltest::inChildTest()) {
        const auto outcome = mavreltest::runTestInChild(false);
        EXPECT_EQ(outcome.signal, 0) << outcome.output;
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        EXPECT_NE(outcome.output.find("the timeouts' thread had ended"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("no procedure started after the application's end"), std::string::npos) << outcome.output;
        return;
    }
    static AfterTheApplication check;
    ProcedureQueue queue;
    auto step = BlockProcedure::make([](BlockProcedure& self) { self.finish(); });
    step->addTimeout(120);
    queue.add(step);
    ASSERT_TRUE(step->waitUntilFinished(20000));
    ASSERT_FALSE(mavreltest::threadGoneWithin("cedure.timeouts", std::chrono::milliseconds(0))) << "no timeout was set";
}
