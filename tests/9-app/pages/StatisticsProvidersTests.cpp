// The statistics viewer's sources for a drive and a GPU: charts only for the statistics kept, in the vocabulary's
// order; renewed only by their own service while the viewer is shown.
#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/pages/StatisticsPage.h"
#include "mavrel/pages/StatisticsProviders.h"

#include <QApplication>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::pages;

namespace {

// Reduces charts to their identifiers in the order given, so that one vector comparison checks
// both which charts exist and how they are sequenced.
std::vector<QString> identifiers(const std::vector<screens::StatisticsChartModel>& charts)
{
    std::vector<QString> out;
    for (const auto& c : charts)
        out.push_back(c.identifier);
    return out;
}

// Delivers queued events before a test reads the resulting state. Handling one event may post
// another, hence several passes; the number is fixed, so work waiting on a longer timer is not
// waited for.
void settleEvents()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(DiskStatisticsCharts, OnlyTheCountersKeptInVocabularyOrder)
{
    MachineState s = samples::desktop(20);
    const QString id = s.drives.front()->id();
    using T = DiskStatisticsType;
    auto raw = [](T t) { return diskStatisticsType::rawValue(t); };
    // The sample keeps bytes before operations; the charts follow the vocabulary.
    EXPECT_EQ(identifiers(diskStatisticsCharts(s, id)),
              (std::vector<QString>{raw(T::readOperations), raw(T::writeOperations), raw(T::readBytes), raw(T::writeBytes)}));
    const auto charts = diskStatisticsCharts(s, id);
    EXPECT_EQ(charts[0].statisticsModel.values.size(), 20u);
    EXPECT_EQ(charts[0].statisticsModel.info.title, diskStatisticsType::localizedTitle(T::readOperations));
    // Index 2 is readBytes in the order checked above. The second subtitle must be the newest
    // reading, the last in values, formatted by that statistic's own rule.
    ASSERT_TRUE(charts[2].statisticsModel.info.subtitleTwo);
    EXPECT_EQ(*charts[2].statisticsModel.info.subtitleTwo,
              diskStatisticsType::formattedValue(T::readBytes, charts[2].statisticsModel.values.back()));

    // Reads only: only the read charts.
    auto histories = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    // Copying the histories copies only the shared pointer to the collector, so the collector
    // needs its own copy. Otherwise the erasures would also reach the one the earlier histories
    // still point to.
    auto collector = std::make_shared<StorageReportCollector>(*histories->storageReportsCollector);
    collector->reports[id].statistics.erase(T::writeBytes);
    collector->reports[id].statistics.erase(T::writeOperations);
    histories->storageReportsCollector = collector;
    s.histories = histories;
    EXPECT_EQ(identifiers(diskStatisticsCharts(s, id)), (std::vector<QString>{raw(T::readOperations), raw(T::readBytes)}));
    // A drive id with no kept report gives an empty list.
    EXPECT_TRUE(diskStatisticsCharts(s, QStringLiteral("sdz9")).empty());
}

TEST(GpuStatisticsCharts, PresentStatisticsInOrderAndWholeNumberValues)
{
    MachineState s = samples::notebook(10);
    using T = GPUPerformanceStatisticType;
    auto raw = [](T t) { return gpuPerformanceStatisticType::rawValue(t); };
    // The kept reports are looked up by mtlDeviceID, not by position in the GPU list.
    const uint64_t integrated = s.gpus[0]->mtlDeviceID, discrete = s.gpus[1]->mtlDeviceID;
    EXPECT_EQ(gpuStatisticsCharts(s, discrete).size(), 5u);
    // A statistic kept with no readings yet still has its chart, with no values and no latest value.
    const auto integratedCharts = gpuStatisticsCharts(s, integrated);
    ASSERT_EQ(integratedCharts.size(), 5u);
    EXPECT_EQ(integratedCharts[0].identifier, raw(T::deviceUtilization));
    EXPECT_FALSE(integratedCharts[0].statisticsModel.values.empty());
    size_t empty = 0;
    for (const auto& c : integratedCharts)
        if (c.statisticsModel.values.empty()) {
            ++empty;
            EXPECT_FALSE(c.statisticsModel.info.subtitleTwo);
        }
    // Without this exact count, a sample whose statistics all had readings would pass with the
    // check inside the loop never run.
    EXPECT_EQ(empty, 3u);

    // Temperature and utilisation only: utilisation first, as the vocabulary declares it first.
    auto histories = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    auto collector = std::make_shared<GPUReportCollector>(*histories->gpuReportsCollector);
    auto& kept = collector->reports[discrete].statistics;
    // An entry goes only when it is neither of the two named statistics. The reference points into
    // the copied collector, so the edit shows once that copy is placed in the state.
    std::erase_if(kept, [](const auto& entry) { return entry.first != T::temperature && entry.first != T::deviceUtilization; });
    histories->gpuReportsCollector = collector;
    s.histories = histories;
    EXPECT_EQ(identifiers(gpuStatisticsCharts(s, discrete)), (std::vector<QString>{raw(T::deviceUtilization), raw(T::temperature)}));
    EXPECT_TRUE(gpuStatisticsCharts(s, 12345).empty());

    // The fraction is cut toward zero, not rounded: 12.9 gives 12, and -0.5 gives 0 with no minus
    // sign left over, while -7.0 keeps its sign.
    EXPECT_EQ(gpuChartValueText(12.9), QStringLiteral("12"));
    EXPECT_EQ(gpuChartValueText(-0.5), QStringLiteral("0"));
    EXPECT_EQ(gpuChartValueText(-7.0), QStringLiteral("-7"));
}

TEST(StatisticsProvider, RenewsOnlyForItsServiceWhileUpdating)
{
    MachineState machine = samples::notebook(10);
    FixedHardwareSource source(machine);
    auto provider = std::make_unique<GPUStatisticsProvider>(source, *machine.gpus[1]);
    EXPECT_EQ(provider->title(), machine.gpus[1]->name);
    ASSERT_EQ(provider->statistics().size(), 5u);   // built before any viewer asks
    const size_t before = provider->statistics()[0].statisticsModel.values.size();

    MachineState longer = samples::notebook(30);
    // The longer state takes over the same GPU objects, so the provider's device is present in
    // both states and the number of readings tells them apart.
    longer.gpus = machine.gpus;
    source.setState(longer);
    source.announce({DaemonService::gpuStatistics});
    settleEvents();
    EXPECT_EQ(provider->statistics()[0].statisticsModel.values.size(), before);   // idle: not listening

    // The announcement made while idle is not needed here: starting reads the source's present
    // state, which already holds 30 readings.
    provider->startUpdating();   // renews at once
    EXPECT_EQ(provider->statistics()[0].statisticsModel.values.size(), 30u);
    // With the shorter state back in place, any renewal would bring the count down from 30. It
    // must stay at 30 for the other services and drop only after gpuStatistics is announced.
    source.setState(machine);
    source.announce({DaemonService::cpu, DaemonService::storageStatistics});
    settleEvents();
    EXPECT_EQ(provider->statistics()[0].statisticsModel.values.size(), 30u);
    source.announce({DaemonService::gpuStatistics});
    settleEvents();
    EXPECT_EQ(provider->statistics()[0].statisticsModel.values.size(), before);

    provider->stopUpdating();
    EXPECT_FALSE(provider->isUpdating());
    // No listeners left means that stopping removed what starting registered, and that
    // construction registered nothing lasting.
    EXPECT_EQ(source.listenerCount(), 0);
}

TEST(StatisticsProvider, DriveWithoutANameIsTitledUnknown)
{
    MachineState machine = samples::desktop(5);
    // The name is reset on a clone because the machine's own drive is used again below. The cast
    // is needed to get back to Drive from the type clone returns.
    auto drive = std::static_pointer_cast<Drive>(machine.drives.front()->clone());
    drive->name.reset();
    FixedHardwareSource source(machine);
    EXPECT_EQ(DiskStatisticsProvider(source, *drive).title(), QStringLiteral("Unknown"));
    EXPECT_EQ(DiskStatisticsProvider(source, *machine.drives.front()).statistics().size(), 4u);
}

TEST(StatisticsPage, ChartsTheFirstStatisticAndFollowsOnlyWhileShown)
{
    MachineState machine = samples::notebook(10);
    FixedHardwareSource source(machine);
    HardwarePages pages(source, {});
    // The caller owns the returned page. Declared after the source and the pages object, it is
    // destroyed before them, so its provider never outlives the source it refers to.
    std::unique_ptr<QWidget> widget(pages.gpuStatistics(machine.gpus[1]->mtlDeviceID));
    auto* page = qobject_cast<DeviceStatisticsPage*>(widget.get());
    ASSERT_NE(page, nullptr);
    page->resize(900, 600);
    page->show();
    settleEvents();
    EXPECT_TRUE(page->provider()->isUpdating());
    EXPECT_EQ(page->viewer()->tableView()->count(), 5);
    // The list offers all five statistics, but only one is charted at first.
    EXPECT_EQ(page->viewer()->charts().size(), 1u);
    // The page is hidden, not destroyed, so the checks below show that hiding alone stops the
    // provider and releases its listener.
    page->hide();
    settleEvents();
    EXPECT_FALSE(page->provider()->isUpdating());
    EXPECT_EQ(source.listenerCount(), 0);
}
