#include "mavrel/uninstall/Leftovers.h"
#include "mavrel/uninstall/ApplicationScans.h"

#include <mavrel/clean/CleanDeletion.h>
#include <mavrel/clean/CleanPaths.h>
#include <mavrel/clean/MountPoints.h>
#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/paths/NameService.h>
#include <mavrel/paths/Ownership.h>
#include <mavrel/platform/FileRemoval.h>
#include <mavrel/platform/UniqueFd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::uninstall {

namespace {

// A unit the user masked: a link to /dev/null in the user's unit folder.
bool uninstallIsMask(const QString& path)
{
    char target[16] = {};
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    return n == 9 && std::string_view(target, size_t(n)) == "/dev/null";
}

// The application's own package files that exist and are no folders: folders are shared with other packages.
std::vector<Leftover> uninstallPackageFiles(const PackageOwners& owners, const QString& package)
{
    std::vector<Leftover> out;
    for (const QString& f : owners.filesOf(package)) {
        const QFileInfo info(f);
        if ((info.exists() || info.isSymLink()) && (info.isSymLink() || !info.isDir()))
            out.push_back({f, ResourceCategory::binaries, true, 0, true});
    }
    return out;
}

// A Flatpak application's deployment ("<installation>/app/<id>", the installation being where its entry is
// exported from) or a snap's package files ("<name>_<revision>.snap"): what its manager installed.
std::vector<Leftover> uninstallManagedContent(const InstalledApplication& app, const UninstallPaths& paths)
{
    std::vector<Leftover> out;
    if (app.source == ApplicationSource::flatpak) {
        const QString installation = app.desktopFile.section(QStringLiteral("/exports/share/applications/"), 0, 0);
        const QString deployed = installation + QStringLiteral("/app/") + app.identifier;
        if (installation != app.desktopFile && isDistinctIdentifier(app.identifier) && QFileInfo(deployed).isDir())
            out.push_back({deployed, ResourceCategory::binaries, true, 0, true});
    } else if (app.source == ApplicationSource::snap && isDistinctExactName(app.package)) {
        const QString snaps = paths.systemRoot + QStringLiteral("/var/lib/snapd/snaps");
        for (const QString& f : QDir(snaps).entryList({app.package + QStringLiteral("_*.snap")}, QDir::Files, QDir::Name))
            out.push_back({snaps + QLatin1Char('/') + f, ResourceCategory::binaries, true, 0, true});
    }
    return out;
}
} // namespace

