/*
 * Wraps disk scans as procedures that can be queued, cancelled and chained. FileScanProcedure does
 * the scanning and outputs its result; the group, option and size procedures have it as a child,
 * followed by a step that turns the result into their own output. Those steps hold their parent
 * weakly, since the parent owns them. The composite procedures must be created with their make(),
 * which adds the children.
 */
#include "mavrel/filescan/ScanProcedures.h"

#include <tolvane/Log.h>

namespace mavrel::filescan {

FileScanProcedure::FileScanProcedure(QString folder, std::vector<std::shared_ptr<FileCollector>> collectors, DiskScanSettings settings,
                                     DiskScanner::ProgressHandler progress)
    : folder_(std::move(folder)), collectors_(std::move(collectors)), settings_(settings), progress_(std::move(progress))
{
    name = QStringLiteral("FileScanProcedure ") + folder_;
}

void FileScanProcedure::execute()
{
    // A cancel after this point reaches the scanner through procedureDidCancel, before or during its run.
    auto scanner = std::make_shared<DiskScanner>(progress_);
    {
        std::lock_guard lock(scannerMutex_);
        // A cancel that came before the scanner existed must still stop the run.
        if (isCancelled())
            return;
        scanner_ = scanner;
    }
    // Runs outside scannerMutex_, because procedureDidCancel() needs that lock to reach the
    // scanner during the scan.
    DiskScanResult result = scanner->scan(folder_, collectors_, settings_);
    setOutput(std::move(result));
    finish();
}

DiskMapProcedure::DiskMapProcedure(QString folder, DiskScanSettings settings, DiskScanner::ProgressHandler progress)
    : FileScanProcedure(std::move(folder), {}, [&] {
          // Changes the constructor's own copy before the base class receives it, so the tree is
          // built whatever the caller had set.
          settings.buildTree = true;
          return settings;
      }(), std::move(progress))
{
    // Replaces the name given by the base constructor. The parameter folder has been moved from by
    // now and hides the accessor, hence this->.
    name = QStringLiteral("DiskMapProcedure ") + this->folder();
}

std::shared_ptr<GroupFileScanProcedure> GroupFileScanProcedure::make(const QStringList& folders, std::vector<std::shared_ptr<FileCollector>> collectors,
                                                                     DiskScanSettings settings, DiskScanner::ProgressHandler progress)
{
    auto group = std::make_shared<GroupFileScanProcedure>();
    group->name = QStringLiteral("GroupFileScanProcedure");
    // Folders are scanned one after another. Their scans share the same collectors, so matches
    // from all folders end up together.
    group->setMaxConcurrentChildren(1);
    std::weak_ptr<GroupFileScanProcedure> weak = group;
    for (const QString& folder : folders) {
        auto scan = std::make_shared<FileScanProcedure>(folder, collectors, settings, progress);
        group->addChildren({scan, ops::resultProcessingProcedure(scan, [weak](const DiskScanResult& result) {
                                if (auto self = weak.lock()) {
                                    std::lock_guard lock(self->resultsMutex_);
                                    self->scanResults_.push_back(result);
                                }
                            })});
    }
    group->addWillExecuteObserver([weak](ops::Procedure&) {
        if (auto self = weak.lock())
            self->start_ = std::chrono::steady_clock::now();
    });
    // Merging waits for the end of the group, when the finished scans have left their results.
    // After a cancel the sums cover only those recorded by then.
    group->addWillFinishObserver([weak](ops::Procedure&, const ops::OptionalError&) {
        auto self = weak.lock();
        if (!self)
            return;
        DiskScanResult merged;
        // A group cancelled before it ran never started its clock.
        if (self->start_ != std::chrono::steady_clock::time_point{})
            merged.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - self->start_).count();
        // Adds files, bytes and gaps, so scans of 100 and 50 files give 150. Elapsed time is
        // instead the clock time of the whole group, not a sum of the scans.
        for (const auto& r : self->scanResults()) {
            merged.totalFilesScanned += r.totalFilesScanned;
            merged.totalBytes += r.totalBytes;
            merged.gaps += r.gaps;
        }
        self->setOutput(std::move(merged));
    });
    return group;
}

