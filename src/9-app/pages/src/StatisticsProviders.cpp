/*
 * Turns the collected histories of a drive or GPU into chart models and keeps them current for a
 * viewer. The chart functions build models from a machine state; SourceStatisticsProvider holds
 * such a function as build_, runs it in its constructor and, after startUpdating(), again on each
 * change that names its service, then has the viewer update its charts. stopUpdating() ends this.
 * The disk and GPU providers add a title, a service and a builder bound to one device id.
 */
#include "mavrel/pages/StatisticsProviders.h"

#include "mavrel/strings/Localized.h"
#include "mavrel/ui/items/CardItems.h"

#include <cmath>

namespace mavrel::pages {

using screens::StatisticsChartModel;

// A drive without a collected report gives an empty list. The charts follow the order of
// allCases(), not that of the report's map, so their order stays the same from one refresh to the
// next.
std::vector<StatisticsChartModel> diskStatisticsCharts(const MachineState& s, const QString& driveId)
{
    std::vector<StatisticsChartModel> out;
    const auto& reports = s.histories->storageReportsCollector->reports;
    const auto it = reports.find(driveId);
    if (it == reports.end())
        return out;
    // Only the counters this drive reports: the kernel keeps no error, retry or latency counts.
    for (DiskStatisticsType t : diskStatisticsType::allCases()) {
        const auto h = it->second.statistics.find(t);
        if (h == it->second.statistics.end())
            continue;
        StatisticsChartModel m;
        m.identifier = diskStatisticsType::rawValue(t);
        m.statisticsModel.values = h->second.elements;
        m.statisticsModel.info.title = diskStatisticsType::localizedTitle(t);
        const QString description = diskStatisticsType::localizedDescription(t);
        if (!description.isEmpty())
            m.statisticsModel.info.subtitleOne = description;
        if (const auto last = h->second.last())
            m.statisticsModel.info.subtitleTwo = diskStatisticsType::formattedValue(t, *last);
        out.push_back(std::move(m));
    }
    return out;
}

QString gpuChartValueText(double value) { return ui::LargeLineChartViewItem::wholeNumberText(value); }

std::vector<StatisticsChartModel> gpuStatisticsCharts(const MachineState& s, uint64_t deviceId)
{
    std::vector<StatisticsChartModel> out;
    const auto& reports = s.histories->gpuReportsCollector->reports;
    const auto it = reports.find(deviceId);
    if (it == reports.end())
        return out;
    for (GPUPerformanceStatisticType t : gpuPerformanceStatisticType::allCases()) {
        const auto h = it->second.statistics.find(t);
        if (h == it->second.statistics.end())
            continue;
        StatisticsChartModel m;
        m.identifier = gpuPerformanceStatisticType::rawValue(t);
        // The chart model takes doubles; the conversion is exact for counts up to 2^53.
        for (int64_t v : h->second.elements)
            m.statisticsModel.values.push_back(double(v));
        m.statisticsModel.info.title = gpuPerformanceStatisticType::localizedTitle(t);
        const QString description = gpuPerformanceStatisticType::localizedDescription(t);
        if (!description.isEmpty())
            m.statisticsModel.info.subtitleOne = description;
        if (const auto last = h->second.last())
            m.statisticsModel.info.subtitleTwo = gpuChartValueText(double(*last));
        out.push_back(std::move(m));
    }
    return out;
}

SourceStatisticsProvider::SourceStatisticsProvider(HardwareSource& source, QString title, DaemonService service, Build build)
    : source_(&source), title_(std::move(title)), service_(service), build_(std::move(build))
{
    // The charts exist before a viewer asks for them.
    updateStatistics();
}

SourceStatisticsProvider::~SourceStatisticsProvider() { stopUpdating(); }

void SourceStatisticsProvider::startUpdating()
{
    // Brings the charts up to date first, since changes made while the provider was stopped were
    // not heard.
    refreshStatistics();
    // A second start replaces the connection; otherwise each change would rebuild the charts
    // twice.
    QObject::disconnect(connection_);
    connection_ = {};
    if (!source_)
        return;
    // Disconnected by stopUpdating() and by the destructor, so the capture never outlives the provider.
    connection_ = QObject::connect(source_, &HardwareSource::changed, source_, [this](const std::set<int>& services, bool) {
        if (containsAny(services, {service_}))
            refreshStatistics();
    });
}

void SourceStatisticsProvider::stopUpdating()
{
    // Disconnecting an empty connection does nothing, so stopping twice, as by the page and then
    // the destructor, is harmless.
    QObject::disconnect(connection_);
    connection_ = {};
}

void SourceStatisticsProvider::refreshStatistics()
{
    updateStatistics();
    if (viewerViewController)
        viewerViewController->updateCharts();
}

void SourceStatisticsProvider::updateStatistics()
{
    // Without a source or a builder the old charts are dropped, not kept.
    statistics_ = source_ && build_ ? build_(source_->state()) : std::vector<StatisticsChartModel>{};
}

// The builder captures the id by value, so it does not depend on the Drive object living on; each
// rebuild looks the drive up again by that id.
DiskStatisticsProvider::DiskStatisticsProvider(HardwareSource& source, const Drive& drive)
    : SourceStatisticsProvider(source, drive.name.value_or(Localized::generalUnknown()), DaemonService::storageStatistics,
                               [id = drive.id()](const MachineState& s) { return diskStatisticsCharts(s, id); })
{
}

GPUStatisticsProvider::GPUStatisticsProvider(HardwareSource& source, const GPUDevice& gpu)
    : SourceStatisticsProvider(source, gpu.name, DaemonService::gpuStatistics,
                               [id = gpu.mtlDeviceID](const MachineState& s) { return gpuStatisticsCharts(s, id); })
{
}

} // namespace mavrel::pages
