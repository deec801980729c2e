// The application shell: the main window on every route, the settings page and the menus.
#include "Gallery.h"

#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/monitor/panels/MonitorCoordinator.h"
#include "mavrel/monitor/panels/MonitorEditorDataProvider.h"
#include "mavrel/monitor/panels/MonitorPage.h"
#include "mavrel/monitor/panels/SettingsStore.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "mavrel/shell/AppMenu.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/MenuViewController.h"
#include "mavrel/shell/Settings.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace {

using namespace mavrel::shell;

// A private settings file, so the pages show the defaults and never the user's own choices.
void useScratchSettings()
{
    static QTemporaryDir dir;
    static const bool once = [] {
        SettingsStore::useFile(dir.filePath(QStringLiteral("settings.ini")));
        // The monitor page over a scratch model of the default panels, with the editor's sample data.
        mavrel::installWidgetKinds();
        ContentView::registerPage(AppRoute::monitor, [] {
            static mavrel::SettingsStore store(dir.filePath(QStringLiteral("monitor")));
            static mavrel::MonitorCoordinator coordinator(store, mavrel::MonitorEditorDataProvider::machine());
            return new mavrel::MonitorPage(coordinator, store);
        });
        return true;
    }();
    (void)once;
}

Router& galleryRouter()
{
    static Router* router = new Router([] { return true; });
    return *router;
}

QWidget* windowOn(AppRoute route, const QString& notice = {})
{
    useScratchSettings();
    auto* w = new MainWindow(galleryRouter());
    galleryRouter().navigate(route);
    w->sidebar()->setNotice(notice);
    return w;
}

QWidget* menuOf(int index)
{
    useScratchSettings();
    AppMenu::install();
    QMenuBar* bar = AppMenu::mainMenu();
    QMenu* menu = bar->actions().value(index)->menu();
    auto* copy = new QMenu;
    for (QAction* a : menu->actions())
        copy->addAction(a);
    copy->resize(copy->sizeHint());
    return copy;
}

QWidget* sidebarController()
{
    using Item = MenuViewController::MenuItem;
    auto* c = new MenuViewController;
    c->loadView();
    MenuViewController::State s;
    s.menuSections.emplace_back(std::nullopt, QStringLiteral("Main"),
                                std::vector<Item>{Item(std::nullopt, QStringLiteral("Dashboard")), Item(std::nullopt, QStringLiteral("Monitor"))}, false);
    s.menuSections.emplace_back(std::nullopt, QStringLiteral("Hardware"),
                                std::vector<Item>{Item(std::nullopt, QStringLiteral("Storage"), Item::State::loading),
                                                  Item(std::nullopt, QStringLiteral("Graphics"), Item::State::normal, QIcon(), false)},
                                true);
    s.bottomSections.emplace_back(std::nullopt, QStringLiteral("Settings"), std::vector<Item>{Item(std::nullopt, QStringLiteral("Settings"))}, false);
    c->setState(s);
    c->selectIndex(0);
    return c;
}

const bool registered = [] {
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-sidebar-menu-controller"), QSize(220, 360), [] { return sidebarController(); }});
    for (AppRoute r : appRoute::allCases())
        mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-window-") + appRoute::rawValue(r), QSize(980, 612),
                              [r] { return windowOn(r); }});
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-window-daemon-missing"), QSize(980, 612), [] {
                              return windowOn(AppRoute::dashboard, daemonNotice(mavrel::daemonclient::DaemonStatus::notFound));
                          }});
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-settings-page"), QSize(780, 560), [] {
                              useScratchSettings();
                              return new SettingsPage;
                          }});
    const QStringList menus{QStringLiteral("application"), QStringLiteral("edit"), QStringLiteral("window"), QStringLiteral("help")};
    for (int i = 0; i < menus.size(); ++i)
        mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-menu-") + menus[i], QSize(280, 250), [i] { return menuOf(i); }});
    return true;
}();

} // namespace
