// A quit while a still frame is being drawn: the still frames' worker ends before the application object has gone.
#include "ChildTest.h"

#include "mavrel/visuals/StillFrame.h"
#include "mavrel/visuals/VisualizationViewController.h"

#include <tolvane/Dispatch.h>

#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace mavrel::visuals;
using mavrel::GLRendererKind;

namespace {
constexpr const char* quitAfterVariable = "MAVREL_QUIT_AFTER_MS";
constexpr int drawnAfterTheApplication = 86;
}

// As a program that shows a backdrop without a GL device and returns from main 0 to 40 ms after its still frame
// began to be drawn, 30 times: no run ends by a signal, and no frame is still drawn once the application has gone.
TEST(StillFrameQuit, AQuitWhileAStillFrameIsDrawnWaitsForItBeforeTheApplicationGoes)
{
    if (!mavreltest::inChildTest()) {
        constexpr int runs = 30;
        int signalled = 0, late = 0;
        std::string last;
        for (int run = 0; run < runs; ++run) {
            const std::string after = std::to_string(run * 40 / (runs - 1));
            ::setenv(quitAfterVariable, after.c_str(), 1);
            const auto outcome = mavreltest::runTestInChild(false);
            if (outcome.signal != 0) {
                ++signalled;
                last = "quit after " + after + " ms: " + ::strsignal(outcome.signal) + "\n" + outcome.output;
            } else if (outcome.exitCode == drawnAfterTheApplication) {
                ++late;
                last = "quit after " + after + " ms\n" + outcome.output;
            } else {
                EXPECT_EQ(outcome.exitCode, 0) << "quit after " << after << " ms\n" << outcome.output;
            }
        }
        ::unsetenv(quitAfterVariable);
        EXPECT_EQ(signalled, 0) << signalled << " of " << runs << " runs ended by a signal; the last:\n" << last;
        EXPECT_EQ(late, 0) << late << " of " << runs << " runs drew after the application had gone; the last:\n" << last;
        return;
    }
    static std::atomic<bool> begun{false};
    VisualizationViewController::Options options{{}, {}, [] { return std::optional<GLRendererKind>(GLRendererKind::software); },
                                                 std::chrono::milliseconds(3000), std::chrono::milliseconds(1)};
    options.drawStill = [](QSize size, double scale, const std::vector<QColor>& colors, PrismStyle style, const std::optional<StillBlocks>& blocks) {
        begun = true;
        QImage frame = renderStillBackdrop(size, scale, colors, style, blocks);
        if (!QCoreApplication::instance()) {
            std::fprintf(stderr, "a still frame was drawn after the application had gone\n");
            std::_Exit(drawnAfterTheApplication);
        }
        return frame;
    };
    VisualizationViewController host(nullptr, options);
    host.resize(900, 600);
    host.setVisualization(Visualization::blocks);
    host.show();
    ASSERT_TRUE(tolvane::processMainEventsUntil([] { return begun.load(); }, std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(std::getenv(quitAfterVariable))));
    // The backdrop goes here, then the application object as main returns.
}
