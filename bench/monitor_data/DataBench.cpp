// One beat of readings into a fully laid-out provider of a large machine, and the format calls of one redraw.
#include "mavrel/monitor/data/WidgetDataFormat.h"
#include "mavrel/monitor/data/WidgetDataProvider.h"

#include <QLocale>

#include <benchmark/benchmark.h>

using namespace mavrel;
using S = WidgetStatistic;

namespace {

// A machine well beyond the usual: 128 cores, 15 sensor groups of 24 sensors, 12 fans, 8 GPUs, 24 drives of
// 6 volumes, 16 active network interfaces. Every history is full, and every entry has one observing view.
struct LargeMachine {
    static constexpr int cores = 128, sensorsPerGroup = 24, fans = 12, gpus = 8, drives = 24, volumes = 6, interfaces = 16;

    WidgetDataProvider provider;
    // Filled by valueTable() in the order the tables are made. The beat is built from this list
    // and matched to it by index.
    std::vector<std::pair<S, int>> valueTables; // statistic, entry count
    // The provider's tables hold these same entries. Keeping them here under their own types lets
    // the beat update each one directly, without looking it up or casting it.
    std::vector<std::shared_ptr<StorageWidgetData>> driveEntries;
    std::vector<std::shared_ptr<NetworkInterfaceWidgetData>> interfaceEntries;
    std::vector<std::shared_ptr<NetworkServiceWidgetData>> serviceEntries;
    // Holds the subscriptions observe() makes. Being declared after the provider and the entry
    // lists, it is destroyed before them.
    tolvane::CancellableBag views;
    int redraws = 0;

    // The sink stands in for a view and does nothing but count, so the beat measures the
    // notification and not any drawing. It captures this, so the machine must stay at one address
    // while subscribed.
    void observe(const ObservableObject& o)
    {
        views.push_back(o.objectWillChange().sink([this](const tolvane::Unit&) { ++redraws; }));
    }

    // Makes entries under the keys 0 to count - 1, each with 100 readings whose values run from
    // 0.00 to 0.99 and whose last field runs from 0 to 99, then hands the table to the provider
    // and notes its size for the beat.
    void valueTable(S s, int count)
    {
        WidgetDataProvider::Table t;
        for (int i = 0; i < count; ++i) {
            std::vector<WidgetValueReading> full;
            for (int r = 0; r < 100; ++r)
                full.emplace_back(double(r), float(r) / 100.0f, std::nullopt, double(r));
            auto e = WidgetValueData::create(s, QStringLiteral("Entry %1").arg(i), std::move(full));
            // Subscribe before the next line moves the pointer away, as e is null afterwards.
            observe(*e);
            t[i] = std::move(e);
        }
        provider.setTable(s, std::move(t));
        valueTables.emplace_back(s, count);
    }

