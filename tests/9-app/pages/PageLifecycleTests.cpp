// The pages on screen: a tick rebuilds a shown page at once through the queued announcement, a hidden page
// rebuilds nothing, and a device that goes while its page is open leaves the "not found" text and no figures.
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

SourceProvider* providerOf(QWidget* page)
{
    auto* screen = qobject_cast<CollectionEntitiesScreen*>(page);
    return screen ? static_cast<SourceProvider*>(screen->entitiesProvider()) : nullptr;
}

void settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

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
    SourceProvider* p = providerOf(page.get());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isListening());
    const int shown = p->buildCount();

    // Delivered through the event loop: nothing happens inside the announcing call.
    source.announce({DaemonService::cpu});
    EXPECT_EQ(p->buildCount(), shown);
    settle();
    EXPECT_EQ(p->buildCount(), shown + 1);

    source.announce({DaemonService::sensors, DaemonService::storageSmart});
    settle();
    EXPECT_EQ(p->buildCount(), shown + 1);

    page->hide();
    settle();
    EXPECT_FALSE(p->isListening());
    source.announce({DaemonService::cpu, DaemonService::ram});
    settle();
    EXPECT_EQ(p->buildCount(), shown + 1);

    // Showing again rebuilds at once and listens again, once.
    page->show();
    settle();
    EXPECT_EQ(p->buildCount(), shown + 2);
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
    source.announce({DaemonService::sensors}, true);
    settle();
}

TEST(PageLifecycle, AVanishedDeviceShowsNotFoundAndNoStaleFigures)
{
    MachineState machine = samples::desktop(3);
    const QString id = machine.drives[5]->id();
    FixedHardwareSource source(machine);
    HardwarePages pages(source, {});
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
        source.setState(machine);
        std::unique_ptr<QWidget> page(c.open());
        page->resize(900, 700);
        page->show();
        settle();
        auto* screen = qobject_cast<CollectionEntitiesScreen*>(page.get());
        auto* statistics = qobject_cast<DeviceStatisticsPage*>(page.get());
        ASSERT_TRUE(screen || statistics);
        EXPECT_FALSE(showsText(page.get(), c.notFound));

        MachineState gone = machine;
        gone.drives.erase(gone.drives.begin() + 5);
        gone.allDisks.erase(id);
        gone.gpus.clear();
        source.setState(gone);
        source.announce({}, true);
        settle();
        EXPECT_TRUE(showsText(page.get(), c.notFound)) << c.notFound.toStdString();
        if (screen) {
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
    dashboard->setParent(&window);
    auto* other = new QWidget(&window);
    other->hide();
    EXPECT_EQ(source.processViewers(), 0); // made but never shown
    window.resize(800, 600);
    window.show();
    settle();
    EXPECT_EQ(source.processViewers(), 1);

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
    EXPECT_EQ(source.processViewers(), 1);

    window.hide();
    settle();
    EXPECT_EQ(source.processViewers(), 0);
    window.show();
    settle();
    EXPECT_EQ(source.processViewers(), 1);
    delete dashboard;
    EXPECT_EQ(source.processViewers(), 0);
}
