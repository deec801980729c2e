#pragma once
// The cleaner's results as the grouped-results browser shows them: one group node per scan group (largest
// first), file entries and named bundles below (largest first at every level), nothing checked. Deleting takes
// the checked top file entries; only the entries whose every path went leave the tree, so a failed one keeps
// its place and its parents.
#include <mavrel/clean/CleanDeletion.h>
#include <mavrel/clean/CleanScanner.h>
#include <mavrel/uninstall/GroupedResults.h>

namespace mavrel::cleanui {

// The three kinds of node in the cleaner's tree, each keeping what it was made from.
// A scan group.
class CleanScanResultGroup final : public uninstall::GroupedResultNode {
public:
    explicit CleanScanResultGroup(clean::CleanScanGroup group);
    clean::CleanScanGroup group() const { return group_; }

private:
    clean::CleanScanGroup group_;
};

// A file entry; its children are file entries too.
class CleanScanResultItem final : public uninstall::GroupedResultNode {
public:
    explicit CleanScanResultItem(const clean::CleanScanItem& item);
    const filescan::FileNode::Ptr& file() const { return file_; }

private:
    filescan::FileNode::Ptr file_;
};

// A named bundle of entries without a file of its own.
class CleanScanResultSubGroupItem final : public uninstall::GroupedResultNode {
public:
    explicit CleanScanResultSubGroupItem(const clean::CleanScanItem& item);
};

struct CleanResultsProvider {
    using Node = uninstall::GroupedResultNode;

    static QString identifier() { return QStringLiteral("clean"); }

    static Node::Ptr makeFileEntry(const clean::CleanScanItem& item);
    static Node::Ptr makeSubGroup(const clean::CleanScanItem& item, bool expanded);
    static Node::Ptr makeGroup(clean::CleanScanGroup group, const clean::CleanItemSet& items);
    static uninstall::GroupedResultsState makeState(const clean::CleanGroups& groups);

    // The checked entries the delete action takes: the top ones, file entries only, in the browser's order.
    static std::vector<Node::Ptr> entriesToDelete(const uninstall::GroupedResultsState& state);
    static QStringList pathsOf(const std::vector<Node::Ptr>& entries);
    // "%@ selected" with the entries' total size.
    static QString deleteSheetTitle(const std::vector<Node::Ptr>& entries);

    struct Outcome {
        std::vector<Node::Ptr> deleted;
        qint64 failed = 0; // entries still on disk
    };
    // Drops the entries whose path was deleted from the tree (and groups left empty from the list); the
    // others stay, still checked: one partly removed at the size of what is left of the user's, or dropped too
    // when nothing of the user's is left (it counts as failed all the same).
    static Outcome applyDeletion(uninstall::GroupedResultsState& state, const std::vector<Node::Ptr>& entries,
                                 const clean::DeletionReport& report);
};

} // namespace mavrel::cleanui
