/*
 * Turns the found applications into a tree of application, resource category and file, with the
 * largest first at each level, and answers questions about that tree. Sizes are settled from the
 * bottom up: a node's children are attached before its own size is updated, and only then is it
 * sorted among its siblings. A file that belongs to a package carries an empty path, and the
 * functions that count, collect or match files rely on that mark. The filtering and lookup
 * functions hand back the tree's own shared nodes, so a change to one shows wherever that node is
 * held.
 */
#include "mavrel/uninstall/UninstallerTree.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace mavrel::uninstall {

namespace {

QString uninstallDescription(const InstalledApplication& a)
{
    // Without a default, an unmanaged application leaves the switch and gets the general text
    // below, which names no package.
    switch (a.source) {
    case ApplicationSource::user: return QStringLiteral("Installed for this user");
    case ApplicationSource::package: return QStringLiteral("Installed by the system (package %1)").arg(a.package);
    case ApplicationSource::flatpak: return QStringLiteral("Installed by the system (Flatpak %1)").arg(a.package);
    case ApplicationSource::snap: return QStringLiteral("Installed by the system (snap %1)").arg(a.package);
    case ApplicationSource::unmanaged: break;
    }
    return QStringLiteral("Installed by the system");
}

void uninstallSortBySize(std::vector<GroupedResultNode::Ptr>& v)
{
    // The comparison must stay strict, as the sort requires; equal sizes then keep their earlier
    // order.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a->size > b->size; });
}

} // namespace

ApplicationResultGroup::ApplicationResultGroup(const ApplicationItem& a)
    : GroupedResultNode(NodeRole::group, a.application.name),
      info_{a.application.name, a.application.identifier,
            a.application.iconName.isEmpty() ? QStringLiteral("application-x-executable") : a.application.iconName}
{
    identifier = info_.identifier;
    description = uninstallDescription(a.application);
    // The note appears only when both the binaries and every resource group are empty; one file in
    // either is enough to drop it.
    if (a.binaries.files.empty() && std::all_of(a.resources.begin(), a.resources.end(), [](const auto& g) { return g.files.empty(); }))
        description += QStringLiteral(" · no leftovers");
    iconName = info_.iconName;
    // The groups that hold files, the largest first (a stable sort: equal ones keep the list order).
    auto groups = a.allResources();
    std::erase_if(groups, [](const auto& g) { return g.files.empty(); });
    std::stable_sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) { return x.totalSize() > y.totalSize(); });
    for (const auto& g : groups)
        append(std::make_shared<ApplicationResultResourceGroup>(g));
    // Must follow the appends: buildUninstallerTree sorts the applications by this size.
    updateSize();
}

ApplicationResultResourceGroup::ApplicationResultResourceGroup(const ApplicationResourceGroup& group)
    : GroupedResultNode(NodeRole::subGroup, ApplicationResourceGroup::localizedName(group.category)), category_(group.category)
{
    isExpanded = true; // categories open, their files closed
    std::vector<GroupedResultNode::Ptr> leaves;
    for (const auto& r : group.files)
        leaves.push_back(std::make_shared<ApplicationResultResourceItem>(r));
    // Sorted before they are appended, so the children are attached largest first.
    uninstallSortBySize(leaves);
    for (const auto& n : leaves)
        append(n);
    updateSize();
}

ApplicationResultResourceItem::ApplicationResultResourceItem(const ApplicationResourceGroup::Resource& r)
    : GroupedResultNode(NodeRole::item, r.name), resource_(r)
{
    // A package's file is shown and counted, but only its package manager removes it: no path to delete.
    if (!r.packaged)
        path = r.path;
    // The tooltip shows the full path even for a package's file, whose own path stays empty.
    toolTip = r.path;
    iconName = r.iconName.isEmpty() ? (r.isFolder ? QStringLiteral("folder") : QStringLiteral("text-x-generic")) : r.iconName;
    size = r.size;
}

std::vector<GroupedResultNode::Ptr> buildUninstallerTree(const std::vector<ApplicationItem>& results)
{
    std::vector<GroupedResultNode::Ptr> groups;
    for (const auto& a : results)
        groups.push_back(std::make_shared<ApplicationResultGroup>(a));
    uninstallSortBySize(groups);
    return groups;
}

