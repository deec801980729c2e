#pragma once
// The steps of an uninstaller scan, run one after the other by the scanner: the applications of the system's
// entry folders, those installed for the user alone, the listing of the leftover folders, and the matching of
// the listed entries to the applications.
#include "mavrel/uninstall/Leftovers.h"

namespace mavrel::uninstall {

// The entries of every leftover folder, listed once per scan and read by the matching of every application.
struct ApplicationSupportFiles {
    struct Entry {
        QString path;
        QString name; // what the entry is matched by: its own name (a unit's link: the link's name)
    };
    struct Folder {
        LeftoverRoot root;
        std::vector<Entry> entries; // by name
    };
    std::vector<Folder> folders; // in the order of the roots
    qint64 undecodableNames = 0; // entries left out: their names are not text (filescan::entryNameText)
};

// Lists the direct entries of each leftover root (a root that is a link lists nothing: what it shows is another
// folder's), and for the user's units also the links in the targets' folders.
class SupportFilesScanProcedure {
public:
    explicit SupportFilesScanProcedure(const UninstallPaths& paths) : paths_(paths) {}
    ApplicationSupportFiles run() const;

private:
    const UninstallPaths& paths_;
};

// Files each listed entry under the one application claiming it (owningApplication), in its root's category,
// unless the uninstaller's rule refuses it or a package owns anything in it; adds what each application's
// manager installed (a package's files, a Flatpak deployment, a snap's files) and the user's own entry.
class SimpleMatchSupportingFilesProcedure {
public:
    SimpleMatchSupportingFilesProcedure(const std::vector<InstalledApplication>& applications, const ApplicationSupportFiles& supportFiles,
                                        const UninstallPaths& paths, const PackageOwners& owners)
        : applications_(applications), supportFiles_(supportFiles), paths_(paths), owners_(owners)
    {
    }
    // One entry per application, in the applications' order.
    std::vector<ApplicationLeftovers> run() const;

private:
    const std::vector<InstalledApplication>& applications_;
    const ApplicationSupportFiles& supportFiles_;
    const UninstallPaths& paths_;
    const PackageOwners& owners_;
};

// The applications of the system's entry folders (a user's entry overriding one of them goes with it).
class ApplicationScanProcedure {
public:
    ApplicationScanProcedure(const UninstallPaths& paths, const PackageOwners& owners) : paths_(paths), owners_(owners) {}
    std::vector<InstalledApplication> run() const;

private:
    const UninstallPaths& paths_;
    const PackageOwners& owners_;
};

// The applications installed for this user alone: entries of the user's folders that no system folder holds.
class OtherApplicationsScanProcedure {
public:
    OtherApplicationsScanProcedure(const UninstallPaths& paths, const PackageOwners& owners) : paths_(paths), owners_(owners) {}
    std::vector<InstalledApplication> run() const;

private:
    const UninstallPaths& paths_;
    const PackageOwners& owners_;
};

} // namespace mavrel::uninstall
