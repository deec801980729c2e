// A launch around a quit or a close is never lost. From the moment a quit begins, the running instance takes no
// hand-off, and the new launch waits for it to go and then starts itself; with the menu-bar monitor on, a launch
// while the window is about to be put away brings it back. The instances are the program's own, over one socket in
// a temporary folder; the later one claims the place from a thread, as a second process would, and each step waits
// for an event (the request taken, the command run, the loop's end, the socket gone), never for a time.
#include "QuitProgram.h"

#include "mavrel/kit/Product.h"
#include "mavrel/shell/MenuBar.h"
#include "tolvane/Dispatch.h"

#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <utility>

using namespace mavrel::shell;
using namespace std::chrono_literals;

namespace {

enum class Moment { beforeTheQuit, rightAfterTheKey, whileTheWindowCloses, afterTheLoopEnded, afterTheSocketWent };

using Start = SingleInstance::Start;

// A later launch, as its own process makes it: it waits for an instance that does not answer as long as that one
// lives.
std::future<Start> laterLaunch(SingleInstance& launch)
{
    return std::async(std::launch::async, [&launch] { return launch.claim(10min); });
}

bool ready(const std::future<Start>& launch) { return launch.wait_for(0s) == std::future_status::ready; }

// The running instance has dealt with the launch's request: answered it (the launch ends) or holds it.
bool dealtWith(const std::future<Start>& launch, const int& held) { return held > 0 || ready(launch); }

} // namespace

TEST(LaterLaunch, ALaunchAtEachMomentOfAQuitIsHandedOverOrStartsItselfNeverLost)
{
    const struct {
        const char* moment;
        Moment when;
        bool quitByKey; // else by the status item's Quit
        bool handedOver;
    } rows[] = {
        {"before the quit: the window reopens", Moment::beforeTheQuit, true, true},
        {"right after Ctrl+Q, before the quit runs", Moment::rightAfterTheKey, true, false},
        {"while the quit closes the window", Moment::whileTheWindowCloses, true, false},
        // What the end of the program still runs may turn the event loop: the request is read then.
        {"after the status item's Quit ended the loop", Moment::afterTheLoopEnded, false, false},
        {"after the socket went", Moment::afterTheSocketWent, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.moment);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sock"));
        quittest::Program program;
        ASSERT_TRUE(program.active);
        auto first = std::make_unique<SingleInstance>(path);
        ASSERT_EQ(first->claim(), Start::instance);
        ASSERT_TRUE(first->listen());
        program.coordinator->followLaterLaunches(*first);
        int reopened = 0, held = 0;
        QObject::connect(first.get(), &SingleInstance::reopenRequested, [&] { ++reopened; });
        QObject::connect(first.get(), &SingleInstance::handOffHeld, [&] { ++held; });

        SingleInstance second(path);
        std::future<Start> launch;
        QObject closes;
        if (row.when == Moment::whileTheWindowCloses) {
            struct OnClose : QObject {
                std::function<void()> run;
                bool eventFilter(QObject*, QEvent* e) override
                {
                    if (e->type() == QEvent::Close && run)
                        std::exchange(run, {})();
                    return false;
                }
            };
            auto* filter = new OnClose;
            filter->setParent(&closes);
            filter->run = [&] { launch = laterLaunch(second); };
            program.window()->installEventFilter(filter);
        }
        const bool quit = quittest::eventLoopEndsByQuit([&] {
            if (row.when == Moment::beforeTheQuit) {
                launch = laterLaunch(second);
                tolvane::processMainEventsUntil([&] { return dealtWith(launch, held); }, 60s);
            }
            if (row.quitByKey) {
                QWidget* keyboard = quittest::keyboardIn(program.window());
                ASSERT_TRUE(keyboard);
                QTest::keyClick(keyboard, Qt::Key_Q, Qt::ControlModifier);
            } else {
                QAction* item = nullptr;
                for (QAction* a : program.coordinator->statusItem()->menu()->actions())
                    if (a->text() == QLatin1String("Quit Mavrel"))
                        item = a;
                ASSERT_TRUE(item);
                item->trigger();
            }
            if (row.when == Moment::rightAfterTheKey) {
                launch = laterLaunch(second);
                tolvane::processMainEventsUntil([&] { return dealtWith(launch, held); }, 60s);
            }
        });
        EXPECT_TRUE(quit);
        if (row.when == Moment::afterTheLoopEnded) {
            launch = laterLaunch(second);
            tolvane::processMainEventsUntil([&] { return dealtWith(launch, held); }, 60s);
        }
        // Lost: taken over by an instance that ends. A launch that was not taken over waits until it has gone.
        std::optional<Start> answer;
        if (launch.valid() && ready(launch))
            answer = launch.get();
        if (!row.handedOver) {
            EXPECT_NE(answer, std::optional<Start>(Start::handedOff)) << "taken over by an instance that ends";
        }
        first.reset();
        if (row.when == Moment::afterTheSocketWent)
            launch = laterLaunch(second);
        if (!answer) {
            ASSERT_TRUE(launch.valid());
            answer = launch.get();
        }
        EXPECT_EQ(answer, std::optional<Start>(row.handedOver ? Start::handedOff : Start::instance));
        EXPECT_EQ(reopened, row.handedOver ? 1 : 0);
        if (row.handedOver)
            continue;
        // The launch starts itself: it holds the place, and the one after it is handed to it.
        ASSERT_TRUE(second.listen());
        int reopenedSecond = 0;
        QObject::connect(&second, &SingleInstance::reopenRequested, [&] { ++reopenedSecond; });
        SingleInstance third(path);
        auto thirdLaunch = laterLaunch(third);
        tolvane::processMainEventsUntil([&] { return reopenedSecond > 0 && ready(thirdLaunch); }, 60s);
        EXPECT_EQ(thirdLaunch.get(), Start::handedOff);
    }
}

