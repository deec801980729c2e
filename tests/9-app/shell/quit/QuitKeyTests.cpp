// A quit is never refused, and a sheet ends without undefined behaviour: Ctrl+Q pressed where the keyboard is in each
// sheet of the first launch and in the report's save dialog ends the event loop with the sheet or dialog closed, and
// each sheet closed by its own buttons goes cleanly (the sanitizer run builds these too). The sheets come up the way
// the program puts them up: over the window, when the settings and the background service's state ask for them.
#include "QuitProgram.h"

#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/screens/Onboarding.h"
#include "tolvane/Dispatch.h"

#include <QDialog>
#include <QFileDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

using namespace mavrel::shell;
using mavrel::daemonclient::DaemonManager;
using mavrel::daemonclient::FixtureServiceBackend;
using mavrel::daemonclient::ServiceState;
using namespace std::chrono_literals;

namespace {

enum class Held { firstLaunchSteps, serviceSheet, reportSaveDialog };

// The daemon manager of a machine whose service is `state`, its status read.
std::shared_ptr<DaemonManager> serviceIn(ServiceState state)
{
    auto backend = std::make_shared<FixtureServiceBackend>(state);
    auto manager = std::make_shared<DaemonManager>(std::nullopt, backend, [backend] { return backend->current() == ServiceState::enabled; });
    bool read = false;
    manager->updateStatus([&] { read = true; });
    tolvane::processMainEventsUntil([&] { return read; }, 60s);
    return manager;
}

// Puts `held` up over the program's window, the way the program does: the first launch's steps while the settings
// have not settled them, the service's sheet when the service is not installed. The save dialog comes later, from
// the Help menu, in an event loop of its own: none is returned for it.
QPointer<QDialog> putUp(quittest::Program& program, Held held, std::shared_ptr<DaemonManager>& service)
{
    switch (held) {
    case Held::firstLaunchSteps:
        program.settings.store.setValue(SettingsKeys::newsletterSetupCompleted(), false);
        service = serviceIn(ServiceState::enabled);
        program.coordinator->main().start(service);
        return program.coordinator->main().onboardingSheet();
    case Held::serviceSheet:
        program.settings.store.setValue(SettingsKeys::newsletterSetupCompleted(), true);
        service = serviceIn(ServiceState::notFound);
        program.coordinator->main().start(service);
        // Asked for once the status has settled.
        tolvane::processMainEventsUntil([&] { return program.coordinator->main().onboardingSheet() != nullptr; }, 60s);
        return program.coordinator->main().onboardingSheet();
    case Held::reportSaveDialog:
        program.menuAction(QStringLiteral("Export System Report"))->trigger();
        return nullptr;
    }
    return nullptr;
}

// Runs `then` on the next turn once a window that `is` tells holds the keyboard, in whatever event loop runs then.
class WhenItHoldsTheKeyboard : public QObject {
public:
    WhenItHoldsTheKeyboard(std::function<bool(QWidget*)> is, std::function<void(QWidget*)> then) : is_(std::move(is)), then_(std::move(then))
    {
        qApp->installEventFilter(this);
    }
    // For a window that has the keyboard already: no focus change is to come.
    void lookNow()
    {
        if (QWidget* keyboard = QApplication::focusWidget())
            seen(keyboard);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            seen(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void seen(QWidget* widget)
    {
        if (!then_ || !is_(widget->window()))
            return;
        QTimer::singleShot(0, this, [then = std::exchange(then_, {})] {
            if (QWidget* keyboard = QApplication::focusWidget())
                then(keyboard);
        });
    }

    std::function<bool(QWidget*)> is_;
    std::function<void(QWidget*)> then_;
};

const char* named(Held held)
{
    switch (held) {
    case Held::firstLaunchSteps: return "the first launch's steps";
    case Held::serviceSheet: return "the background service's sheet";
    case Held::reportSaveDialog: return "the system report's save dialog";
    }
    return "";
}

} // namespace

TEST(QuitKey, CtrlQInEachSheetAndDialogEndsTheEventLoopWithItClosed)
{
    for (Held held : {Held::firstLaunchSteps, Held::serviceSheet, Held::reportSaveDialog}) {
        SCOPED_TRACE(named(held));
        quittest::Program program;
        ASSERT_TRUE(program.active);
        std::shared_ptr<DaemonManager> service;
        QPointer<QWidget> holder;
        bool pressed = false;
        QPointer<QWidget> pressedIn;
        WhenItHoldsTheKeyboard press(
            [&](QWidget* window) {
                return window != program.window() && (held == Held::reportSaveDialog ? qobject_cast<QFileDialog*>(window) != nullptr : window == holder);
            },
            [&](QWidget* keyboard) {
                pressed = true;
                pressedIn = keyboard->window();
                QTest::keyClick(keyboard, Qt::Key_Q, Qt::ControlModifier);
            });
        const bool quit = quittest::eventLoopEndsByQuit([&] {
            holder = putUp(program, held, service);
            if (held != Held::reportSaveDialog) {
                ASSERT_TRUE(holder);
                press.lookNow();
            }
        });
        EXPECT_TRUE(quit) << "the event loop did not end";
        ASSERT_TRUE(pressed) << "the key was never pressed in it";
        EXPECT_TRUE(program.coordinator->isQuitting());
        // Closed as at any quit (the save dialog's own function has returned, and it is gone with it).
        EXPECT_TRUE(!pressedIn || !pressedIn->isVisible());
    }
}

// With the menu-bar monitor on, Quit goes back to the status items: the window closes, and what stood over it with it.
TEST(QuitKey, WithTheMonitorOnCtrlQInEachSheetAndDialogClosesItWithTheWindow)
{
    for (Held held : {Held::firstLaunchSteps, Held::serviceSheet, Held::reportSaveDialog}) {
        SCOPED_TRACE(named(held));
        quittest::Program program(true);
        ASSERT_TRUE(program.active);
        std::shared_ptr<DaemonManager> service;
        QPointer<QWidget> holder;
        bool pressed = false;
        QPointer<QWidget> pressedIn;
        WhenItHoldsTheKeyboard press(
            [&](QWidget* window) {
                return window != program.window() && (held == Held::reportSaveDialog ? qobject_cast<QFileDialog*>(window) != nullptr : window == holder);
            },
            [&](QWidget* keyboard) {
                pressed = true;
                pressedIn = keyboard->window();
                QTest::keyClick(keyboard, Qt::Key_Q, Qt::ControlModifier);
            });
        holder = putUp(program, held, service);
        if (holder)
            press.lookNow();
        // The save dialog runs in a loop of its own inside this wait, and ends in it.
        const auto closed = [&] { return !program.window()->isVisible() && (!holder || !holder->isVisible()) && (!pressedIn || !pressedIn->isVisible()); };
        tolvane::processMainEventsUntil([&] { return pressed && closed(); }, 60s);
        ASSERT_TRUE(pressed) << "the key was never pressed in it";
        EXPECT_FALSE(program.window()->isVisible());
        EXPECT_TRUE(!holder || !holder->isVisible());
        EXPECT_TRUE(!pressedIn || !pressedIn->isVisible());
        EXPECT_FALSE(program.coordinator->isQuitting());
        EXPECT_FALSE(program.coordinator->isFullAppActive());
    }
}

// Back to the status items, no sheet comes up alone: the service's sheet asked for meanwhile waits for the window.
TEST(QuitKey, WithTheMonitorOnAServiceSheetAskedForWhileTheWindowIsClosedWaitsForIt)
{
    quittest::Program program(true);
    ASSERT_TRUE(program.active);
    program.settings.store.setValue(SettingsKeys::newsletterSetupCompleted(), true);
    QTest::keyClick(quittest::keyboardIn(program.window()), Qt::Key_Q, Qt::ControlModifier);
    tolvane::processMainEventsUntil([&] { return !program.window()->isVisible(); }, 60s);
    ASSERT_FALSE(program.window()->isVisible());
    auto service = serviceIn(ServiceState::notFound);
    MainCoordinator& main = program.coordinator->main();
    main.start(service);
    tolvane::processMainEventsUntil([&] { return main.onboardingWaitsForTheWindow(); }, 60s);
    ASSERT_TRUE(main.onboardingWaitsForTheWindow());
    EXPECT_FALSE(main.onboardingSheet());
    program.coordinator->reopen(false);
    tolvane::processMainEventsUntil([&] { return main.onboardingSheet() && main.onboardingSheet()->isVisible(); }, 60s);
    ASSERT_TRUE(main.onboardingSheet());
    EXPECT_TRUE(main.onboardingSheet()->isVisible());
    EXPECT_TRUE(program.window()->isVisible());
    EXPECT_EQ(main.onboardingSheet()->parentWidget(), program.window());
}

namespace {

// The button a user presses next in `sheet`: the one that declines where there is one, else the default one.
QPushButton* nextButton(QDialog* sheet)
{
    QPushButton* chosen = nullptr;
    for (QPushButton* b : sheet->findChildren<QPushButton*>()) {
        if (!b->isVisible() || !b->isEnabled())
            continue;
        if (b->text() == QLatin1String("No thanks"))
            return b;
        if (!chosen || (b->isDefault() && !chosen->isDefault()))
            chosen = b;
    }
    return chosen;
}

} // namespace

TEST(SheetEnd, EachSheetClosedByItsButtonsGoesAndTheProgramQuitsAfter)
{
    for (Held held : {Held::firstLaunchSteps, Held::serviceSheet}) {
        SCOPED_TRACE(named(held));
        quittest::Program program;
        ASSERT_TRUE(program.active);
        std::shared_ptr<DaemonManager> service;
        QPointer<QDialog> sheet = putUp(program, held, service);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, 20000));
        // One click after another as each step comes; the last one ends the sheet.
        QStringList clicked;
        while (sheet && sheet->isVisible() && clicked.size() < 8) {
            QPointer<QPushButton> next;
            tolvane::processMainEventsUntil([&] { return !sheet || !sheet->isVisible() || (next = nextButton(sheet)); }, 60s);
            if (!next)
                break;
            clicked << next->text();
            QTest::mouseClick(next, Qt::LeftButton);
            tolvane::processMainEventsUntil([&] { return !next || !next->isVisible(); }, 60s);
        }
        EXPECT_TRUE(!sheet || !sheet->isVisible()) << clicked.join(QStringLiteral(", ")).toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(sheet) << "the sheet is gone once closed";
        // The window goes on as before: the menu's Quit quits.
        EXPECT_TRUE(quittest::eventLoopEndsByQuit([&] { QTest::keyClick(quittest::keyboardIn(program.window()), Qt::Key_Q, Qt::ControlModifier); }));
    }
}
