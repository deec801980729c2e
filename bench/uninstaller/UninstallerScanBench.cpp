// The uninstaller's whole scan (UninstallerScan: the applications, their leftovers in the user's and the system's
// folders, each measured) and its finding of the applications alone (FindApplications: every entry read and judged,
// the packages' lists read beforehand) of a machine generated below a folder: 150 packaged system entries among 900 packages' file lists, the
// user's own entries, programs and AppImages, and leftovers of about a third of the applications beside as many of
// nobody's. $MAVREL_BENCH_UNINSTALL_ROOT names a folder to build it in once and scan again on later runs (so that
// two builds scan the same one); a temporary folder otherwise.
// LooseApplicationsHomeScan: a home of 1,200 applications the user keeps loose (AppImages and desktop entries in
// the Downloads, Desktop and Documents folders and ~/Applications, a few levels down), made under umask 022 so that
// no group may write anything and the name service is never asked, on a machine of a few packages; scanned as the
// page starts a scan (ApplicationScanner::start, waited for). Built in $MAVREL_BENCH_LOOSE_ROOT when set.
#include "CoreBenchMain.h"
#include "BenchFiles.h"

#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/uninstall/ApplicationScanner.h>
#include <mavrel/uninstall/Leftovers.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace mavrel::uninstall;
using mavrelbench::BenchMachine;
using mavrelbench::benchFile;
using mavrelbench::benchFolder;

namespace {

constexpr int systemApplications = 150;
constexpr int packages = 900;

QByteArray benchEntry(const QString& name, const QString& exec, const QString& icon)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nIcon=%3\nCategories=Utility;\n").arg(name, exec, icon).toUtf8();
}

// A leftover: a folder of a few small files and one below.
void benchLeftover(const QString& path)
{
    benchFolder(path + "/data");
    for (int f = 0; f < 3; ++f)
        benchFile(path + "/file" + QString::number(f), 1000);
    benchFile(path + "/data/blob", 4000);
}

// The system's folders the scan reads; the package database's lists are below the one returned.
QString benchSystemFolders(const QString& r)
{
    for (const char* folder : {"/var/lib/dpkg/info", "/usr/share/applications", "/usr/bin", "/var/log"})
        benchFolder(r + folder);
    return r + "/var/lib/dpkg/info";
}

