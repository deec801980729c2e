// The cleaner's whole scan (every group, the home searched by a walk) of homes generated in a temporary folder:
//   OrdinaryHome          a home of $MAVREL_BENCH_HOME_FILES files (100,000 unless set) in nested folders, of
//                         which about 5,000 are offered (cache entries, downloads, logs)
//   FoldersOffered        a smaller home whose Downloads and Desktop hold 2,000 folders named as disk images and
//                         installers, which the scan offers
//   FoldersOfferedByNone  the same home, its 2,000 folders named so that nothing offers them
// FoldersOffered / FoldersOfferedByNone is the cost of judging the offered folders.
#include "CoreBenchMain.h"
#include "BenchHome.h"

#include "mavrel/clean/CleanScanner.h"

#include <mavrel/filescan/MetadataQuery.h>
#include <tolvane/Dispatch.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace mavrel::clean;
using mavrelbench::benchFile;
using mavrelbench::benchFolder;

namespace {

// 2,000 folders in Downloads and on the Desktop, each holding a few files, named by `suffixes` in turn.
void addFolders(const QString& root, const QStringList& suffixes)
{
    const QString h = root + "/home/user";
    for (int i = 0; i < 2000; ++i) {
        const QString folder = h + (i % 2 ? "/Desktop/" : "/Downloads/") + "setup-" + QString::number(i) + suffixes.at(i % suffixes.size());
        benchFolder(folder + "/data");
        benchFile(folder + "/readme.txt", 100);
        benchFile(folder + "/data/payload.bin", 1000);
    }
}

struct BenchHomes {
    QTemporaryDir dir;
    QString ordinary, offered, offeredByNone;
    BenchHomes()
    {
        const int files = qEnvironmentVariableIsSet("MAVREL_BENCH_HOME_FILES") ? qEnvironmentVariableIntValue("MAVREL_BENCH_HOME_FILES") : 100'000;
        ordinary = dir.path() + "/ordinary";
        mavrelbench::buildHome(ordinary, files, 5000);
        offered = dir.path() + "/offered";
        mavrelbench::buildHome(offered, 10'000, 0);
        addFolders(offered, {".iso", ".deb", ".img", ".rpm"});
        offeredByNone = dir.path() + "/none";
        mavrelbench::buildHome(offeredByNone, 10'000, 0);
        addFolders(offeredByNone, {".data", ".old", ".bak", ".src"});
    }
};

const BenchHomes& homes()
{
    static BenchHomes built;
    return built;
}

// One whole scan; the number of items it offers.
qint64 scanOnce(const QString& root)
{
    auto scanner = std::make_shared<CleanScanner>(CleanPaths::underRoot(root), [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); },
                                                  [] { return std::vector<MailAccount>{}; });
    scanner->start();
    if (!tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::minutes(5))) {
        std::fprintf(stderr, "the scan did not end\n");
        std::exit(1);
    }
    qint64 offered = 0;
    for (const auto& [group, items] : scanner->groups())
        for (const auto& item : items)
            offered += item->deletionPaths().size();
    return offered;
}

void benchScan(benchmark::State& state, const QString& root)
{
    qint64 offered = 0;
    for (auto _ : state)
        offered = scanOnce(root);
    state.counters["offered"] = static_cast<double>(offered);
}

void OrdinaryHome(benchmark::State& state)
{
    benchScan(state, homes().ordinary);
}

void FoldersOffered(benchmark::State& state)
{
    benchScan(state, homes().offered);
}

void FoldersOfferedByNone(benchmark::State& state)
{
    benchScan(state, homes().offeredByNone);
}

// Both homes in turn, so that the ratio is of scans made in the same seconds.
void FoldersOfferedOverOfferedByNone(benchmark::State& state)
{
    double offered = 0, none = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        scanOnce(homes().offered);
        auto t1 = std::chrono::steady_clock::now();
        scanOnce(homes().offeredByNone);
        auto t2 = std::chrono::steady_clock::now();
        offered += std::chrono::duration<double>(t1 - t0).count();
        none += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = none > 0 ? offered / none : 0;
}

} // namespace

BENCHMARK(OrdinaryHome)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FoldersOffered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FoldersOfferedByNone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FoldersOfferedOverOfferedByNone)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return mavrelbench::coreBenchMain(argc, argv, [] { homes(); });
}
