#pragma once
// Finds the applications and their leftovers off the caller's thread, measures the leftovers with the directory
// scanner (whose threads are capped for the whole process), and always ends a run, so it can start again after
// a failure or a stop. Removal goes through the one rule of what may be deleted.
#include "mavrel/uninstall/ApplicationItem.h"

#include <mavrel/clean/CleanDeletion.h>
#include <mavrel/filescan/FileNode.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace mavrel::filescan {
class DiskScanner;
}

namespace mavrel::uninstall {

struct UninstallScanResult {
    std::vector<ApplicationItem> applications; // largest first
    filescan::ScanGaps gaps; // what measuring the leftovers could not read; their sizes leave it out
    QString failure; // set when the run failed; the list is then what was found
    bool stopped = false;
};

// Hears of a run it started: progress as a fraction and a line to show, then the result. Called on the scanning
// thread; a listener that does not care about progress leaves it out.
class ApplicationScannerListener {
public:
    virtual ~ApplicationScannerListener() = default;
    virtual void progressUpdate(double fraction, const QString& message);
    virtual void scanDidFinish(const UninstallScanResult& result) = 0;
};

class ApplicationScanner {
public:
    using Progress = std::function<void(double fraction, const QString& category)>;
    using Finished = std::function<void(const UninstallScanResult&)>;

    using Run = std::function<UninstallScanResult(const UninstallPaths&, const Progress&, const std::atomic<bool>& stopFlag,
                                                  filescan::DiskScanner* sizer)>;

    // `run` does the work of one run (scanNow unless replaced, as tests do).
    explicit ApplicationScanner(UninstallPaths paths, Run run = {}) : paths_(std::move(paths)), run_(std::move(run)) {}
    ~ApplicationScanner();

    // False while a run is going on. The handlers are called on the scanning thread.
    bool start(Progress progress, Finished finished);
    // The same with the listener's calls; the listener must outlive the run (wait()).
    bool start(ApplicationScannerListener& listener);
    void stop();
    bool isRunning() const { return running_.load(); }
    // Blocks until the current run has ended.
    void wait();

    // The run itself, on the calling thread.
    static UninstallScanResult scanNow(const UninstallPaths& paths, const Progress& progress, const std::atomic<bool>& stopFlag,
                                       filescan::DiskScanner* sizer = nullptr);
    // The same with the stop as a question, asked inside every step (before each package's list, entry with its
    // icon, loose folder and file, leftover folder, listed entry, application matched and measurement) and between
    // them: once it answers true the run ends there, stopped; before the measuring, with nothing found.
    static UninstallScanResult scanNow(const UninstallPaths& paths, const Progress& progress, const std::function<bool()>& stopAsked,
                                       filescan::DiskScanner* sizer = nullptr);

private:
    UninstallPaths paths_;
    Run run_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::thread worker_;
    std::mutex mutex_;
    std::shared_ptr<filescan::DiskScanner> sizer_;
};

// The progress line of a stage: a scanning phrase, the category's name and "...".
QString uninstallProgressMessage(const QString& category);

// The folder a leftover is removed from: the deepest of the leftover roots, the user's desktop-entry folders and
// the loose application folders that it lies below.
QString uninstallRemovalFolder(const QString& path, const UninstallPaths& paths);

// Deletes the checked leftovers through the cleaner's deletion (clean::deleteSelection) by the uninstaller's rule:
// the user's own files through the descriptor-based removal, root-owned ones through the daemon; every failure is
// kept with its reason. `stop` (may be null) stops it as it stops clean::deleteSelection.
clean::DeletionReport deleteUninstallPaths(const QStringList& paths, const UninstallPaths& rules, const PackageOwners& owners,
                                           clean::SystemFileRemover* system,
                                           const clean::OwnFileRemover& removeOwn = platform::removeItemWith,
                                           const std::atomic<bool>* stop = nullptr);

// What becomes of an application managed by the system when the user asks to remove it, in plain words: only a
// distribution package is removed, by the system's package service while it runs; Flatpak and snap applications
// and packages without the service are left, with the command that removes them. Files of the user's listed with
// the application besides its package's (`ownFilesListed`) are said to go with a package the service removes.
struct ManagedRemoval {
    bool byPackageService = false;
    QString text; // said before anything is tried, naming the application
    QString reason; // why it stayed, for its line in the report (which names it): empty when the service removes it
};
ManagedRemoval managedRemoval(const InstalledApplication& app, bool packageServiceRunning, bool ownFilesListed = false);
// Those of the applications that the package service removes, in order: the others take no part in a removal.
std::vector<InstalledApplication> removedByPackageService(const std::vector<InstalledApplication>& apps, bool packageServiceRunning);

// Removes package-managed applications through the backend; those it cannot remove (see managedRemoval) fail with
// its reason, unasked. A package several applications share is asked for once: each of them fails when it stays.
// Once `stop` is set no further package is asked for: each left fails, saying so. The reasons do not repeat the
// application's name.
std::vector<std::pair<QString, QString>> removeManagedApplications(const std::vector<InstalledApplication>& apps, PackageBackend* backend,
                                                                   const std::atomic<bool>& stop);

} // namespace mavrel::uninstall
