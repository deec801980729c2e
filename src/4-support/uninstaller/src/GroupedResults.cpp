/*
 * Derives the check state and size of each parent in a result tree from its children, and carries
 * a change upward until an ancestor stays as it was. Checking a node sets its whole subtree first
 * and then refreshes the ancestors. After a deletion, dropFromParents works out the topmost nodes
 * that went completely, then detaches them and gathers what changed above. Groups that went whole
 * are only named there; removeGroups takes them off the lists and moves the highlight.
 */
#include "mavrel/uninstall/GroupedResults.h"

#include <tolvane/Log.h>

#include <algorithm>

namespace mavrel::uninstall {

GroupedResultNode::Ptr GroupedResultNode::make(NodeRole role, QString title)
{
    return std::make_shared<GroupedResultNode>(role, std::move(title));
}

void GroupedResultNode::append(const Ptr& child)
{
    // Ownership runs downward only: the child points back with a plain pointer. State and size
    // stay as they were until updateSelection and updateSize are called.
    child->parent_ = this;
    children_.push_back(child);
}

GroupedResultNode* GroupedResultNode::parentGroupNode()
{
    // The search starts at the node itself, so a group answers with itself.
    for (GroupedResultNode* n = this; n; n = n->parent_)
        if (n->isGroup())
            return n;
    return nullptr;
}

std::vector<GroupedResultNode::Ptr> GroupedResultNode::descendants() const
{
    std::vector<Ptr> out;
    for (const Ptr& c : children_) {
        out.push_back(c);
        auto below = c->descendants();
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

namespace {

void groupedSelectedInto(const std::vector<GroupedResultNode::Ptr>& nodes, bool shallow, bool mixed, bool subGroups,
                         std::vector<GroupedResultNode::Ptr>& out)
{
    for (const auto& n : nodes) {
        if (!n->isItem())
            continue;
        if (n->state == CheckState::on) {
            if (!n->isSubGroup() || subGroups)
                out.push_back(n);
        } else if (n->state == CheckState::mixed && mixed) {
            out.push_back(n);
        }
        // In a shallow search a checked item stands for all below it: with three checked children
        // it gives one entry, a deep search four. Sub groups are entered even so, since they may
        // be left out of the result themselves.
        if (!shallow || n->state == CheckState::mixed || n->isSubGroup())
            groupedSelectedInto(n->children(), shallow, mixed, subGroups, out);
    }
}

} // namespace

std::vector<GroupedResultNode::Ptr> GroupedResultNode::selectedDescendants(bool shallowSearch, bool includeMixed, bool includeSubGroups) const
{
    std::vector<Ptr> out;
    groupedSelectedInto(children_, shallowSearch, includeMixed, includeSubGroups, out);
    return out;
}

bool GroupedResultNode::updateSelection()
{
    // A node without children keeps its own state, having nothing to derive it from.
    if (children_.empty())
        return false;
    const CheckState before = state;
    const CheckState first = children_.front()->state;
    const bool same = std::all_of(children_.begin(), children_.end(), [first](const Ptr& c) { return c->state == first; });
    // Children that are all mixed make the parent mixed too, through the first one's state.
    state = same ? first : CheckState::mixed;
    return state != before;
}

bool GroupedResultNode::updateSize()
{
    if (children_.empty())
        return false;
    quint64 sum = 0;
    for (const Ptr& c : children_)
        sum += c->size;
    const bool changed = sum != size;
    size = sum;
    return changed;
}

std::pair<GroupedResultNode*, std::vector<GroupedResultNode*>> GroupedResultNode::updateParents()
{
    std::vector<GroupedResultNode*> changed;
    GroupedResultNode* at = this;
    while (GroupedResultNode* p = at->parent_) {
        // Both updates run before the test, so that a changed state never leaves the size stale.
        const bool sel = p->updateSelection();
        const bool sz = p->updateSize();
        // What lies above depends only on this parent's state and size, so the climb can end here.
        if (!sel && !sz)
            break;
        if (!p->isGroup())
            changed.push_back(p);
        at = p;
    }
    return {at->isGroup() ? at : nullptr, changed};
}

std::pair<GroupedResultNode*, std::vector<GroupedResultNode*>> GroupedResultNode::dropChildren(const std::vector<GroupedResultNode*>& nodes)
{
    if (nodes.empty())
        return {nullptr, {}};
    std::erase_if(children_, [&](const Ptr& c) {
        if (std::find(nodes.begin(), nodes.end(), c.get()) == nodes.end())
            return false;
        // Someone else may still hold the dropped child; it must not lead back into this tree.
        c->parent_ = nullptr;
        return true;
    });
    const bool sel = updateSelection();
    const bool sz = updateSize();
    // A group is answered with directly, changed or not; other nodes pass the change on and add
    // themselves last.
    if ((sel || sz) && !isGroup()) {
        auto [group, list] = updateParents();
        list.push_back(this);
        return {group, list};
    }
    return {isGroup() ? this : nullptr, {}};
}

void GroupedResultNode::setChecked(bool on)
{
    const CheckState s = on ? CheckState::on : CheckState::off;
    state = s;
    for (const Ptr& d : descendants())
        d->state = s;
    updateParents();
}

std::vector<GroupedResultNode::Ptr> selectedItems(const std::vector<GroupedResultNode::Ptr>& groups, bool shallowSearch,
                                                  bool includeMixed, bool includeSubGroups)
{
    std::vector<GroupedResultNode::Ptr> out;
    for (const auto& g : groups) {
        auto part = g->selectedDescendants(shallowSearch, includeMixed, includeSubGroups);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

quint64 totalSize(const std::vector<GroupedResultNode::Ptr>& items)
{
    // Sizes are added as listed: a parent of 30 together with its children of 10 and 20 gives 60.
    // A shallow selection without mixed items and sub groups avoids that.
    quint64 sum = 0;
    for (const auto& i : items)
        sum += i->size;
    return sum;
}

qint64 totalItems(const std::vector<GroupedResultNode::Ptr>& groups)
{
    qint64 n = 0;
    for (const auto& g : groups)
        n += qint64(g->descendants().size());
    return n;
}

namespace {

// Whether everything the node stands for was deleted: the node itself, or every one of its children.
bool groupedCovered(GroupedResultNode* n, const NodeSet& deleted, std::unordered_map<GroupedResultNode*, bool>& memo)
{
    if (deleted.count(n))
        return true;
    if (auto it = memo.find(n); it != memo.end())
        return it->second;
    // A node with no children that was not itself deleted is not covered.
    bool all = !n->children().empty();
    for (const auto& c : n->children())
        if (!(all = groupedCovered(c.get(), deleted, memo)))
            break;
    memo[n] = all;
    return all;
}

} // namespace

TreeChangeSet dropFromParents(const std::vector<GroupedResultNode::Ptr>& deleted)
{
    TreeChangeSet out;
    NodeSet deletedSet;
    for (const auto& d : deleted)
        deletedSet.insert(d.get());
    // The answers stay valid because this loop only reads the tree; nothing is detached until the
    // second loop.
    std::unordered_map<GroupedResultNode*, bool> memo;
    for (const auto& d : deleted) {
        GroupedResultNode* child = d.get();
        GroupedResultNode* parent = child->parent();
        // Climb through wholly checked parts, but only those whose every item was deleted.
        while (parent && parent->state == CheckState::on && !parent->isGroup() && groupedCovered(parent, deletedSet, memo)) {
            // With both files of a checked folder deleted, each climbs to the folder, which the
            // set keeps once. If one file remained, the folder stays and only the other is
            // dropped.
            child = parent;
            parent = parent->parent();
        }
        GroupedResultNode* group = parent ? parent->parentGroupNode() : nullptr;
        if (!group) {
            logWarn(QStringLiteral("Every selectable item should have a parent group and parent. Parent was %1, group was nil")
                                 .arg(parent ? parent->title() : QStringLiteral("nil")));
            continue;
        }
        if (parent->isGroup() && parent->state == CheckState::on && groupedCovered(parent, deletedSet, memo))
            out.removedGroups.insert(parent);
        else
            out.removedItems[group][parent].insert(child);
    }
    for (auto& [group, parents] : out.removedItems) {
        NodeSet& updated = out.updatedItems[group];
        for (auto& [parent, children] : parents) {
            auto [g, nodes] = parent->dropChildren(std::vector<GroupedResultNode*>(children.begin(), children.end()));
            if (g)
                out.updatedGroups.insert(g);
            updated.insert(nodes.begin(), nodes.end());
        }
    }
    return out;
}

GroupedResultNode::Ptr GroupedResultsState::highlightedGroup() const
{
    // The index counts from 1, so 1 is groups[0], and 0 stands for no group.
    if (!highlightedGroupIndex || *highlightedGroupIndex <= 0 || *highlightedGroupIndex > int(groups.size()))
        return nullptr;
    return groups[size_t(*highlightedGroupIndex - 1)];
}

void GroupedResultsState::removeGroups(const NodeSet& removed)
{
    auto gone = [&](const GroupedResultNode::Ptr& g) { return removed.count(g.get()) > 0; };
    // The highlight moves up by the removed groups at or before it, so it stays on the same group when that
    // one is kept, and on the one before it when it went.
    std::optional<int> highlight;
    if (highlightedGroupIndex) {
        const int old = std::clamp(*highlightedGroupIndex, 0, int(groups.size()));
        const auto first = groups.begin() + old;
        // With A, B, C, D and the highlight at 3, removing A gives 2, still C; removing C gives 2,
        // now B. It is counted before the erase, while the old positions still hold.
        highlight = old - int(std::count_if(groups.begin(), first, gone));
    }
    std::erase_if(groups, gone);
    std::erase_if(allGroups, gone);
    if (groups.empty())
        highlightedGroupIndex = std::nullopt;
    else
        highlightedGroupIndex = highlight.value_or(0);
}

} // namespace mavrel::uninstall
