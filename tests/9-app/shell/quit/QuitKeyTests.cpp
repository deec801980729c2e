// A quit is never refused, and a sheet ends without undefined behaviour: Ctrl+Q pressed where the keyboard is in each
// sheet of the first launch, in its folder step's alert and in the report's save dialog ends the event loop with it
// closed, and each sheet closed by its own buttons goes cleanly (the sanitizer run builds these too). The sheets come
// up the way the program puts them up: over the window, when the settings and the background service's state ask.
#include "QuitProgram.h"

#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/screens/Onboarding.h"
#include "mavrel/strings/Localized.h"
#include "tolvane/Dispatch.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace mavrel::shell;
using mavrel::daemonclient::DaemonManager;
using mavrel::daemonclient::FixtureServiceBackend;
using mavrel::daemonclient::ServiceState;
using namespace std::chrono_literals;

namespace {

enum class Held { firstLaunchSteps, serviceSheet, reportSaveDialog, folderAccessAlert };

// The user's folders as the first launch's folder step finds them: a Downloads folder that cannot be listed (a link
// to itself, which no account can open), in a folder of the test's own.
struct FoldersNotListed {
    QTemporaryDir dir;
    QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    FoldersNotListed()
    {
        const QString loop = dir.filePath(QStringLiteral("Downloads"));
        EXPECT_TRUE(QFile::link(loop, loop));
        QDir(dir.path()).mkpath(QStringLiteral("config"));
        QFile dirs(dir.filePath(QStringLiteral("config/user-dirs.dirs")));
        EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(loop) + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    }
    ~FoldersNotListed()
    {
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", configHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
};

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
    case Held::folderAccessAlert: {
        // The folder step's button pressed: the alert naming the folder not listed comes in a loop of its own.
        program.settings.store.setValue(SettingsKeys::fileAccessGranted(), false);
        program.settings.store.setValue(SettingsKeys::newsletterSetupCompleted(), true);
        service = serviceIn(ServiceState::enabled);
        program.coordinator->main().start(service);
        QPointer<QDialog> sheet = program.coordinator->main().onboardingSheet();
        // The welcome step first: on with its default button until the folder step shows.
        QPointer<QPushButton> grant;
        for (int steps = 0; sheet && !grant && steps < 4; ++steps) {
            QPointer<QPushButton> next;
            tolvane::processMainEventsUntil([&] {
                for (QPushButton* b : sheet ? sheet->findChildren<QPushButton*>() : QList<QPushButton*>())
                    if (b->isVisible() && b->isEnabled()) {
                        if (b->text() == mavrel::Localized::onboardingDiskAccessAction())
                            grant = b;
                        else if (b->isDefault())
                            next = b;
                    }
                return !sheet || grant || next;
            }, 60s);
            if (!grant && next) {
                QTest::mouseClick(next, Qt::LeftButton);
                tolvane::processMainEventsUntil([&] { return !next || !next->isVisible(); }, 60s);
            }
        }
        EXPECT_TRUE(grant) << "the folder step never showed";
        if (grant)
            QTest::mouseClick(grant, Qt::LeftButton);
        return sheet;
    }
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
        // The offscreen platform can hand the activation back to the sheet under an alert, which a desktop does
        // not: the window seen is then made active again, as the user's click on it would.
        QTimer::singleShot(0, this, [then = std::exchange(then_, {}), seenIn = QPointer<QWidget>(widget)] {
            QWidget* keyboard = QApplication::focusWidget();
            if (!keyboard && seenIn)
                keyboard = quittest::keyboardIn(seenIn->window());
            if (keyboard)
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
    case Held::folderAccessAlert: return "the folder step's alert";
    }
    return "";
}

} // namespace

namespace {

// The program with `held` up over its window, and Ctrl+Q pressed where the keyboard is once that holds it, in
// whatever event loop runs then.
struct CtrlQIn {
    CtrlQIn(Held held, bool monitor)
        : held(held), program(monitor),
          press([this](QWidget* window) { return holdsIt(window); },
                [this](QWidget* keyboard) {
                    pressed = true;
                    pressedIn = keyboard->window();
                    QTest::keyClick(keyboard, Qt::Key_Q, Qt::ControlModifier);
                })
    {
    }
    bool holdsIt(QWidget* window) const
    {
        if (window == program.window())
            return false;
        if (held == Held::reportSaveDialog)
            return qobject_cast<QFileDialog*>(window) != nullptr;
        if (held == Held::folderAccessAlert)
            return qobject_cast<QMessageBox*>(window) != nullptr;
        return window == holder;
    }
    // The save dialog and the alert come later, in loops of their own; a sheet may hold the keyboard at once.
    void putItUp()
    {
        holder = putUp(program, held, service);
        if (holder && held != Held::folderAccessAlert)
            press.lookNow();
    }

    Held held;
    FoldersNotListed folders; // before the program, whose first launch's step lists them
    quittest::Program program;
    std::shared_ptr<DaemonManager> service;
    QPointer<QWidget> holder;
    bool pressed = false;
    QPointer<QWidget> pressedIn;
    WhenItHoldsTheKeyboard press;
};

constexpr Held everyHeld[] = {Held::firstLaunchSteps, Held::serviceSheet, Held::reportSaveDialog, Held::folderAccessAlert};

} // namespace

TEST(QuitKey, CtrlQInEachSheetAndDialogEndsTheEventLoopWithItClosed)
{
    for (Held held : everyHeld) {
        SCOPED_TRACE(named(held));
        CtrlQIn in(held, false);
        ASSERT_TRUE(in.program.active);
        const bool quit = quittest::eventLoopEndsByQuit([&] {
            in.putItUp();
            EXPECT_TRUE(held == Held::reportSaveDialog || in.holder);
        });
        EXPECT_TRUE(quit) << "the event loop did not end";
        ASSERT_TRUE(in.pressed) << "the key was never pressed in it";
        EXPECT_TRUE(in.program.coordinator->isQuitting());
        // Closed as at any quit (the save dialog's own function has returned, and it is gone with it).
        EXPECT_TRUE(!in.pressedIn || !in.pressedIn->isVisible());
    }
}

// With the menu-bar monitor on, Quit goes back to the status items: the window closes, and what stood over it with it.
TEST(QuitKey, WithTheMonitorOnCtrlQInEachSheetAndDialogClosesItWithTheWindow)
{
    for (Held held : everyHeld) {
        SCOPED_TRACE(named(held));
        CtrlQIn in(held, true);
        ASSERT_TRUE(in.program.active);
        in.putItUp();
        // The save dialog and the alert run in loops of their own inside this wait, and end in them.
        const auto closed = [&] {
            return !in.program.window()->isVisible() && (!in.holder || !in.holder->isVisible()) && (!in.pressedIn || !in.pressedIn->isVisible());
        };
        tolvane::processMainEventsUntil([&] { return in.pressed && closed(); }, 60s);
        ASSERT_TRUE(in.pressed) << "the key was never pressed in it";
        EXPECT_FALSE(in.program.window()->isVisible());
        EXPECT_TRUE(!in.holder || !in.holder->isVisible());
        EXPECT_TRUE(!in.pressedIn || !in.pressedIn->isVisible());
        EXPECT_FALSE(in.program.coordinator->isQuitting());
        EXPECT_FALSE(in.program.coordinator->isFullAppActive());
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
