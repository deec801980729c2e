#pragma once
// Installed applications from desktop entries and the leftovers they keep. A leftover is one entry directly inside
// a scanned root (never the root itself, never below another entry), matched to exactly one application: by its
// identifier as a run of whole dot-separated tokens when the identifier has at least two components
// ("org.gnome.Maps" in "org.gnome.Maps.conf"), or by an exact name (identifier, program or application name).
// Never by a bare substring; an entry that two applications match equally belongs to neither.
#include "mavrel/uninstall/ApplicationResourceGroup.h"
#include "mavrel/uninstall/PackageOwners.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

struct stat;

namespace mavrel::paths {
class ChangeJudge;
}

namespace mavrel::clean {
class SourceFolders;
}

namespace mavrel::uninstall {

using ResourceCategory = ApplicationResourceGroup::Category;

struct LeftoverRoot {
    QString path;
    ResourceCategory category;
    bool system = false; // root-owned: removed through the daemon
    bool entriesAreDesktopFiles = false; // autostart folders: "<identifier>.desktop"
    // The user's systemd units: "<name>.service" (".timer", ".socket", ".path") and the links that enable them in
    // "<target>.wants" and "<target>.requires".
    bool entriesAreUnits = false;
};

struct UninstallPaths {
    QString home;
    QStringList applicationFolders; // desktop-entry folders, first wins for an identifier
    QStringList userApplicationFolders; // the ones whose entries the user may delete
    QString userFlatpakExports; // the entry folder of the user's own Flatpak installation
    std::vector<LeftoverRoot> leftoverRoots;
    QString dpkgInfo;
    QString systemRoot; // empty on this machine; a fixture's root in tests
    QString systemLogs; // the system log folder: its entries pass the cleaner's rule of the system logs
    // Where the user keeps applications of their own (AppImages, desktop entries), walked five levels deep: the
    // cleaner's (clean::CleanPaths::looseApplicationFolders).
    QStringList looseApplicationFolders;
    QString userPrograms; // the user's own programs (~/.local/bin)
    QStringList programFolders; // where an entry's program named without a folder is looked for
    // Who keeps the system's files: root on this machine, the owner of a fixture's root in tests.
    uid_t systemUid = 0;
    // Whose applications these are: the user running the scan.
    uid_t userUid = 0;
    // The folder settings set aside (clean::userNamedFolder): no roots of theirs are read; in the words of the scan's
    // notice.
    QStringList setAside;

    PackageOwners readOwners() const { return PackageOwners::readDpkg(dpkgInfo, systemRoot); }
    // None once `stop` answers true (PackageOwners::readDpkg).
    std::optional<PackageOwners> readOwners(const std::function<bool()>& stop) const
    {
        return PackageOwners::readDpkg(dpkgInfo, systemRoot, stop);
    }

    static UninstallPaths native();
    // The same layout below a fixture root (home is <root>/home/user).
    static UninstallPaths underRoot(const QString& root);
};

enum class ApplicationSource { user, package, flatpak, snap, unmanaged };

struct InstalledApplication {
    QString identifier; // the entry's id ("org.gnome.Maps")
    QString name;
    QString iconName; // the icon's file when found in the entries' data folders, else the entry's Icon= value
    QString program; // file name of the entry's program
    QString desktopFile;
    ApplicationSource source = ApplicationSource::unmanaged;
    QString package; // the owning package, Flatpak ref or snap name
    // The user's own entry of this identifier (deletable with the application), also when it overrides the
    // system's entry of the same identifier.
    QString userEntry;
    // The user's own files of the application, removed with it: copies kept in the user's folders (AppImages,
    // desktop entries) and the program its user entry runs from the home folder.
    QStringList ownFiles;
    // The package of the program the entry runs, when another than `package` ("vim" for vim-common's entry).
    QString programPackage;
    // Someone but the system could write the entry that makes this application (or replace it): it then claims
    // nothing in the system's folders, whatever its source.
    bool entryWritableByUsers = false;

