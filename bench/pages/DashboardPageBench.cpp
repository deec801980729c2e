// One second of the dashboard on a large machine: the announcement of a tick rebuilds every section from the
// state (header table, battery, storage of 24 drives, processor, memory, four GPUs with 200-reading
// histories), and the screen applies and paints it.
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

} // namespace
