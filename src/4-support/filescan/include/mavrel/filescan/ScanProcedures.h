#pragma once
// Folder scans as procedures, so that they can be queued, grouped, cancelled and chained: one folder with
// collectors (FileScanProcedure), one folder with collectors made from options (SimpleFileScanProcedure), the
// size of an item (SizeProcedure).
#include "mavrel/filescan/DiskScanner.h"

#include <mavrel/operations/ProcedureQueue.h>
#include <mavrel/operations/Results.h>

#include <QHash>
#include <QStringList>

#include <chrono>

namespace mavrel::filescan {

class FileScanProcedure : public ops::OutputProcedure<DiskScanResult> {
public:
    FileScanProcedure(QString folder, std::vector<std::shared_ptr<FileCollector>> collectors, DiskScanSettings settings = {},
                      DiskScanner::ProgressHandler progress = {});
    const QString& folder() const { return folder_; }

protected:
    void execute() override;
    void procedureDidCancel(const ops::OptionalError& error) override;

private:
    QString folder_;
    std::vector<std::shared_ptr<FileCollector>> collectors_;
    DiskScanSettings settings_;
    DiskScanner::ProgressHandler progress_;
    std::mutex scannerMutex_;
    std::shared_ptr<DiskScanner> scanner_;
};

// The whole tree of a folder, without collectors: the result's root holds every node.
class DiskMapProcedure : public FileScanProcedure {
public:
    DiskMapProcedure(QString folder, DiskScanSettings settings = {}, DiskScanner::ProgressHandler progress = {});
};

// Several folders scanned one after the other with the same collectors: the found files accumulate in the
// collectors, the output merges the totals (no tree, the group's wall-clock time, the sum of the nodes).
class GroupFileScanProcedure : public ops::OutputGroup<DiskScanResult, ops::GroupProcedure> {
public:
    static std::shared_ptr<GroupFileScanProcedure> make(const QStringList& folders, std::vector<std::shared_ptr<FileCollector>> collectors,
                                                        DiskScanSettings settings = {}, DiskScanner::ProgressHandler progress = {});
    // Each folder's result, in folder order.
    std::vector<DiskScanResult> scanResults() const;

private:
    mutable std::mutex resultsMutex_;
    std::vector<DiskScanResult> scanResults_;
    std::chrono::steady_clock::time_point start_{};
};

using FilesByCollector = QHash<QString, std::vector<FileNode::Ptr>>;

// The found files keyed by collector identifier (a later collector with the same identifier wins).
// What the found files leave out: gaps(), final once the output is ready.
class SimpleFileScanProcedure : public ops::OutputGroup<FilesByCollector, ops::GroupProcedure>, public KeptScanGaps {
public:
    SimpleFileScanProcedure(const QString& folder, const std::vector<FileCollectorOption>& options, int depthLimit,
                            DiskScanner::ProgressHandler progress = {});
    // `rootJudgedByCaller`: as DiskScanSettings says.
    static std::shared_ptr<SimpleFileScanProcedure> make(const QString& folder, const std::vector<FileCollectorOption>& options, int depthLimit,
                                                         DiskScanner::ProgressHandler progress = {}, bool rootJudgedByCaller = false);

private:
    void build(const QString& folder, const std::vector<FileCollectorOption>& options, int depthLimit, DiskScanner::ProgressHandler progress,
               bool rootJudgedByCaller);
};

// The total size of the files below an item, bundles included; pending when cancelled. What the size leaves out
// (folders that could not be read, entries that could not be named): gaps(), final once the output is ready.
class SizeProcedure : public ops::OutputGroup<qint64, ops::GroupProcedure>, public KeptScanGaps {
public:
    static std::shared_ptr<SizeProcedure> make(const QString& path);
    // What the walk told besides the size (DiskScanResult), once the output is ready.
    bool holdsOnlyOthersEntries() const;
    QStringList mountPoints() const;

private:
    mutable std::mutex foundMutex_;
    bool onlyOthers_ = false;
    QStringList mountPoints_;
};

} // namespace mavrel::filescan
