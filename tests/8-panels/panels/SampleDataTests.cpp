#include "mavrel/monitor/panels/MonitorEditorDataProvider.h"

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

class Exposed : public MonitorEditorDataProvider {
public:
    using MonitorEditorDataProvider::MonitorEditorDataProvider;
    using MonitorEditorDataProvider::populateIndexedData;
    using MonitorEditorDataProvider::populateNetworkInterfaceData;
    using MonitorEditorDataProvider::populateNetworkServiceData;
};

std::unique_ptr<Exposed> make(int& next)
{
    MonitorEditorDataProvider::Options o;
    o.randomTenth = [&next] { return next++ % 10; };
    QImage app(4, 4, QImage::Format_ARGB32);
    app.fill(Qt::red);
    o.appIcon = app;
    return std::make_unique<Exposed>(MonitorDeviceSources{}, o);
}

std::shared_ptr<WidgetValueData> value(const WidgetDataProvider& p, WidgetStatistic s, int index)
{
    return std::dynamic_pointer_cast<WidgetValueData>(p.data().at(s).at(index));
}

} // namespace

TEST(SampleData, HistoriesAreAHundredReadingsEndingAtHalfScale)
{
    int next = 0;
    auto p = make(next);
    const auto cpu = value(*p, WidgetStatistic::cpuUsage, 0);
    ASSERT_EQ(cpu->readings().size(), 100u);
    EXPECT_FLOAT_EQ(*cpu->readings().back().fraction, 0.5f);
    EXPECT_DOUBLE_EQ(*cpu->readings().back().value, 0.5);
    EXPECT_DOUBLE_EQ(*cpu->readings()[3].value, double(*cpu->readings()[3].fraction));
    for (const auto& r : cpu->readings())
        EXPECT_LE(*r.fraction, 0.9f + 1e-6f);
    EXPECT_EQ(cpu->title(), widgetStatistic::title(WidgetStatistic::cpuUsage));

    struct Case {
        WidgetStatistic statistic;
        double maximum;
    };
    for (const auto& c : {Case{WidgetStatistic::cpuUsage, 1}, Case{WidgetStatistic::fanSpeed, 1000}, Case{WidgetStatistic::ramWired, 1073741824.0},
                          Case{WidgetStatistic::storageUsage, 256000000000.0}})
        EXPECT_EQ(MonitorEditorDataProvider::sampleMaximum(c.statistic), c.maximum) << widgetStatistic::rawValue(c.statistic).toStdString();
    const auto ram = value(*p, WidgetStatistic::ramWired, 0);
    EXPECT_DOUBLE_EQ(*ram->readings().back().value, 536870912.0);
}

TEST(SampleData, NumberedEntriesIconsAndNetworkSamples)
{
    int next = 0;
    auto p = make(next);
    p->populateIndexedData(WidgetStatistic::processCPUUsage, 3);
    const auto& table = p->data().at(WidgetStatistic::processCPUUsage);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(value(*p, WidgetStatistic::processCPUUsage, 2)->title(), widgetStatistic::title(WidgetStatistic::processCPUUsage) + " #3");
    EXPECT_TRUE(value(*p, WidgetStatistic::processCPUUsage, 0)->icon());
    EXPECT_FALSE(value(*p, WidgetStatistic::cpuUsage, 0)->icon());

    MonitorNetworkInterface wired;
    wired.bsdName = "eth0";
    wired.displayName = QString("Ethernet");
    wired.hardwareDisplayName = QString("Intel I219");
    wired.macAddress = QString("00:11:22:33:44:55");
    wired.hasService = true; // configured, though not the primary service
    MonitorNetworkInterface loopback; // the network model gives loopback no service: it is no network service
    loopback.bsdName = "lo";
    loopback.displayName = QString("Loopback");
    MonitorNetworkInterface wifi;
    wifi.bsdName = "wlan0";
    wifi.displayName = QString("Wi-Fi");
    MonitorNetworkService home;
    home.name = QString("Home");
    wifi.activeService = home;
    p->populateNetworkServiceData({wired, loopback, wifi});
    p->populateNetworkInterfaceData({wired, wifi});
    const auto services = p->data().at(WidgetStatistic::networkService);
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services.at(0)->title(), "Ethernet");
    EXPECT_FALSE(services.count(1));
    EXPECT_EQ(services.at(2)->title(), "Home");
    const auto service = std::dynamic_pointer_cast<NetworkServiceWidgetData>(services.at(0));
    EXPECT_EQ(service->readings().back().localIP, "123.123.1.123");
    const auto iface = std::dynamic_pointer_cast<NetworkInterfaceWidgetData>(p->data().at(WidgetStatistic::networkInterface).at(0));
    EXPECT_EQ(iface->title(), "Intel I219");
    EXPECT_EQ(iface->macAddress(), "00:11:22:33:44:55");
}
