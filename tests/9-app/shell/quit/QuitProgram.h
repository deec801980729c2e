#pragma once
// The program as its start-up assembles it, over settings in a temporary folder: the coordinator, its window with the
// main menu and its commands, the window application active. The quit tests drive it through its event loop.
#include "../ShellTestSupport.h"

#include "mavrel/shell/AppMenu.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Startup.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/support/AppearanceManager.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quittest {

inline std::optional<unsigned> noPortal(const char*) { return std::nullopt; }

struct Program {
    explicit Program(bool monitor = false)
    {
        using namespace mavrel::shell;
        settings.store.setValue(SettingsKeys::enableMonitor(), monitor);
        // The first launch's folder step is settled: its listing reads the home folder, which is not the test's.
        settings.store.setValue(SettingsKeys::fileAccessGranted(), true);
        coordinator = std::make_unique<AppCoordinator>(settings.store, theme);
        QPointer<AppCoordinator> c(coordinator.get());
        AppMenu::Commands commands = menuCommands([c] { return c.data(); });
        // Quit and Close reach the coordinator a moment after they were chosen: what the test does in that moment
        // runs first.
        for (auto* command : {&commands.quit, &commands.close})
            *command = [this, run = *command] {
                if (beforeCommand)
                    std::exchange(beforeCommand, {})();
                run();
                ++commandsRun;
            };
        window()->setMenuBar(AppMenu::makeMainMenu(std::move(commands)));
        coordinator->activateFullApp();
        active = QTest::qWaitForWindowActive(window(), 20000);
    }
    // The program leaves its window to the end of the process; here it goes first, while what its pages read lives.
    ~Program() { delete window(); }
    mavrel::shell::MainWindow* window() const { return coordinator->main().window(); }
    // The menu's action whose text starts with `text`, in any of its menus.
    QAction* menuAction(const QString& text) const
    {
        for (QAction* menu : window()->menuBar()->actions())
            if (menu->menu())
                for (QAction* a : menu->menu()->actions())
                    if (a->text().startsWith(text))
                        return a;
        return nullptr;
    }

    shelltest::SettingsFile settings;
    mavrel::AppearanceManager appearance{noPortal};
    mavrel::shell::ThemeManager theme{settings.store, appearance};
    std::unique_ptr<mavrel::shell::AppCoordinator> coordinator;
    bool active = false;
    std::function<void()> beforeCommand; // once, when the next Quit or Close command reaches the coordinator
    int commandsRun = 0;
};

// Runs the application's event loop, `first` on its first turn, until something quits it: true. False when nothing
// did within a generous bound (the loop is then ended with 1).
inline bool eventLoopEndsByQuit(const std::function<void()>& first)
{
    bool bounded = false;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        bounded = true;
        QCoreApplication::exit(1);
    });
    bound.start(60000);
    QTimer::singleShot(0, qApp, first);
    const int code = QApplication::exec();
    return code == 0 && !bounded;
}

// The widget that holds the keyboard, once `window` is the active window.
inline QWidget* keyboardIn(QWidget* window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, 20000))
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == window || window->isAncestorOf(focus)) ? focus : window;
}

} // namespace quittest