    // Removed by the package manager (or not at all by us): only its leftovers are offered.
    bool isSystemManaged() const { return source != ApplicationSource::user; }
    // The packages its removal removes: its own, then the program's when another.
    QStringList packages() const
    {
        QStringList out;
        if (!package.isEmpty())
            out << package;
        if (!programPackage.isEmpty() && programPackage != package)
            out << programPackage;
        return out;
    }
};

struct Leftover {
    QString path;
    ResourceCategory category;
    bool system = false;
    quint64 size = 0;
    // A file of the application's package: part of its size and content, removed only with the package.
    bool packaged = false;
};

struct ApplicationLeftovers {
    InstalledApplication application;
    std::vector<Leftover> leftovers;
};

// At least two non-empty dot-separated components, none of them "." or "..".
bool isDistinctIdentifier(const QString& identifier);
// True when the identifier's tokens appear as a contiguous run of the name's dot-separated tokens.
bool identifierTokenRunIn(const QString& name, const QString& identifier);
// An entry of the roots that many programs share ("applications", "autostart", "fonts", ...): never an
// application's leftover, whatever it is called.
bool isSharedEntryName(const QString& name);
// A name that may be matched exactly: three characters or more, no "/", not a folder every program shares.
bool isDistinctExactName(const QString& name);
// Whether someone but the system could write the entry or replace it, as the file its words are read from: the
// system's links followed to it, and every step of the way from "/" and the file itself held to the system's
// owner's rule (mavrel::paths::isUsersAlone). An entry outside the system's root, or one that cannot be reached,
// counts as writable.
bool entryWritableByUsers(const QString& entry, const UninstallPaths& paths);
// Whether someone but the user (or root) could write the file or replace it (mavrel::paths::othersMayChange for the
// user: every step of its way, the user's own links followed as the removal follows them), asked of `judge` (the
// user's, kept for one scan), which walks the way to each folder once. Such a file is no application of the user's
// and claims nothing. A file that cannot be reached counts as writable.
bool othersMayWrite(const QString& path, mavrel::paths::ChangeJudge& judge);

// How entries of a root are named: plainly, as "<id>.desktop", or as systemd units ("<name>.service").
enum class EntryForm { plain, desktopFile, unit };
// The name an entry is matched by: the entry's name, the desktop file's id, or the unit's name without its
// suffix and instance ("syncthing@.service" → "syncthing", its drop-in folder "syncthing@.service.d" too);
// empty when the entry is not of that form.
QString leftoverEntryStem(const QString& entryName, EntryForm form);
// A target's folder of links in a unit folder ("default.target.wants", "x.target.requires").
bool uninstallIsUnitLinkFolder(const QString& name);
// How strongly the application claims the entry name: 0 none; the exact identifier above an exact program or
// name, identifier runs above both, longer identifiers above shorter ones. In a system folder (`systemFolder`)
// a user's own entry, or any entry someone but the system could write, claims nothing, and an application whose
// entry the user overrides claims only by its identifier.
int leftoverMatchStrength(const QString& entryName, const InstalledApplication& app, bool desktopFileEntry, bool systemFolder = false);
int leftoverMatchStrength(const QString& entryName, const InstalledApplication& app, EntryForm form, bool systemFolder);
// The index of the one application claiming the entry; none when none or when two claim it equally.
std::optional<size_t> owningApplication(const QString& entryName, const std::vector<InstalledApplication>& apps, bool desktopFileEntry,
                                        bool systemFolder = false);
std::optional<size_t> owningApplication(const QString& entryName, const std::vector<InstalledApplication>& apps, EntryForm form,
                                        bool systemFolder);

// One application per identifier. The user's entry of an identifier that a system folder also holds is an
// override: the application is the system's, and the user's entry goes with its leftovers. `stop` is looked at
// before each entry: once it answers true the list ends there, and the scan drops it.
std::vector<InstalledApplication> findApplications(const UninstallPaths& paths, const PackageOwners& owners,
                                                   const std::function<bool()>& stop = {});
// Each application with its leftovers in the roots (package-owned entries left out) and what its manager
// installed: a package's files, a Flatpak deployment, a snap's package files (marked `packaged`, never deleted by
// us); sizes not yet measured.
std::vector<ApplicationLeftovers> matchLeftovers(const std::vector<InstalledApplication>& apps, const UninstallPaths& paths,
                                                 const PackageOwners& owners);

// The user's folders the uninstaller lists or removes from: its leftover roots but the system's, the user's entry
// folders and Flatpak exports, the loose application folders and the user's programs, each held to the cleaner's rule of the folders it
// reads (clean::SourceFolders), wherever it lies.
QStringList uninstallUserFolders(const UninstallPaths& paths);

// The one rule of what the uninstaller may delete; nothing when the path may be tried. The path must be
// normalised, a direct entry of a leftover root (or a user's own desktop entry, or a unit's link in a target's
// folder), not a root, own nothing a package owns, not be a unit the user masked (a link to /dev/null: the user's
// choice, not a leftover), in the system log folder pass the cleaner's rule of it, and in a folder of the user's pass
// the cleaner's rule of those (clean::SourceFolders: the folder and the way to the path judged as they are now, the
// path the user's and one the user may remove). `outside`: the scan's or the deletion's,
// of uninstallUserFolders; without them, decided for this path.
std::optional<QString> uninstallPathRefusal(const QString& path, const UninstallPaths& paths, const PackageOwners& owners,
                                            const clean::SourceFolders* outside = nullptr);
bool needsSystemUninstall(const QString& path, const UninstallPaths& paths);

} // namespace mavrel::uninstall
