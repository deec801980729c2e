// The application shell: the main window on every route, the settings page and the menus.
#include "Gallery.h"

#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/shell/AppMenu.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/MainWindow.h"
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

const bool registered = [] {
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
