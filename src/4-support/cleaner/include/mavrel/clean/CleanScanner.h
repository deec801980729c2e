#pragma once
// The cleaner's scanner: a fixed plan of scans over the user's and the system's folders and a search of the home
// folder, run as procedures on one serial queue, sorting what it finds into the nine groups. Listeners hear, on
// the main thread, that the scan started, how far it has come (a fraction with a message, and the items and bytes
// found so far with the folder being read), and that it finished or was stopped. Listeners are compared by
// identity and are not owned: one removes itself before it goes.
#include "mavrel/clean/Applications.h"
#include "mavrel/clean/CleanItems.h"
#include "mavrel/clean/CleanPaths.h"
#include "mavrel/clean/MailAttachments.h"

#include <mavrel/filescan/MetadataQuery.h>
#include <mavrel/operations/ProcedureQueue.h>

#include <map>

namespace mavrel::clean {

class CleanScannerListener {
public:
    virtual ~CleanScannerListener() = default;
    virtual void scanDidStart() {}
    virtual void scanDidFinish() {}
    virtual void scanDidStop() {}
    virtual void progressUpdate(double fraction, const QString& message) {}
    virtual void scanProgress(const filescan::ScanProgress& progress) {}
};

using CleanGroups = std::map<CleanScanGroup, CleanItemSet>;

// The verb phrases progress messages begin with ("Digging through", "Exploring", ...); the uninstaller's
// messages use them too.
struct ScanningStatusMessages {
    // The seventeen phrases, in the catalogue's order.
    static const QStringList& phrases();
    // One of them, chosen at random on every call.
    static QString random();
};


class CleanScanner : public std::enable_shared_from_this<CleanScanner> {
public:
    using QueryFactory = std::function<std::shared_ptr<filescan::MetadataQuery>()>;
    static constexpr qint64 largeFileBytes = 100'000'000;

    // Without a mail accounts source no mail store is read (the mail client's downloads still are).
    CleanScanner(CleanPaths paths, QueryFactory metadataQuery, MailAccountsSource mailAccounts = {});
    ~CleanScanner();

    const CleanPaths& paths() const { return paths_; }
    // Main thread only.
    bool isRunning() const { return running_; }
    // Refused (logged) while running.
    void start();
    // Ends a run at once: its procedures are cancelled, what it found is dropped, listeners hear scanDidStop().
    void stop();
    CleanGroups groups() const;
    // What the run's scans and measuring could not read, summed over the plan; the sizes leave it out.
    filescan::ScanGaps gaps() const;
    void cleanup();
    std::vector<ApplicationBundle> allApplications() const;

    void addListener(CleanScannerListener* listener);
    void removeListener(CleanScannerListener* listener);

private:
    void enqueuePlan(quint64 run, std::vector<ApplicationBundle> applications);
    void enqueueMail(quint64 run, std::vector<ops::Procedure::Ptr>& steps);
    // The search of the home folder for installers, disk images and large files (with the plan's progress).
    void enqueueHomeSearch(quint64 run, const filescan::DiskScanner::ProgressHandler& progress, std::vector<ops::Procedure::Ptr>& steps);
    void enqueueSizes(quint64 run);
    void finishRun(quint64 run);
    void reportProgress(quint64 run, CleanScanGroup group, double fraction);
    void tell(quint64 run, const std::function<void(CleanScannerListener&)>& call);
    filescan::DiskScanner::ProgressHandler progressFor(quint64 run);
    bool isCurrent(quint64 run) const;
    void store(quint64 run, const std::function<void(CleanGroups&)>& change);
    // Where a scan read decides how its gaps add up: the walk of the home folder reads its visible part again.
    enum class GapPlace { elsewhere, visibleHome, homeSearch };
    void addGaps(quint64 run, const filescan::ScanGaps& more, GapPlace place = GapPlace::elsewhere);
    // What a step left out, once its output is in; a step that is gone already adds nothing.
    void addStepGaps(quint64 run, const std::weak_ptr<const filescan::KeptScanGaps>& step, GapPlace place = GapPlace::elsewhere);

    CleanPaths paths_;
    QueryFactory metadataQuery_;
    MailAccountsSource mailAccounts_;
    std::unique_ptr<ops::ProcedureQueue> queue_;
    bool running_ = false;
    std::vector<CleanScannerListener*> listeners_;
    mutable std::mutex mutex_; // guards what the queue's threads write
    quint64 run_ = 0;
    CleanGroups groups_;
    filescan::ScanGaps gaps_;
    filescan::ScanGaps visibleHomeGaps_;
    filescan::ScanGaps homeSearchGaps_;
    std::vector<ApplicationBundle> applications_;
    std::shared_ptr<const WalkedFolders> walked_; // what the run's walk of the home folder read
    std::atomic<qint64> doneItems_{0};
    std::atomic<qint64> doneBytes_{0};
};

// Drops every item (and container child) whose path the rule refuses; containers left empty go too. `walked`:
// what the scan's walk of the home folder read, when it walked. The folders read for the user's own entries only of
// which items went, in the words of the scan's notice (SourceFolders::entriesLeftOut).
QStringList dropRefusedItems(CleanGroups& groups, const CleanPaths& paths, std::shared_ptr<const WalkedFolders> walked = nullptr);
// Gives every item (and container child) with a file and no picture of its own its file's type picture, on the
// scan's thread: the type lookup reads the type database, which the results must not do on the GUI thread.
void nameFileIcons(CleanGroups& groups);

} // namespace mavrel::clean
