#include "mavrel/monitor/panels/MonitorEditorDataProvider.h"

#include "mavrel/monitor/data/WidgetDataFormat.h"

#include <QIcon>

#include <random>

namespace mavrel {

MonitorEditorDataProvider::MonitorEditorDataProvider(MonitorDeviceSources sources, Options options)
    : MonitorDataProvider(std::move(sources)), options_(std::move(options))
{
    if (!options_.randomTenth) {
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        options_.randomTenth = [engine] { return std::uniform_int_distribution<int>(0, 9)(*engine); };
    }
    start();
}

std::shared_ptr<MonitorEditorDataProvider> MonitorEditorDataProvider::machine(HardwareModels& hardware)
{
    Options o;
    const QIcon app = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    const QIcon disk = QIcon::fromTheme(QStringLiteral("drive-harddisk"));
    if (!app.isNull())
        o.appIcon = app.pixmap(32).toImage();
    if (!disk.isNull())
        o.diskIcon = disk.pixmap(32).toImage();
    return std::make_shared<MonitorEditorDataProvider>(MonitorDeviceSources::machine(hardware), std::move(o));
}

std::optional<double> MonitorEditorDataProvider::sampleMaximum(WidgetStatistic statistic)
{
    using F = WidgetDataFormat;
    const auto format = widgetStatistic::format(statistic);
    if (!format)
        return 100;
    switch (*format) {
    case F::percent:
    case F::roundedPercent: return 1;
    case F::hertz:
    case F::rpm: return 1000;
    case F::memoryBytes: return 1073741824.0;
    case F::storageBytes: return 256000000000.0;
    default: return 100;
    }
}

std::vector<WidgetValueReading> MonitorEditorDataProvider::sampleReadings(std::optional<double> maximum) const
{
    std::vector<WidgetValueReading> out;
    out.reserve(sampleLength);
    for (int k = 0; k < sampleLength; ++k) {
        const float f = k == sampleLength - 1 ? 0.5f : float(std::clamp(options_.randomTenth(), 0, 9)) / 10.0f;
        out.emplace_back(maximum ? std::optional<double>(double(f) * *maximum) : std::nullopt, f, std::nullopt, 0.0);
    }
    return out;
}

std::optional<QImage> MonitorEditorDataProvider::sampleIcon(WidgetStatistic s) const
{
    using S = WidgetStatistic;
    if (widgetStatistic::isProcessList(s))
        return options_.appIcon;
    if (s == S::storageUsage)
        return options_.diskIcon;
    return std::nullopt;
}

WidgetDataProvider::Table MonitorEditorDataProvider::numbered(WidgetStatistic statistic, int count, bool numberTitles) const
{
    Table table;
    const QString title = widgetStatistic::title(statistic);
    for (int i = 0; i < std::max(0, count); ++i)
        table[i] = WidgetValueData::create(statistic, numberTitles ? title + QStringLiteral(" #") + QString::number(i + 1) : title,
                                           sampleReadings(sampleMaximum(statistic)), sampleIcon(statistic));
    return table;
}

void MonitorEditorDataProvider::populateData(WidgetStatistic statistic) { setTable(statistic, numbered(statistic, 1, false)); }

void MonitorEditorDataProvider::populateIndexedData(WidgetStatistic statistic, int count) { setTable(statistic, numbered(statistic, count, true)); }

void MonitorEditorDataProvider::populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& titles,
                                                    const std::optional<std::vector<std::optional<QImage>>>& icons)
{
    Table table;
    for (size_t i = 0; i < titles.size(); ++i) {
        std::optional<QImage> icon = sampleIcon(statistic);
        if (icons && i < icons->size() && (*icons)[i])
            icon = (*icons)[i];
        table[int(i)] = WidgetValueData::create(statistic, titles[i], sampleReadings(sampleMaximum(statistic)), icon);
    }
    setTable(statistic, std::move(table));
}

void MonitorEditorDataProvider::populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& values)
{
    Table table;
    for (size_t i = 0; i < values.size(); ++i)
        table[int(i)] = WidgetValueData::create(statistic, widgetStatistic::title(statistic), {WidgetValueReading(std::nullopt, std::nullopt, values[i], 0)},
                                                sampleIcon(statistic));
    setTable(statistic, std::move(table));
}

void MonitorEditorDataProvider::populateStorageData(const std::vector<std::shared_ptr<Drive>>& drives, WidgetStatistic statistic)
{
    MonitorDataProvider::populateStorageData(drives, statistic, DiskSpace(128000000000ULL, 256000000000ULL, 0), 50);
}

void MonitorEditorDataProvider::populateNetworkInterfaceData(const std::vector<MonitorNetworkInterface>& interfaces)
{
    Table table;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        const auto& n = interfaces[i];
        NetworkInterfaceWidgetReading r;
        r.transmitRate = 128.0;
        r.channel = QStringLiteral("Channel");
        r.bssid = QStringLiteral("BSSID");
        r.rssi = 50;
        r.noise = 50;
        r.signalNoiseRatio = 50;
        r.linkQuality = 0.5f;
        table[int(i)] = NetworkInterfaceWidgetData::create(n.hardwareDisplayName, {r}, std::nullopt, n.bsdName, n.type, n.macAddress);
    }
    setTable(WidgetStatistic::networkInterface, std::move(table));
}

void MonitorEditorDataProvider::populateNetworkServiceData(const std::vector<MonitorNetworkInterface>& interfaces)
{
    Table table;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        const auto& n = interfaces[i];
        if (!n.hasService && !n.activeService)
            continue;
        NetworkServiceWidgetReading r;
        r.ssid = QStringLiteral("SSID");
        r.mode = QStringLiteral("Mode");
        r.linkQuality = 50;
        r.publicIP = r.localIP = r.subnetMask = r.router = sampleAddress;
        const std::optional<QString> name = n.activeService && n.activeService->name ? n.activeService->name : n.displayName;
        table[int(i)] = NetworkServiceWidgetData::create(name, {r}, std::nullopt, n.bsdName, n.type);
    }
    setTable(WidgetStatistic::networkService, std::move(table));
}

} // namespace mavrel
