#pragma once
// Finding files by name or size anywhere in the home folder, the desktop search's way: a query of predicates
// whose results come largest first, with files in the usual cloud-storage folders left out. Backends: a walk with
// the directory scanner (hidden folders skipped, as desktop indexers do, one device only), and fixtures.
#include "mavrel/filescan/DiskScanner.h"

#include <mavrel/operations/Results.h>

#include <atomic>

namespace mavrel::filescan {

struct MetadataPredicate {
    enum class Kind { nameSuffix, sizeAbove };
    Kind kind = Kind::nameSuffix;
    QStringList suffixes; // nameSuffix: any of these endings, case-insensitive ("*.pkg" LIKE[cd])
    qint64 bytes = 0; // sizeAbove: strictly more than this

    static MetadataPredicate nameEndsWith(QStringList suffixes) { return {Kind::nameSuffix, std::move(suffixes), 0}; }
    static MetadataPredicate sizeAbove(qint64 bytes) { return {Kind::sizeAbove, {}, bytes}; }
    bool matches(const FileNode& node) const;
};

// Prefixes whose files are dropped: home + "/OneDrive", home + "/Documents/OneDrive", home + "/Dropbox" (plain
// text prefixes, so a sibling whose name starts alike is dropped too).
QStringList metadataExcludedPrefixes(const QString& home);

class MetadataQuery {
public:
    virtual ~MetadataQuery() = default;
    // One list per predicate, largest first. Called once per query object, off the main thread.
    virtual std::vector<std::vector<FileNode::Ptr>> run(const QString& home, const std::vector<MetadataPredicate>& predicates,
                                                        const DiskScanner::ProgressHandler& progress) = 0;
    // From any thread; run() then returns what it has.
    virtual void stop() = 0;
    // What the last run could not read (a walk's unread folders and unnamed entries); none for an index.
    virtual ScanGaps gaps() const { return {}; }
    // Offered every node and folder of the walk, when the query walks the home folder (before run()); an index
    // offers it nothing.
    virtual void addWalkCollector(std::shared_ptr<FileCollector> collector) { (void)collector; }
};

class WalkMetadataQuery : public MetadataQuery, private KeptScanGaps {
public:
    std::vector<std::vector<FileNode::Ptr>> run(const QString& home, const std::vector<MetadataPredicate>& predicates,
                                                const DiskScanner::ProgressHandler& progress) override;
    void stop() override;
    ScanGaps gaps() const override { return KeptScanGaps::gaps(); }
    void addWalkCollector(std::shared_ptr<FileCollector> collector) override;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<FileCollector>> walkCollectors_;
    std::shared_ptr<DiskScanner> scanner_;
    bool stopped_ = false;
};

// Answers from a fixed list of nodes, as an index would.
class FixtureMetadataQuery : public MetadataQuery {
public:
    explicit FixtureMetadataQuery(std::vector<FileNode::Ptr> indexed) : indexed_(std::move(indexed)) {}
    std::vector<std::vector<FileNode::Ptr>> run(const QString& home, const std::vector<MetadataPredicate>& predicates,
                                                const DiskScanner::ProgressHandler& progress) override;
    void stop() override {}

private:
    std::vector<FileNode::Ptr> indexed_;
};

// Filters, drops the excluded prefixes and sorts largest first: the part every backend shares.
std::vector<std::vector<FileNode::Ptr>> metadataSortedMatches(const std::vector<FileNode::Ptr>& candidates, const QString& home,
                                                               const std::vector<MetadataPredicate>& predicates);

class MetadataQueryProcedure : public ops::OutputProcedure<std::vector<std::vector<FileNode::Ptr>>> {
public:
    MetadataQueryProcedure(std::shared_ptr<MetadataQuery> query, QString home, std::vector<MetadataPredicate> predicates,
                           DiskScanner::ProgressHandler progress = {});

protected:
    void execute() override;
    void procedureDidCancel(const ops::OptionalError& error) override;

private:
    std::shared_ptr<MetadataQuery> query_;
    QString home_;
    std::vector<MetadataPredicate> predicates_;
    DiskScanner::ProgressHandler progress_;
};

} // namespace mavrel::filescan

namespace mavrel::filescan {

// How the desktop index is asked: the folders its file miner indexes recursively, and one SPARQL query to it.
// Both give none when the index cannot answer (not installed, not running, failed, stopped).
class TrackerRunner {
public:
    virtual ~TrackerRunner() = default;
    virtual std::optional<QStringList> recursiveRoots() = 0;
    virtual std::optional<QString> query(const QString& sparql) = 0;
    // From any thread: a running command is ended within a tenth of a second.
    virtual void stop() = 0;
};

// The index through its own command-line tools, each with a time limit.
class ProcessTrackerRunner : public TrackerRunner {
public:
    std::optional<QStringList> recursiveRoots() override;
    std::optional<QString> query(const QString& sparql) override;
    void stop() override { stopped_ = true; }

private:
    std::optional<QString> runTool(const QString& program, const QStringList& arguments, int timeoutMs);
    std::atomic<bool> stopped_{false};
};

// Asks the desktop index when it covers the whole home folder, and walks otherwise (the usual setup indexes
// only a few folders of it). What the index names is checked on disk: a file gone or no longer a regular
// file is dropped, and sizes are the file's own now.
class TrackerMetadataQuery : public MetadataQuery {
public:
    explicit TrackerMetadataQuery(std::shared_ptr<TrackerRunner> runner = std::make_shared<ProcessTrackerRunner>()) : runner_(std::move(runner)) {}
    std::vector<std::vector<FileNode::Ptr>> run(const QString& home, const std::vector<MetadataPredicate>& predicates,
                                                const DiskScanner::ProgressHandler& progress) override;
    void stop() override;
    ScanGaps gaps() const override { return usedIndex_ ? ScanGaps{} : walk_.gaps(); }
    bool usedIndex() const { return usedIndex_; }

private:
    std::shared_ptr<TrackerRunner> runner_;
    WalkMetadataQuery walk_;
    std::atomic<bool> usedIndex_{false};
};

// The pieces of the index backend, pure.
QString trackerSparql(const QString& home, const std::vector<MetadataPredicate>& predicates);
std::vector<std::pair<QString, qint64>> trackerParseRows(const QString& output);
bool trackerCoversHome(const QStringList& roots, const QString& home);

} // namespace mavrel::filescan
