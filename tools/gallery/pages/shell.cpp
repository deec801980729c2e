// The application shell: the main window on every route, the settings page and the menus.
#include "Gallery.h"
#include "Samples.h"

#include "mavrel/hardware/HardwareModels.h"

#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/daemonclient/DaemonOnboardingView.h"
#include "mavrel/monitor/editor/EditorViews.h"
#include "mavrel/monitor/panels/MonitorCoordinator.h"
#include "mavrel/monitor/panels/MonitorEditorDataProvider.h"
#include "mavrel/monitor/panels/MonitorPage.h"
#include "mavrel/monitor/panels/MonitorSettingsStore.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "mavrel/kit/Product.h"
#include "mavrel/shell/AppMenu.h"
#include "mavrel/shell/FeaturePages.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/MaterialView.h"
#include "mavrel/shell/MenuViewController.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/StatusItem.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/monitor/panels/MonitorController.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include "tolvane/Dispatch.h"

namespace gallery_shell {

using namespace mavrel::shell;

// One router for the whole gallery, shared by the intro pages and every window. It is made on
// first use and never deleted, so widgets destroyed late in the shutdown can still refer to it.
// Its route carries over from one page to the next.
Router& galleryRouter()
{
    static Router* router = new Router([] { return true; });
    return *router;
}

// The gallery's own preferences in a private folder, so the pages show the defaults and never the user's own choices.
QTemporaryDir& scratchFolder()
{
    // Made on first use and removed together with its contents when the process ends normally, so
    // nothing a page saves is carried into the next run.
    static QTemporaryDir dir;
    return dir;
}

AppSettings& gallerySettings()
{
    // release() takes the store away from its owner on purpose: the pages, the theme and the
    // monitor coordinator keep using it by reference, so it has to last for the whole process.
    static auto* store = AppSettings::atFile(scratchFolder().filePath(QStringLiteral("settings.ini"))).release();
    return *store;
}

// The theme of the settings page; the gallery's appearances are set by the gallery itself, so this one leaves the
// palette alone until a choice is made on the page.
ThemeManager& galleryTheme()
{
    // The appearance manager comes first because the theme is built on a reference to it. Both
    // stay on the heap for the life of the process, as does the settings store they work with.
    static auto* appearance = new mavrel::AppearanceManager([](const char*) -> std::optional<unsigned> { return std::nullopt; });
    static auto* theme = new ThemeManager(gallerySettings(), *appearance);
    return *theme;
}

// Leaves updates to the package manager, as the installed program does.
mavrel::kit::Updater& galleryUpdater()
{
    static auto* updater = new mavrel::kit::Updater;
    return *updater;
}

// The pages the gallery's window shows, registered once.
void useScratchSettings()
{
    // The initializer of this static runs on the first call and is skipped on later ones, so any
    // page function may call useScratchSettings() without registering the pages twice. It has to
    // run before a window is built from windowPages().
    static const bool once = [] {
        // The monitor page over a scratch model of the default panels, with the editor's sample data.
        mavrel::installWidgetKinds();
        registerFeatureIntroPages(mavrel::gallery::windowPages(), galleryRouter());
        mavrel::gallery::windowPages().registerPage(AppRoute::settings, [] { return new SettingsPage(gallerySettings(), galleryTheme(), galleryUpdater()); });
        mavrel::gallery::windowPages().registerPage(AppRoute::monitor, [] {
            // The settings' own monitor store, over the gallery's machine as the application's is over this one.
            mavrel::MonitorSettingsStore& store = gallerySettings().monitorStore();
            // The comma expression sets the query and then yields true, which gives the static a
            // value to hold and limits the call to one. It stands before the coordinator, so the
            // store already answers for the gallery's machine when the coordinator is built on it.
            static const bool fitted = (store.setHardwareQuery([] { return mavrel::gallery::machineHardware(); }), true);
            (void)fitted;
            // Static, so each monitor page built here works with the same coordinator, and the
            // editor function below can use it without a capture. The first page built creates it;
            // the store it refers to is never deleted.
            static mavrel::MonitorCoordinator coordinator(store, mavrel::MonitorEditorDataProvider::machine(mavrel::gallery::machine()));
            return new mavrel::MonitorView(coordinator, store, [](QWidget* parent) { return mavrel::makeWidgetEditor(coordinator, parent); });
        });
        return true;
    }();
    (void)once;
}


// Opens a window on the given route. The setup comes first because the window is built on the
// registered pages, and the window exists before the router moves. As the router is shared and
// keeps its last route, each call has to navigate for itself.
QWidget* windowOn(AppRoute route, const QString& notice = {})
{
    useScratchSettings();
    auto* w = new MainWindow(galleryRouter(), mavrel::gallery::windowPages(), gallerySettings());
    galleryRouter().navigate(route);
    w->sidebar()->setNotice(notice);
    return w;
}

QWidget* menuOf(int index)
{
    useScratchSettings();
    // The gallery's own menu, kept for the process: the copies below share its actions.
    static QMenuBar* bar = AppMenu::makeMainMenu({});
    // An index past the last menu gives a null action from value(), which is used at once, so
    // callers must stay within the bar's menus. The pages below pass 0 to 3.
    QMenu* menu = bar->actions().value(index)->menu();
    auto* copy = new QMenu;
    // addAction() doesn't take ownership of an existing action, so deleting the copy leaves the
    // bar's menu whole. An action changed through one copy changes in the others as well.
    for (QAction* a : menu->actions())
        copy->addAction(a);
    // The menu isn't popped up here, so nothing else has given it a size. The hint is read after
    // the actions are in, since it depends on them.
    copy->resize(copy->sizeHint());
    return copy;
}

QWidget* sidebarController()
{
    using Item = MenuViewController::MenuItem;
    auto* c = new MenuViewController;
    // The view is loaded before the state and the selection are applied, and the selection goes
    // last because the items it picks from arrive with the state.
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

// Just the material and the corners vary between pages. The corners are a set of flags: one page
// passes allCorners, the other joins two of them with a bitwise or.
QWidget* materialView(mavrel::PanelMaterial material, unsigned corners)
{
    auto* host = new MaterialViewHost(MaterialView(mavrel::panelMaterial::backgroundEffect(material), MaterialState::active, false,
                                                   mavrel::kit::BlendingMode::behindWindow, std::nullopt, 14, corners));
    return host;
}

QWidget* statusItem()
{
    static mavrel::FakeStatusBarHost host;
    auto* strip = new QWidget;
    auto* item = new StatusItem(host);
    // The button moves out of the item and into the strip, where it is given a fixed place and is
    // drawn as an ordinary child widget.
    item->button()->setParent(strip);
    item->button()->setGeometry(10, 3, 100, 24);
    // The item is not a child of the strip, so its life is tied to the strip by hand. Without this
    // connection each page built would leave an item behind.
    QObject::connect(strip, &QObject::destroyed, [item] { delete item; });
    return strip;
}

// The daemon sheet as it shows where no service manager has the daemon's units.
QWidget* daemonSheet(mavrel::daemonclient::ServiceState state)
{
    using namespace mavrel::daemonclient;
    // The backend is a fixture that is handed the wanted state, so the sheet doesn't depend on the
    // services of the machine the gallery runs on.
    auto manager = std::make_shared<DaemonManager>(std::nullopt, std::make_shared<FixtureServiceBackend>(state), [] { return false; });
    bool done = false;
    manager->updateStatus([&done] { done = true; });
    // The status arrives through a callback, so the main events are processed until it has run.
    // The flag is a local captured by reference, which means the function must not return before
    // then. The view is created after the wait and so starts from the updated status.
    tolvane::processMainEventsUntil([&done] { return done; });
    auto* view = new DaemonOnboardingView(manager, [] {});
    return view;
}

const bool registered = [] {
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-material-view"), QSize(240, 140),
                          [] { return materialView(mavrel::PanelMaterial::macOSLight, mavrel::kit::allCorners); }});
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-material-view-top-corners"), QSize(240, 140), [] {
                              return materialView(mavrel::PanelMaterial::minimalDark, mavrel::kit::minXMinYCorner | mavrel::kit::maxXMinYCorner);
                          }});
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-status-item"), QSize(120, 30), [] { return statusItem(); }});
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-sidebar-menu-controller"), QSize(220, 360), [] { return sidebarController(); }});
    // One window page for each route, named after the route's raw value, so a route added to
    // allCases() gets its page without a change here.
    for (AppRoute r : appRoute::allCases())
        mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-window-") + appRoute::rawValue(r), QSize(980, 612),
                              [r] { return windowOn(r); }});
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-window-daemon-missing"), QSize(980, 612), [] {
                              return windowOn(AppRoute::dashboard, daemonNotice(mavrel::daemonclient::DaemonStatus::notFound));
                          }});
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-daemon-sheet-not-found"), QSize(500, 380),
                          [] { return daemonSheet(mavrel::daemonclient::ServiceState::notFound); }});
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-daemon-sheet-not-registered"), QSize(500, 380),
                          [] { return daemonSheet(mavrel::daemonclient::ServiceState::notRegistered); }});
    mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-settings-page"), QSize(780, 560), [] {
                              // This page is built directly and not through windowOn(), so the
                              // setup that a window would have started is called by hand.
                              useScratchSettings();
                              return new SettingsPage(gallerySettings(), galleryTheme(), galleryUpdater());
                          }});
    // The order has to match the menus of the bar made by AppMenu, since the position in this list
    // is the index given to menuOf(). The names serve the page titles alone, and a mismatch would
    // show a menu under another one's name.
    const QStringList menus{QStringLiteral("application"), QStringLiteral("edit"), QStringLiteral("window"), QStringLiteral("help")};
    for (int i = 0; i < menus.size(); ++i)
        mavrel::gallery::add({QStringLiteral("shell"), QStringLiteral("shell-menu-") + menus[i], QSize(280, 250), [i] { return menuOf(i); }});
    return true;
}();

} // namespace gallery_shell
