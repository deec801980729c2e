#pragma once
// The uninstaller for the application's lifetime: its scanner, the last results as a grouped tree, the search
// filter, and deletion off the GUI thread. Main thread only; the scanner's reports arrive queued.
#include <mavrel/optimizer/LaunchItems.h>
#include <mavrel/uninstall/ApplicationScanner.h>
#include <mavrel/uninstall/GroupedResults.h>

#include <tolvane/Dispatch.h>

#include <QObject>

#include <memory>
#include <optional>

namespace mavrel::uninstallui {

class UninstallerSession : public QObject, private uninstall::ApplicationScannerListener {
    Q_OBJECT
public:
    // `systemRemover` (the daemon) and `packages` may be null; both must outlive the session. A deletion still
    // running when the session goes is cancelled and waited for: the removal under way ends, a package's as soon
    // as its backend sees the stop, and nothing after it is tried.
    UninstallerSession(uninstall::UninstallPaths paths, clean::SystemFileRemover* systemRemover, uninstall::PackageBackend* packages,
                       clean::OwnFileRemover removeOwn = {}, QObject* parent = nullptr);
    ~UninstallerSession() override;

    bool isScanning() const { return scanning_; }
    bool hasResults() const { return hasResults_; }
    bool isDeleting() const { return deleting_; }
    double fraction() const { return fraction_; }
    const QString& message() const { return message_; }
    uninstall::GroupedResultsState& state() { return state_; }
    const QString& filter() const { return filter_; }
    const std::vector<uninstall::ApplicationItem>& applications() const { return applications_; }
    uninstall::PackageBackend* packages() const { return packages_; }
    // Whether the system's package service runs, as asked once for the results shown: a scan asks the bus off the
    // GUI thread as it ends; results set otherwise ask when the answer is first needed (a call that waits on the bus).
    bool packageServiceRunning() const;
    // The wholly checked applications that the package service removes (see uninstall::managedRemoval); the others
    // checked take no part in a deletion.
    std::vector<uninstall::InstalledApplication> packageRemovals() const;
    // The user's service manager, which stops and disables a user's service before its file goes; it must outlive
    // the session. Without one, a service's files stay.
    void setUserServices(SystemdUnitBackend* services) { services_ = services; }

    void startScan();
    void stopScan();
    void setFilter(const QString& text);
    // Deletes the checked leftovers; deletionFinished() follows once the tree has dropped what went.
    void deleteChecked();
    // Forgets the last results (and the search), so the results page scans again.
    void clearResults();
    // For pages and the gallery: results as if a scan had finished (with what it could not read).
    void setResults(std::vector<uninstall::ApplicationItem> results, filescan::ScanGaps gaps = {});
    void notifyChecksChanged() { Q_EMIT checksChanged(); }
    // For the gallery: the page as while a scan runs, with no scan behind it.
    void showProgressPreview(double fraction, const QString& message)
    {
        scanning_ = true;
        fraction_ = fraction;
        message_ = message;
        Q_EMIT scanningChanged();
    }

Q_SIGNALS:
    void scanningChanged();
    void progressChanged();
    void resultsChanged();
    void checksChanged();
    void deletionFinished(const clean::DeletionReport& report);

private:
    // The scanner's reports, on its thread: handed on to the main thread.
    void progressUpdate(double fraction, const QString& message) override;
    void scanDidFinish(const uninstall::UninstallScanResult& result) override;
    // The results, with whether the package service runs when that is known already.
    void showResults(std::vector<uninstall::ApplicationItem> results, filescan::ScanGaps gaps, std::optional<bool> serviceRunning);

    uninstall::UninstallPaths paths_;
    clean::SystemFileRemover* systemRemover_;
    uninstall::PackageBackend* packages_;
    SystemdUnitBackend* services_ = nullptr;
    clean::OwnFileRemover removeOwn_;
    std::unique_ptr<uninstall::ApplicationScanner> scanner_;
    std::vector<uninstall::ApplicationItem> applications_;
    uninstall::GroupedResultsState state_;
    QString filter_;
    bool scanning_ = false;
    bool hasResults_ = false;
    bool deleting_ = false;
    mutable std::optional<bool> serviceRunning_; // for the results shown; none until asked
    double fraction_ = 0;
    QString message_;
    // Last: a running deletion is joined before anything it reads goes.
    tolvane::TaskGroup tasks_;
};

// Whether the package service runs, asked of the bus once a scan has ended; not after a stopped one (a quit must not
// wait for the bus): its results ask when they need to.
std::optional<bool> packageServiceAfterScan(const uninstall::UninstallScanResult& result, uninstall::PackageBackend* packages);

// The system's package service (PackageKit on the system bus): resolves the package and removes it, waiting for
// the transaction to finish. Not available where the service is not installed.
class PackageKitBackend : public uninstall::PackageBackend {
public:
    bool isAvailable() const override;
    std::optional<QString> removePackage(const QString& package, const std::atomic<bool>& stop) override;
};

} // namespace mavrel::uninstallui
