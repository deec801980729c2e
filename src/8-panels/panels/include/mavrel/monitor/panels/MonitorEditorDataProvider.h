#pragma once
// The editor's sample data: the machine's real devices (cores, fans, sensors, graphics, drives, interfaces) with
// invented but plausible readings, each history 100 readings long with the newest at half scale.
#include "mavrel/monitor/data/MonitorDataProvider.h"

#include <functional>

namespace mavrel {

class MonitorEditorDataProvider : public MonitorDataProvider {
public:
    static constexpr int sampleLength = 100;
    inline static const QString sampleAddress = QStringLiteral("123.123.1.123");

    struct Options {
        // A whole number from 0 to 9 for each random reading; a seeded generator by default.
        std::function<int()> randomTenth;
        std::optional<QImage> appIcon;
        std::optional<QImage> diskIcon;
    };
    MonitorEditorDataProvider(MonitorDeviceSources sources, Options options);
    // The devices of `hardware`, theme icons.
    static std::shared_ptr<MonitorEditorDataProvider> machine(HardwareModels& hardware);

    static std::optional<double> sampleMaximum(WidgetStatistic statistic);
    std::vector<WidgetValueReading> sampleReadings(std::optional<double> maximum) const;
    std::optional<QImage> sampleIcon(WidgetStatistic statistic) const;

protected:
    void populateStorageData(const std::vector<std::shared_ptr<Drive>>& drives, WidgetStatistic statistic) override;
    void populateNetworkInterfaceData(const std::vector<MonitorNetworkInterface>& interfaces) override;
    void populateNetworkServiceData(const std::vector<MonitorNetworkInterface>& interfaces) override;
    void populateIndexedData(WidgetStatistic statistic, int count) override;
    void populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& titles,
                             const std::optional<std::vector<std::optional<QImage>>>& icons) override;
    void populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& values) override;
    void populateData(WidgetStatistic statistic) override;

private:
    Table numbered(WidgetStatistic statistic, int count, bool numberTitles) const;
    Options options_;
};

} // namespace mavrel