ApplicationSupportFiles SupportFilesScanProcedure::run() const
{
    ApplicationSupportFiles out;
    std::optional<clean::SourceFolders> own;
    const clean::SourceFolders& outside = outside_ ? *outside_ : own.emplace(uninstallUserFolders(paths_), paths_.home);
    for (const auto& root : paths_.leftoverRoots) {
        ApplicationSupportFiles::Folder folder{root, {}};
        // A folder others may change is not read (the scan's notice names it).
        if (!root.system && !outside.reads(root.path)) {
            out.folders.push_back(std::move(folder));
            continue;
        }
        // Only what the removal can reach is offered, listed through the folder the removal would open: a root
        // reached through a link it does not follow (the root itself, or a folder above it such as a linked
        // "~/.config/systemd", not the user's own) lists another folder's entries, and so would a path looked up
        // again after a link was put in its place. Its entries are removed from the root itself
        // (uninstallRemovalFolder).
        platform::RemovalRules rules = clean::ownRemovalRules(root.path);
        rules.wayRule = root.system ? 0u : outside.wayRule(root.path);
        const platform::UniqueFd opened(platform::openFolderToList(root.path, rules));
        if (opened.get() >= 0 && rootOpened_)
            rootOpened_(root.path);
        const QStringList names = opened.get() >= 0 ? filescan::folderEntryNames(opened.get(), out.undecodableNames) : QStringList();
        const clean::FolderMount mount(opened.get());
        for (const QString& e : names) {
            const QString path = root.path + QLatin1Char('/') + e;
            if (mount.holdsMountAt(QFile::encodeName(e))) {
                folder.entries.push_back({path, e, true});
                continue;
            }
            // A unit is enabled by a link in its target's folder: the link goes with the unit. A link in place of
            // that folder is an entry of its own.
            if (root.entriesAreUnits && uninstallIsUnitLinkFolder(e)) {
                if (stop_ && stop_())
                    return out;
                const platform::UniqueFd links(platform::openFolderToList(path, rules));
                if (links.get() >= 0) {
                    // One others may change gives only the user's own links, as the removal takes them.
                    const auto facts = root.system ? std::nullopt : paths::factsOf(links.get());
                    const bool onlyOwn = !root.system && (!facts || paths::givesOnlyOwnEntries(*facts, ::geteuid(), paths::systemGroups()));
                    for (const QString& link : filescan::folderEntryNames(links.get(), out.undecodableNames)) {
                        struct stat st {};
                        if (onlyOwn
                            && (::fstatat(links.get(), QFile::encodeName(link).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
                                || !paths::walkTakesEntry(true, st.st_uid, ::geteuid())))
                            continue;
                        folder.entries.push_back({path + QLatin1Char('/') + link, link});
                    }
                    continue;
                }
                if (errno != ELOOP)
                    continue;
            }
            folder.entries.push_back({path, e});
        }
        out.folders.push_back(std::move(folder));
    }
    return out;
}

std::vector<ApplicationLeftovers> SimpleMatchSupportingFilesProcedure::run() const
{
    std::vector<ApplicationLeftovers> out;
    for (const auto& a : applications_)
        out.push_back({a, {}});
    mountPointsLeftOut_.clear();
    std::optional<clean::SourceFolders> own;
    const clean::SourceFolders& outside = outside_ ? *outside_ : own.emplace(uninstallUserFolders(paths_), paths_.home);
    QSet<QString> rootSet;
    for (const auto& r : paths_.leftoverRoots)
        rootSet.insert(r.path);
    for (const auto& folder : supportFiles_.folders) {
        const LeftoverRoot& root = folder.root;
        const EntryForm form = root.entriesAreUnits ? EntryForm::unit : root.entriesAreDesktopFiles ? EntryForm::desktopFile : EntryForm::plain;
        for (const auto& e : folder.entries) {
            // Each entry is weighed against every application: a stop ends the matching before the next.
            if (stop_ && stop_())
                return out;
            if (rootSet.contains(e.path) || owners_.ownsAnythingWithin(e.path) || uninstallPathRefusal(e.path, paths_, owners_, &outside))
                continue;
            if (const auto i = owningApplication(e.name, applications_, form, root.system)) {
                // Its removal would fail at the mount: it is named in the notice instead, as the cleaner does.
                if (e.mountPoint)
                    mountPointsLeftOut_ << e.path;
                else
                    out[*i].leftovers.push_back({e.path, root.category, root.system, 0});
            }
        }
    }
    for (auto& r : out) {
        if (stop_ && stop_())
            return out;
        // A packaged application is its package's files: listed for their size, removed only with the package.
        auto files = r.application.source == ApplicationSource::package && !r.application.package.isEmpty()
            ? uninstallPackageFiles(owners_, r.application.package)
            : uninstallManagedContent(r.application, paths_);
        r.leftovers.insert(r.leftovers.begin(), files.begin(), files.end());
        // The program the entry runs may be another package's ("vim.basic" for vim-common's entry).
        if (r.application.source == ApplicationSource::package && !r.application.programPackage.isEmpty()) {
            const auto program = uninstallPackageFiles(owners_, r.application.programPackage);
            r.leftovers.insert(r.leftovers.begin(), program.begin(), program.end());
        }
        // The user's own files of the application (copies, its program in the home folder) go with it, where the
        // user may remove them.
        for (auto f = r.application.ownFiles.crbegin(); f != r.application.ownFiles.crend(); ++f)
            if (!outside.refusal(*f))
                r.leftovers.insert(r.leftovers.begin(), {*f, ResourceCategory::binaries, false, 0});
        // A user's own entry is part of what goes with the application.
        if (!r.application.userEntry.isEmpty() && !outside.refusal(r.application.userEntry))
            r.leftovers.insert(r.leftovers.begin(), {r.application.userEntry, ResourceCategory::binaries, false, 0});
    }
    return out;
}

std::vector<ApplicationLeftovers> matchLeftovers(const std::vector<InstalledApplication>& apps, const UninstallPaths& paths,
                                                 const PackageOwners& owners)
{
    return SimpleMatchSupportingFilesProcedure(apps, SupportFilesScanProcedure(paths).run(), paths, owners).run();
}

std::optional<QString> uninstallPathRefusal(const QString& path, const UninstallPaths& paths, const PackageOwners& owners,
                                            const clean::SourceFolders* outside)
{
    if (auto r = platform::refusalForPath(path))
        return r;
    const QString parent = path.section(QLatin1Char('/'), 0, -2);
    const QString name = path.section(QLatin1Char('/'), -1);
    bool inRoot = false;
    for (const auto& root : paths.leftoverRoots) {
        if (root.path == path)
            return QStringLiteral("a scanned folder itself is never removed");
        if (root.entriesAreUnits) {
            // Unit files and the links enabling them; never a target's folder of links itself.
            const bool unitHere = root.path == parent
                || (parent.section(QLatin1Char('/'), 0, -2) == root.path && uninstallIsUnitLinkFolder(parent.section(QLatin1Char('/'), -1)));
            if (unitHere && leftoverEntryStem(name, EntryForm::unit).isEmpty())
                return QStringLiteral("not a unit of the user's services");
            if (unitHere && uninstallIsMask(path))
                return QStringLiteral("a unit the user masked stays masked");
            inRoot = inRoot || unitHere;
        } else {
            inRoot = inRoot || root.path == parent;
        }
    }
    if (!inRoot && !(paths.userApplicationFolders.contains(parent) && name.endsWith(QLatin1String(".desktop")))
        && !isUsersOwnApplicationFile(path, paths))
        return QStringLiteral("not an entry of a scanned folder");
    if (isSharedEntryName(name))
        return QStringLiteral("a folder that every program shares");
    // The live logs, the journal and the login records stay, whoever's name they carry.
    if (!paths.systemLogs.isEmpty() && path.startsWith(paths.systemLogs + QLatin1Char('/')))
        if (auto r = clean::systemLogRefusal(path.mid(paths.systemLogs.size() + 1)))
            return r;
    if (owners.ownsAnythingWithin(path))
        return QStringLiteral("installed by the system");
    // The user's folders as they are now: the rule of the cleaner's deletion.
    if (!needsSystemUninstall(path, paths))
        if (auto refusal = outside ? outside->refusal(path) : clean::SourceFolders(uninstallUserFolders(paths), paths.home).refusal(path))
            return refusal;
    return std::nullopt;
}

bool needsSystemUninstall(const QString& path, const UninstallPaths& paths)
{
    const QString parent = path.section(QLatin1Char('/'), 0, -2);
    for (const auto& root : paths.leftoverRoots)
        if (root.system && root.path == parent)
            return true;
    return false;
}

} // namespace mavrel::uninstall
