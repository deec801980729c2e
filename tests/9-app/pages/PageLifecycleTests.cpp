// The pages on screen: a tick rebuilds a shown page at once through the queued announcement, a hidden page
// rebuilds nothing, and a device that goes while its page is open leaves the "not found" text and no figures.
#include "mavrel/pages/CardGridPages.h"
#include "mavrel/pages/EntitiesProviders.h"
#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/pages/StatisticsPage.h"
#include "mavrel/screens/Statistics.h"

#include "mavrel/ui/views/InfoTable.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::pages;
using namespace mavrel::ui;

namespace {

// Gives null for a page that is not a collection screen. The static_cast is unchecked, so this may
// be used only on screens whose provider derives from SourceProvider.
SourceProvider* providerOf(QWidget* page)
{
    auto* screen = qobject_cast<CollectionEntitiesScreen*>(page);
    return screen ? static_cast<SourceProvider*>(screen->entitiesProvider()) : nullptr;
}

// Announcements are delivered through the event loop, so an effect can be checked only after this.
// Several rounds let events posted during the delivery run too.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// Hidden labels do not count, so a "not found" label that exists but is not displayed gives false.
// The text must match in full.
bool showsText(QWidget* root, const QString& text)
{
    for (auto* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && l->text() == text)
            return true;
    return false;
}

} // namespace

TEST(PageLifecycle, ShownPagesFollowTheirServicesAndHiddenPagesRebuildNothing)
{
    FixedHardwareSource source(samples::notebook(4));
    HardwarePages pages(source, {});
    std::unique_ptr<QWidget> page(pages.dashboard());
    page->resize(1000, 800);
    page->show();
    settle();
    // The provider belongs to the page; the pointer must not be used after the page is gone.
    SourceProvider* p = providerOf(page.get());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isListening());
    // Showing the page has already built it, so the count so far is the baseline and later checks
    // use differences from it.
    const int shown = p->buildCount();

    // Delivered through the event loop: nothing happens inside the announcing call.
    source.announce({DaemonService::cpu});
    EXPECT_EQ(p->buildCount(), shown);
    settle();
    EXPECT_EQ(p->buildCount(), shown + 1);

    // Services the dashboard does not follow: the count must stay at shown + 1.
    source.announce({DaemonService::sensors, DaemonService::storageSmart});
    settle();
    EXPECT_EQ(p->buildCount(), shown + 1);

    page->hide();
    settle();
    EXPECT_FALSE(p->isListening());
    // Reports that arrive while the page is hidden are not saved up. These two services add
    // nothing now, and showing the page again adds one build, not one for each missed report.
    source.announce({DaemonService::cpu, DaemonService::ram});
    settle();
    EXPECT_EQ(p->buildCount(), shown + 1);

    // Showing again rebuilds at once and listens again, once.
    page->show();
    settle();
    EXPECT_EQ(p->buildCount(), shown + 2);
    // One report must add exactly one build, giving shown + 3. If showing again had added a second
    // listener beside the first, the count would be shown + 4.
    source.announce({DaemonService::ram});
    settle();
    EXPECT_EQ(p->buildCount(), shown + 3);
}

TEST(PageLifecycle, APageGoneBeforeItsSourceLeavesNoListener)
{
    FixedHardwareSource source(samples::server(2));
    HardwarePages pages(source, {});
    {
        std::unique_ptr<QWidget> page(pages.cooling());
        page->show();
        settle();
        EXPECT_EQ(source.listenerCount(), 1);
    }
    // No receiver is left to call into the destroyed page.
    EXPECT_EQ(source.listenerCount(), 0);
    // Announces and then runs the loop, so that any delivery still aimed at the destroyed page
    // would happen inside this test.
    source.announce({DaemonService::sensors}, true);
    settle();
}

