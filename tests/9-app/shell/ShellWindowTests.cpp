// The main window, its sidebar and pages, the settings page and the application coordinator's forms.
#include "mavrel/shell/AppMenu.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/MenuBar.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/kit/Product.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/support/AppearanceManager.h"
#include "tolvane/Dispatch.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/SettingItems.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SupplementaryViews.h"
#include <QKeyEvent>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include <map>
#include <QGuiApplication>
#include <QPointer>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractButton>

#include "ScreenOfSize.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace mavrel::shell;

using shelltest::SettingsFile;

namespace {
// Gives no value for whatever name it is asked. An AppearanceManager built on it learns nothing
// from a desktop portal, so the theme tests do not depend on the machine they run on.
std::optional<unsigned> noPortal(const char*) { return std::nullopt; }
} // namespace

// The main window's own rules, on a screen that holds it (the plain offscreen screen is smaller).
TEST(MainWindowTest, MinimumSizeAndProposedSizes)
{
    // In the parent process this only runs the same test again in a child whose screen is 1440 ×
    // 900, then returns. The checks below run in that child.
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestOnScreen(QSize(1440, 900), 0));
        return;
    }
    // Width and height are raised to the least size separately: 800 becomes 980 while 700, already
    // over 612, stays. The next two lines do the same for a low height and for a size that needs
    // no change.
    EXPECT_EQ(MainWindow::allowedSize({800, 700}), QSize(980, 700));
    EXPECT_EQ(MainWindow::allowedSize({1200, 500}), QSize(1200, 612));
    EXPECT_EQ(MainWindow::allowedSize({1200, 800}), QSize(1200, 800));
    SettingsFile settings;
    // The router asks this function whether there is a battery. With false the battery route is
    // left out.
    Router router([] { return false; });
    PageRegistry pages;
    MainWindow window(router, pages, settings.store);
    // The settings file is new and holds no saved frame, so the window opens at exactly its least
    // size.
    EXPECT_EQ(window.minimumSize(), QSize(980, 612));
    EXPECT_EQ(window.size(), QSize(980, 612));
}

// The title is the shown page's own window title, followed while it changes. A route whose page
// gives no title falls back to the application's display name.
TEST(MainWindowTest, TitleFollowsTheRoute)
{
    SettingsFile settings;
    Router router([] { return true; });
    // A QPointer turns null when its widget is deleted, so the later check on it shows both that
    // navigating built the page and that the page is still alive.
    QPointer<QWidget> monitor;
    PageRegistry pages;
    pages.registerPage(AppRoute::monitor, [&monitor] {
        auto* page = new QWidget;
        // Set before the page is handed over, so the window has to read the title the page already
        // has and not just wait for a change.
        page->setWindowTitle(QStringLiteral("Monitor — Running"));
        monitor = page;
        return page;
    });
    MainWindow window(router, pages, settings.store);
    const QString name = QGuiApplication::applicationDisplayName();
    router.navigate(AppRoute::monitor);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Monitor — Running"));
    ASSERT_TRUE(monitor);
    // Changed while the page is on show and without navigating: the window must follow the page's
    // signal at once, as no events are handled before the check.
    monitor->setWindowTitle(QStringLiteral("Monitor — Stopped"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Monitor — Stopped"));
    // No page is registered for the dashboard here. The monitor page's title must not stay behind
    // once its route is left.
    router.navigate(AppRoute::dashboard);
    EXPECT_EQ(window.windowTitle(), name);
    router.navigate(AppRoute::settings);
    EXPECT_EQ(window.windowTitle(), name);
}

TEST(MainWindowTest, FrameIsSavedAndRestored)
{
    // 1111 × 700 has to fit on the screen, or the screen's limit and not the saved frame would
    // decide the restored size.
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestOnScreen(QSize(1440, 900), 0));
        return;
    }
    SettingsFile settings;
    Router router([] { return false; });
    PageRegistry pages;
    {
        // The first window is destroyed before the second is made, so the settings store is all
        // that can carry the size across.
        MainWindow window(router, pages, settings.store);
        window.resize(1111, 700);
        window.saveFrame();
    }
    MainWindow again(router, pages, settings.store);
    // Both numbers are above the least size of 980 × 612, which is what a window without a saved
    // frame opens at, so neither a default nor a clamp could give this result.
    EXPECT_EQ(again.size(), QSize(1111, 700));
}

