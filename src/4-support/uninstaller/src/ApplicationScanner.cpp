#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/ApplicationScans.h"

#include <mavrel/clean/CleanPaths.h>
#include <mavrel/clean/CleanScanner.h>
#include <mavrel/clean/MountPoints.h>
#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/paths/NameService.h>

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <tolvane/Log.h>

#include <algorithm>
#include <sys/stat.h>

namespace mavrel::uninstall {

ApplicationScanner::~ApplicationScanner()
{
    stop();
    wait();
}

bool ApplicationScanner::start(Progress progress, Finished finished)
{
    std::lock_guard lock(mutex_);
    if (running_.exchange(true)) {
        logWarn(QStringLiteral("Application Scanner is already running"));
        return false;
    }
    if (worker_.joinable())
        worker_.join();
    stop_ = false;
    // Who holds each group is gathered beside the scan: an entry or leftover a group may write asks it.
    paths::systemGroups().prepare();
    sizer_ = std::make_shared<filescan::DiskScanner>();
    worker_ = std::thread([this, progress = std::move(progress), finished = std::move(finished), sizer = sizer_] {
        UninstallScanResult result;
        try {
            result = run_ ? run_(paths_, progress, stop_, sizer.get()) : scanNow(paths_, progress, stop_, sizer.get());
        } catch (const std::exception& e) {
            result.failure = QString::fromUtf8(e.what());
        } catch (...) {
            result.failure = QStringLiteral("Unable to complete operation");
        }
        // The run ends whatever happened, before the listener hears of it, so the listener may start again.
        running_ = false;
        if (finished)
            finished(result);
    });
    return true;
}

void ApplicationScannerListener::progressUpdate(double, const QString&) {}

bool ApplicationScanner::start(ApplicationScannerListener& listener)
{
    return start([&listener](double f, const QString& category) { listener.progressUpdate(f, uninstallProgressMessage(category)); },
                 [&listener](const UninstallScanResult& r) { listener.scanDidFinish(r); });
}

void ApplicationScanner::stop()
{
    stop_ = true;
    std::lock_guard lock(mutex_);
    if (sizer_)
        sizer_->stop();
}

void ApplicationScanner::wait()
{
    std::lock_guard lock(mutex_);
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        worker_.join();
}

namespace {

struct UninstallMeasure {
    quint64 size = 0;
    // A folder of the user's that holds nothing of the user's but folders beside other accounts' entries.
    bool onlyOthers = false;
};

// `usersToRemove`: the application removes it with the user's rights, which keep other accounts' entries of a folder
// others may change; otherwise the daemon or the package service removes it whole.
UninstallMeasure uninstallMeasure(const QString& path, bool usersToRemove, filescan::DiskScanner* sizer, filescan::ScanGaps& gaps,
                                  const std::function<bool()>& stop)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (!S_ISDIR(st.st_mode) || !sizer)
        return {quint64(st.st_size)};
    filescan::DiskScanSettings settings;
    settings.searchBundles = true;
    settings.othersEntriesLeftOut = usersToRemove;
    settings.stop = stop;
    const filescan::DiskScanResult measured = sizer->scan(path, {}, settings);
    gaps += measured.gaps;
    // Offered whole, it is deleted up to a mount inside: the notice names each.
    gaps += clean::mountPointsInsideGaps(path, measured.mountPoints);
    return {quint64(std::max<qint64>(0, measured.totalBytes)), usersToRemove && measured.holdsOnlyOthersEntries()};
}

} // namespace

UninstallScanResult ApplicationScanner::scanNow(const UninstallPaths& paths, const Progress& progress, const std::atomic<bool>& stopFlag,
                                                filescan::DiskScanner* sizer)
{
    return scanNow(paths, progress, [&stopFlag] { return stopFlag.load(); }, sizer);
}

