#pragma once
// The cleaner for the application's lifetime: its scanner, the last finished results (kept while pages come and
// go), and deletion run off the GUI thread. Made once at start-up and handed to each results page; the pages
// listen to its signals. Main thread only.
#include "mavrel/cleanui/CleanResultsProvider.h"

#include <mavrel/clean/CleanDeletion.h>
#include <mavrel/clean/CleanScanner.h>

#include <tolvane/Dispatch.h>

#include <QObject>

#include <optional>

namespace mavrel::cleanui {

class CleanerSession : public QObject, private clean::CleanScannerListener {
    Q_OBJECT
public:
    // `systemRemover` removes root-owned files (the daemon); it may be null, and must outlive the session. A
    // deletion still running when the session goes is cancelled and waited for.
    // `removeOwn` removes the user's own files (the descriptor-based removal unless a test guards it).
    CleanerSession(std::shared_ptr<clean::CleanScanner> scanner, clean::SystemFileRemover* systemRemover,
                   clean::OwnFileRemover removeOwn = platform::removeItemWith, QObject* parent = nullptr);
    ~CleanerSession() override;

    bool isScanning() const { return scanner_->isRunning(); }
    bool isDeleting() const { return deleting_; }
    // The last finished results as the browser's tree (the state every results page shows).
    const std::optional<uninstall::GroupedResultsState>& results() const { return results_; }
    uninstall::GroupedResultsState* mutableResults() { return results_ ? &*results_ : nullptr; }
    double fraction() const { return fraction_; }
    const QString& message() const { return message_; }
    const filescan::ScanProgress& progress() const { return progress_; }

    void startScan();
    void stopScan();
    // Forgets the stored results (a new scan is offered).
    void clearResults();
    // Deletes the checked top file entries; deletionFinished() follows with the report and how many entries
    // went and how many stayed.
    void deleteChecked();
    // For pages, tests and the gallery: results as if a scan had finished with these groups.
    void setResults(const clean::CleanGroups& groups);
    void notifyChecksChanged() { Q_EMIT resultsChanged(); }

Q_SIGNALS:
    void scanningChanged();
    void progressChanged();
    void resultsChanged();
    void deletionFinished(const clean::DeletionReport& report, qint64 deleted, qint64 failed);

private:
    void scanDidStart() override;
    void scanDidFinish() override;
    void scanDidStop() override;
    void progressUpdate(double fraction, const QString& message) override;
    void scanProgress(const filescan::ScanProgress& progress) override;

    std::shared_ptr<clean::CleanScanner> scanner_;
    clean::SystemFileRemover* systemRemover_;
    clean::OwnFileRemover removeOwn_;
    std::optional<uninstall::GroupedResultsState> results_;
    double fraction_ = 0;
    QString message_;
    filescan::ScanProgress progress_;
    bool deleting_ = false;
    // Last: a running deletion is joined before anything it reads goes.
    tolvane::TaskGroup tasks_;
};

} // namespace mavrel::cleanui