// The window keeps its designed least size on a screen that holds it with the window manager's frame, and takes
// the screen's free part, frame included, where the screen is smaller: never running past the screen's edge.
TEST(MainWindowTest, OnAScreenSmallerThanItsLeastSizeTheWindowStaysOnIt)
{
    // One screen size, and for each direction whether the least size with its frame still fits
    // there.
    struct Case {
        QSize screen;
        bool keepsWidth, keepsHeight;
    };
    // The directions are independent. 1024 × 600 leaves 44 pixels beside the 980 of width for the
    // frame, but 600 is under the least height of 612; 800 × 700 is the reverse, with 88 pixels to
    // spare in height and too little width.
    const Case cases[] = {
        {QSize(1440, 900), true, true},
        {QSize(1024, 600), true, false},
        {QSize(800, 700), false, true},
        {QSize(800, 480), false, false},
    };
    // Negative in the parent, which then starts one child for each case. In a child it is the
    // index passed to runTestOnScreen, which picks the row to check.
    const int which = mavreltest::screenCase();
    if (which < 0) {
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(std::to_string(cases[i].screen.width()) + " × " + std::to_string(cases[i].screen.height()));
            MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestOnScreen(cases[i].screen, i));
        }
        return;
    }
    const Case& c = cases[which];
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // The whole screen has to be free, with nothing reserved at an edge, or the expected sizes in
    // the table would not hold.
    ASSERT_EQ(free.size(), c.screen);
    SettingsFile settings;
    Router router([] { return true; });
    PageRegistry pages;
    MainWindow window(router, pages, settings.store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The frame's extent is known only once the window is shown, so a correction that depends on
    // it needs some turns of the event loop before the geometry is read.
    for (int i = 0; i < 8; ++i)
        QApplication::processEvents();
    const QRect frame = window.frameGeometry();
    SCOPED_TRACE(QStringLiteral("window %1 × %2 in a frame %3 × %4").arg(window.width()).arg(window.height()).arg(frame.width()).arg(frame.height()).toStdString());
    // The offscreen platform frames its windows too.
    ASSERT_GT(frame.height(), window.height());
    EXPECT_LE(frame.width(), free.width());
    EXPECT_LE(frame.height(), free.height());
    // Where the least width fits it must stay untouched. Where it does not, equality is asked for,
    // not just staying within the screen: the window with its frame fills the free width exactly.
    if (c.keepsWidth)
        EXPECT_EQ(window.minimumWidth(), MainWindow::minSize.width());
    else
        EXPECT_EQ(frame.width(), free.width());
    if (c.keepsHeight)
        EXPECT_EQ(window.minimumHeight(), MainWindow::minSize.height());
    else
        EXPECT_EQ(frame.height(), free.height());
    // The window opens at its minimum in all four cases, so a minimum lowered for a small screen
    // has to bring the size down with it.
    EXPECT_EQ(window.size(), window.minimumSize());
}