UninstallScanResult ApplicationScanner::scanNow(const UninstallPaths& paths, const Progress& progress, const std::function<bool()>& stopAsked,
                                                filescan::DiskScanner* sizer)
{
    UninstallScanResult out;
    out.gaps.setAside = paths.setAside;
    auto report = [&](double f, ResourceCategory c) {
        if (progress)
            progress(f, ApplicationResourceGroup::localizedName(c));
    };
    // A stop (a quit among them) is asked inside every step, before each item, and between the steps, so that it
    // never waits for the rest of a step; once asked it is not asked again.
    const std::function<bool()> stop = [&] { return out.stopped = out.stopped || (stopAsked && stopAsked()); };
    const std::optional<PackageOwners> read = paths.readOwners(stop);
    if (!read)
        return out;
    const PackageOwners& owners = *read;
    // The entries are read and judged once for the system's applications and the user's own.
    const auto found = findApplications(paths, owners, stop);
    if (stop())
        return out;
    auto apps = ApplicationScanProcedure(paths, owners, &found).run();
    report(0.05, ResourceCategory::binaries);
    if (stop())
        return out;
    // A copy the user keeps of an application found already joins its own files (its binaries list every copy).
    const auto others = OtherApplicationsScanProcedure(paths, owners, &found, stop).run();
    apps.insert(apps.end(), others.begin(), others.end());
    apps = mergingDuplicates(std::move(apps));
    report(0.15, ResourceCategory::supportFiles);
    if (stop())
        return out;
    // The user's folders are decided once for the listing and the matching; those not read are named in the notice,
    // and so are those of which only the user's own entries were taken.
    const clean::SourceFolders outside(uninstallUserFolders(paths), paths.home);
    const ApplicationSupportFiles supportFiles = SupportFilesScanProcedure(paths, {}, &outside, stop).run();
    out.gaps.undecodableNames += supportFiles.undecodableNames;
    out.gaps += outside.gaps();
    report(0.25, ResourceCategory::logs);
    if (stop())
        return out;
    const SimpleMatchSupportingFilesProcedure matching(apps, supportFiles, paths, owners, &outside, stop);
    out.applications = gatherApplicationItems(matching.run());
    if (stop()) {
        out.applications.clear();
        return out;
    }
    out.gaps.onlyOwnEntries += outside.entriesLeftOut();
    for (const QString& m : matching.mountPointsLeftOut())
        out.gaps.otherMounts << clean::mountPointNotice(m);
    report(0.35, ResourceCategory::containers);
    // Measuring is the long part: it reports per application, up to 0.85; the end is the finished call.
    const size_t n = out.applications.size();
    // The sizer forgets a stop once its run has ended, so the stop is asked before every measurement, and by the
    // sizer as each begins and while it walks: a stop during one ends the whole measuring, not just that folder.
    for (size_t i = 0; i < n && !out.stopped; ++i) {
        QSet<QString> onlyOthers;
        for (auto* f : out.applications[i].allFiles()) {
            if (stop())
                break;
            const UninstallMeasure measured = uninstallMeasure(f->path, !f->system && !f->packaged, sizer, out.gaps, stop);
            f->size = measured.size;
            if (measured.onlyOthers)
                onlyOthers.insert(f->path);
        }
        // A leftover holding nothing of the user's but folders beside other accounts' entries is not offered: its
        // deletion would take nothing and fail.
        for (auto& g : out.applications[i].resources)
            std::erase_if(g.files, [&](const auto& f) { return onlyOthers.contains(f.path); });
        if (!out.stopped)
            report(0.35 + 0.5 * double(i + 1) / double(n), ResourceCategory::supportFiles);
    }
    if (n == 0)
        report(0.85, ResourceCategory::supportFiles);
    std::stable_sort(out.applications.begin(), out.applications.end(),
                     [](const auto& a, const auto& b) { return a.totalSize() > b.totalSize(); });
    return out;
}

ManagedRemoval managedRemoval(const InstalledApplication& app, bool packageServiceRunning, bool ownFilesListed)
{
    const QString name = app.name.isEmpty() ? app.identifier : app.name;
    // Only what the list holds besides the package's files is said to go with it.
    auto withOwnFiles = [ownFilesListed](const QString& text, const char* it) {
        return ownFilesListed ? text + QStringLiteral(" Your own files listed here are removed with %1.").arg(QLatin1String(it)) : text;
    };
    // What keeps the application, said ahead with its name and afterwards in its report line (which names it).
    auto kept = [&name](const QString& why) {
        return ManagedRemoval{false, QStringLiteral("%1 will not be removed: %2").arg(name, why), QStringLiteral("not removed: ") + why};
    };
    switch (app.source) {
    case ApplicationSource::package: {
        if (app.package.isEmpty())
            break;
        const QStringList packages = app.packages();
        if (packages.size() == 1) {
            if (packageServiceRunning)
                return {true, withOwnFiles(QStringLiteral("%1: the system's package manager removes the package \u201c%2\u201d with its files, "
                                                          "once an administrator approves.").arg(name, app.package), "it"), {}};
            return kept(QStringLiteral("no package service is running. It is installed by the package \u201c%1\u201d: remove it with the "
                                       "system's package manager (apt remove %1).").arg(app.package));
        }
        const QString both = QStringLiteral("\u201c%1\u201d and \u201c%2\u201d").arg(packages[0], packages[1]);
        if (packageServiceRunning)
            return {true, withOwnFiles(QStringLiteral("%1: the system's package manager removes the packages %2 with their files, once an "
                                                      "administrator approves.").arg(name, both), "them"), {}};
        return kept(QStringLiteral("no package service is running. It is installed by the packages %1: remove them with the system's "
                                   "package manager (apt remove %2).").arg(both, packages.join(QLatin1Char(' '))));
    }
    case ApplicationSource::flatpak:
        return kept(QStringLiteral("it is a Flatpak application: remove it with \u201cflatpak uninstall %1\u201d.").arg(app.package));
    case ApplicationSource::snap: return kept(QStringLiteral("it is a snap: remove it with \u201csnap remove %1\u201d.").arg(app.package));
    case ApplicationSource::user:
        return {false, QStringLiteral("%1: removed with its own entry.").arg(name), QStringLiteral("removed with its own entry.")};
    case ApplicationSource::unmanaged: break;
    }
    return kept(QStringLiteral("no package manager knows it; only its files listed here are removed."));
}

