// How soon the uninstaller's scan ends once it is stopped, at every moment of its run, as the page stops it at a
// quit (ApplicationScanner::stop, then wait). The machine is generated below a folder at the size of a lived-in
// desktop: 1,850 packages' file lists of about 160 paths each, 3,000 desktop entries (a third of them the packages',
// most naming an icon no theme has, so each looks through every icon folder), leftovers of a third of them.
// UninstallerStopAtEveryMoment: a run is made unstopped first, then one run is stopped at each of 40 moments spread
// evenly over that length (every $MAVREL_BENCH_STOP_STEP_MS milliseconds instead when set); its counters are the
// longest and the median stop in milliseconds, how many stops took over 300 ms, and the run's own length.
// $MAVREL_BENCH_STOP_ROOT names a folder to build the machine in once and use again on later runs;
// $MAVREL_BENCH_STOP_ALL=1 prints every stop.
#include "CoreBenchMain.h"
#include "BenchFiles.h"

#include <mavrel/uninstall/ApplicationScanner.h>
#include <mavrel/uninstall/Leftovers.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace mavrel::uninstall;
using mavrelbench::benchFile;
using mavrelbench::benchFolder;

namespace {

constexpr int stopBenchPackages = 1850;
constexpr int stopBenchEntries = 3000;
constexpr int stopBenchPathsPerList = 160;

void buildStopMachine(const QString& r)
{
    const QString h = r + "/home/user";
    const QString info = r + "/var/lib/dpkg/info";
    for (const char* folder : {"/var/lib/dpkg/info", "/usr/share/applications", "/usr/bin", "/var/log", "/var/cache",
                               "/usr/share/icons/hicolor/48x48/apps", "/usr/share/pixmaps"})
        benchFolder(r + folder);
    for (const char* folder : {"/.config", "/.cache", "/.local/share/applications", "/.local/state", "/.local/bin", "/Downloads"})
        benchFolder(h + folder);
    std::vector<QByteArray> lists(stopBenchPackages);
    for (int p = 0; p < stopBenchPackages; ++p) {
        lists[size_t(p)] = "/.\n/usr\n/usr/share\n/usr/share/doc\n/usr/share/doc/pkg" + QByteArray::number(p) + "\n";
        for (int f = 0; f < stopBenchPathsPerList; ++f)
            lists[size_t(p)] += "/usr/lib/pkg" + QByteArray::number(p) + "/module" + QByteArray::number(f) + ".so\n";
    }
    for (int i = 0; i < stopBenchEntries; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray entry = "/usr/share/applications/org.example.App" + n + ".desktop";
        benchFile(r + QString::fromUtf8(entry), 0,
                  "[Desktop Entry]\nType=Application\nName=App " + n + "\nExec=app" + n + " %U\nIcon=app" + n + "\nCategories=Utility;\n");
        // A few icons are found; the rest are looked for in every folder.
        if (i % 30 == 0)
            benchFile(r + "/usr/share/icons/hicolor/48x48/apps/app" + QString::fromUtf8(n) + ".png", 100);
        if (i % 3 == 0) {
            auto& list = lists[size_t(i % stopBenchPackages)];
            list += entry + "\n/usr/bin/app" + n + "\n";
            benchFile(r + "/usr/bin/app" + QString::fromUtf8(n), 20'000);
        }
        if (i % 3 == 1) {
            const QString leftover = h + "/.config/org.example.App" + QString::fromUtf8(n);
            benchFolder(leftover);
            benchFile(leftover + "/settings.conf", 1000);
        }
        if (i % 9 == 2) {
            const QString cache = h + "/.cache/app" + QString::fromUtf8(n);
            benchFolder(cache);
            for (int f = 0; f < 4; ++f)
                benchFile(cache + "/blob" + QString::number(f), 4000);
        }
    }
    for (int p = 0; p < stopBenchPackages; ++p)
        benchFile(info + "/pkg" + QString::number(p) + ".list", 0, lists[size_t(p)]);
    benchFile(r + "/.generated", 0);
}

const mavrelbench::BenchMachine& stopMachine()
{
    static const mavrelbench::BenchMachine built("MAVREL_BENCH_STOP_ROOT", buildStopMachine);
    return built;
}

// The page's listener: it hears the end of the run.
struct StopBenchListener final : ApplicationScannerListener {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    void scanDidFinish(const UninstallScanResult&) override
    {
        std::lock_guard lock(mutex);
        finished = true;
        ended.notify_all();
    }
};

using StopClock = std::chrono::steady_clock;

double stopBenchMs(StopClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void UninstallerStopAtEveryMoment(benchmark::State& state)
{
    const UninstallPaths paths = UninstallPaths::underRoot(stopMachine().root);
    bool ok = false;
    const int stepMs = std::max(10, qEnvironmentVariableIntValue("MAVREL_BENCH_STOP_STEP_MS", &ok));
    for (auto _ : state) {
        // The run's own length, unstopped (the files are in the page cache from here on).
        StopClock::duration length{};
        for (int warm = 0; warm < 2; ++warm) {
            ApplicationScanner scanner(paths);
            StopBenchListener heard;
            const auto began = StopClock::now();
            scanner.start(heard);
            scanner.wait();
            length = StopClock::now() - began;
        }
        const StopClock::duration step = ok ? StopClock::duration(std::chrono::milliseconds(stepMs)) : length / 40;
        std::vector<double> stops;
        for (auto at = StopClock::duration::zero(); at < length; at += step) {
            ApplicationScanner scanner(paths);
            StopBenchListener heard;
            scanner.start(heard);
            std::unique_lock lock(heard.mutex);
            const bool endedFirst = heard.ended.wait_for(lock, at, [&] { return heard.finished; });
            lock.unlock();
            const auto asked = StopClock::now();
            scanner.stop();
            scanner.wait();
            if (!endedFirst)
                stops.push_back(stopBenchMs(StopClock::now() - asked));
        }
        std::sort(stops.begin(), stops.end());
        const auto over = std::count_if(stops.begin(), stops.end(), [](double ms) { return ms > 300; });
        state.counters["run_ms"] = stopBenchMs(length);
        state.counters["stops"] = double(stops.size());
        state.counters["max_stop_ms"] = stops.empty() ? 0 : stops.back();
        state.counters["median_stop_ms"] = stops.empty() ? 0 : stops[stops.size() / 2];
        state.counters["stops_over_300ms"] = double(over);
        if (qEnvironmentVariableIsSet("MAVREL_BENCH_STOP_ALL")) {
            for (double ms : stops)
                std::printf("%.1f ", ms);
            std::printf("\n");
        }
    }
}

} // namespace

BENCHMARK(UninstallerStopAtEveryMoment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    return mavrelbench::coreBenchMain(argc, argv, [] { stopMachine(); });
}
