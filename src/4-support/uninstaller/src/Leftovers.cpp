#include "mavrel/uninstall/Leftovers.h"
#include "mavrel/uninstall/ApplicationScans.h"

#include <mavrel/clean/Applications.h>
#include <mavrel/clean/CleanDeletion.h>
#include <mavrel/clean/CleanPaths.h>
#include <mavrel/platform/FileRemoval.h>
#include <mavrel/platform/UniqueFd.h>
#include <mavrel/paths/Ownership.h>
#include <mavrel/paths/Resolve.h>
#include <mavrel/strings/Localized.h>
#include <mavrel/support/DesktopEntry.h>

#include <mavrel/filescan/DiskScanner.h>

#include <tolvane/AtomicFile.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::uninstall {

namespace {

UninstallPaths leftoverLayout(const QString& root, const QString& home, const QString& config, const QString& cache,
                              const QString& data, const QString& state, QStringList dataDirs, QStringList looseFolders)
{
    UninstallPaths p;
    p.home = home;
    // A folder set aside (empty) has nothing below it.
    const auto below = [](const QString& folder, QLatin1String sub) { return folder.isEmpty() ? QString() : folder + sub; };
    if (!data.isEmpty())
        dataDirs.prepend(data);
    for (const QString& d : dataDirs) {
        p.applicationFolders << d + QStringLiteral("/applications");
        p.applicationFolders << d + QStringLiteral("/flatpak/exports/share/applications");
    }
    p.applicationFolders << root + QStringLiteral("/var/lib/flatpak/exports/share/applications")
                         << root + QStringLiteral("/var/lib/snapd/desktop/applications");
    p.applicationFolders.removeDuplicates();
    if (!data.isEmpty()) {
        p.userApplicationFolders = {data + QStringLiteral("/applications")};
        p.judgedApplicationFolders = {data + QStringLiteral("/applications"), data + QStringLiteral("/flatpak/exports/share/applications")};
    }
    using C = ResourceCategory;
    p.leftoverRoots = {
        {config, C::preferences, false, false},
        {below(config, QLatin1String("/autostart")), C::loginItems, false, true},
        {below(config, QLatin1String("/systemd/user")), C::loginItems, false, false, true},
        {cache, C::caches, false, false},
        {data, C::supportFiles, false, false},
        {state, C::logs, false, false},
        {home + QStringLiteral("/.var/app"), C::containers, false, false},
        // The system's folders the daemon removes from (platform::systemRemovalAreas); /etc is none of them: what
        // no package owns there is the administrator's.
        {root + QStringLiteral("/var/cache"), C::caches, true, false},
        {root + QStringLiteral("/var/log"), C::logs, true, false},
    };
    // A folder named twice (the cache and state folders one) is one root, read once: as the first it is named as.
    QSet<QString> named;
    std::erase_if(p.leftoverRoots, [&](const LeftoverRoot& r) {
        if (r.path.isEmpty() || named.contains(r.path))
            return true;
        named.insert(r.path);
        return false;
    });
    p.dpkgInfo = root + QStringLiteral("/var/lib/dpkg/info");
    p.systemRoot = root;
    p.systemLogs = root + QStringLiteral("/var/log");
    p.looseApplicationFolders = std::move(looseFolders);
    p.userUid = ::geteuid();
    p.userPrograms = home + QStringLiteral("/.local/bin");
    for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/local/sbin", "/usr/sbin", "/sbin", "/usr/games"})
        p.programFolders << root + QLatin1String(folder);
    return p;
}

// Folders of the roots that many programs share: never an application's leftover, whatever it is called.
const QSet<QString>& uninstallSharedNames()
{
    static const QSet<QString> names = {
        QStringLiteral("applications"), QStringLiteral("autostart"), QStringLiteral("icons"), QStringLiteral("mime"),
        QStringLiteral("fonts"), QStringLiteral("themes"), QStringLiteral("flatpak"), QStringLiteral("Trash"),
        QStringLiteral("keyrings"), QStringLiteral("systemd"), QStringLiteral("dbus-1"), QStringLiteral("menus"),
        QStringLiteral("desktop-directories"), QStringLiteral("sounds"), QStringLiteral("recently-used.xbel"),
        QStringLiteral("user-dirs.dirs"), QStringLiteral("user-dirs.locale"), QStringLiteral("mimeapps.list"),
        QStringLiteral("environment.d"), QStringLiteral("gtk-2.0"), QStringLiteral("gtk-3.0"), QStringLiteral("gtk-4.0"),
        QStringLiteral("dconf"), QStringLiteral("pulse"), QStringLiteral("fontconfig"), QStringLiteral("Utilities"),
        QStringLiteral("Applications"), QStringLiteral("apt"), QStringLiteral("dpkg"), QStringLiteral("journal"),
        QStringLiteral("private"), QStringLiteral("backgrounds"), QStringLiteral("thumbnails"), QStringLiteral("app"),
    };
    return names;
}

const QStringList& uninstallUnitSuffixes()
{
    static const QStringList suffixes = {QStringLiteral(".service"), QStringLiteral(".timer"), QStringLiteral(".socket"), QStringLiteral(".path")};
    return suffixes;
}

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

ApplicationSource uninstallSourceOf(const QString& folder, const QString& desktopFile, const QStringList& userFolders,
                                    const PackageOwners& owners, QString& package)
{
    if (folder.contains(QLatin1String("/flatpak/exports/")))
        return ApplicationSource::flatpak;
    if (folder.contains(QLatin1String("/snapd/desktop/"))) {
        package = package.section(QLatin1Char('_'), 0, 0);
        return ApplicationSource::snap;
    }
    if (const auto owner = owners.owner(desktopFile)) {
        package = *owner;
        return ApplicationSource::package;
    }
    package.clear();
    return userFolders.contains(folder) ? ApplicationSource::user : ApplicationSource::unmanaged;
}

} // namespace

