/*
 * Converts scan results into the browser's node tree and carries a deletion's outcome back into
 * it. makeState builds one node per group through makeGroup, which recurses into makeFileEntry and
 * makeSubGroup, sorting siblings by size. For a deletion, entriesToDelete picks the nodes, pathsOf
 * and deleteSheetTitle describe them, and applyDeletion takes the same nodes with the report and
 * edits the state in place. Paths link the report to the nodes, so they must not change in
 * between.
 */
#include "mavrel/cleanui/CleanResultsProvider.h"

#include <mavrel/strings/Localized.h>
#include <mavrel/uninstall/UninstallerTree.h>
#include <tolvane/SharedFormatters.h>

#include <QSet>

#include <algorithm>
#include <limits>

namespace mavrel::cleanui {

using uninstall::NodeRole;

namespace {

// The item's own picture, else its file's; a bundle without either (a mail account) has none.
QString cleanTreeIconName(const clean::CleanScanItem& item)
{
    if (!item.iconName().isEmpty())
        return item.iconName();
    return item.file() ? item.file()->iconName() : QString();
}

// Sorts its own copy of the pointers, so the item's list keeps its order. Being stable, it leaves
// children of equal size as they came.
std::vector<clean::CleanScanItem::Ptr> cleanTreeBySize(std::vector<clean::CleanScanItem::Ptr> items)
{
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->size() > b->size(); });
    return items;
}

} // namespace

// The size is not set here; makeGroup fills it in through updateSize() once the children are
// attached.
CleanScanResultGroup::CleanScanResultGroup(clean::CleanScanGroup group)
    : GroupedResultNode(NodeRole::group, clean::localizedName(group)), group_(group)
{
    description = clean::localizedDescription(group);
    identifier = clean::rawValue(group);
    iconName = clean::groupIconName(group);
}

CleanScanResultItem::CleanScanResultItem(const clean::CleanScanItem& item)
    : GroupedResultNode(NodeRole::item, item.name().value_or(Localized::generalUnknown())), file_(item.file())
{
    // An item without a file gets an empty path, and entriesToDelete passes over such a node even
    // when it is checked.
    path = file_ ? file_->path() : QString();
    toolTip = path;
    iconName = cleanTreeIconName(item);
    size = item.size();
}

CleanScanResultSubGroupItem::CleanScanResultSubGroupItem(const clean::CleanScanItem& item)
    : GroupedResultNode(NodeRole::subGroup, item.name().value_or(Localized::generalUnknown()))
{
    iconName = cleanTreeIconName(item);
    size = item.size();
}

CleanResultsProvider::Node::Ptr CleanResultsProvider::makeFileEntry(const clean::CleanScanItem& item)
{
    auto node = std::make_shared<CleanScanResultItem>(item);
    for (const auto& child : cleanTreeBySize(item.children()))
        node->append(makeFileEntry(*child));
    return node;
}

CleanResultsProvider::Node::Ptr CleanResultsProvider::makeSubGroup(const clean::CleanScanItem& item, bool expanded)
{
    auto node = std::make_shared<CleanScanResultSubGroupItem>(item);
    node->isExpanded = expanded;
    // Children decide the kind here, not the file: a childless item becomes a file entry, one with
    // children a nested bundle, which starts collapsed even when this one is expanded.
    for (const auto& child : cleanTreeBySize(item.children()))
        node->append(child->children().empty() ? makeFileEntry(*child) : makeSubGroup(*child, false));
    return node;
}

CleanResultsProvider::Node::Ptr CleanResultsProvider::makeGroup(clean::CleanScanGroup group, const clean::CleanItemSet& items)
{
    auto node = std::make_shared<CleanScanResultGroup>(group);
    // File entries first, then the bundles; then by size, so equal sizes keep that order.
    std::vector<Node::Ptr> kids;
    for (const auto& item : items)
        if (item->file())
            kids.push_back(makeFileEntry(*item));
    for (const auto& item : items)
        if (!item->file())
            kids.push_back(makeSubGroup(*item, false));
    std::stable_sort(kids.begin(), kids.end(), [](const auto& a, const auto& b) { return a->size > b->size; });
    for (const auto& k : kids)
        node->append(k);
    // Has to follow the appends, since the group's size comes from its children, and makeState
    // sorts the groups by it.
    node->updateSize();
    return node;
}

uninstall::GroupedResultsState CleanResultsProvider::makeState(const clean::CleanGroups& groups)
{
    std::vector<Node::Ptr> nodes;
    for (const auto& [group, items] : groups)
        nodes.push_back(makeGroup(group, items));
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a->size > b->size; });
    uninstall::GroupedResultsState state(std::move(nodes));
    // Row 0 is the search row, which the cleaner's list does not have: the first group is row 1.
    if (!state.groups.empty())
        state.highlightedGroupIndex = 1;
    return state;
}

std::vector<CleanResultsProvider::Node::Ptr> CleanResultsProvider::entriesToDelete(const uninstall::GroupedResultsState& state)
{
    std::vector<Node::Ptr> out;
    // The role test leaves out groups and bundles, the path test entries made without a file.
    for (const auto& n : uninstall::selectedItems(state.allGroups, true, false, false))
        if (n->role() == NodeRole::item && !n->path.isEmpty())
            out.push_back(n);
    return out;
}

QStringList CleanResultsProvider::pathsOf(const std::vector<Node::Ptr>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e->path;
    return out;
}

QString CleanResultsProvider::deleteSheetTitle(const std::vector<Node::Ptr>& entries)
{
    // The total is unsigned while the formatter takes a signed number; the limit keeps a huge sum
    // from turning negative.
    const quint64 bytes = uninstall::totalSize(entries);
    return Localized::generalSizeSelected(
        tolvane::formatters::fileBytes().string(static_cast<qint64>(std::min<quint64>(bytes, std::numeric_limits<qint64>::max()))));
}

CleanResultsProvider::Outcome CleanResultsProvider::applyDeletion(uninstall::GroupedResultsState& state, const std::vector<Node::Ptr>& entries,
                                                                  const clean::DeletionReport& report)
{
    // An entry counts as deleted only when its exact path is in the report. Of five entries with
    // three paths listed, three are deleted and two failed.
    const QSet<QString> gone(report.deleted.begin(), report.deleted.end());
    Outcome out;
    for (const auto& e : entries) {
        if (gone.contains(e->path))
            out.deleted.push_back(e);
        else
            ++out.failed;
    }
    // An entry partly removed shows what is left of the user's, or goes once nothing of the user's is left (it still
    // counts as failed).
    std::vector<Node::Ptr> dropped = out.deleted;
    // These nodes leave the tree without joining out.deleted, so the counts stay as the loop above
    // set them.
    for (const auto& n : uninstall::applyPartlyRemoved(state.allGroups, report.partlyRemoved))
        dropped.push_back(n);
    if (dropped.empty())
        return out;
    // Noted before dropFromParents empties anything; afterwards a group that has just lost its
    // last entry would look the same as one that never had any. The raw pointers stay valid
    // because state.allGroups still holds the nodes.
    uninstall::NodeSet hadItems;
    for (const auto& g : state.allGroups)
        if (!g->children().empty())
            hadItems.insert(g.get());
    const auto changes = uninstall::dropFromParents(dropped);
    auto removed = changes.removedGroups;
    // A group whose entries all went leaves the list; one that was empty from the start stays.
    for (const auto& g : state.allGroups)
        if (g->children().empty() && hadItems.count(g.get()))
            removed.insert(g.get());
    state.removeGroups(removed);
    return out;
}

} // namespace mavrel::cleanui
