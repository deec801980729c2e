// Reaching every page with the mouse: the sidebar's rows at the window's least size, and one click on the back
// control from the drive's detail pages.
#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/MachineState.h"
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/items/ListItems.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "DesktopFonts.h"
#include "ShellTestSupport.h"
#include "TextFit.h"

#include <gtest/gtest.h>

using namespace mavrel::shell;
using shelltest::SettingsFile;

namespace {

// The main window at its least size with the daemon's longest notice under the menu.
struct LeastWindowWithNotice {
    SettingsFile settings;
    Router router{[] { return true; }};
    PageRegistry pages;
    MainWindow window{router, pages, settings.store};
    SidebarMenu* sidebar = nullptr;

    bool show()
    {
        window.resize(MainWindow::minSize);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        sidebar = window.sidebar();
        sidebar->setNotice(daemonNotice(mavrel::daemonclient::DaemonStatus::requiresApproval));
        QApplication::processEvents();
        return true;
    }
};

} // namespace

// At the window's least size with the daemon's longest notice under the menu, every row can be reached with the
// mouse: the list shows that it scrolls, the wheel brings each row fully into view, and a click there opens its page.
TEST(SidebarReachTest, EveryRowIsReachableByTheMouseWithTheNoticeShowing)
{
    LeastWindowWithNotice shown;
    ASSERT_TRUE(shown.show());
    Router& router = shown.router;
    MainWindow& window = shown.window;
    SidebarMenu* sidebar = shown.sidebar;
    mavrel::ui::CollectionView* list = sidebar->list();
    QWidget* viewport = list->viewport();
    std::vector<AppRoute> order;
    for (const auto& section : sidebar->sections())
        order.insert(order.end(), section.routes.begin(), section.routes.end());
    ASSERT_FALSE(order.empty());
    // The menu is taller than the list here (else this test shows nothing): the list says it scrolls.
    ASSERT_GT(list->widget()->height(), viewport->height());
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);

    const auto rowInView = [&](AppRoute r) {
        mavrel::ui::MenuViewItem* row = sidebar->item(r);
        return row && row->isVisible() && viewport->rect().contains(QRect(row->mapTo(viewport, QPoint()), row->size()));
    };
    const auto wheel = [&](int steps) {
        const QPointF at = QRectF(viewport->rect()).center();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        QApplication::processEvents();
    };
    // Without a wheel: clicks on the scroll bar's track below its handle bring the foot's last row into view.
    QScrollBar* bar = list->verticalScrollBar();
    for (int turn = 0; turn < 10 && !rowInView(order.back()); ++turn)
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() - 4));
    EXPECT_TRUE(rowInView(order.back()));
    // Each row in turn, starting from the top: wheel down until it shows whole (never further than the list goes),
    // then one click on it.
    for (size_t i = 0; i < order.size(); ++i) {
        const AppRoute r = order[i];
        // The route before this one is selected: the click must be what moves it.
        router.navigate(order[(i + order.size() - 1) % order.size()]);
        QApplication::processEvents();
        wheel(-20);
        for (int turn = 0; turn < 20 && !rowInView(r); ++turn)
            wheel(1);
        ASSERT_TRUE(rowInView(r)) << qPrintable(appRoute::rawValue(r));
        mavrel::ui::MenuViewItem* row = sidebar->item(r);
        const QPoint centre = row->mapTo(&window, row->rect().center());
        QWidget* target = window.childAt(centre);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&window, centre));
        EXPECT_EQ(router.route(), r) << qPrintable(appRoute::rawValue(r));
    }
}

// At the window's least size the daemon's longest notice under the menu is read whole, down to its last line, in
// each desktop's sans font.
class SidebarNoticeFit : public ::testing::TestWithParam<mavrel::testing::DesktopFont> {};