std::vector<DiskScanResult> GroupFileScanProcedure::scanResults() const
{
    std::lock_guard lock(resultsMutex_);
    return scanResults_;
}

void FileScanProcedure::procedureDidCancel(const ops::OptionalError&)
{
    std::shared_ptr<DiskScanner> scanner;
    {
        std::lock_guard lock(scannerMutex_);
        // Takes the pointer out under the lock and calls stop() after releasing it. A second call
        // finds null and stops nothing.
        scanner.swap(scanner_);
    }
    if (scanner)
        scanner->stop();
    logWarn(QStringLiteral("Procedure Did Cancel"));
}

SimpleFileScanProcedure::SimpleFileScanProcedure(const QString&, const std::vector<FileCollectorOption>&, int, DiskScanner::ProgressHandler) {}

std::shared_ptr<SimpleFileScanProcedure> SimpleFileScanProcedure::make(const QString& folder, const std::vector<FileCollectorOption>& options,
                                                                       int depthLimit, DiskScanner::ProgressHandler progress, bool rootJudgedByCaller)
{
    // Construction and build() are separate because build() calls shared_from_this(), which works
    // only once a shared_ptr owns the object. progress is copied here, as the next line moves it.
    auto p = std::make_shared<SimpleFileScanProcedure>(folder, options, depthLimit, progress);
    p->build(folder, options, depthLimit, std::move(progress), rootJudgedByCaller);
    return p;
}

void SimpleFileScanProcedure::build(const QString& folder, const std::vector<FileCollectorOption>& options, int depthLimit,
                                    DiskScanner::ProgressHandler progress, bool rootJudgedByCaller)
{
    std::vector<std::shared_ptr<FileCollector>> collectors;
    for (auto o : options)
        collectors.push_back(makeCollector(o));
    DiskScanSettings settings;
    settings.depthLimit = depthLimit;
    settings.rootJudgedByCaller = rootJudgedByCaller;
    auto scan = std::make_shared<FileScanProcedure>(folder, collectors, settings, std::move(progress));
    std::weak_ptr<SimpleFileScanProcedure> weak = std::static_pointer_cast<SimpleFileScanProcedure>(shared_from_this());
    // Capturing the collectors keeps them alive until their files are read, even if the scan has
    // already been released.
    auto result = ops::resultProcessingProcedure(scan, [weak, collectors](const DiskScanResult& scanned) {
        FilesByCollector byIdentifier;
        for (const auto& c : collectors)
            byIdentifier.insert(c->identifier(), c->files());
        if (auto self = weak.lock()) {
            // Gaps are set before the output, so whoever reacts to the output finds them in place.
            self->setGaps(scanned.gaps);
            self->setOutput(std::move(byIdentifier));
        }
    });
    addChildren({scan, result});
}

std::shared_ptr<SizeProcedure> SizeProcedure::make(const QString& path)
{
    auto p = std::make_shared<SizeProcedure>();
    auto collector = std::make_shared<SizeCollector>();
    DiskScanSettings settings;
    settings.searchBundles = true;
    auto scan = std::make_shared<FileScanProcedure>(path, std::vector<std::shared_ptr<FileCollector>>{collector}, settings);
    std::weak_ptr<SizeProcedure> weak = p;
    auto result = ops::resultProcessingProcedure(scan, [weak, collector](const DiskScanResult& scanned) {
        if (auto self = weak.lock()) {
            self->setGaps(scanned.gaps);
            {
                // The lock ends before setOutput(), so code reacting to the size can call
                // holdsOnlyOthersEntries() or mountPoints() without waiting on it, and both values
                // already belong to this scan.
                std::lock_guard lock(self->foundMutex_);
                self->onlyOthers_ = scanned.holdsOnlyOthersEntries();
                self->mountPoints_ = scanned.mountPoints;
            }
            self->setOutput(collector->totalSize());
        }
    });
    p->addChildren({scan, result});
    return p;
}

bool SizeProcedure::holdsOnlyOthersEntries() const
{
    // Until the result step has run, this returns the member's starting value, so ask only after
    // the output is there.
    std::lock_guard lock(foundMutex_);
    return onlyOthers_;
}

QStringList SizeProcedure::mountPoints() const
{
    std::lock_guard lock(foundMutex_);
    return mountPoints_;
}

} // namespace mavrel::filescan