std::vector<InstalledApplication> removedByPackageService(const std::vector<InstalledApplication>& apps, bool packageServiceRunning)
{
    std::vector<InstalledApplication> out;
    for (const auto& a : apps)
        if (managedRemoval(a, packageServiceRunning).byPackageService)
            out.push_back(a);
    return out;
}

QString uninstallProgressMessage(const QString& category)
{
    return clean::ScanningStatusMessages::random() + QLatin1Char(' ') + category + QStringLiteral("...");
}

QString uninstallRemovalFolder(const QString& path, const UninstallPaths& paths)
{
    // Every folder a path is offered from: an application the user keeps goes from within the folder it was
    // found in, through no link or mount below it.
    QStringList folders = paths.userApplicationFolders + paths.looseApplicationFolders;
    for (const auto& root : paths.leftoverRoots)
        folders << root.path;
    return clean::deepestFolderAbove(path, folders);
}

clean::DeletionReport deleteUninstallPaths(const QStringList& paths, const UninstallPaths& rules, const PackageOwners& owners,
                                           clean::SystemFileRemover* system, const clean::OwnFileRemover& removeOwn,
                                           const std::atomic<bool>* stop)
{
    // The user's folders are judged afresh for the deletion, as the cleaner's deletion judges them.
    const clean::SourceFolders outside(uninstallUserFolders(rules), rules.home);
    const clean::DeletionRoute route{
        [&](const QString& p) { return uninstallPathRefusal(p, rules, owners, &outside); },
        [&](const QString& p) { return needsSystemUninstall(p, rules); },
        [&](const QString& p) { return uninstallRemovalFolder(p, rules); },
        [&](const QString& p) { return outside.wayRule(p); },
    };
    return clean::deleteSelection(paths, route, system, removeOwn, stop);
}

std::vector<std::pair<QString, QString>> removeManagedApplications(const std::vector<InstalledApplication>& apps, PackageBackend* backend,
                                                                   const std::atomic<bool>& stop)
{
    std::vector<std::pair<QString, QString>> failed;
    const bool running = backend && backend->isAvailable();
    // Two applications may share a package (the program both entries run): it is asked for once, and what became
    // of it is each one's. Its reason when it stays; none when it went.
    QHash<QString, std::optional<QString>> outcomes;
    for (const auto& a : apps) {
        if (const auto plan = managedRemoval(a, running); !plan.byPackageService) {
            failed.emplace_back(a.identifier, plan.reason);
            continue;
        }
        const QStringList packages = a.packages();
        bool begun = false;
        for (const QString& package : packages) {
            std::optional<QString> why;
            if (const auto known = outcomes.constFind(package); known != outcomes.constEnd()) {
                why = *known;
            } else if (stop.load()) {
                if (!begun) {
                    failed.emplace_back(a.identifier, QStringLiteral("not removed, the removal was stopped before it."));
                    break;
                }
                failed.emplace_back(a.identifier, QStringLiteral("the package \u201c%1\u201d was not removed, the removal was stopped "
                                                                 "before it.").arg(package));
                continue;
            } else {
                why = backend->removePackage(package, stop);
                outcomes.insert(package, why);
            }
            begun = true;
            if (why)
                failed.emplace_back(a.identifier, packages.size() == 1
                                                      ? *why
                                                      : QStringLiteral("the package \u201c%1\u201d was not removed: %2").arg(package, *why));
        }
    }
    return failed;
}

} // namespace mavrel::uninstall