void buildMachine(const QString& r)
{
    const QString h = r + "/home/user";
    const QString info = benchSystemFolders(r);
    benchFolder(h + "/.local/state");
    for (int p = 0; p < packages; ++p) {
        QByteArray list = "/.\n/usr\n/usr/share\n";
        if (p < systemApplications) {
            const QString n = QString::number(p);
            const QString entry = "/usr/share/applications/org.example.App" + n + ".desktop";
            benchFile(r + entry, 0, benchEntry("App " + n, "app" + n + " %U", "app" + n));
            benchFile(r + "/usr/bin/app" + n, 20'000);
            benchFolder(r + "/usr/share/doc/app" + n);
            benchFile(r + "/usr/share/doc/app" + n + "/copyright", 1000);
            list += (entry + "\n/usr/bin/app" + n + "\n/usr/share/doc/app" + n + "\n/usr/share/doc/app" + n + "/copyright\n").toUtf8();
        }
        // The rest of a package's files are listed only: the scan reads them as its owners.
        for (int f = 0; f < 156; ++f)
            list += "/usr/lib/pkg" + QByteArray::number(p) + "/module" + QByteArray::number(f) + ".so\n";
        benchFile(info + "/pkg" + QString::number(p) + ".list", 0, list);
    }
    for (int i = 0; i < systemApplications; ++i) {
        const QString n = QString::number(i);
        if (i % 2 == 0)
            benchLeftover(h + "/.config/org.example.App" + n);
        if (i % 3 == 0)
            benchLeftover(h + "/.config/app" + n);
        if (i % 4 == 0)
            benchLeftover(h + "/.cache/org.example.App" + n);
        if (i % 5 == 0)
            benchLeftover(h + "/.local/share/app" + n);
        if (i % 6 == 0)
            benchLeftover(r + "/var/cache/app" + n);
        if (i % 7 == 0)
            benchFile(r + "/var/log/app" + n + ".log.1", 5000);
        if (i % 15 == 0)
            benchLeftover(h + "/.var/app/org.example.App" + n);
    }
    for (int j = 0; j < 100; ++j) {
        const QString n = QString::number(j);
        benchLeftover(h + "/.config/other" + n);
        benchLeftover(h + "/.cache/other" + n);
        benchLeftover(h + "/.local/share/other" + n);
        if (j < 50) {
            benchLeftover(r + "/var/cache/other" + n);
            benchFile(r + "/var/log/other" + n + ".log", 5000);
            benchFile(h + "/.local/state/other" + n + ".log", 500);
        }
    }
    benchFile(r + "/var/log/syslog", 5000);
    // The user's own: entries running programs in ~/.local/bin, some overriding a system entry, AppImages.
    const QString mine = h + "/.local/share/applications/";
    benchFolder(mine);
    benchFolder(h + "/.local/bin");
    benchFolder(h + "/Downloads");
    benchFolder(h + "/.config/autostart");
    benchFolder(h + "/.config/systemd/user/default.target.wants");
    for (int k = 0; k < 10; ++k) {
        const QString n = QString::number(k);
        benchFile(h + "/.local/bin/tool" + n, 10'000);
        benchFile(mine + "mine.Tool" + n + ".desktop", 0, benchEntry("Tool " + n, h + "/.local/bin/tool" + n, "tool" + n));
        benchLeftover(h + "/.config/mine.Tool" + n);
        benchFile(h + "/Downloads/Viewer" + n + "-x86_64.AppImage", 50'000);
        if (k < 5) {
            benchFile(mine + "org.example.App" + n + ".desktop", 0, benchEntry("My App " + n, "app" + n + " --mine", "app" + n));
            benchFile(h + "/.config/autostart/org.example.App" + n + ".desktop", 0, benchEntry("App " + n, "app" + n, "app" + n));
            benchFile(h + "/.config/systemd/user/app" + n + ".service", 200);
        }
    }
    benchFile(h + "/.config/systemd/user/default.target.wants/app1.service", 200);
    benchFile(r + "/.generated", 0);
}

// The loose applications' home: per folder, how many and how deep.
constexpr int looseApplications = 1200;

void buildLooseHome(const QString& r)
{
    // As a desktop of umask 022 makes them: the user's alone, and no group's.
    const mode_t before = ::umask(022);
    const QString h = r + "/home/user";
    const QString info = benchSystemFolders(r);
    benchFolder(h + "/.local/share/applications");
    benchFolder(h + "/.local/bin");
    benchFolder(h + "/.config");
    for (int p = 0; p < 20; ++p) {
        const QString n = QString::number(p);
        const QString entry = "/usr/share/applications/org.example.App" + n + ".desktop";
        benchFile(r + entry, 0, benchEntry("App " + n, "app" + n + " %U", "app" + n));
        benchFile(r + "/usr/bin/app" + n, 20'000);
        benchFile(info + "/pkg" + n + ".list", 0, ("/.\n/usr\n/usr/share\n" + entry + "\n/usr/bin/app" + n + "\n").toUtf8());
    }
    for (int k = 0; k < 100; ++k)
        benchFile(h + "/.local/bin/tool" + QString::number(k), 10'000);
    int made = 0;
    // Each application in a folder of ten, the folders spread over the loose folders at depths 0 to 4.
    const QStringList places = {h + "/Applications", h + "/Downloads", h + "/Desktop", h + "/Documents"};
    for (int folder = 0; made < looseApplications; ++folder) {
        QString at = places[folder % places.size()];
        for (int level = 0; level < folder % 5; ++level)
            at += "/level" + QString::number(level) + "-" + QString::number(folder);
        benchFolder(at);
        for (int i = 0; i < 10 && made < looseApplications; ++i, ++made) {
            const QString n = QString::number(made);
            if (made % 2 == 0) {
                benchFile(at + "/Viewer" + n + "-1.2-x86_64.AppImage", 50'000);
            } else {
                // Entries running the user's own programs, an AppImage kept beside, or the system's.
                const QString exec = made % 3 == 0 ? h + "/.local/bin/tool" + QString::number(made % 100)
                                   : made % 3 == 1 ? at + "/Viewer" + QString::number(made - 1) + "-1.2-x86_64.AppImage"
                                                   : QString("app" + QString::number(made % 20));
                benchFile(at + "/mine.Tool" + n + ".desktop", 0, benchEntry("Tool " + n, exec, "tool" + n));
            }
            if (made % 10 == 0)
                benchLeftover(h + "/.config/Viewer" + n);
        }
    }
    benchFile(r + "/.generated", 0);
    ::umask(before);
}

const BenchMachine& machine()
{
    static BenchMachine built("MAVREL_BENCH_UNINSTALL_ROOT", buildMachine);
    return built;
}

const BenchMachine& looseHome()
{
    static BenchMachine built("MAVREL_BENCH_LOOSE_ROOT", buildLooseHome);
    return built;
}

void UninstallerScan(benchmark::State& state)
{
    const UninstallPaths paths = UninstallPaths::underRoot(machine().root);
    const std::atomic<bool> stop{false};
    UninstallScanResult result;
    for (auto _ : state) {
        mavrel::filescan::DiskScanner sizer;
        result = ApplicationScanner::scanNow(paths, {}, stop, &sizer);
    }
    qint64 leftovers = 0;
    for (auto& a : result.applications)
        leftovers += qint64(a.allFiles().size());
    state.counters["applications"] = double(result.applications.size());
    state.counters["files"] = double(leftovers);
}

void FindApplications(benchmark::State& state)
{
    const UninstallPaths paths = UninstallPaths::underRoot(machine().root);
    const PackageOwners owners = paths.readOwners();
    size_t found = 0;
    for (auto _ : state)
        found = findApplications(paths, owners).size();
    state.counters["applications"] = double(found);
}

// The page's way: a run started on the scanner's own thread (the name service's gathering begun beside it), its
// progress heard, its end waited for.
void LooseApplicationsHomeScan(benchmark::State& state)
{
    struct Heard final : ApplicationScannerListener {
        UninstallScanResult result;
        int progress = 0;
        void progressUpdate(double, const QString&) override { ++progress; }
        void scanDidFinish(const UninstallScanResult& r) override { result = r; }
    } heard;
    const UninstallPaths paths = UninstallPaths::underRoot(looseHome().root);
    for (auto _ : state) {
        ApplicationScanner scanner(paths);
        if (!scanner.start(heard)) {
            state.SkipWithError("the scan did not start");
            break;
        }
        scanner.wait();
    }
    qint64 files = 0;
    for (auto& a : heard.result.applications)
        files += qint64(a.allFiles().size());
    state.counters["applications"] = double(heard.result.applications.size());
    state.counters["files"] = double(files);
}

} // namespace

BENCHMARK(UninstallerScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindApplications)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LooseApplicationsHomeScan)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return mavrelbench::coreBenchMain(argc, argv, [] { machine(); });
}
