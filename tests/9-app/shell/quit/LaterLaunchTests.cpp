// A launch right after a quit is never lost: from the moment a quit begins, the running instance takes no hand-off,
// and the new launch waits for it to go and then starts itself. The two instances are the program's own, over one
// socket in a temporary folder; the second hands off from a thread, as a second process would, and each step waits
// for an event (the request taken, the loop's end, the socket gone), never for a time.
#include "QuitProgram.h"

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

// A later launch: true when the running instance took it over. It waits for an instance that does not answer as
// long as that one lives.
std::future<bool> laterLaunch(const QString& path)
{
    return std::async(std::launch::async, [path] { return SingleInstance(path).handOff(10min); });
}

bool ready(const std::future<bool>& launch) { return launch.wait_for(0s) == std::future_status::ready; }

// The running instance has dealt with the launch's request: answered it (the launch ends) or holds it.
bool dealtWith(const std::future<bool>& launch, const int& held) { return held > 0 || ready(launch); }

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
        ASSERT_TRUE(first->listen());
        program.coordinator->followLaterLaunches(*first);
        int reopened = 0, held = 0;
        QObject::connect(first.get(), &SingleInstance::reopenRequested, [&] { ++reopened; });
        QObject::connect(first.get(), &SingleInstance::handOffHeld, [&] { ++held; });

        std::future<bool> launch;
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
            filter->run = [&] { launch = laterLaunch(path); };
            program.window()->installEventFilter(filter);
        }
        const bool quit = quittest::eventLoopEndsByQuit([&] {
            if (row.when == Moment::beforeTheQuit) {
                launch = laterLaunch(path);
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
                launch = laterLaunch(path);
                tolvane::processMainEventsUntil([&] { return dealtWith(launch, held); }, 60s);
            }
        });
        EXPECT_TRUE(quit);
        if (row.when == Moment::afterTheLoopEnded) {
            launch = laterLaunch(path);
            tolvane::processMainEventsUntil([&] { return dealtWith(launch, held); }, 60s);
        }
        // Lost: taken over by an instance that ends. A launch that was not taken over waits until it has gone.
        std::optional<bool> answer;
        if (launch.valid() && ready(launch))
            answer = launch.get();
        if (!row.handedOver) {
            EXPECT_NE(answer, std::optional<bool>(true)) << "taken over by an instance that ends";
        }
        first.reset();
        if (row.when == Moment::afterTheSocketWent)
            launch = laterLaunch(path);
        if (!answer) {
            ASSERT_TRUE(launch.valid());
            answer = launch.get();
        }
        EXPECT_EQ(answer, std::optional<bool>(row.handedOver));
        EXPECT_EQ(reopened, row.handedOver ? 1 : 0);
        if (row.handedOver)
            continue;
        // The launch starts itself: it takes the place, and the one after it is handed to it.
        SingleInstance second(path);
        ASSERT_TRUE(second.listen());
        int reopenedSecond = 0;
        QObject::connect(&second, &SingleInstance::reopenRequested, [&] { ++reopenedSecond; });
        auto third = laterLaunch(path);
        tolvane::processMainEventsUntil([&] { return reopenedSecond > 0 && ready(third); }, 60s);
        EXPECT_TRUE(third.get());
    }
}
