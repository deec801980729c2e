// Cost of one drive-health reading's pure work: the drive-database lookup (worst case: no record matches,
// every pattern is tried), the attribute table of a full ATA block, and the NVMe log decoding.
#include "mavrel/smart/ATASmartProcessing.h"
#include "mavrel/smart/NVMeSmartValues.h"

#include <benchmark/benchmark.h>


#include <vector>

using namespace mavrel::smart;

namespace {

// Builds its inputs before the timing loops start, so that only the lookup, the attribute
// processing and the log decoding are measured. The synthetic block pair made here feeds the
// attribute benchmark alone, while the lookup uses fixed strings and the log a uniform buffer.
// Each result goes through DoNotOptimize so the compiler cannot drop the call.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> fullAtaBlocks()
{
    std::vector<std::uint8_t> data(512, 0), thr(512, 0);
    const std::uint8_t ids[30] = {1, 3, 4, 5, 7, 9, 10, 12, 177, 179, 181, 182, 183, 187, 188, 189, 190, 191, 192, 193,
                                  194, 195, 196, 197, 198, 199, 233, 240, 241, 242};
    for (int i = 0; i < 30; ++i) {
        // Records are 12 bytes long and start after a 2-byte header: i = 29 gives offset 350, so
        // the last record ends at byte 361, inside the 512.
        const std::size_t o = 2 + 12 * static_cast<std::size_t>(i);
        data[o] = ids[i];
        data[o + 1] = 0x33;
        data[o + 3] = 100;
        data[o + 4] = 99;
        // The largest value is 29 * 7 = 203, so the cast loses nothing.
        data[o + 5] = static_cast<std::uint8_t>(i * 7);
        thr[o] = ids[i];
        thr[o + 1] = 10;
    }
    return {data, thr};
}

void BM_DriveLookupNoMatch(benchmark::State& state)
{
    const QString model = QStringLiteral("NO SUCH DRIVE MODEL 1234");
    const QString firmware = QStringLiteral("0000");
    for (auto _ : state)
        benchmark::DoNotOptimize(DriveDatabase::findSettings(model, firmware));
}
BENCHMARK(BM_DriveLookupNoMatch);

void BM_AtaAttributeTable(benchmark::State& state)
{
    const auto [data, thr] = fullAtaBlocks();
    const SmartReport::DeviceInfo info{QStringLiteral("ST3500320AS"), QStringLiteral("SD15")};
    for (auto _ : state)
        benchmark::DoNotOptimize(processATAAttributes(data, thr, info, false));
}
BENCHMARK(BM_AtaAttributeTable);

void BM_NvmeHealthLog(benchmark::State& state)
{
    std::vector<std::uint8_t> log(512, 0x11);
    for (auto _ : state)
        benchmark::DoNotOptimize(nvme::smartValues(log));
}
BENCHMARK(BM_NvmeHealthLog);

} // namespace
