#pragma once
// One installed application as the uninstaller shows it: the application (its desktop entry stands for the
// bundle), the other applications its package installs (child applications), its own files (binaries) and the
// leftovers it keeps, always the eleven groups of matched files in one fixed order, empty ones included.
#include "mavrel/uninstall/ApplicationResourceGroup.h"
#include "mavrel/uninstall/Leftovers.h"

namespace mavrel::uninstall {

class ApplicationItem {
public:
    // Files the found leftovers into their groups (each path once); the found sizes are kept.
    ApplicationItem(const ApplicationLeftovers& found);
    // An application whose package installs further entries: their leftovers join its own.
    ApplicationItem(const ApplicationLeftovers& found, const std::vector<ApplicationLeftovers>& children);

    InstalledApplication application;
    std::vector<InstalledApplication> childApplications;
    ApplicationResourceGroup binaries{ApplicationResourceGroup::Category::binaries};
    std::vector<ApplicationResourceGroup> resources; // the eleven groups of matched files, in list order

    // Binaries first, then the groups of `resources` in their order.
    std::vector<ApplicationResourceGroup> allResources() const;
    const QString& identifier() const { return application.identifier; }
    quint64 totalSize() const;
    // Every file of every group, binaries first, for measuring.
    std::vector<ApplicationResourceGroup::Resource*> allFiles();

    bool operator==(const ApplicationItem& other) const { return identifier() == other.identifier(); }

private:
    void add(const std::vector<Leftover>& leftovers);
};

// The applications of one package become one item: the entry named after the package (else the first) keeps
// the others as its child applications. Every other application is an item of its own. Order is kept.
std::vector<ApplicationItem> gatherApplicationItems(const std::vector<ApplicationLeftovers>& found);

} // namespace mavrel::uninstall