// The sub-page's back control takes a click anywhere on the square it occupies, not on its glyph alone.
TEST(MainWindowTest, TheBackControlIsAFullTarget)
{
    SettingsFile settings;
    Router router([] { return true; });
    PageRegistry pages;
    // The push below needs a page for this kind of sub-route; an empty widget will do, as the test
    // looks at the control around it.
    pages.registerSubPage(SubRoute::Kind::diskHealth, [](const SubRoute&) { return new QWidget; });
    MainWindow window(router, pages, settings.store);
    window.show();
    router.push(SubRoute::disk(SubRoute::Kind::diskHealth, "nvme0n1"));
    QCoreApplication::processEvents();
    QAbstractButton* back = nullptr;
    // Picked by accessible name and visibility, since the window holds other buttons and a hidden
    // one of the same name would be no target.
    for (auto* b : window.findChildren<QAbstractButton*>())
        if (b->accessibleName() == QStringLiteral("Back") && b->isVisible())
            back = b;
    ASSERT_NE(back, nullptr);
    EXPECT_GE(back->width(), 28);
    EXPECT_GE(back->height(), 28);
    // Probes a 7 × 7 grid from -12 to 12 around the centre, which stays inside a square of 28 (14
    // to each side). childAt gives the topmost widget, so something lying over the control would
    // show up here.
    const QPoint centre = back->mapTo(&window, back->rect().center());
    for (int dy = -12; dy <= 12; dy += 4)
        for (int dx = -12; dx <= 12; dx += 4) {
            QWidget* at = window.childAt(centre + QPoint(dx, dy));
            EXPECT_TRUE(at == back || back->isAncestorOf(at)) << dx << "," << dy;
        }
    const QPointF corner(3, 3); // far from the glyph in the middle
    // Sent straight to the button, past the window's hit testing that the grid has covered. A
    // click takes both events: the left button is among those held on the press and no longer on
    // the release.
    QMouseEvent press(QEvent::MouseButtonPress, corner, back->mapToGlobal(corner), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(back, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, corner, back->mapToGlobal(corner), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(back, &release);
    // The one sub-route pushed above is gone, so the click went through to the router.
    EXPECT_TRUE(router.path().empty());
}

TEST(SidebarTest, RowsSelectionAndClicks)
{
    SettingsFile settings;
    bool battery = false;
    // Captures the flag by reference: setting it later changes the router's answer, and
    // updateRoutes() makes the router ask again.
    Router router([&] { return battery; });
    SidebarMenu sidebar(router);
    // The rows are the list's: they exist once it is laid out.
    sidebar.resize(200, 700);
    sidebar.show();
    QApplication::processEvents();
    EXPECT_EQ(sidebar.item(AppRoute::battery), nullptr);
    ASSERT_NE(sidebar.item(AppRoute::dashboard), nullptr);
    // Nothing has navigated yet, so the dashboard is the route the router starts on, and the
    // sidebar shows it selected from the beginning.
    EXPECT_TRUE(sidebar.item(AppRoute::dashboard)->isSelected());
    battery = true;
    router.updateRoutes();
    // No events are handled between the update and this lookup, so the new row has to be available
    // at once.
    ASSERT_NE(sidebar.item(AppRoute::battery), nullptr);
    EXPECT_EQ(sidebar.sections()[2].routes.back(), AppRoute::battery);

    mavrel::ui::MenuViewItem* cooling = sidebar.item(AppRoute::cooling);
    ASSERT_NE(cooling, nullptr);
    const QPointF at = QRectF(cooling->rect()).center();
    // A release alone, without a press before it, is enough for a row to be chosen.
    QMouseEvent release(QEvent::MouseButtonRelease, at, cooling->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cooling, &release);
    EXPECT_EQ(router.route(), AppRoute::cooling);
    EXPECT_TRUE(cooling->isSelected());
    // Selecting one row clears the one before it; the route and the selection stay in step.
    EXPECT_FALSE(sidebar.item(AppRoute::dashboard)->isSelected());
    // The settings section sits at the bottom, feedback above settings.
    const auto yOf = [&](AppRoute r) { return sidebar.item(r)->mapTo(&sidebar, QPoint()).y(); };
    EXPECT_GT(yOf(AppRoute::settings), yOf(AppRoute::feedback));
    // The sidebar is 700 high, so a row starting below 500 sits at the foot and does not simply
    // follow the sections above.
    EXPECT_GT(yOf(AppRoute::feedback), 500);
    EXPECT_LE(yOf(AppRoute::settings) + int(mavrel::ui::MenuViewItem::height), sidebar.list()->y() + sidebar.list()->height());
}

// Every row is the kit's menu row under the kit's caption headers, the selected one showing its selection
// background; the arrow keys move the selection, and the route with it, through the menu's order.
TEST(SidebarTest, RowsAreMenuItemsAndArrowKeysMoveTheSelection)
{
    SettingsFile settings;
    // With a battery reported the menu has its battery row too, so the checks run on the longer
    // menu.
    Router router([] { return true; });
    SidebarMenu sidebar(router);
    sidebar.resize(200, 900);
    sidebar.show();
    QApplication::processEvents();
    int rows = 0;
    for (const auto& section : sidebar.sections())
        for (AppRoute r : section.routes) {
            mavrel::ui::MenuViewItem* row = sidebar.item(r);
            ASSERT_NE(row, nullptr) << qPrintable(appRoute::rawValue(r));
            EXPECT_EQ(row->titleLabel->text(), appRoute::title(r));
            EXPECT_EQ(row->isSelected(), r == router.route());
            // Whether the background shows is read from its parent: it is a child of the row while
            // the row is selected and has no parent otherwise.
            EXPECT_EQ(row->backgroundView->parentWidget() == row, r == router.route());
            ++rows;
        }
    // Guards the loops above, which would pass without checking anything if the sections were
    // empty.
    EXPECT_GT(rows, 3);
    int captions = 0;
    // A section without a title gets no header, so just the titled ones are counted.
    for (const auto& section : sidebar.sections())
        captions += section.title ? 1 : 0;
    EXPECT_EQ(int(sidebar.findChildren<mavrel::ui::SidebarMenuHeaderView*>().size()), captions);

    // The sections' routes joined end to end. The arrow keys are checked against this list, so
    // they must step across a section's end as if there were no border.
    std::vector<AppRoute> order;
    for (const auto& section : sidebar.sections())
        order.insert(order.end(), section.routes.begin(), section.routes.end());
    // The presses below are counted from the first row, so the starting point has to be certain.
    ASSERT_EQ(router.route(), order.front());
    // What a key press on the focused list delivers.
    const auto press = [&](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(sidebar.list(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(sidebar.list(), &up);
    };
    press(Qt::Key_Down);
    EXPECT_EQ(router.route(), order[1]);
    press(Qt::Key_Down);
    EXPECT_EQ(router.route(), order[2]);
    EXPECT_TRUE(sidebar.item(order[2])->isSelected());
    EXPECT_FALSE(sidebar.item(order[1])->isSelected());
    EXPECT_EQ(sidebar.item(order[1])->backgroundView->parentWidget(), nullptr);
    press(Qt::Key_Up);
    EXPECT_EQ(router.route(), order[1]);
    // Held at the ends of the menu.
    for (size_t i = 0; i < order.size() + 2; ++i)
        press(Qt::Key_Down);
    // From order[1] the last row is reached after size − 2 of the size + 2 presses, so the
    // remaining four must be held there. A selection that wrapped round would have ended on
    // order[3].
    EXPECT_EQ(router.route(), order.back());
    EXPECT_TRUE(sidebar.item(order.back())->isSelected());
    // Changed through the router, not a key, so the list must take up the new selection before the
    // next press starts from it.
    router.navigate(order.front());
    press(Qt::Key_Up);
    EXPECT_EQ(router.route(), order.front());
    EXPECT_TRUE(sidebar.item(order.front())->isSelected());

    // At the window's least height the whole menu shows, the foot's last row inside the list.
    sidebar.resize(MainWindow::sidebarWidth, MainWindow::minSize.height());
    QApplication::processEvents();
    for (AppRoute r : order) {
        mavrel::ui::MenuViewItem* row = sidebar.item(r);
        ASSERT_NE(row, nullptr) << qPrintable(appRoute::rawValue(r));
        // The row's rectangle in the viewport's coordinates. All of it has to lie inside, so a
        // last row cut off at the bottom fails.
        const QRect inList(row->mapTo(sidebar.list()->viewport(), QPoint()), row->size());
        EXPECT_TRUE(sidebar.list()->viewport()->rect().contains(inList)) << qPrintable(appRoute::rawValue(r));
    }
    // Shorter than the menu (the notice under it): the selected last row is scrolled into view.
    router.navigate(order.back());
    // The notice comes after the last row was selected, so scrolling at the moment of selection is
    // not enough: the row must still be in view after the list has shrunk.
    sidebar.setNotice(QStringLiteral("The daemon is not installed: drive health and the maintenance tools need it."));
    QApplication::processEvents();
    mavrel::ui::MenuViewItem* last = sidebar.item(order.back());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isSelected());
    EXPECT_TRUE(sidebar.list()->viewport()->rect().contains(QRect(last->mapTo(sidebar.list()->viewport(), QPoint()), last->size())));
}

TEST(ContentViewTest, EveryRouteHasAPageAndDetailPagesStack)
{
    SettingsFile settings;
    Router router([] { return true; });
    mavrel::AppearanceManager appearance(noPortal);
    ThemeManager theme(settings.store, appearance);
    mavrel::kit::Updater updater;
    PageRegistry pages;
    // The one factory registered here. The other routes in the loop must still yield a page, which
    // the content view has to supply itself. The factory holds references to the store, theme and
    // updater, which are declared earlier and so outlive the view.
    pages.registerPage(AppRoute::settings, [&] { return new SettingsPage(settings.store, theme, updater); });
    ContentView content(router, pages);
    for (AppRoute r : appRoute::allCases()) {
        router.navigate(r);
        ASSERT_NE(content.currentPage(), nullptr) << qPrintable(appRoute::rawValue(r));
        EXPECT_EQ(content.navigationTitle(), ContentView::navigationTitle(r));
    }
    router.navigate(AppRoute::settings);
    EXPECT_NE(qobject_cast<SettingsPage*>(content.currentPage()), nullptr);
    // Kept to show that popping the detail page returns to this same widget and not to a newly
    // built one.
    QWidget* root = content.currentPage();
    router.push(SubRoute::disk(SubRoute::Kind::diskHealth, "nvme0n1"));
    EXPECT_NE(content.currentPage(), root);
    // A disk's detail page is titled with the disk named in the sub-route, not with the title of
    // the route under it.
    EXPECT_EQ(content.navigationTitle(), "nvme0n1");
    router.pop();
    EXPECT_EQ(content.currentPage(), root);
}

TEST(ContentViewTest, LeavingARouteBuildsNoneOfItsDetailPagesAgain)
{
    Router router([] { return true; });
    PageRegistry pages;
    // One counts the factory's calls, the other the pages not yet destroyed. Both are declared
    // before the view, so they are still there if the view's destruction deletes a page and runs
    // the lambda.
    int built = 0, alive = 0;
    pages.registerSubPage(SubRoute::Kind::cleanResults, [&](const SubRoute&) {
        ++built;
        auto* page = new QWidget;
        ++alive;
        QObject::connect(page, &QObject::destroyed, [&] { --alive; });
        return page;
    });
    ContentView content(router, pages);
    router.navigate(AppRoute::clean);
    router.push(SubRoute::plain(SubRoute::Kind::cleanResults));
    ASSERT_EQ(built, 1);
    QWidget* results = content.currentPage();
    // Leaves the route with its detail page still pushed. A view that rebuilt the old path on the
    // way would call the factory again and make the count 2.
    router.navigate(AppRoute::optimizer);
    EXPECT_EQ(built, 1);
    EXPECT_NE(content.currentPage(), results);
    EXPECT_EQ(content.navigationTitle(), ContentView::navigationTitle(AppRoute::optimizer));
    // A page released with deleteLater() lives until its DeferredDelete event is delivered. No
    // event loop is running to do that, so the events are sent by hand before the living pages are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(alive, 0);
}

TEST(SettingsPageTest, ShowsAndWritesTheSettings)
{
    SettingsFile settings;
    auto& store = settings.store;
    mavrel::AppearanceManager appearance(noPortal);
    ThemeManager themes(store, appearance);
    mavrel::kit::Updater updater;
    SettingsPage page(store, themes, updater);
    page.resize(980, 612);   // a collection screen places the rows its size shows
    page.show();
    QApplication::processEvents();
    // Every setting is one of the kit's setting rows: the monitor switch (no update switch here) and the two
    // appearance pop-ups.
    EXPECT_EQ(page.findChildren<mavrel::ui::SettingViewItem*>().size(), 3u);
    auto* monitor = page.findChild<mavrel::ui::KeshSwitch*>("enableMonitor");
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isOn); // the default
    // The user's click on the row's switch.
    const QPointF at(monitor->width() / 2.0, monitor->height() / 2.0);
    // Goes through the switch's own mouse handling, so the check on the store covers the whole way
    // from a click to the saved value.
    QMouseEvent press(QEvent::MouseButtonPress, at, monitor->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, monitor->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(monitor, &press);
    QApplication::sendEvent(monitor, &release);
    EXPECT_FALSE(monitor->isOn);
    EXPECT_FALSE(store.value(SettingsKeys::enableMonitor()));
    // The opposite direction: the store is written directly and the switch must follow at once, as
    // no events are handled before the check.
    store.setValue(SettingsKeys::enableMonitor(), true);
    EXPECT_TRUE(monitor->isOn); // follows a change made elsewhere
    // The package manager updates the program: no switch that would be neither saved nor acted on.
    EXPECT_EQ(page.findChild<mavrel::ui::KeshSwitch*>("checkForUpdates"), nullptr);

    auto* unit = page.findChild<QComboBox*>("temperatureUnit");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->currentText(), "System");
    ASSERT_EQ(unit->count(), 4);
    // Emitted by hand because this signal stands for a user's choice; setting the box's index from
    // code would not send it. The box's current index does not change here, so the value stored
    // has to come from the index in the signal: 3 is kelvin.
    Q_EMIT unit->activated(3);
    EXPECT_EQ(store.value(SettingsKeys::temperatureUnitFormat()), mavrel::TemperatureUnitFormat::kelvin);
    auto* theme = page.findChild<QComboBox*>("theme");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->count(), 3);
    // One choice has two effects: the store keeps "dark" and the theme manager switches with it.
    Q_EMIT theme->activated(2);
    EXPECT_EQ(store.value(SettingsKeys::settingsTheme()), "dark");
    EXPECT_EQ(themes.theme(), Theme::dark);
    Q_EMIT theme->activated(1);
}

TEST(SettingsPageTest, ChoicesKeepTheirOwnWidthInAWideWindow)
{
    SettingsFile settings;
    mavrel::AppearanceManager appearance(noPortal);
    ThemeManager themes(settings.store, appearance);
    mavrel::kit::Updater updater;
    SettingsPage page(settings.store, themes, updater);
    page.resize(700, 800);
    page.show();
    QCoreApplication::processEvents();
    // The widths in the 700 wide window, by object name, to compare with those at 1400.
    std::map<std::string, int> narrow;
    for (const char* name : {"temperatureUnit", "theme"}) {
        auto* box = page.findChild<QComboBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        narrow[name] = box->width();
    }
    // A wider window widens the rows, not the choices in them.
    page.resize(1400, 800);
    QCoreApplication::processEvents();
    for (const char* name : {"temperatureUnit", "theme"}) {
        auto* box = page.findChild<QComboBox*>(name);
        EXPECT_EQ(box->width(), narrow[name]) << name;
        // Equal widths alone would also pass for a box that is always too narrow or far too wide,
        // so it must also reach its least hint and stay under 400.
        EXPECT_GE(box->width(), box->minimumSizeHint().width()) << name;
        EXPECT_LT(box->width(), 400) << name;
    }
}

TEST(AppMenuTest, MenuTreeAndItsCommands)
{
    // The commands append to this list by reference, so it is declared before the menu that keeps
    // them and outlives it.
    std::vector<QString> ran;
    AppMenu::Commands commands;
    commands.showSettings = [&] { ran.push_back("settings"); };
    commands.checkForUpdates = [&] { ran.push_back("updates"); };
    commands.quit = [&] { ran.push_back("quit"); };
    std::unique_ptr<QMenuBar> menu(AppMenu::makeMainMenu(std::move(commands)));
    QMenuBar* bar = menu.get();
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* a : bar->actions())
        titles << a->text();
    // The first title is skipped, not checked. The others fix the positions used below: 0 is the
    // first menu, 2 is Window.
    EXPECT_EQ(titles.mid(1), (QStringList{"Edit", "Window", "Help"}));
    // Finds an action by how its text begins, so anything after the name does not matter. Gives
    // null when the menu has no such action.
    auto action = [bar](int menu, const QString& text) -> QAction* {
        for (QAction* a : bar->actions().value(menu)->menu()->actions())
            if (a->text().startsWith(text))
                return a;
        return nullptr;
    };
    ASSERT_TRUE(action(0, "Settings"));
    action(0, "Settings")->trigger();
    action(0, "Check for Updates")->trigger();
    EXPECT_EQ(ran, (std::vector<QString>{"settings", "updates"}));
    // Quit runs once the menu has closed; Close has no command here and does nothing.
    action(0, "Quit")->trigger();
    action(2, "Close")->trigger();
    // Checked before any events are handled: still the two earlier commands, so Quit has been put
    // off and not run inside trigger().
    EXPECT_EQ(ran.size(), 2u);
    // Handles events until the third command arrives and gives up after 20 seconds, so a Quit that
    // never runs fails the next line and does not hang the test.
    tolvane::processMainEventsUntil([&] { return ran.size() == 3; }, std::chrono::seconds(20));
    EXPECT_EQ(ran.back(), "quit");
}

