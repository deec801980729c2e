#pragma once
// The uninstaller's results as the browser shows them: one group per application (its identifier, its name, a
// line saying how it is removed), one sub-group per category, one item per leftover (a package's files with no
// path to delete: they go only with their package). Largest first throughout;
// an application without leftovers is listed too (it is what a package manager would remove).
#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/GroupedResults.h"

namespace mavrel::uninstall {

std::vector<GroupedResultNode::Ptr> buildUninstallerTree(const std::vector<ApplicationLeftovers>& results);
// The groups whose title (the application's name) contains the text, ignoring case; all of them for an empty text.
std::vector<GroupedResultNode::Ptr> filterGroups(const std::vector<GroupedResultNode::Ptr>& all, const QString& text);
// The package-managed applications whose group is wholly checked, in group order: the user asked to remove the
// application itself, which only its package manager may do.
std::vector<InstalledApplication> checkedPackageApplications(const std::vector<GroupedResultNode::Ptr>& groups,
                                                             const std::vector<ApplicationLeftovers>& apps);
// The leftover paths of the selected items, in tree order.
QStringList selectedPaths(const std::vector<GroupedResultNode::Ptr>& groups);
// The nodes of those paths (for dropping what was deleted).
std::vector<GroupedResultNode::Ptr> nodesForPaths(const std::vector<GroupedResultNode::Ptr>& groups, const QStringList& paths);

} // namespace mavrel::uninstall
