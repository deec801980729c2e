// Reports go from the loop to its receivers as the monitors' own values: what the receivers keep and show is what
// the dictionary form used to give them.
#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/monitor/services/MonitorServiceManager.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

using namespace mavrel;
using tolvane::Json;
using S = WidgetStatistic;

namespace {
class DeliveryTimer final : public HeartbeatTimer {
public:
    void setEventHandler(std::function<void()> h) override { handler = std::move(h); }
    void resume() override {}
    void suspend() override {}
    std::function<void()> handler;
};

// A monitor that reports one fixed value, as its own type.
template <class T>
class FixedReportMonitor final : public MonitorService<T> {
public:
    explicit FixedReportMonitor(T value) : value_(std::move(value)) {}
    std::optional<T> getUpdate(MonitorServicePropertiesCache&) override { return value_; }

private:
    T value_;
};

// A monitor that only knows the dictionary form.
class DictionaryOnlyMonitor final : public MonitorServiceBase {
public:
    explicit DictionaryOnlyMonitor(Json j) : j_(std::move(j)) {}
    std::optional<Json> getEncodedUpdate(MonitorServicePropertiesCache&) override { return j_; }

private:
    Json j_;
};

template <class T>
Json throughDictionary(const T& value)
{
    return Json(tolvane::DictionaryDecoder().decode<T>(Json(value)));
}

CPUUsageReport sampleCPU() { return CPUUsageReport({CPUUsageSample(30, 10, 60, 5), CPUUsageSample(1, 2, 97, 0)}, 12.5); }
RAMUsageReport sampleRAM()
{
    RAMUsageReport r;
    r.ramUsage.wired = 2147483648ull;
    r.ramUsage.wiredFraction = 0.25;
    r.ramUsage.available = 1234567;
    r.ramUsage.pressureFraction = 0.125;
    r.swapUsage.total = 4096;
    r.swapUsage.used = 1024;
    r.swapUsage.fractionUsed = 0.25;
    r.timestamp = 9;
    return r;
}
ProcessCPUReport sampleProcessCPU() { return ProcessCPUReport{{{0.5, TaskInfo{"/bin/a", "/bin/a", "a", {}}}, {0.25, TaskInfo{"/bin/b", "/bin/b", "b", {}}}}, 3}; }
ProcessRAMReport sampleProcessRAM()
{
    ProcessRAMReport r;
    r.memoryUsages = {{1 << 20, 0.5, TaskInfo{"/bin/a", "/bin/a", "a", {}}}};
    r.realMemoryUsages = {{1 << 21, 0.75, TaskInfo{"/bin/c", "/bin/c", "Ünïcode", {}}}};
    r.timestamp = 4;
    return r;
}

struct DeliveryCase {
    const char* name;
    DaemonService service;
    std::function<std::unique_ptr<MonitorServiceBase>()> monitor;
    Json expected; // what the dictionary round trip gave
    std::function<std::optional<Json>(const MavrelServiceManager::Histories&)> stored;
};

template <class T>
std::optional<Json> lastOf(const CappedCollection<std::shared_ptr<const T>>& history)
{
    auto last = history.last();
    return last ? std::optional<Json>(Json(**last)) : std::nullopt;
}

std::vector<DeliveryCase> deliveryCases()
{
    using H = MavrelServiceManager::Histories;
    return {
        {"cpu", DaemonService::cpu, [] { return std::make_unique<FixedReportMonitor<CPUUsageReport>>(sampleCPU()); },
         throughDictionary(sampleCPU()), [](const H& h) { return lastOf(h.cpuReports); }},
        {"ram", DaemonService::ram, [] { return std::make_unique<FixedReportMonitor<RAMUsageReport>>(sampleRAM()); },
         throughDictionary(sampleRAM()), [](const H& h) { return lastOf(h.ramReports); }},
        {"processCPU", DaemonService::processCPUUsage,
         [] { return std::make_unique<FixedReportMonitor<ProcessCPUReport>>(sampleProcessCPU()); },
         throughDictionary(sampleProcessCPU()), [](const H& h) { return lastOf(h.processCPUReports); }},
        {"processRAM", DaemonService::processRAMUsage,
         [] { return std::make_unique<FixedReportMonitor<ProcessRAMReport>>(sampleProcessRAM()); },
         throughDictionary(sampleProcessRAM()), [](const H& h) { return lastOf(h.processRAMReports); }},
        {"dictionary-only monitor", DaemonService::cpu, [] { return std::make_unique<DictionaryOnlyMonitor>(Json(sampleCPU())); },
         throughDictionary(sampleCPU()), [](const H& h) { return lastOf(h.cpuReports); }},
    };
}
} // namespace

