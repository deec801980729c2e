// Costs of the registry and sysctl stand-ins on the laptop fixture: a class lookup within one enumeration (the
// usual case), one that enumerates every provider again (maximum age zero, what every lookup cost before lookups
// shared an enumeration), and a held battery handle, which re-reads only its own power_supply files.
#include "mavrel/platform/Registry.h"
#include "mavrel/platform/SysctlSource.h"

#include <benchmark/benchmark.h>

using namespace mavrel::platform;

namespace {
SystemRoot laptop() { return SystemRoot(QStringLiteral(MAVREL_FIXTURES_DIR "/platform/laptop")); }
} // namespace

static void BM_ClassLookup(benchmark::State& state)
{
    auto r = Registry::makeLinux(laptop());
    for (auto _ : state)
        benchmark::DoNotOptimize(r->servicesMatching(QStringLiteral("IOUSBDevice")));
}
BENCHMARK(BM_ClassLookup);

static void BM_ClassLookupEnumeratingEveryTime(benchmark::State& state)
{
    auto r = Registry::makeLinux(laptop());
    r->setMaximumAge(std::chrono::milliseconds(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(r->servicesMatching(QStringLiteral("IOUSBDevice")));
}
BENCHMARK(BM_ClassLookupEnumeratingEveryTime);

static void BM_BatteryPropertiesByHandle(benchmark::State& state)
{
    auto r = Registry::makeLinux(laptop());
    const auto battery = r->servicesMatching(QStringLiteral("AppleSmartBattery")).front();
    for (auto _ : state)
        benchmark::DoNotOptimize(r->properties(battery));
}
BENCHMARK(BM_BatteryPropertiesByHandle);

static void BM_SysctlPhysicalCpu(benchmark::State& state)
{
    const LinuxSysctl s(laptop());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.read(QStringLiteral("hw.physicalcpu")));
}
BENCHMARK(BM_SysctlPhysicalCpu);
