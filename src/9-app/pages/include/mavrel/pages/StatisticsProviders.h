#pragma once
// The data sources of the statistics viewer for one drive and one GPU: a line chart per statistic the
// measuring loop keeps for the device, renewed while the viewer is shown whenever the device's statistics
// service reports.
#include "mavrel/pages/MachineState.h"
#include "mavrel/screens/Statistics.h"

#include <functional>

namespace mavrel::pages {

// One chart per statistic present in the drive's histories, in the vocabulary's order; none without histories.
std::vector<screens::StatisticsChartModel> diskStatisticsCharts(const MachineState& s, const QString& driveId);
// One chart per statistic present in the GPU's histories (an empty history still gets its chart), in the
// vocabulary's order.
std::vector<screens::StatisticsChartModel> gpuStatisticsCharts(const MachineState& s, uint64_t deviceId);
// An axis value of a GPU chart: the whole number toward zero, plain digits ("12" for 12.9, "0" for -0.5).
QString gpuChartValueText(double value);

// A statistics source over a HardwareSource: charts built by `build`, renewed on the announcements of `service`
// between startUpdating() and stopUpdating() (the viewer's appearing and disappearing).
class SourceStatisticsProvider : public screens::StatisticsDataProvider {
public:
    using Build = std::function<std::vector<screens::StatisticsChartModel>(const MachineState&)>;
    SourceStatisticsProvider(HardwareSource& source, QString title, DaemonService service, Build build);
    ~SourceStatisticsProvider() override;

    QString title() const override { return title_; }
    const std::vector<screens::StatisticsChartModel>& statistics() const override { return statistics_; }
    void willAppear() override { startUpdating(); }
    void didDisappear() override { stopUpdating(); }

    void startUpdating();
    void stopUpdating();
    // Rebuilds the charts, then asks the viewer (when there is one) to show them.
    void refreshStatistics();
    void updateStatistics();
    bool isUpdating() const { return bool(connection_); }

private:
    QPointer<HardwareSource> source_;
    QString title_;
    DaemonService service_;
    Build build_;
    std::vector<screens::StatisticsChartModel> statistics_;
    QMetaObject::Connection connection_;
};

// A drive's input and output statistics, titled with its name ("Unknown" without one).
class DiskStatisticsProvider final : public SourceStatisticsProvider {
public:
    DiskStatisticsProvider(HardwareSource& source, const Drive& drive);
};

// A GPU's performance statistics, titled with its name.
class GPUStatisticsProvider final : public SourceStatisticsProvider {
public:
    GPUStatisticsProvider(HardwareSource& source, const GPUDevice& gpu);
};

} // namespace mavrel::pages