TEST(PageLifecycle, AVanishedDeviceShowsNotFoundAndNoStaleFigures)
{
    MachineState machine = samples::desktop(3);
    // Needs a sample with at least six drives. The id is copied out now because the drive is later
    // removed from the state.
    const QString id = machine.drives[5]->id();
    FixedHardwareSource source(machine);
    HardwarePages pages(source, {});
    // The page is opened through a function, not stored, so that each one is built only after the
    // loop has put the full machine back in the source.
    struct Case {
        std::function<QWidget*()> open;
        QString notFound;
    };
    const uint64_t gpuId = machine.gpus.front()->mtlDeviceID;
    const std::vector<Case> cases{{[&] { return pages.disk(id); }, QStringLiteral("Disk not found")},
                                  {[&] { return pages.diskHealth(id); }, QStringLiteral("Drive not found")},
                                  {[&] { return pages.diskStatistics(id); }, QStringLiteral("Drive not found")},
                                  {[&] { return pages.gpu(gpuId); }, QStringLiteral("GPU not found")},
                                  {[&] { return pages.gpuStatistics(gpuId); }, QStringLiteral("GPU not found")}};
    for (const auto& c : cases) {
        // The previous round left the source without the drive and the GPUs. Without this reset,
        // every page after the first would open on a missing device and fail the check that "not
        // found" is absent at first.
        source.setState(machine);
        std::unique_ptr<QWidget> page(c.open());
        page->resize(900, 700);
        page->show();
        settle();
        auto* screen = qobject_cast<CollectionEntitiesScreen*>(page.get());
        auto* statistics = qobject_cast<DeviceStatisticsPage*>(page.get());
        // The statistics pages are not collection screens, so a page must be one kind or the
        // other. The else branch below dereferences statistics on the strength of this.
        ASSERT_TRUE(screen || statistics);
        EXPECT_FALSE(showsText(page.get(), c.notFound));

        // Works on a copy, so the full machine stays available for the next case. One reduced
        // state serves all five cases.
        MachineState gone = machine;
        gone.drives.erase(gone.drives.begin() + 5);
        // The drive is listed in allDisks as well as in drives, and has to leave both to be gone
        // from the state.
        gone.allDisks.erase(id);
        gone.gpus.clear();
        source.setState(gone);
        // No service is named; the second argument alone reports that the set of devices changed.
        source.announce({}, true);
        settle();
        EXPECT_TRUE(showsText(page.get(), c.notFound)) << c.notFound.toStdString();
        if (screen) {
            // The snapshot is dereferenced next. It must exist and be empty: the old rows have to
            // be cleared, not merely covered by the text.
            ASSERT_TRUE(screen->dataSource().currentSnapshot());
            EXPECT_EQ(screen->dataSource().currentSnapshot()->itemCount(), 0) << c.notFound.toStdString();
        } else {
            // The charts are gone from the screen and the viewer no longer follows the device.
            EXPECT_FALSE(statistics->viewer()->isVisible());
            EXPECT_FALSE(statistics->provider()->isUpdating());
        }
    }
}

// The dashboard's process lists keep the per-process readings coming only while the page can be seen: hidden,
// in a minimised window, behind another page, or gone, it lets them go.
TEST(PageLifecycle, DashboardHoldsProcessReadingsOnlyWhileShown)
{
    FixedHardwareSource source(samples::notebook(4));
    HardwarePages pages(source, {});
    QWidget window;
    auto* dashboard = pages.dashboard();
    // The window now owns the dashboard, and showing the window shows it too, since it was never
    // explicitly hidden.
    dashboard->setParent(&window);
    auto* other = new QWidget(&window);
    // An explicit hide keeps this widget hidden when the window is shown, so the dashboard starts
    // as the only visible page.
    other->hide();
    EXPECT_EQ(source.processViewers(), 0); // made but never shown
    window.resize(800, 600);
    window.show();
    settle();
    EXPECT_EQ(source.processViewers(), 1);

    // Qt still reports widgets in a minimised window as visible, so isVisible() alone could not
    // tell the page to let go here.
    window.setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_EQ(source.processViewers(), 0);
    window.setWindowState(Qt::WindowNoState);
    window.show();
    settle();
    EXPECT_EQ(source.processViewers(), 1);

    // Another page takes its place.
    dashboard->hide();
    other->show();
    settle();
    EXPECT_EQ(source.processViewers(), 0);
    other->hide();
    dashboard->show();
    settle();
    // Back to 1, not 2: each showing takes one hold, and the hiding before it gave the earlier one
    // back.
    EXPECT_EQ(source.processViewers(), 1);

    // Hides the parent only. The dashboard is not hidden explicitly, so it returns with the window
    // below.
    window.hide();
    settle();
    EXPECT_EQ(source.processViewers(), 0);
    window.show();
    settle();
    EXPECT_EQ(source.processViewers(), 1);
    // Deleted while visible, so no hiding comes first. The count is checked without settling: the
    // hold must be released during the deletion itself. Deleting a child also removes it from the
    // window, which will not delete it again.
    delete dashboard;
    EXPECT_EQ(source.processViewers(), 0);
}