bool uninstallIsUnitLinkFolder(const QString& name)
{
    return name.size() > 6 && (name.endsWith(QLatin1String(".wants")) || name.endsWith(QLatin1String(".requires")));
}

UninstallPaths UninstallPaths::native()
{
    const QString home = QDir::homePath();
    // Each folder the user names goes by the cleaner's rule: one that is the home or holds it, or is or holds a folder
    // the user keeps their own files in, is set aside (the loose folders of user-dirs.dirs are the cleaner's).
    const clean::CleanPaths cleaner = clean::CleanPaths::native();
    QStringList setAside = cleaner.setAside;
    using clean::BaseFolder;
    const std::vector<clean::NamedFolder> userDirs = clean::userDirsFolders();
    const QString config = clean::userBaseFolder(BaseFolder::config, home, setAside, userDirs);
    const QString cache = clean::userBaseFolder(BaseFolder::cache, home, setAside, userDirs);
    const QString data = clean::userBaseFolder(BaseFolder::data, home, setAside, userDirs);
    const QString state = clean::userBaseFolder(BaseFolder::state, home, setAside, userDirs);
    const QStringList dataDirs = clean::userDataDirs(home, setAside, userDirs);
    // The user's folders are read where the cleaner reads them: by their names in the desktop's language.
    UninstallPaths p = leftoverLayout(QString(), home, config, cache, data, state, dataDirs, cleaner.looseApplicationFolders());
    p.setAside = setAside;
    return p;
}

UninstallPaths UninstallPaths::underRoot(const QString& root)
{
    const QString home = root + QStringLiteral("/home/user");
    UninstallPaths p = leftoverLayout(root, home, home + QStringLiteral("/.config"), home + QStringLiteral("/.cache"),
                                      home + QStringLiteral("/.local/share"), home + QStringLiteral("/.local/state"),
                                      {root + QStringLiteral("/usr/share")}, clean::CleanPaths::underRoot(root).looseApplicationFolders());
    // The fixture's root stands for "/": whoever owns it keeps the fixture's system files.
    struct stat st {};
    if (::stat(QFile::encodeName(root).constData(), &st) == 0)
        p.systemUid = st.st_uid;
    return p;
}

