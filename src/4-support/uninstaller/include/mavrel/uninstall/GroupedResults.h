#pragma once
// The tree behind the two-pane results browser: groups at the top, items and sub-groups below, every node with a
// size in bytes and a three-state check mark. Parents' marks and sizes follow their children; deleted items are
// dropped exactly, and a group goes as a whole only when every item below it was deleted.
#include <mavrel/filescan/FileNode.h>

#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace mavrel::uninstall {

enum class CheckState : int { off = 0, on = 1, mixed = -1 };
enum class NodeRole { plain, group, item, subGroup };

class GroupedResultNode : public std::enable_shared_from_this<GroupedResultNode> {
public:
    using Ptr = std::shared_ptr<GroupedResultNode>;

    static Ptr make(NodeRole role, QString title = {});
    explicit GroupedResultNode(NodeRole role, QString title = {}) : role_(role), title_(std::move(title)) {}

    NodeRole role() const { return role_; }
    bool isGroup() const { return role_ == NodeRole::group; }
    bool isItem() const { return role_ == NodeRole::item || role_ == NodeRole::subGroup; }
    bool isSubGroup() const { return role_ == NodeRole::subGroup; }

    const QString& title() const { return title_; }
    QString toolTip; // a file's path; empty for a sub-group without a file of its own
    QString description; // groups: the descriptive line
    QString identifier; // groups: a stable identifier
    QString iconName;
    QString path; // the file an item stands for; empty for a category
    bool isExpanded = false;

    quint64 size = 0;
    CheckState state = CheckState::off;

    // Appends and takes ownership; the child's parent becomes this node.
    void append(const Ptr& child);
    const std::vector<Ptr>& children() const { return children_; }
    GroupedResultNode* parent() const { return parent_; }

    GroupedResultNode* parentGroupNode();
    // Every node below, depth first, the node itself not included.
    std::vector<Ptr> descendants() const;
    std::vector<Ptr> selectedDescendants(bool shallowSearch, bool includeMixed, bool includeSubGroups) const;

    bool updateSelection();
    bool updateSize();
    // Recomputes ancestors while they change: the group the change reached (if it did) and the changed
    // non-group ancestors, nearest first.
    std::pair<GroupedResultNode*, std::vector<GroupedResultNode*>> updateParents();
    // Removes the given children (identity) and recomputes this node.
    std::pair<GroupedResultNode*, std::vector<GroupedResultNode*>> dropChildren(const std::vector<GroupedResultNode*>& nodes);
    // The user's check or uncheck: the node and everything below take the state, the ancestors follow.
    void setChecked(bool on);

private:
    NodeRole role_;
    QString title_;
    std::vector<Ptr> children_;
    GroupedResultNode* parent_ = nullptr;
};

using NodeSet = std::unordered_set<GroupedResultNode*>;

struct TreeChangeSet {
    NodeSet removedGroups; // groups whose every item was deleted: they leave the browser
    NodeSet updatedGroups; // groups whose mark or size changed
    std::unordered_map<GroupedResultNode*, std::unordered_map<GroupedResultNode*, NodeSet>> removedItems; // group → parent → children
    std::unordered_map<GroupedResultNode*, NodeSet> updatedItems; // group → changed non-group nodes

    bool isEmpty() const { return removedGroups.empty() && updatedGroups.empty() && removedItems.empty(); }
};

// The selected items of the groups, in group order (the browser deletes those found with shallow search on).
std::vector<GroupedResultNode::Ptr> selectedItems(const std::vector<GroupedResultNode::Ptr>& groups, bool shallowSearch,
                                                  bool includeMixed, bool includeSubGroups);
quint64 totalSize(const std::vector<GroupedResultNode::Ptr>& items);
qint64 totalItems(const std::vector<GroupedResultNode::Ptr>& groups);

// Takes the deleted nodes out of the tree. A wholly checked part goes as a whole only when every item in it was
// deleted; otherwise just the deleted nodes go, so an item that failed keeps its place and its parents.
TreeChangeSet dropFromParents(const std::vector<GroupedResultNode::Ptr>& deleted);

// The groups shown by the browser, with the highlighted row (row 0 is the search row; group k is row k + 1).
struct GroupedResultsState {
    std::vector<GroupedResultNode::Ptr> groups;
    std::vector<GroupedResultNode::Ptr> allGroups;
    std::optional<int> highlightedGroupIndex;
    std::optional<int> highlightedItemIndex;
    // What the scan behind these results could not read; the sizes leave it out.
    filescan::ScanGaps gaps;

    explicit GroupedResultsState(std::vector<GroupedResultNode::Ptr> g = {})
        : groups(g), allGroups(std::move(g)), highlightedGroupIndex(groups.empty() ? std::nullopt : std::optional<int>(0)) {}
    GroupedResultNode::Ptr highlightedGroup() const;
    // Leaves the removed groups out of both lists and keeps the highlight in range.
    void removeGroups(const NodeSet& removed);
};

} // namespace mavrel::uninstall
