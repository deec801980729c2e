#include "mavrel/uninstall/UninstallerTree.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace mavrel::uninstall {

namespace {

QString uninstallDescription(const InstalledApplication& a)
{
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
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a->size > b->size; });
}

} // namespace

std::vector<GroupedResultNode::Ptr> buildUninstallerTree(const std::vector<ApplicationLeftovers>& results)
{
    std::vector<GroupedResultNode::Ptr> groups;
    for (const auto& r : results) {
        auto g = GroupedResultNode::make(NodeRole::group, r.application.name);
        g->identifier = r.application.identifier;
        g->description = uninstallDescription(r.application);
        if (r.leftovers.empty())
            g->description += QStringLiteral(" · no leftovers");
        g->iconName = r.application.iconName;
        std::map<int, std::vector<const Leftover*>> byCategory;
        for (const auto& l : r.leftovers)
            byCategory[int(l.category)].push_back(&l);
        std::vector<GroupedResultNode::Ptr> cats;
        for (const auto& [c, items] : byCategory) {
            auto cat = GroupedResultNode::make(NodeRole::subGroup, leftoverCategoryName(LeftoverCategory(c)));
            cat->isExpanded = true; // categories open, their entries closed
            std::vector<GroupedResultNode::Ptr> leaves;
            for (const Leftover* l : items) {
                auto n = GroupedResultNode::make(NodeRole::item, l->path.section(QLatin1Char('/'), -1));
                // A package's file is shown and counted, but only its package manager removes it: no path to delete.
                if (!l->packaged)
                    n->path = l->path;
                n->toolTip = l->path;
                n->size = l->size;
                leaves.push_back(n);
            }
            uninstallSortBySize(leaves);
            for (const auto& n : leaves)
                cat->append(n);
            cat->updateSize();
            cats.push_back(cat);
        }
        uninstallSortBySize(cats);
        for (const auto& c : cats)
            g->append(c);
        g->updateSize();
        groups.push_back(g);
    }
    uninstallSortBySize(groups);
    return groups;
}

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

QStringList selectedPaths(const std::vector<GroupedResultNode::Ptr>& groups)
{
    QStringList out;
    for (const auto& n : selectedItems(groups, false, false, false))
        if (!n->path.isEmpty())
            out << n->path;
    return out;
}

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

std::vector<InstalledApplication> checkedPackageApplications(const std::vector<GroupedResultNode::Ptr>& groups,
                                                             const std::vector<ApplicationLeftovers>& apps)
{
    std::vector<InstalledApplication> out;
    for (const auto& g : groups) {
        if (!g->isGroup() || g->state != CheckState::on)
            continue;
        for (const auto& a : apps)
            if (a.application.identifier == g->identifier && a.application.isSystemManaged() && !a.application.package.isEmpty()) {
                out.push_back(a.application);
                break;
            }
    }
    return out;
}

} // namespace mavrel::uninstall
