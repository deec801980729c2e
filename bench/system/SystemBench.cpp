// Cost of what the measuring loop does on a beat: one CPU usage update (a /proc/stat read and the deltas),
// one battery snapshot from its registry dictionary, and the snapshot's coding into a property dictionary.
#include "mavrel/system/Battery.h"
#include "mavrel/system/CPUUsage.h"

#include <benchmark/benchmark.h>

#include <QFile>

using namespace mavrel;
using tolvane::Json;

namespace {
Json fixtureBattery()
{
    QFile f(QStringLiteral(MAVREL_FIXTURES_DIR "/system/notebook-arm.json"));
    if (!f.open(QIODevice::ReadOnly))
        return Json::object();
    const Json machine = Json::parse(f.readAll().toStdString());
    for (const auto& e : machine["registry"]["entries"])
        if (e["class"] == "AppleSmartBattery")
            return e["properties"];
    return Json::object();
}
} // namespace

static void BM_CPUUsageUpdate(benchmark::State& state)
{
    CPUManager cpu(platform::SystemRoot(QStringLiteral("/")));
    MonitorServicePropertiesCache cache;
    cpu.getUpdate(cache);
    for (auto _ : state)
        benchmark::DoNotOptimize(cpu.getEncodedUpdate(cache));
}
BENCHMARK(BM_CPUUsageUpdate);

static void BM_ProcStatParse(benchmark::State& state)
{
    QByteArray text = "cpu  10 2 30 400 5 6 7 8 0 0\n";
    for (int i = 0; i < 64; ++i)
        text += "cpu" + QByteArray::number(i) + " 123456 789 34567 8901234 567 89 12 0 0 0\n";
    text += "intr 1 2 3\nctxt 123\nbtime 1700000000\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(parseProcStat(text));
}
BENCHMARK(BM_ProcStatParse);

static void BM_BatterySnapshotAndCoding(benchmark::State& state)
{
    const Json dict = fixtureBattery();
    for (auto _ : state) {
        Json j = Battery::fromIOKit(dict, tolvane::Date{0});
        benchmark::DoNotOptimize(j);
    }
}
BENCHMARK(BM_BatterySnapshotAndCoding);
