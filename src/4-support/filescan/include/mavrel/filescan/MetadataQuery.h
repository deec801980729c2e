#pragma once
// Finding files by name or size anywhere in the home folder, the desktop search's way: a query of predicates
// whose results come largest first, with files in the usual cloud-storage folders left out. Backends: a walk with
// the directory scanner (hidden folders skipped, as desktop indexers do, one device only), and fixtures.
#include "mavrel/filescan/DiskScanner.h"

#include <mavrel/operations/Results.h>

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
};

class WalkMetadataQuery : public MetadataQuery {
public:
    std::vector<std::vector<FileNode::Ptr>> run(const QString& home, const std::vector<MetadataPredicate>& predicates,
                                                const DiskScanner::ProgressHandler& progress) override;
    void stop() override;

private:
    std::mutex mutex_;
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