TEST(ReportDelivery, HistoriesKeepWhatTheDictionaryFormGave)
{
    for (const auto& c : deliveryCases()) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<DeliveryTimer> timer;
        ServiceManagerEnvironment env;
        env.timers = [&timer](double, tolvane::SerialQueue&, double) {
            timer = std::make_shared<DeliveryTimer>();
            return timer;
        };
        env.monitors = [&c](DaemonService s) -> std::unique_ptr<MonitorServiceBase> { return s == c.service ? c.monitor() : nullptr; };
        ServiceManager loop(env);
        MavrelServiceManager histories(loop, -1);
        loop.setSubscription(0, {{c.service, {StatisticUpdateFrequency::fast}}});
        loop.waitForSubscriptions(); // the first beat runs with the subscription
        const auto stored = c.stored(*histories.histories());
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, c.expected);
    }
}

TEST(ReportDelivery, TypedReportIsSharedNotCopied)
{
    auto value = std::make_shared<const CPUUsageReport>(sampleCPU());
    const auto report = MonitorReport::of<CPUUsageReport>(value);
    EXPECT_EQ(report.as<CPUUsageReport>().get(), value.get());
    EXPECT_EQ(report.encoded(), Json(sampleCPU()));
    // Asked for another type, a typed report fails rather than handing out a wrong value.
    EXPECT_THROW(report.as<RAMUsageReport>(), tolvane::CodingError);
    EXPECT_TRUE(MonitorReport().isEmpty());
    EXPECT_TRUE(MonitorReport().encoded().is_null());
}

// The widget data reads the same from a typed report as from its dictionary.
TEST(ReportDelivery, WidgetReadingsMatchTheDictionaryForm)
{
    struct Row {
        DaemonService service;
        MonitorReport typed;
        Json dictionary;
        std::vector<std::pair<S, int>> entries;
    };
    const std::vector<Row> rows{
        {DaemonService::cpu, MonitorReport::of(std::make_shared<const CPUUsageReport>(sampleCPU())), Json(sampleCPU()),
         {{S::cpuUsage, 0}, {S::cpuUserUsage, 0}, {S::cpuCore, 1}}},
        {DaemonService::ram, MonitorReport::of(std::make_shared<const RAMUsageReport>(sampleRAM())), Json(sampleRAM()),
         {{S::ramWired, 0}, {S::ramAvailable, 0}, {S::memoryPressure, 0}, {S::memorySwapFile, 0}}},
        {DaemonService::processCPUUsage, MonitorReport::of(std::make_shared<const ProcessCPUReport>(sampleProcessCPU())),
         Json(sampleProcessCPU()), {{S::processCPUUsage, 0}, {S::processCPUUsage, 1}}},
        {DaemonService::processRAMUsage, MonitorReport::of(std::make_shared<const ProcessRAMReport>(sampleProcessRAM())),
         Json(sampleProcessRAM()), {{S::processRAMUsage, 0}, {S::processRAMRealUsage, 0}}},
    };
    MonitorDeviceSources sources;
    sources.physicalCoreNumber = 2;
    MonitorServiceManager typed(nullptr, sources, [] { return 1.0; });
    MonitorServiceManager dictionary(nullptr, sources, [] { return 1.0; });
    for (const auto& row : rows) {
        typed.update(row.service, row.typed);
        dictionary.update(row.service, MonitorReport(row.dictionary));
        for (const auto& [statistic, index] : row.entries) {
            SCOPED_TRACE(widgetStatistic::rawValue(statistic).toStdString() + " " + std::to_string(index));
            auto a = std::dynamic_pointer_cast<WidgetValueData>(typed.data().at(statistic).at(index));
            auto b = std::dynamic_pointer_cast<WidgetValueData>(dictionary.data().at(statistic).at(index));
            ASSERT_TRUE(a && b);
            ASSERT_TRUE(a->lastReading());
            EXPECT_EQ(*a->lastReading(), *b->lastReading());
            EXPECT_EQ(a->title(), b->title());
        }
    }
}