// Each page is made with its own provider, which rebuilds on its own service's reports (or a change of the devices)
// and on nothing else.
TEST(PageLifecycle, EachPageHasItsOwnProviderThatFollowsItsOwnService)
{
    const MachineState machine = samples::notebook(4);
    FixedHardwareSource source(machine);
    HardwarePages pages(source, {});
    const QString driveId = machine.drives.front()->id();
    const uint64_t gpuId = machine.gpus.front()->mtlDeviceID;
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
        // providerOf() casts without checking, so the real type is established here with
        // dynamic_cast.
        std::function<bool(SourceProvider*)> isOwnProvider;
        std::set<DaemonService> rebuilds;   // empty: only a change of the devices rebuilds
        std::set<DaemonService> ignored;
    };
    auto is = [](auto* typed) { return typed != nullptr; };
    const std::vector<Case> cases{
        {"dashboard", [&] { return pages.dashboard(); }, [&](SourceProvider* p) { return is(dynamic_cast<DashboardProvider*>(p)); },
         {DaemonService::cpu}, {DaemonService::sensors}},
        {"cooling", [&] { return pages.cooling(); }, [&](SourceProvider* p) { return is(dynamic_cast<CoolingEntitiesProvider*>(p)); },
         {DaemonService::sensors}, {DaemonService::cpu}},
        {"battery", [&] { return pages.battery(); }, [&](SourceProvider* p) { return is(dynamic_cast<PowerEntitiesProvider*>(p)); },
         {DaemonService::battery}, {DaemonService::cpu}},
        {"disk", [&] { return pages.disk(driveId); }, [&](SourceProvider* p) { return is(dynamic_cast<DiskEntitiesProvider*>(p)); }, {},
         {DaemonService::storageSmart}},
        {"disk health", [&] { return pages.diskHealth(driveId); }, [&](SourceProvider* p) { return is(dynamic_cast<DiskHealthProvider*>(p)); },
         {DaemonService::storageSmart}, {DaemonService::storageStatistics}},
        {"gpu", [&] { return pages.gpu(gpuId); }, [&](SourceProvider* p) { return is(dynamic_cast<GPUEntitiesProvider*>(p)); },
         {DaemonService::gpuStatistics}, {DaemonService::gpuUsage}},
        {"display", [&] { return pages.display(1); }, [&](SourceProvider* p) { return is(dynamic_cast<DisplayEntitiesProvider*>(p)); }, {},
         {DaemonService::gpuStatistics}},
        {"storage list", [&] { return pages.storageList(); }, [&](SourceProvider* p) { return is(dynamic_cast<StorageEntitiesProvider*>(p)); },
         {}, {DaemonService::storageSmart}},
        {"graphics list", [&] { return pages.graphicsList(); },
         [&](SourceProvider* p) { return is(dynamic_cast<GraphicsEntitiesProvider*>(p)); }, {}, {DaemonService::gpuStatistics}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> page(c.open());
        page->resize(900, 700);
        page->show();
        settle();
        SourceProvider* p = providerOf(page.get());
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_TRUE(c.isOwnProvider(p)) << c.name;
        const int shown = p->buildCount();
        // The ignored service goes first, so an unwanted rebuild shows against the untouched
        // baseline. For the GPU page, a gpuUsage report must leave the count at shown, and
        // gpuStatistics must then bring it to shown + 1.
        source.announce(c.ignored);
        settle();
        EXPECT_EQ(p->buildCount(), shown) << c.name;
        // An empty set names no service, so for these pages the device-change flag has to be what
        // triggers the rebuild.
        if (c.rebuilds.empty())
            source.announce({}, true);
        else
            source.announce(c.rebuilds);
        settle();
        EXPECT_EQ(p->buildCount(), shown + 1) << c.name;
    }
}

// The storage and graphics pages are cards of the devices; a graphics card opens its processor by its number.
TEST(PageLifecycle, StorageAndGraphicsViewsShowTheDevicesAsCards)
{
    const MachineState machine = samples::desktop(2);
    FixedHardwareSource source(machine);
    std::vector<uint64_t> opened;
    PageNavigator navigator;
    // Set before the navigator is handed to HardwarePages. It records each id, so the test can
    // check how often it was called as well as with what.
    navigator.openGpu = [&](uint64_t id) { opened.push_back(id); };
    HardwarePages pages(source, navigator);

    std::unique_ptr<QWidget> storage(pages.storage());
    auto* storageView = dynamic_cast<StorageView*>(storage.get());
    ASSERT_NE(storageView, nullptr);
    // The cards are there without the page ever being shown.
    EXPECT_EQ(storageView->grid()->cardCount(), int(machine.drives.size()));

    std::unique_ptr<QWidget> graphics(pages.graphics());
    auto* graphicsView = dynamic_cast<GraphicsView*>(graphics.get());
    ASSERT_NE(graphicsView, nullptr);
    ASSERT_EQ(graphicsView->grid()->cardCount(), int(machine.gpus.size()));
    // Built from the same machine as the page, which gives the test the keys the grid uses for its
    // cards.
    const auto sections = GraphicsView::sections(machine);
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_FALSE(sections[0].cards.empty());
    // Opens the last card by its key, as a click would. The key has to lead back to the last GPU's
    // mtlDeviceID, and the comparison with a one-element vector also rules out a second call.
    graphicsView->grid()->onOpen(sections[0].cards.back().first);
    EXPECT_EQ(opened, std::vector<uint64_t>{machine.gpus.back()->mtlDeviceID});
}