namespace {

constexpr unsigned uninstallSystemRule = mavrel::paths::usersOwnLinks | mavrel::paths::everyStep;

// The file an entry's words are read from, held to the system's rule: the system's links followed (as a program
// reading the entry follows them), and every step of the way and the file itself the system's alone. Not open
// when someone but the system could change it or put another in its place. `folder`, when open, is the entry's
// folder already held to that rule (uninstallSystemEntryFolder): the entry is judged from there.
platform::UniqueFd uninstallSystemEntryFile(const QString& entry, const UninstallPaths& paths, int folder = -1)
{
    // Only the system's root holds what the system alone writes.
    if (!paths.systemRoot.isEmpty() && !entry.startsWith(paths.systemRoot + QLatin1Char('/')))
        return platform::UniqueFd();
    const QByteArray name = QFile::encodeName(entry);
    if (!name.startsWith('/'))
        return platform::UniqueFd();
    const qsizetype from = folder >= 0 ? name.lastIndexOf('/') + 1 : 0;
    const std::string_view way(name.constData() + from, size_t(name.size() - from));
    return platform::UniqueFd(mavrel::paths::resolveOpen(folder >= 0 ? folder : AT_FDCWD, way, O_PATH, uninstallSystemRule, paths.systemUid));
}

// A folder of entries held to the same rule, itself the system's alone: from it each entry's way is one step, the
// way to the folder walked once for all of them. Not open otherwise (a sticky folder others may write still keeps
// root's entries: those are judged by their whole way).
platform::UniqueFd uninstallSystemEntryFolder(const QString& folder, const UninstallPaths& paths)
{
    if (!paths.systemRoot.isEmpty() && !folder.startsWith(paths.systemRoot + QLatin1Char('/')))
        return platform::UniqueFd();
    const QByteArray name = QFile::encodeName(folder);
    if (!name.startsWith('/'))
        return platform::UniqueFd();
    return platform::UniqueFd(mavrel::paths::resolveOpen(AT_FDCWD, std::string_view(name.constData(), size_t(name.size())),
                                                         O_PATH | O_DIRECTORY, uninstallSystemRule, paths.systemUid));
}

// The application of the entry file judged the system's, its words read from that very file: nothing put in its
// place since can speak for it. None when it is no regular file or says no application.
std::optional<clean::ApplicationBundle> uninstallSystemApplication(int judged, const QString& entry)
{
    struct stat st {};
    if (::fstat(judged, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // An O_PATH descriptor reads nothing; its entry in /proc opens the same file.
    const std::string at = "/proc/self/fd/" + std::to_string(judged);
    const platform::UniqueFd file(::open(at.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    const auto text = tolvane::atomicfile::readToEnd(file.get(), clean::maxEntryBytes);
    return text ? clean::applicationOfEntry(entry, *text) : std::nullopt;
}

} // namespace

bool entryWritableByUsers(const QString& entry, const UninstallPaths& paths)
{
    return uninstallSystemEntryFile(entry, paths).get() < 0;
}

bool othersMayWrite(const QString& path, mavrel::paths::ChangeJudge& judge)
{
    return judge.othersMayChange(QFile::encodeName(path).toStdString());
}

bool isDistinctIdentifier(const QString& identifier)
{
    const QStringList parts = identifier.split(QLatin1Char('.'));
    if (parts.size() < 2 || identifier.contains(QLatin1Char('/')))
        return false;
    for (const QString& p : parts)
        if (p.isEmpty())
            return false;
    return true;
}

bool identifierTokenRunIn(const QString& name, const QString& identifier)
{
    if (!isDistinctIdentifier(identifier))
        return false;
    const QStringList hay = name.split(QLatin1Char('.'));
    const QStringList needle = identifier.split(QLatin1Char('.'));
    for (qsizetype i = 0; i + needle.size() <= hay.size(); ++i) {
        qsizetype k = 0;
        while (k < needle.size() && hay[i + k] == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

bool isDistinctExactName(const QString& name)
{
    return name.size() >= 3 && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."))
        && !uninstallSharedNames().contains(name);
}

QString leftoverEntryStem(const QString& entryName, EntryForm form)
{
    switch (form) {
    case EntryForm::plain: return entryName;
    case EntryForm::desktopFile:
        return entryName.endsWith(QLatin1String(".desktop")) ? entryName.chopped(8) : QString();
    case EntryForm::unit: {
        // A unit's drop-in folder ("<unit>.d") is named by its unit.
        const QString unitName = entryName.endsWith(QLatin1String(".d")) ? entryName.chopped(2) : entryName;
        for (const QString& suffix : uninstallUnitSuffixes()) {
            if (unitName.endsWith(suffix)) {
                const QString unit = unitName.chopped(suffix.size());
                return unit.section(QLatin1Char('@'), 0, 0);
            }
        }
        return {};
    }
    }
    return {};
}

int leftoverMatchStrength(const QString& entryName, const InstalledApplication& app, bool desktopFileEntry, bool systemFolder)
{
    return leftoverMatchStrength(entryName, app, desktopFileEntry ? EntryForm::desktopFile : EntryForm::plain, systemFolder);
}

int leftoverMatchStrength(const QString& entryName, const InstalledApplication& app, EntryForm form, bool systemFolder)
{
    // A user's own entry may name itself anything ("auth.log"), and so may any entry a user could write (one in
    // the user's own Flatpak installation): it never claims what the system keeps.
    if (systemFolder && (app.source == ApplicationSource::user || app.entryWritableByUsers))
        return 0;
    const QString name = leftoverEntryStem(entryName, form);
    if (!isDistinctExactName(name))
        return 0;
    if (identifierTokenRunIn(name, app.identifier))
        return 100 + int(app.identifier.count(QLatin1Char('.')));
    // An entry named exactly as the identifier outranks one named as a program or a name: two entries of one
    // package often share a program ("gnome-system-monitor" and its "-kde" variant).
    if (isDistinctExactName(app.identifier) && name == app.identifier)
        return 2;
    // The name and program of an overridden application are the user's words, not the system's.
    if (systemFolder && !app.userEntry.isEmpty())
        return 0;
    for (const QString& exact : {app.program, app.name})
        if (isDistinctExactName(exact) && name == exact && !(exact == app.program && clean::isSharedProgram(exact)))
            return 1;
    return 0;
}

std::optional<size_t> owningApplication(const QString& entryName, const std::vector<InstalledApplication>& apps, bool desktopFileEntry,
                                        bool systemFolder)
{
    return owningApplication(entryName, apps, desktopFileEntry ? EntryForm::desktopFile : EntryForm::plain, systemFolder);
}

std::optional<size_t> owningApplication(const QString& entryName, const std::vector<InstalledApplication>& apps, EntryForm form, bool systemFolder)
{
    int best = 0;
    std::optional<size_t> owner;
    bool tie = false;
    for (size_t i = 0; i < apps.size(); ++i) {
        const int s = leftoverMatchStrength(entryName, apps[i], form, systemFolder);
        if (s > best) {
            best = s;
            owner = i;
            tie = false;
        } else if (s > 0 && s == best) {
            tie = true;
        }
    }
    return tie ? std::nullopt : owner;
}

std::vector<InstalledApplication> findApplications(const UninstallPaths& paths, const PackageOwners& owners, const std::function<bool()>& stop)
{
    std::vector<InstalledApplication> out;
    QHash<QString, size_t> seen;
    mavrel::paths::ChangeJudge judge(paths.userUid);
    // Icons are looked up in the data folders the entries come from, so they show without an icon theme.
    QStringList iconDataDirs;
    for (const QString& folder : paths.applicationFolders)
        iconDataDirs << folder.section(QLatin1Char('/'), 0, -2);
    // The entry folders of the user's data folder go by the cleaner's rule of the folders it reads: no folder others
    // may change is read, and another's entry is no application of the user's.
    const clean::OutsideFolders outside(paths.judgedApplicationFolders, paths.home);
    for (const QString& folder : paths.applicationFolders) {
        const bool usersFolder = paths.judgedApplicationFolders.contains(folder);
        if (usersFolder && !outside.reads(folder))
            continue;
        const auto listedHere = clean::installedApplications({folder}, stop);
        const platform::UniqueFd held = listedHere.empty() ? platform::UniqueFd() : uninstallSystemEntryFolder(folder, paths);
        for (const auto& listed : listedHere) {
            // Each entry is judged, its program and its icon looked for: a stop ends the list before the next.
            if (stop && stop())
                return out;
            const QString desktopFile = folder + QLatin1Char('/') + listed.identifier + QStringLiteral(".desktop");
            if (usersFolder && outside.refusal(desktopFile))
                continue;
            if (const auto known = seen.constFind(listed.identifier); known != seen.constEnd()) {
                InstalledApplication& a = out[*known];
                if (a.source == ApplicationSource::user && !paths.userApplicationFolders.contains(folder)) {
                    QString package = listed.identifier;
                    a.source = uninstallSourceOf(folder, desktopFile, paths.userApplicationFolders, owners, package);
                    a.package = package;
                    // The application is the one this entry makes.
                    a.entryWritableByUsers = uninstallSystemEntryFile(desktopFile, paths, held.get()).get() < 0;
                }
                continue;
            }
            seen.insert(listed.identifier, out.size());
            // An entry the system alone could have written speaks with the words of the very file judged so; any
            // other with those it was listed by, which claim nothing of the system's.
            std::optional<clean::ApplicationBundle> judged;
            if (const platform::UniqueFd file = uninstallSystemEntryFile(desktopFile, paths, held.get()); file.get() >= 0)
                judged = uninstallSystemApplication(file.get(), desktopFile);
            const clean::ApplicationBundle& b = judged ? *judged : listed;
            InstalledApplication a{b.identifier, b.name, b.iconName, b.program, desktopFile, ApplicationSource::unmanaged, b.identifier, {}};
            a.source = uninstallSourceOf(folder, a.desktopFile, paths.userApplicationFolders, owners, a.package);
            if (a.source == ApplicationSource::user)
                a.userEntry = a.desktopFile;
            addProgramOfEntry(a, b.command, paths, owners, judge);
            a.entryWritableByUsers = !judged;
            if (!a.iconName.isEmpty() && !a.iconName.startsWith(QLatin1Char('/')))
                if (const QString file = findDesktopIconFile(a.iconName, iconDataDirs); !file.isEmpty())
                    a.iconName = file;
            out.push_back(std::move(a));
        }
    }
    return out;
}

ApplicationSupportFiles SupportFilesScanProcedure::run() const
{
    ApplicationSupportFiles out;
    std::optional<clean::OutsideFolders> own;
    const clean::OutsideFolders& outside = outside_ ? *outside_ : own.emplace(uninstallUserFolders(paths_), paths_.home);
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
        for (const QString& e : names) {
            const QString path = root.path + QLatin1Char('/') + e;
            // A unit is enabled by a link in its target's folder: the link goes with the unit. A link in place of
            // that folder is an entry of its own.
            if (root.entriesAreUnits && uninstallIsUnitLinkFolder(e)) {
                if (stop_ && stop_())
                    return out;
                const platform::UniqueFd links(platform::openFolderToList(path, rules));
                if (links.get() >= 0) {
                    for (const QString& link : filescan::folderEntryNames(links.get(), out.undecodableNames))
                        folder.entries.push_back({path + QLatin1Char('/') + link, link});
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
    std::optional<clean::OutsideFolders> own;
    const clean::OutsideFolders& outside = outside_ ? *outside_ : own.emplace(uninstallUserFolders(paths_), paths_.home);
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
            if (const auto i = owningApplication(e.name, applications_, form, root.system))
                out[*i].leftovers.push_back({e.path, root.category, root.system, 0});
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

std::vector<InstalledApplication> ApplicationScanProcedure::run() const
{
    auto apps = found_ ? *found_ : findApplications(paths_, owners_);
    std::erase_if(apps, [](const InstalledApplication& a) { return a.source == ApplicationSource::user; });
    return apps;
}

std::vector<InstalledApplication> OtherApplicationsScanProcedure::run() const
{
    auto apps = found_ ? *found_ : findApplications(paths_, owners_, stop_);
    std::erase_if(apps, [](const InstalledApplication& a) { return a.source != ApplicationSource::user; });
    auto loose = findLooseApplications(paths_, owners_, stop_);
    apps.insert(apps.end(), std::make_move_iterator(loose.begin()), std::make_move_iterator(loose.end()));
    return mergingDuplicates(std::move(apps));
}

std::vector<ApplicationLeftovers> matchLeftovers(const std::vector<InstalledApplication>& apps, const UninstallPaths& paths,
                                                 const PackageOwners& owners)
{
    return SimpleMatchSupportingFilesProcedure(apps, SupportFilesScanProcedure(paths).run(), paths, owners).run();
}

QStringList uninstallUserFolders(const UninstallPaths& paths)
{
    QStringList folders;
    for (const auto& root : paths.leftoverRoots)
        if (!root.system)
            folders << root.path;
    folders << paths.userApplicationFolders << paths.looseApplicationFolders;
    if (!paths.userPrograms.isEmpty())
        folders << paths.userPrograms;
    return folders;
}

std::optional<QString> uninstallPathRefusal(const QString& path, const UninstallPaths& paths, const PackageOwners& owners,
                                            const clean::OutsideFolders* outside)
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
    if (uninstallSharedNames().contains(name))
        return QStringLiteral("a folder that every program shares");
    // The live logs, the journal and the login records stay, whoever's name they carry.
    if (!paths.systemLogs.isEmpty() && path.startsWith(paths.systemLogs + QLatin1Char('/')))
        if (auto r = clean::systemLogRefusal(path.mid(paths.systemLogs.size() + 1)))
            return r;
    if (owners.ownsAnythingWithin(path))
        return QStringLiteral("installed by the system");
    // The user's folders as they are now: the rule of the cleaner's deletion.
    if (!needsSystemUninstall(path, paths))
        if (auto refusal = outside ? outside->refusal(path) : clean::OutsideFolders(uninstallUserFolders(paths), paths.home).refusal(path))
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