TEST(AppCoordinatorTest, CloseAndQuitFollowTheMonitorSetting)
{
    SettingsFile settings;
    mavrel::AppearanceManager appearance(noPortal);
    ThemeManager theme(settings.store, appearance);
    AppCoordinator coordinator(settings.store, theme);
    // The menu's Settings command goes through the coordinator's router.
    coordinator.router().navigate(AppRoute::settings);
    EXPECT_EQ(coordinator.router().route(), AppRoute::settings);
    // The window is there before the full app is activated, and the same pointer is used to the
    // end: quitting to the status items and closing hide the window and do not delete it.
    MainWindow* window = coordinator.main().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible()); // shown at once, whatever the launch
    EXPECT_FALSE(coordinator.isFullAppActive());
    coordinator.closeRequested(); // nothing while only the status items run
    EXPECT_TRUE(window->isVisible());

    coordinator.activateFullApp();
    QCoreApplication::processEvents();
    EXPECT_TRUE(coordinator.isFullAppActive());
    // The settings file is new, so the monitor switch has its default, on. That is what turns this
    // request into hiding the window.
    coordinator.quitRequested(); // the monitor is on: back to the status items
    EXPECT_FALSE(coordinator.isFullAppActive());
    EXPECT_FALSE(window->isVisible());

    coordinator.reopen(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    window->close(); // the close button: accessory again, the process lives on
    EXPECT_FALSE(coordinator.isFullAppActive());
    // Closing the window must not start the program's own end, which is a separate state from the
    // full app being inactive.
    EXPECT_FALSE(coordinator.isClosing());
    // Quit is always on offer in the status item's menu.
    QStringList items;
    // Read from the menu's actions without opening it, so the entry has to be there from the
    // start.
    for (QAction* a : coordinator.statusItem()->menu()->actions())
        items << a->text();
    EXPECT_TRUE(items.contains("Quit Mavrel"));
}
