// The dashboard on screen follows each reading on the card widgets it already shows, and a reading that changes
// no card repaints nothing.
#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/SampleMachines.h"

#include "mavrel/ui/items/OverviewItems.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::pages;
using namespace mavrel::ui;

namespace {

void settleDashboard()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

std::vector<QWidget*> shownCards(CollectionView* view)
{
    std::vector<QWidget*> out;
    for (int s = 0; s < 2; ++s)
        for (int i = 0; QWidget* w = view->itemAt({s, i}); ++i)
            out.push_back(w);
    return out;
}

// The machine one beat later: the processor busier than in any earlier reading.
MachineState withBusierProcessor(MachineState s)
{
    auto histories = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    std::vector<CPUUsageSample> cores(4, CPUUsageSample(900, 50, 50, 0));
    histories->cpuReports.push(std::make_shared<const CPUUsageReport>(cores, 1.8e9));
    s.histories = histories;
    return s;
}

} // namespace

TEST(DashboardUpdates, ANewReadingReconfiguresTheShownCardsAndAnEqualOneRepaintsNothing)
{
    FixedHardwareSource source(samples::notebook(4));
    HardwarePages pages(source, {});
    std::unique_ptr<QWidget> page(pages.dashboard());
    page->resize(1100, 900);
    page->show();
    settleDashboard();
    auto* screen = qobject_cast<CollectionEntitiesScreen*>(page.get());
    ASSERT_NE(screen, nullptr);
    const std::vector<QWidget*> before = shownCards(screen->collectionView());
    ASSERT_GE(before.size(), 4u);   // header, battery, storage, processor, memory, ...
    CPUOverviewViewItem* cpu = nullptr;
    for (QWidget* w : before)
        if (auto* c = dynamic_cast<CPUOverviewViewItem*>(w))
            cpu = c;
    ASSERT_NE(cpu, nullptr);
    ASSERT_TRUE(cpu->deviceView->model());
    const auto oldBar = cpu->deviceView->model()->circularBarData;
    const QList<QWidget*> cpuParts = cpu->findChildren<QWidget*>();

    PaintCounter counter;
    for (QWidget* w : screen->collectionView()->widget()->findChildren<QWidget*>())
        w->installEventFilter(&counter);

    source.setState(withBusierProcessor(source.state()));
    source.announce({DaemonService::cpu});
    settleDashboard();
    EXPECT_EQ(shownCards(screen->collectionView()), before);
    ASSERT_TRUE(cpu->deviceView->model());
    EXPECT_NE(cpu->deviceView->model()->circularBarData, oldBar);
    EXPECT_EQ(cpu->findChildren<QWidget*>(), cpuParts);   // legend rows, bars and labels are the ones it had
    EXPECT_GT(counter.paints, 0);   // the processor card shows its new figure

    // The same state announced again: every card model is equal, so nothing is configured, laid out or painted.
    counter.paints = 0;
    source.announce({DaemonService::cpu, DaemonService::ram});
    settleDashboard();
    EXPECT_EQ(shownCards(screen->collectionView()), before);
    EXPECT_EQ(counter.paints, 0);
}

TEST(DashboardUpdates, AMinimisedWindowBuildsNothingUntilItIsRestored)
{
    FixedHardwareSource source(samples::notebook(4));
    HardwarePages pages(source, {});
    std::unique_ptr<QWidget> page(pages.dashboard());
    page->resize(1100, 900);
    page->show();
    settleDashboard();
    auto* screen = qobject_cast<CollectionEntitiesScreen*>(page.get());
    ASSERT_NE(screen, nullptr);
    auto* provider = static_cast<SourceProvider*>(screen->entitiesProvider());
    const int shown = provider->buildCount();

    page->showMinimized();
    settleDashboard();
    ASSERT_TRUE(page->isMinimized());
    const int minimised = provider->buildCount();
    source.setState(withBusierProcessor(source.state()));
    source.announce({DaemonService::cpu});
    settleDashboard();
    EXPECT_EQ(provider->buildCount(), minimised);

    page->showNormal();
    settleDashboard();
    source.announce({DaemonService::cpu});
    settleDashboard();
    EXPECT_GT(provider->buildCount(), std::max(shown, minimised));
}
