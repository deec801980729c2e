// A signal ends the event loop as a quit does; the next one is caught like the first, or ends the process at once
// where the program asked for that (a daemon whose stop hangs). In a child process, which a signal not caught ends.
#include "ChildTest.h"

#include <gtest/gtest.h>

#include <tolvane/QuitOnSignals.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

constexpr const char* modeVariable = "MAVREL_QUIT_ON_SIGNALS_NEXT_AT_ONCE";

// The event loop run until it quits, at most 20 s; what ended it.
const char* loopEnd()
{
    QTimer watchdog;
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(20000);
    const int code = QCoreApplication::exec();
    return timedOut ? "no quit" : code == 0 ? "quit" : "another end";
}

} // namespace

TEST(QuitOnSignals, TheFirstSignalQuitsTheLoopAndTheNextIsCaughtOrEndsTheProcessAsAsked)
{
    if (!mavreltest::inChildTest()) {
        for (const bool nextAtOnce : {false, true}) {
            SCOPED_TRACE(nextAtOnce ? "the next ends the process" : "the next is caught");
            ::setenv(modeVariable, nextAtOnce ? "1" : "0", 1);
            const auto outcome = mavreltest::runTestInChild(false);
            ::unsetenv(modeVariable);
            EXPECT_NE(outcome.output.find("first: quit"), std::string::npos) << outcome.output;
            if (nextAtOnce) {
                EXPECT_EQ(outcome.signal, SIGTERM) << outcome.output;
                EXPECT_EQ(outcome.output.find("second:"), std::string::npos) << outcome.output;
            } else {
                EXPECT_EQ(outcome.signal, 0) << outcome.output;
                EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
                EXPECT_NE(outcome.output.find("second: quit"), std::string::npos) << outcome.output;
            }
        }
        return;
    }
    const bool nextAtOnce = std::getenv(modeVariable) && std::getenv(modeVariable)[0] == '1';
    tolvane::QuitOnSignals quitting({{SIGTERM, SIGINT}, QStringLiteral("quitting"), nextAtOnce});
    ASSERT_TRUE(quitting.installed());
    // A second watcher in the same process installs nothing.
    EXPECT_FALSE(tolvane::QuitOnSignals({{SIGTERM}, QStringLiteral("again")}).installed());
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    std::printf("first: %s\n", loopEnd());
    std::fflush(stdout);
    ::kill(::getpid(), SIGTERM);
    std::printf("second: %s\n", loopEnd());
    std::fflush(stdout);
}