namespace {

// The main window's About window, when it is on screen.
QWidget* aboutWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->findChild<mavrel::kit::AboutView*>())
            return top;
    return nullptr;
}

} // namespace

// With the menu-bar monitor on, Quit and Close put the window away and the program stays: a launch at each moment
// around them is handed to the instance, and one made while the command waits to run brings the window back.
TEST(LaterLaunch, WithTheMonitorOnALaunchAroundACloseIsHandedOverAndTheWindowEndsAsTheLastStepLeftIt)
{
    enum class When { beforeTheCommand, whileTheCommandWaits, afterTheWindowWent, afterTheUserMinimisedIt };
    const struct {
        const char* moment;
        When when;
        const char* command; // the main menu's item
        bool shown; // the window at the end
    } rows[] = {
        {"before Quit: the window goes after it", When::beforeTheCommand, "Quit ", false},
        {"while Quit waits to run", When::whileTheCommandWaits, "Quit ", true},
        {"while Close waits to run", When::whileTheCommandWaits, "Close", true},
        {"after Quit put the window away", When::afterTheWindowWent, "Quit ", true},
        {"after Close put the window away", When::afterTheWindowWent, "Close", true},
        {"after the user minimised the window", When::afterTheUserMinimisedIt, nullptr, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.moment);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sock"));
        quittest::Program program(true);
        ASSERT_TRUE(program.active);
        MainWindow* window = program.window();
        SingleInstance first(path);
        ASSERT_EQ(first.claim(), Start::instance);
        ASSERT_TRUE(first.listen());
        program.coordinator->followLaterLaunches(first);
        int reopened = 0;
        QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });
        SingleInstance later(path);
        std::future<Start> launch;
        auto launchNow = [&] {
            launch = laterLaunch(later);
            tolvane::processMainEventsUntil([&] { return ready(launch); }, 60s);
        };
        if (row.when == When::beforeTheCommand)
            launchNow();
        if (row.when == When::whileTheCommandWaits)
            program.beforeCommand = launchNow;
        if (row.command) {
            QAction* item = program.menuAction(QLatin1String(row.command));
            ASSERT_TRUE(item);
            item->trigger();
            tolvane::processMainEventsUntil([&] { return program.commandsRun == 1; }, 60s);
            ASSERT_EQ(program.commandsRun, 1);
        }
        if (row.when == When::afterTheWindowWent) {
            EXPECT_FALSE(window->isVisible());
            launchNow();
        }
        if (row.when == When::afterTheUserMinimisedIt) {
            window->showMinimized();
            tolvane::processMainEventsUntil([&] { return window->isMinimized(); }, 60s);
            ASSERT_TRUE(window->isMinimized());
            launchNow();
        }
        ASSERT_TRUE(launch.valid());
        EXPECT_EQ(launch.get(), Start::handedOff);
        EXPECT_EQ(reopened, 1);
        EXPECT_FALSE(later.isInstance());
        // What the reopening queued has run.
        tolvane::processMainEventsUntil([&] { return window->isVisible() == row.shown && !window->isMinimized(); }, 60s);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->isVisible(), row.shown);
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(program.coordinator->isFullAppActive(), row.shown);
    }
}

// A setting changed in the moment between choosing Quit or Close and the command's running does not change what was
// chosen: a quit stays a quit, putting the window away stays that.
TEST(LaterLaunch, WhatWasChosenStaysWhenTheMonitorSettingChangesBeforeItRuns)
{
    for (const bool monitorWhenChosen : {false, true}) {
        SCOPED_TRACE(monitorWhenChosen ? "chosen with the monitor on, turned off" : "chosen with the monitor off, turned on");
        quittest::Program program(monitorWhenChosen);
        ASSERT_TRUE(program.active);
        program.beforeCommand = [&] { program.settings.store.setValue(SettingsKeys::enableMonitor(), !monitorWhenChosen); };
        bool quit = false;
        if (monitorWhenChosen) {
            QAction* item = program.menuAction(QStringLiteral("Quit "));
            ASSERT_TRUE(item);
            item->trigger();
            tolvane::processMainEventsUntil([&] { return program.commandsRun == 1; }, 60s);
            quit = program.coordinator->isQuitting();
        } else {
            quit = quittest::eventLoopEndsByQuit([&] { program.menuAction(QStringLiteral("Quit "))->trigger(); });
        }
        EXPECT_EQ(program.commandsRun, 1);
        EXPECT_EQ(quit, !monitorWhenChosen);
        if (monitorWhenChosen) {
            EXPECT_FALSE(program.window()->isVisible());
        }
    }
}

// The About window the main window opened goes with it when Quit puts it away with the monitor on.
TEST(LaterLaunch, TheAboutWindowGoesWithTheMainWindow)
{
    for (const char* command : {"Quit ", "Close"}) {
        SCOPED_TRACE(command);
        quittest::Program program(true);
        ASSERT_TRUE(program.active);
        QAction* about = program.menuAction(QStringLiteral("About"));
        ASSERT_TRUE(about);
        about->trigger();
        tolvane::processMainEventsUntil([] { return aboutWindow() != nullptr; }, 60s);
        ASSERT_TRUE(aboutWindow());
        program.menuAction(QLatin1String(command))->trigger();
        tolvane::processMainEventsUntil([&] { return program.commandsRun == 1; }, 60s);
        EXPECT_FALSE(program.window()->isVisible());
        EXPECT_EQ(aboutWindow(), nullptr) << "the About window stayed on screen";
    }
}
