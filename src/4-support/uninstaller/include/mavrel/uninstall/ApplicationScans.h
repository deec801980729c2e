#pragma once
// The steps of an uninstaller scan, run one after the other by the scanner: the applications of the system's
// entry folders, those installed for the user alone, the listing of the leftover folders, and the matching of
// the listed entries to the applications.
#include "mavrel/uninstall/Leftovers.h"

#include <functional>

namespace mavrel::uninstall {

// The entries of every leftover folder, listed once per scan and read by the matching of every application.
struct ApplicationSupportFiles {
    struct Entry {
        QString path;
        QString name; // what the entry is matched by: its own name (a unit's link: the link's name)
        bool mountPoint = false; // another mount's: the removal does not cross into it, so it is never offered
    };
    struct Folder {
        LeftoverRoot root;
        std::vector<Entry> entries; // by name
    };
    std::vector<Folder> folders; // in the order of the roots
    qint64 undecodableNames = 0; // entries left out: their names are not text (filescan::entryNameText)
};

// Lists the direct entries of each leftover root, reached as the removal reaches it: through the user's own links
// on the way, the root's own too (clean::ownRemovalRules), and through no other link (a root reached through one
// lists nothing: what it shows is another's folder). For the user's units also the links in the targets' folders;
// a link in place of such a folder is an entry of its own. Each folder is listed through the descriptor it was
// opened with, as the removal opens it.
class SupportFilesScanProcedure {
public:
    // `rootOpened`, when given, is told of each root once it is open and before it is listed. `outside`: the scan's
    // judged folders (of uninstallUserFolders), of which one others may change is not listed; without them, decided
    // for this run. `stop` is looked at before each folder of links: once it answers true the listing ends there.
    explicit SupportFilesScanProcedure(const UninstallPaths& paths, std::function<void(const QString& root)> rootOpened = {},
                                       const clean::SourceFolders* outside = nullptr, std::function<bool()> stop = {})
        : paths_(paths), rootOpened_(std::move(rootOpened)), outside_(outside), stop_(std::move(stop))
    {
    }
    ApplicationSupportFiles run() const;

private:
    const UninstallPaths& paths_;
    std::function<void(const QString& root)> rootOpened_;
    const clean::SourceFolders* outside_;
    std::function<bool()> stop_;
};

// Files each listed entry under the one application claiming it (owningApplication), in its root's category,
// unless the uninstaller's rule refuses it or a package owns anything in it; adds what each application's
// manager installed (a package's files, a Flatpak deployment, a snap's files) and the user's own entry and files
// (those the rule of the user's folders lets go). `outside`: as SupportFilesScanProcedure's. `stop` is looked at
// before each listed entry and each application: once it answers true the matching ends there, and the scan drops
// what it matched.
class SimpleMatchSupportingFilesProcedure {
public:
    SimpleMatchSupportingFilesProcedure(const std::vector<InstalledApplication>& applications, const ApplicationSupportFiles& supportFiles,
                                        const UninstallPaths& paths, const PackageOwners& owners, const clean::SourceFolders* outside = nullptr,
                                        std::function<bool()> stop = {})
        : applications_(applications), supportFiles_(supportFiles), paths_(paths), owners_(owners), outside_(outside), stop_(std::move(stop))
    {
    }
    // One entry per application, in the applications' order.
    std::vector<ApplicationLeftovers> run() const;
    // The entries the last run would have offered but that are mount points, left out.
    const QStringList& mountPointsLeftOut() const { return mountPointsLeftOut_; }

private:
    const std::vector<InstalledApplication>& applications_;
    const ApplicationSupportFiles& supportFiles_;
    const UninstallPaths& paths_;
    const PackageOwners& owners_;
    const clean::SourceFolders* outside_;
    std::function<bool()> stop_;
    mutable QStringList mountPointsLeftOut_;
};

// The applications of the system's entry folders (a user's entry overriding one of them goes with it). `found`,
// when given, is what findApplications found of these folders already (a scan reads and judges the entries once
// for this procedure and the next); they are found afresh otherwise.
class ApplicationScanProcedure {
public:
    ApplicationScanProcedure(const UninstallPaths& paths, const PackageOwners& owners, const std::vector<InstalledApplication>* found = nullptr)
        : paths_(paths), owners_(owners), found_(found)
    {
    }
    std::vector<InstalledApplication> run() const;

private:
    const UninstallPaths& paths_;
    const PackageOwners& owners_;
    const std::vector<InstalledApplication>* found_;
};

// The applications installed for this user alone: entries of the user's entry folder that no system folder
// holds, and the applications the user keeps elsewhere (findLooseApplications), copies of one merged. `found` as
// for ApplicationScanProcedure; `stop` as findLooseApplications's.
class OtherApplicationsScanProcedure {
public:
    OtherApplicationsScanProcedure(const UninstallPaths& paths, const PackageOwners& owners,
                                   const std::vector<InstalledApplication>* found = nullptr, std::function<bool()> stop = {})
        : paths_(paths), owners_(owners), found_(found), stop_(std::move(stop))
    {
    }
    std::vector<InstalledApplication> run() const;

private:
    const UninstallPaths& paths_;
    const PackageOwners& owners_;
    const std::vector<InstalledApplication>* found_;
    std::function<bool()> stop_;
};

// The applications the user keeps in the loose folders (Downloads, Desktop, Documents, Applications), down to
// five levels, read by the directory scanner (no link followed, no mount crossed): AppImages (named after their
// file, version and architecture left out: "Tool-1.2-x86_64.AppImage" is "Tool") and desktop entries (by their
// id; their program too when it is the user's own). Each is an application of the user's with its file among its
// own files; files of one identifier give one application per identifier, the first by path leading. A file that
// someone but the user and the system could write (othersMayWrite) is none, and a desktop entry of another type
// than an application (a link) is none. A loose folder goes by the cleaner's rule of the folders it reads
// (clean::SourceFolders), wherever it lies: one others may change is not read, and what that rule refuses of one is
// none. `stop` is looked at as each folder's walk starts, while it runs and before each file: once it answers true
// the list ends, empty.
std::vector<InstalledApplication> findLooseApplications(const UninstallPaths& paths, const PackageOwners& owners,
                                                        const std::function<bool()>& stop = {});
// The name an AppImage's file stands for: the file name without ".AppImage", its version and its architecture.
QString appImageApplicationName(const QString& fileName);
// One application per identifier, the first of each kept: the own files of the later ones join its own (so its
// binaries list every copy). Order is kept.
std::vector<InstalledApplication> mergingDuplicates(std::vector<InstalledApplication> applications);
// What an entry's program adds to its application: for the user's entries, the program when it is the user's own
// (in ~/.local/bin, or an AppImage in a loose folder); for a package's entry, the package of the program, found
// through the package database's file lists, following the program's links (alternatives) read-only, when it is
// another than the entry's. A shell, interpreter or launcher (at any link) adds nothing. `command` is the Exec=
// program as written (empty for a shared one). `judge` is the scan's (othersMayWrite).
void addProgramOfEntry(InstalledApplication& app, const QString& command, const UninstallPaths& paths, const PackageOwners& owners,
                       mavrel::paths::ChangeJudge& judge);
// True for a path the user keeps as part of an application: a direct entry of ~/.local/bin, or an AppImage or a
// desktop entry at most five levels below a loose folder, by its path or by the real folders above it (the
// cleaner's clean::isLooseApplicationFile, which reads the disk for a name of an application only).
bool isUsersOwnApplicationFile(const QString& path, const UninstallPaths& paths);

} // namespace mavrel::uninstall
