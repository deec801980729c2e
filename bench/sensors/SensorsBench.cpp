// One full read of the virtual SMC, as the sensor monitor does it every second beat: every temperature
// key, every fan's two speeds, the group means.
#include "mavrel/platform/smc/SmcTransport.h"
#include "mavrel/sensors/SensorMonitor.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace mavrel;

namespace {

// Stacks the virtual SMC source for the tree under `root`, the transport over it and the manager
// on top. `load()` runs before the manager is handed out, so callers can read `tables()` and make
// reports at once.
std::shared_ptr<SensorManager> managerFor(const QString& root)
{
    auto t = std::make_shared<platform::KeySourceSmcTransport>(platform::makeHwmonVirtualSmcSource(root, {}));
    auto m = SensorManager::create(t, SMCMachineFlags{false, false}, false);
    m->load();
    return m;
}

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

// A busy desktop: package and 8 cores, 4 drives, board, GPU, memory, and 3 fans.
QString makeLargeTree(QTemporaryDir& dir)
{
    // `dir` takes the place of /sys here. The tree holds 15 temperature inputs (9 for the
    // processor, 4 drives, board, GPU) and 3 fans.
    const QString base = dir.path() + QStringLiteral("/class/hwmon/");
    write(base + QStringLiteral("hwmon0/name"), "coretemp\n");
    write(base + QStringLiteral("hwmon0/temp1_label"), "Package id 0\n");
    write(base + QStringLiteral("hwmon0/temp1_input"), "55000\n");
    // temp1 is the package, so the cores start at temp2. hwmon gives thousandths of a degree: core
    // 0 is temp2 at 50 °C, core 7 is temp9 at 53500, or 53.5 °C.
    for (int c = 0; c < 8; ++c) {
        write(base + QStringLiteral("hwmon0/temp%1_label").arg(c + 2), QStringLiteral("Core %1\n").arg(c).toUtf8());
        write(base + QStringLiteral("hwmon0/temp%1_input").arg(c + 2), QByteArray::number(50000 + c * 500) + '\n');
    }
    // hwmon0 is the processor, so the drives take hwmon1 to hwmon4. They have no label file, only
    // a name and an input.
    for (int d = 0; d < 4; ++d) {
        write(base + QStringLiteral("hwmon%1/name").arg(d + 1), "nvme\n");
        write(base + QStringLiteral("hwmon%1/temp1_input").arg(d + 1), "40850\n");
    }
    write(base + QStringLiteral("hwmon5/name"), "acpitz\n");
    write(base + QStringLiteral("hwmon5/temp1_input"), "27800\n");
    write(base + QStringLiteral("hwmon6/name"), "amdgpu\n");
    write(base + QStringLiteral("hwmon6/temp1_label"), "edge\n");
    write(base + QStringLiteral("hwmon6/temp1_input"), "47000\n");
    write(base + QStringLiteral("hwmon7/name"), "nct6775\n");
    // hwmon numbers fans from 1. Each speed of 1100 lies between its own minimum of 300 and
    // maximum of 2400.
    for (int f = 1; f <= 3; ++f) {
        write(base + QStringLiteral("hwmon7/fan%1_input").arg(f), "1100\n");
        write(base + QStringLiteral("hwmon7/fan%1_min").arg(f), "300\n");
        write(base + QStringLiteral("hwmon7/fan%1_max").arg(f), "2400\n");
    }
    return dir.path();
}

void BM_VirtualSmcFullReport_Fixture(benchmark::State& state)
{
    // Loading happens before the loop, so only the making of reports is timed.
    auto m = managerFor(QStringLiteral(MAVREL_FIXTURES_DIR "/sensors/hwmon-basic"));
    SensorMonitor monitor(m);
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.makeReport());
    // Tells how many temperature sensors the time per report covers, so that runs on different
    // trees can be compared.
    state.counters["sensors"] = double(m->tables()->temperatureSensors.size());
}
BENCHMARK(BM_VirtualSmcFullReport_Fixture)->Unit(benchmark::kMicrosecond);

void BM_VirtualSmcFullReport_LargeTree(benchmark::State& state)
{
    // Declared before the manager and so destroyed after it: the files stay on disk for as long as
    // reports are read from them.
    QTemporaryDir dir;
    auto m = managerFor(makeLargeTree(dir));
    SensorMonitor monitor(m);
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.makeReport());
    state.counters["sensors"] = double(m->tables()->temperatureSensors.size());
    state.counters["fans"] = double(m->tables()->fanDevices.size());
}
BENCHMARK(BM_VirtualSmcFullReport_LargeTree)->Unit(benchmark::kMicrosecond);

// The probe that each manager makes once: every catalogue key and fan unit tested.
void BM_VirtualSmcLoad_LargeTree(benchmark::State& state)
{
    QTemporaryDir dir;
    // The tree is written once, outside the timing. Each pass then builds a new source, transport
    // and manager, so no pass starts with the tables of an earlier manager, and letting go of the
    // manager is part of the time.
    const QString root = makeLargeTree(dir);
    for (auto _ : state)
        benchmark::DoNotOptimize(managerFor(root));
}
BENCHMARK(BM_VirtualSmcLoad_LargeTree)->Unit(benchmark::kMicrosecond);

} // namespace
