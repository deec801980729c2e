// The cost of the GPU services of the measuring loop: one beat's statistics and usage samples of every GPU
// (registry read through the cache, driver files re-read through open descriptors), on the fixture machine's
// four GPUs and on this machine; plus EDID parsing and one load of the PCI name table.
#include "mavrel/graphics/GPUDevice.h"
#include "mavrel/graphics/GPUStatistics.h"
#include "mavrel/graphics/PCIDatabase.h"
#include "mavrel/platform/graphics/Edid.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/graphics/Graphics.h"

#include <QFile>

#include <benchmark/benchmark.h>

using namespace mavrel;

namespace {

void fillCache(MonitorServicePropertiesCache& cache)
{
    const auto names = PCIDatabase::builtIn();
    for (const auto& card : platform::graphics::GraphicsSource().cards()) {
        const auto h = GPUDeviceHandle::fromCard(card, *names);
        cache.gpus[h.registryID] = std::make_shared<GPUDeviceInfo>(makeGPUDeviceInfo(h));
    }
}

void beat(benchmark::State& state)
{
    MonitorServicePropertiesCache cache;
    fillCache(cache);
    GPUStatisticsMonitor statistics;
    GPUUsageMonitor usage;
    for (auto _ : state) {
        benchmark::DoNotOptimize(statistics.getEncodedUpdate(cache));
        benchmark::DoNotOptimize(usage.getEncodedUpdate(cache));
        cache.empty();
    }
    state.counters["gpus"] = double(cache.gpus.size());
}

void BM_GpuBeatFixtureMachine(benchmark::State& state)
{
    const platform::SystemRoot root(QStringLiteral(MAVREL_FIXTURES_DIR "/graphics/machine"));
    platform::graphics::registerGraphicsRegistryProvider();
    platform::ScopedPlatformContext scoped(platform::PlatformContext::makeLinux(root));
    beat(state);
}
BENCHMARK(BM_GpuBeatFixtureMachine)->Unit(benchmark::kMicrosecond);

void BM_GpuBeatThisMachine(benchmark::State& state)
{
    platform::graphics::registerGraphicsRegistryProvider();
    beat(state);
}
BENCHMARK(BM_GpuBeatThisMachine)->Unit(benchmark::kMicrosecond);

void BM_ParseEdidWithExtension(benchmark::State& state)
{
    QFile f(QStringLiteral(MAVREL_FIXTURES_DIR "/graphics/edid/valid_with_extension.bin"));
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::graphics::parseEdid(bytes));
}
BENCHMARK(BM_ParseEdidWithExtension);

void BM_LoadPciNameTable(benchmark::State& state)
{
    for (auto _ : state) {
        auto db = PCIDatabase::make(QStringLiteral(":/graphics/pcidb.json"));
        benchmark::DoNotOptimize(db->findVendor(QStringLiteral("10de")));
    }
}
BENCHMARK(BM_LoadPciNameTable)->Unit(benchmark::kMillisecond);

} // namespace
