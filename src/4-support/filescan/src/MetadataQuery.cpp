/*
 * Finds files that match predicates and returns one list per predicate, largest files first.
 * WalkMetadataQuery gathers candidates by walking the disk, FixtureMetadataQuery takes them from a
 * ready list, and both pass them through metadataSortedMatches(). MetadataQueryProcedure runs
 * either kind as a procedure and turns a cancel into stop().
 */
#include "mavrel/filescan/MetadataQuery.h"

#include <algorithm>

namespace mavrel::filescan {

bool MetadataPredicate::matches(const FileNode& node) const
{
    if (node.type() != NodeType::file)
        return false;
    // The limit itself is excluded: with bytes at 100, a file of 100 bytes fails and one of 101
    // passes.
    if (kind == Kind::sizeAbove)
        return node.size() > bytes;
    const QString n = node.name();
    for (const QString& s : suffixes) {
        // Something must stand before the suffix: for ".dmg", "a.dmg" matches but a file named
        // just ".dmg" does not.
        if (n.size() > s.size() && n.endsWith(s, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList metadataExcludedPrefixes(const QString& home)
{
    return {home + QStringLiteral("/OneDrive"), home + QStringLiteral("/Documents/OneDrive"), home + QStringLiteral("/Dropbox")};
}

std::vector<std::vector<FileNode::Ptr>> metadataSortedMatches(const std::vector<FileNode::Ptr>& candidates, const QString& home,
                                                               const std::vector<MetadataPredicate>& predicates)
{
    const QStringList excluded = metadataExcludedPrefixes(home);
    // Lists are matched to predicates by index, so a predicate without hits keeps its empty list.
    // A node that meets several predicates lands in several lists.
    std::vector<std::vector<FileNode::Ptr>> out(predicates.size());
    for (const auto& node : candidates) {
        const bool skip = std::any_of(excluded.begin(), excluded.end(), [&](const QString& p) { return node->path().startsWith(p); });
        if (skip)
            continue;
        for (size_t i = 0; i < predicates.size(); ++i) {
            if (predicates[i].matches(*node))
                out[i].push_back(node);
        }
    }
    // A stable sort keeps files of equal size in candidate order.
    for (auto& list : out)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->size() > b->size(); });
    return out;
}

std::vector<std::vector<FileNode::Ptr>> WalkMetadataQuery::run(const QString& home, const std::vector<MetadataPredicate>& predicates,
                                                               const DiskScanner::ProgressHandler& progress)
{
    // A stop after this point reaches the scanner, before or during its run.
    auto scanner = std::make_shared<DiskScanner>(progress);
    std::vector<std::shared_ptr<FileCollector>> collectors;
    {
        // Checking stopped_ and publishing scanner_ under one lock leaves stop() no gap: it comes
        // either before, and the run ends here, or after, and finds the scanner.
        std::lock_guard lock(mutex_);
        if (stopped_)
            return std::vector<std::vector<FileNode::Ptr>>(predicates.size());
        scanner_ = scanner;
        collectors = walkCollectors_;
    }
    // The walk keeps a node if any predicate wants it, and the split into lists follows
    // afterwards. The predicates are captured by value, so the collector does not depend on the
    // caller's vector.
    auto collector = std::make_shared<SearchFileCollector>(std::vector<SearchFileCollector::Predicate>{[predicates](const FileNode& n) {
        return std::any_of(predicates.begin(), predicates.end(), [&](const MetadataPredicate& p) { return p.matches(n); });
    }});
    // Goes into the local copy, so walkCollectors_ does not grow with each run. The added
    // collectors share this single walk.
    collectors.insert(collectors.begin(), collector);
    DiskScanSettings settings;
    settings.searchBundles = true;
    settings.skipHiddenFolders = true;
    const DiskScanResult result = scanner->scan(home, collectors, settings);
    setGaps(result.gaps);
    return metadataSortedMatches(collector->files(), home, predicates);
}

void WalkMetadataQuery::addWalkCollector(std::shared_ptr<FileCollector> collector)
{
    std::lock_guard lock(mutex_);
    walkCollectors_.push_back(std::move(collector));
}

void WalkMetadataQuery::stop()
{
    std::lock_guard lock(mutex_);
    // Nothing here resets the flag, so later runs of the same query return empty lists at once.
    stopped_ = true;
    if (scanner_)
        scanner_->stop();
}

std::vector<std::vector<FileNode::Ptr>> FixtureMetadataQuery::run(const QString& home, const std::vector<MetadataPredicate>& predicates,
                                                                  const DiskScanner::ProgressHandler&)
{
    return metadataSortedMatches(indexed_, home, predicates);
}

MetadataQueryProcedure::MetadataQueryProcedure(std::shared_ptr<MetadataQuery> query, QString home, std::vector<MetadataPredicate> predicates,
                                               DiskScanner::ProgressHandler progress)
    : query_(std::move(query)), home_(std::move(home)), predicates_(std::move(predicates)), progress_(std::move(progress))
{
    name = QStringLiteral("MetadataQueryProcedure");
}

void MetadataQueryProcedure::execute()
{
    // Blocks until the query is done; a cancel shortens the wait through procedureDidCancel().
    auto found = query_->run(home_, predicates_, progress_);
    // A stopped query's partial answer is not a result: the output stays pending.
    if (isCancelled())
        return;
    setOutput(std::move(found));
    finish();
}

void MetadataQueryProcedure::procedureDidCancel(const ops::OptionalError&)
{
    query_->stop();
}

} // namespace mavrel::filescan