    // With 15 sensor groups the value tables hold 640 entries: 17 single ones, 128 cores, 4 × 15
    // processes, 6 × 8 GPU figures, 15 × 25 temperatures and 12 fans. Drives and interfaces are
    // built apart because their entries have types of their own.
    LargeMachine()
    {
        for (S s : {S::cpuUsage, S::cpuSystemUsage, S::cpuUserUsage, S::memoryPressure, S::memorySwapFile, S::ramWired, S::ramActive,
                    S::ramCompressed, S::ramAvailable, S::batteryCharge, S::batteryHealth, S::batteryCycles, S::sleepReason, S::wakeReason,
                    S::uptime, S::sleepTime, S::wakeTime})
            valueTable(s, 1);
        valueTable(S::cpuCore, cores);
        for (S s : {S::processCPUUsage, S::processRAMUsage, S::processRAMRealUsage, S::processEnergyUsage})
            valueTable(s, 15);
        for (S s : {S::gpuUsage, S::gpuTemperature, S::gpuCoreClock, S::gpuPowerUsage, S::gpuMemoryUsage, S::gpuMemoryClock})
            valueTable(s, gpus);
        // Each group gives two tables: one of its 24 sensors and one with a single figure for the
        // group.
        for (auto g : sensorGroup::allCases()) {
            valueTable(temperatureStatistic(g), sensorsPerGroup);
            valueTable(groupTemperatureStatistic(g), 1);
        }
        valueTable(S::fanSpeed, fans);

        WidgetDataProvider::Table storage;
        for (int d = 0; d < drives; ++d) {
            // The volumes are made first because the drive takes them over when it is created.
            // Volume 5 of drive 3 is named d3v5.
            std::vector<DiskWidgetDataPtr> children;
            for (int v = 0; v < volumes; ++v) {
                auto vol = DiskWidgetData::create(S::storageUsage, QStringLiteral("Volume"), std::vector<DiskWidgetData::Reading>(100), std::nullopt,
                                                  QStringLiteral("d%1v%2").arg(d).arg(v), {});
                observe(*vol);
                children.push_back(std::move(vol));
            }
            auto drive = StorageWidgetData::create(S::storageUsage, QStringLiteral("Drive"), std::vector<StorageWidgetData::Reading>(100),
                                                   std::nullopt, QStringLiteral("d%1").arg(d), Drive::DriveType::solidState, std::move(children));
            observe(*drive);
            driveEntries.push_back(drive);
            storage[d] = drive;
        }
        provider.setTable(S::storageUsage, std::move(storage));

        WidgetDataProvider::Table services, itfs;
        // The service and the interface of one index share a name, such as if3, but go into
        // separate tables.
        for (int i = 0; i < interfaces; ++i) {
            auto s = NetworkServiceWidgetData::create(QStringLiteral("Service"), std::vector<NetworkServiceWidgetData::Reading>(100), std::nullopt,
                                                      QStringLiteral("if%1").arg(i), MonitorNetworkInterfaceType::wifi);
            auto n = NetworkInterfaceWidgetData::create(QStringLiteral("Interface"), std::vector<NetworkInterfaceWidgetData::Reading>(100),
                                                        std::nullopt, QStringLiteral("if%1").arg(i), MonitorNetworkInterfaceType::wifi, std::nullopt);
            observe(*s);
            observe(*n);
            serviceEntries.push_back(s);
            interfaceEntries.push_back(n);
            services[i] = s;
            itfs[i] = n;
        }
        provider.setTable(S::networkService, std::move(services));
        provider.setTable(S::networkInterface, std::move(itfs));
    }
};

void BM_AppendOneBeat(benchmark::State& state)
{
    // Built once, outside the loop, with its histories already full, so the first timed beat meets
    // the same state as later ones.
    LargeMachine m;
    // The beat's readings, made before timing (the report conversion is not measured here).
    std::vector<std::vector<WidgetValueReading>> beat;
    // One batch for each value table, in the same order and with one reading for each entry: the
    // loop below pairs them by index.
    for (const auto& [s, count] : m.valueTables)
        beat.emplace_back(size_t(count), WidgetValueReading(0.42, 0.42f, std::nullopt, 1000));
    const DiskSpace space(1'000'000'000, 4'000'000'000, 0);
    NetworkInterfaceWidgetData::Reading wifi{866.7, QStringLiteral("36 (5 GHz, 80 MHz)"), QStringLiteral("aa:bb:cc:dd:ee:ff"), -60, -90, 30, 0.8f, 1000};
    NetworkServiceWidgetData::Reading service{QStringLiteral("Home"), QStringLiteral("802.11ax"), 80, std::nullopt, QStringLiteral("10.0.0.2"),
                                              QStringLiteral("255.255.255.0"), QStringLiteral("10.0.0.1"), 1000};
    size_t readings = 0;
    for (auto _ : state) {
        // Reset on each pass, so that the counter ends as the size of one beat and not a running
        // total.
        readings = 0;
        for (size_t i = 0; i < m.valueTables.size(); ++i) {
            m.provider.update(m.valueTables[i].first, beat[i]);
            readings += beat[i].size();
        }
        // Drives and volumes are updated on the entries themselves, not through the provider. Each
        // drive counts 1 + 6 readings, 168 for the 24 drives.
        for (const auto& drive : m.driveEntries) {
            for (const auto& volume : drive->children())
                volume->update({space, 1000});
            drive->update({space, 97, 1000});
            readings += 1 + drive->children().size();
        }
        for (size_t i = 0; i < m.interfaceEntries.size(); ++i) {
            m.interfaceEntries[i]->update(wifi);
            m.serviceEntries[i]->update(service);
            readings += 2;
        }
    }
    // For 15 sensor groups this is 640 + 168 + 32 = 840.
    state.counters["readings"] = double(readings);
    // Multiplied by the iterations because kIsRate divides the total by the elapsed time.
    state.counters["readings/s"] = benchmark::Counter(double(readings) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendOneBeat)->Unit(benchmark::kMicrosecond);

// The texts a full redraw asks for: a panel of every kind on the large machine, each value in its panel form,
// and the status items in their compact form.
void BM_FormatOneRedraw(benchmark::State& state)
{
    // Separators and decimal points come from the locale, so it is fixed to keep the texts alike
    // on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const bool settingsRead = state.range(0) != 0;
    // The two runs differ only here: argument 0 installs a reader that returns celsius at once,
    // argument 1 sets none.
    widgetDataFormat::setTemperatureUnitReader(settingsRead ? nullptr : std::function<TemperatureUnitFormat()>([] { return TemperatureUnitFormat::celsius; }));
    struct Call {
        WidgetDataFormat format;
        double value;
        bool compact;
    };
    // The calls are listed ahead, so that the loop times formatting alone.
    std::vector<Call> calls;
    // Adds n calls whose values rise by one, so that they are not all the same: the 12 fan speeds
    // run from 1800 to 1811.
    auto add = [&](WidgetDataFormat f, double v, int n, bool compact = false) {
        for (int i = 0; i < n; ++i)
            calls.push_back({f, v + i, compact});
    };
    using F = WidgetDataFormat;
    const double now = double(QDateTime::currentSecsSinceEpoch());
    add(F::roundedPercent, 0.42, 3 + LargeMachine::cores);   // CPU and cores
    add(F::memoryBytes, 6.4e9, 5 + 15 + 15);                    // memory figures and process memory
    add(F::percent, 0.123, 30);                                 // process CPU and energy
    add(F::roundedPercent, 0.5, LargeMachine::gpus);            // GPU usage
    // The largest share of the redraw: 8 GPUs, 15 × 24 sensors and 15 group figures make 383
    // calls.
    add(F::temperature, 54.5, LargeMachine::gpus + 15 * LargeMachine::sensorsPerGroup + 15);
    add(F::hertz, 1.2e9, LargeMachine::gpus * 2);
    add(F::watt, 35.5, LargeMachine::gpus);
    add(F::storageBytes, 1.5e12, LargeMachine::drives);
    add(F::rpm, 1800, LargeMachine::fans);
    add(F::time, now - 3600, 2);
    // 30 days back, where the two above are one hour back, so that both a recent and an older time
    // are formatted.
    add(F::time, now - 30 * 86400, 1);
    add(F::integer, 412, 1);
    add(F::mbps, 866.7, LargeMachine::interfaces);
    add(F::decibelMilliWatt, -60, LargeMachine::interfaces * 2);
    add(F::decibel, 30, LargeMachine::interfaces);
    // Status items.
    add(F::roundedPercent, 0.42, 4, true);
    add(F::temperature, 61.2, 4, true);
    add(F::storageBytes, 0.5, 2, true);
    add(F::percent, 0.4375, 2, true);
    for (auto _ : state) {
        for (const auto& c : calls)
            benchmark::DoNotOptimize(widgetDataFormat::format(c.format, c.value, c.compact));
    }
    // 715 panel calls and 12 compact ones make 727.
    state.counters["calls"] = double(calls.size());
    // The reader is set for the whole process, so it is cleared before another benchmark runs.
    widgetDataFormat::setTemperatureUnitReader(nullptr);
}
BENCHMARK(BM_FormatOneRedraw)->Arg(0)->Arg(1)->ArgName("settingsRead")->Unit(benchmark::kMicrosecond);

} // namespace