// Matches the application's title only, ignoring case and outer spaces; a blank text returns every
// group. For example, " fire " finds "Firefox".
std::vector<GroupedResultNode::Ptr> filterGroups(const std::vector<GroupedResultNode::Ptr>& all, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return all;
    std::vector<GroupedResultNode::Ptr> out;
    for (const auto& g : all)
        if (g->title().contains(t, Qt::CaseInsensitive))
            out.push_back(g);
    return out;
}

ApplicationFileCounts applicationFileCounts(const GroupedResultNode& group)
{
    ApplicationFileCounts counts;
    // The condition picks which counter to raise: two files with a path and three of a package
    // give own 2 and managed 3.
    for (const auto& n : group.descendants())
        if (n->role() == NodeRole::item)
            ++(n->path.isEmpty() ? counts.managed : counts.own);
    return counts;
}

QStringList selectedPaths(const std::vector<GroupedResultNode::Ptr>& groups)
{
    QStringList out;
    for (const auto& n : selectedItems(groups, false, false, false))
        if (!n->path.isEmpty())
            out << n->path;
    return out;
}

// The result follows the tree's order, not that of the paths. A path given twice yields its node
// once, while a path shown under two applications yields both nodes; one that is not in the tree
// is passed over.
std::vector<GroupedResultNode::Ptr> nodesForPaths(const std::vector<GroupedResultNode::Ptr>& groups, const QStringList& paths)
{
    const QSet<QString> wanted(paths.begin(), paths.end());
    std::vector<GroupedResultNode::Ptr> out;
    for (const auto& g : groups)
        for (const auto& n : g->descendants())
            if (!n->path.isEmpty() && wanted.contains(n->path))
                out.push_back(n);
    return out;
}

// Brings the tree in line with a removal that left something behind. Nodes with a remainder of
// their own get its size; nodes without one are returned for the caller to deal with, and stay in
// the tree unchanged.
std::vector<GroupedResultNode::Ptr> applyPartlyRemoved(const std::vector<GroupedResultNode::Ptr>& groups, const std::vector<clean::PartlyRemoved>& partly)
{
    QHash<QString, const clean::PartlyRemoved*> byPath;
    // Points into `partly`, which outlives the map; if a path occurs twice, the later entry
    // counts.
    for (const auto& p : partly)
        byPath.insert(p.path, &p);
    std::vector<GroupedResultNode::Ptr> nothingLeft;
    if (byPath.isEmpty())
        return nothingLeft;
    for (const auto& g : groups)
        for (const auto& n : g->descendants()) {
            const auto* p = n->path.isEmpty() ? nullptr : byPath.value(n->path);
            if (!p)
                continue;
            if (!p->ownLeft) {
                nothingLeft.push_back(n);
                continue;
            }
            n->size = p->ownBytes;
            // The groups above include this file's size: when a file goes from 100 to 30 bytes,
            // their totals have to follow.
            n->updateParents();
        }
    return nothingLeft;
}

// The pointer leads into `apps` and holds only while that vector is unchanged. Null means the node
// is no group, or that no system-managed application with a package name has its identifier.
const InstalledApplication* packageApplicationOf(const GroupedResultNode& group, const std::vector<ApplicationItem>& apps)
{
    if (!group.isGroup())
        return nullptr;
    for (const auto& a : apps)
        if (a.application.identifier == group.identifier && a.application.isSystemManaged() && !a.application.package.isEmpty())
            return &a.application;
    return nullptr;
}

std::vector<InstalledApplication> checkedPackageApplications(const std::vector<GroupedResultNode::Ptr>& groups,
                                                             const std::vector<ApplicationItem>& apps)
{
    std::vector<InstalledApplication> out;
    for (const auto& g : groups)
        if (g->state == CheckState::on)
            if (const InstalledApplication* a = packageApplicationOf(*g, apps))
                out.push_back(*a);
    return out;
}

} // namespace mavrel::uninstall
