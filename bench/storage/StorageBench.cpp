// Cost of one processing pass over the fixture machine (every disk refreshed, tree rebuilt, copies
// published) and of the three storage reports' coding.
#include "mavrel/storage/StorageManager.h"
#include "mavrel/storage/StorageReports.h"

#include <QFile>

#include <benchmark/benchmark.h>

using namespace mavrel;
using tolvane::Json;

namespace {
// Drives a StorageManager from a recorded machine description instead of real disks, and
// separately times a statistics report's round trip through Json. The parsed description becomes a
// fixture backend, which supplies the manager's disk management and also sends it the change
// events that each pass then processes.
Json fixture()
{
    QFile f(QStringLiteral(MAVREL_FIXTURES_DIR "/storage/machine.json"));
    f.open(QIODevice::ReadOnly);
    return Json::parse(f.readAll().toStdString());
}
} // namespace

static void BM_ProcessingPass(benchmark::State& state)
{
    auto backend = std::make_shared<platform::FixtureDiskBackend>(fixture());
    StorageManager manager(backend->diskManagement(), backend, StorageManager::Options::onDemand());
    // Done outside the loop, so the first processing of the disks is not part of the timed passes.
    manager.processInitialDisks();
    const auto names = backend->diskManagement()->diskNames();
    for (auto _ : state) {
        // Every disk is announced as changed before the pass, and sending these events is timed
        // too.
        for (const auto& n : names)
            backend->send(platform::DiskEventKind::changed, n);
        manager.processRecordedNow();
        benchmark::DoNotOptimize(manager.drives.value().size());
    }
}
BENCHMARK(BM_ProcessingPass)->Unit(benchmark::kMicrosecond);

static void BM_StatisticsReportCoding(benchmark::State& state)
{
    StorageStatisticsReport r;
    for (int d = 0; d < 8; ++d)
        for (auto t : diskStatisticsType::allCases())
            r.samples[QStringLiteral("disk%1").arg(d)][t] = 1234.5;
    for (auto _ : state) {
        // The assignment encodes the report and get decodes it again, so one iteration covers both
        // directions.
        Json j = r;
        benchmark::DoNotOptimize(j.get<StorageStatisticsReport>());
    }
}
BENCHMARK(BM_StatisticsReportCoding);