TEST_P(SidebarNoticeFit, TheNoticeShowsWholeAtTheLeastWindowSize)
{
    const mavrel::testing::ApplicationFont font(GetParam(), 10);
    ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
    LeastWindowWithNotice shown;
    ASSERT_TRUE(shown.show());
    shown.window.grab();
    EXPECT_EQ(mavrel::testing::cutTexts(&shown.window).filter(QStringLiteral("SidebarMenu")), QStringList());
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, SidebarNoticeFit, ::testing::ValuesIn(mavrel::testing::desktopFonts()),
                         [](const ::testing::TestParamInfo<mavrel::testing::DesktopFont>& info) { return info.param.tag(); });

// From the drive's page, one click on a feature's tile opens its page, and one click on the back control returns
// to the drive's page: the first click on the back control is never spent on a second copy of the page.
TEST(BackControlTest, OneClickReturnsFromEachOfTheDrivesPages)
{
    SettingsFile settings;
    Router router([] { return true; });
    mavrel::pages::FixedHardwareSource source(mavrel::pages::samples::notebook(4));
    using K = SubRoute::Kind;
    mavrel::pages::PageNavigator nav;
    nav.openDiskHealth = [&router](const QString& id) { router.push(SubRoute::disk(K::diskHealth, id)); };
    nav.openDiskBenchmark = [&router](const QString& id) { router.push(SubRoute::disk(K::diskBenchmark, id)); };
    nav.openDiskStatistics = [&router](const QString& id) { router.push(SubRoute::disk(K::diskStatistics, id)); };
    mavrel::pages::HardwarePages hardware(source, nav);
    PageRegistry pages;
    pages.registerSubPage(K::diskEntities, [&](const SubRoute& r) { return hardware.disk(r.diskIdentifier); });
    pages.registerSubPage(K::diskHealth, [&](const SubRoute& r) { return hardware.diskHealth(r.diskIdentifier); });
    pages.registerSubPage(K::diskStatistics, [&](const SubRoute& r) { return hardware.diskStatistics(r.diskIdentifier); });
    // The benchmark's own page belongs to the optimizer's routes; what counts here is how it is opened and left.
    pages.registerSubPage(K::diskBenchmark, [](const SubRoute&) { return new QWidget; });
    MainWindow window(router, pages, settings.store);
    window.resize(MainWindow::minSize);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    router.navigate(AppRoute::storage);
    const QString drive = source.state().drives.front()->id();
    router.push(SubRoute::disk(K::diskEntities, drive));
    QApplication::processEvents();
    QWidget* diskPage = window.content()->currentPage();
    ASSERT_NE(diskPage, nullptr);

    const struct {
        QString tile;
        K opens;
    } features[] = {{mavrel::Localized::storageDiskHealth(), K::diskHealth},
                    {mavrel::Localized::storageDiskStatistics(), K::diskStatistics},
                    {mavrel::Localized::storageDiskBenchmark(), K::diskBenchmark}};
    for (const auto& feature : features) {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        mavrel::ui::LargeThumbnailViewItem* tile = nullptr;
        for (auto* t : diskPage->findChildren<mavrel::ui::LargeThumbnailViewItem*>())
            if (t->isVisible() && t->titleLabel->text() == feature.tile)
                tile = t;
        ASSERT_NE(tile, nullptr) << qPrintable(feature.tile);
        // Where the user reads it: on the tile's title.
        QTest::mouseClick(tile->titleLabel, Qt::LeftButton, Qt::NoModifier, tile->titleLabel->rect().center());
        QApplication::processEvents();
        ASSERT_EQ(router.path().size(), 2u) << qPrintable(feature.tile);
        ASSERT_TRUE(std::holds_alternative<SubRoute>(router.path().back()));
        EXPECT_EQ(std::get<SubRoute>(router.path().back()).kind, feature.opens);

        QAbstractButton* back = nullptr;
        for (auto* b : window.findChildren<QAbstractButton*>())
            if (b->accessibleName() == QStringLiteral("Back") && b->isVisible())
                back = b;
        ASSERT_NE(back, nullptr);
        QTest::mouseClick(back, Qt::LeftButton, Qt::NoModifier, back->rect().center());
        QApplication::processEvents();
        EXPECT_EQ(router.path().size(), 1u) << qPrintable(feature.tile);
        EXPECT_EQ(window.content()->currentPage(), diskPage) << qPrintable(feature.tile);
    }
}
