// One second of the dashboard on a large machine: the announcement of a tick rebuilds every section from the
// state (header table, battery, storage of 24 drives, processor, memory, four GPUs with 200-reading
// histories), and the screen applies and paints it: once with the same readings, once with a new reading each
// tick, as the running program gets.
#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/SampleMachines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QThreadPool>

using namespace mavrel;
using namespace mavrel::pages;

namespace {

// The sections alone: the cost the provider adds to each tick.
void BM_DashboardSections(benchmark::State& state)
{
    const MachineState machine = samples::large(int(state.range(0)));
    for (auto _ : state) {
        auto sections = dashboardSections(machine);
        benchmark::DoNotOptimize(sections);
    }
}
BENCHMARK(BM_DashboardSections)->Arg(8)->Arg(24)->Arg(64)->Unit(benchmark::kMicrosecond);

// A whole tick on screen: the announcement, the rebuild, the snapshot applied and one paint of the window.
void BM_DashboardTick(benchmark::State& state)
{
    FixedHardwareSource source(samples::large(24));
    HardwarePages pages(source, {});
    std::unique_ptr<QWidget> page(pages.dashboard());
    page->resize(1100, 800);
    page->show();
    QApplication::processEvents();
    QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        source.announce({DaemonService::cpu, DaemonService::ram});
        QApplication::processEvents();
        page->render(&frame);
    }
}
BENCHMARK(BM_DashboardTick)->Unit(benchmark::kMillisecond);

// The machine with one more processor and memory reading, the newest `busy` percent used.
MachineState nextBeat(const MachineState& machine, uint64_t busy)
{
    MachineState s = machine;
    auto histories = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    histories->cpuReports.push(std::make_shared<const CPUUsageReport>(std::vector<CPUUsageSample>(8, CPUUsageSample(busy * 10, 20, 980 - busy * 10, 0)), 1.8e9));
    if (auto ram = histories->ramReports.last()) {
        RAMUsageReport r = **ram;
        r.ramUsage.pressureFraction = double(busy) / 100;
        histories->ramReports.push(std::make_shared<const RAMUsageReport>(r));
    }
    s.histories = histories;
    return s;
}

// A whole tick on screen with a new processor and memory reading: what the running program pays each second.
void BM_DashboardTickNewReading(benchmark::State& state)
{
    const MachineState machine = samples::large(24);
    const MachineState beats[] = {nextBeat(machine, 30), nextBeat(machine, 60)};
    FixedHardwareSource source(machine);
    HardwarePages pages(source, {});
    std::unique_ptr<QWidget> page(pages.dashboard());
    page->resize(1100, 800);
    page->show();
    QApplication::processEvents();
    QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
    size_t beat = 0;
    for (auto _ : state) {
        source.setState(beats[beat++ % 2]);
        source.announce({DaemonService::cpu, DaemonService::ram});
        QApplication::processEvents();
        page->render(&frame);
    }
}
BENCHMARK(BM_DashboardTickNewReading)->Unit(benchmark::kMillisecond);

} // namespace
