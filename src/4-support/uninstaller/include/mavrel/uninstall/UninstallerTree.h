#pragma once
// The uninstaller's results as the browser shows them: one group per application (its identifier, its name, a
// line saying how it is removed), one sub-group per category that holds files, one item per file (a package's
// files with no path to delete: they go only with their package). Applications, their groups and the files of a
// group largest first; an application without leftovers is listed too (it is what a package manager would remove).
#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/GroupedResults.h"

namespace mavrel::uninstall {

// An application: its name, identifier and icon.
class ApplicationResultGroup final : public GroupedResultNode {
public:
    struct ApplicationInfo {
        QString name;
        QString identifier;
        QString iconName; // never empty: the generic application icon when the application has none
    };
    explicit ApplicationResultGroup(const ApplicationItem& application);
    const ApplicationInfo& info() const { return info_; }

private:
    ApplicationInfo info_;
};

// One category of an application's files; opened when shown.
class ApplicationResultResourceGroup final : public GroupedResultNode {
public:
    explicit ApplicationResultResourceGroup(const ApplicationResourceGroup& group);
    ApplicationResourceGroup::Category category() const { return category_; }

private:
    ApplicationResourceGroup::Category category_;
};

// One file or folder.
class ApplicationResultResourceItem final : public GroupedResultNode {
public:
    explicit ApplicationResultResourceItem(const ApplicationResourceGroup::Resource& resource);
    const ApplicationResourceGroup::Resource& resource() const { return resource_; }

private:
    ApplicationResourceGroup::Resource resource_;
};

std::vector<GroupedResultNode::Ptr> buildUninstallerTree(const std::vector<ApplicationItem>& results);
// The groups whose title (the application's name) contains the text, ignoring case; all of them for an empty text.
std::vector<GroupedResultNode::Ptr> filterGroups(const std::vector<GroupedResultNode::Ptr>& all, const QString& text);
// The application a group stands for when a package manager (or Flatpak, snap) owns it; null otherwise.
const InstalledApplication* packageApplicationOf(const GroupedResultNode& group, const std::vector<ApplicationItem>& apps);
// The package-managed applications whose group is wholly checked, in group order: the user asked to remove the
// application itself, which only its package manager may do.
std::vector<InstalledApplication> checkedPackageApplications(const std::vector<GroupedResultNode::Ptr>& groups,
                                                             const std::vector<ApplicationItem>& apps);
// The files an application's group lists, in all its categories: those a deletion here removes (the ones with a
// path, which the confirmation counts) and those only their manager removes (a package's files, a deployment).
struct ApplicationFileCounts {
    qint64 own = 0;
    qint64 managed = 0;
};
ApplicationFileCounts applicationFileCounts(const GroupedResultNode& group);
// The leftover paths of the selected items, in tree order.
QStringList selectedPaths(const std::vector<GroupedResultNode::Ptr>& groups);
// The nodes of those paths (for dropping what was deleted).
std::vector<GroupedResultNode::Ptr> nodesForPaths(const std::vector<GroupedResultNode::Ptr>& groups, const QStringList& paths);
// What a deletion left of the paths it removed in part: each node of one with something of the user's left takes
// that size (its parents follow); the nodes of those with nothing of the user's left are returned, to be dropped
// as the deleted ones are.
std::vector<GroupedResultNode::Ptr> applyPartlyRemoved(const std::vector<GroupedResultNode::Ptr>& groups,
                                                       const std::vector<clean::PartlyRemoved>& partly);

} // namespace mavrel::uninstall
