#include "mavrel/clean/CleanPaths.h"

#include "mavrel/clean/CleanDeletion.h"

#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/platform/FileRemoval.h>
#include <mavrel/platform/UniqueFd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::clean {

struct HeldLooseFolder {
    QString path;
    platform::UniqueFd fd;
    std::vector<FileIdentity> up; // the real folder and those above it, nearest first: looseApplicationDepth at most
};

namespace {

bool cleanIsAtOrBelow(const QString& path, const QString& root)
{
    return path == root || cleanIsBelow(path, root);
}

// The tools' caches below a home and cache folder. Maven's repository holds only downloaded artefacts unless
// the user installs into it, which rebuilding restores; Cargo's registry keeps its sources next to the cache,
// and only the downloaded archives are offered.
// Without a cache folder (one set aside), those under it go with it.
std::vector<DeveloperCache> cleanDeveloperCaches(const QString& home, const QString& cache)
{
    std::vector<DeveloperCache> out{{QStringLiteral("pip"), cache + QStringLiteral("/pip")},
                                    {QStringLiteral("npm"), home + QStringLiteral("/.npm/_cacache")},
                                    {QStringLiteral("Yarn"), cache + QStringLiteral("/yarn")},
                                    {QStringLiteral("Cargo"), home + QStringLiteral("/.cargo/registry/cache")},
                                    {QStringLiteral("Go"), cache + QStringLiteral("/go-build")},
                                    {QStringLiteral("Gradle"), home + QStringLiteral("/.gradle/caches")},
                                    {QStringLiteral("Maven"), home + QStringLiteral("/.m2/repository")},
                                    {QStringLiteral("ccache"), cache + QStringLiteral("/ccache")},
                                    {QStringLiteral("ccache"), home + QStringLiteral("/.ccache")},
                                    {QStringLiteral("JetBrains"), cache + QStringLiteral("/JetBrains")}};
    if (cache.isEmpty())
        std::erase_if(out, [&](const DeveloperCache& d) { return !cleanIsBelow(d.folder, home); });
    return out;
}

FileIdentity identityOf(const struct stat& st)
{
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

// The real folder open as `fd` and those above it, nearest first: at most `count` of them (all up to the root when
// negative). ".." leads to the real parent whatever path reached the folder.
std::vector<FileIdentity> realFoldersUpFrom(int fd, int count)
{
    std::vector<FileIdentity> out;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return out;
    out.push_back(identityOf(st));
    platform::UniqueFd up;
    while (count < 0 || static_cast<int>(out.size()) < count) {
        up.reset(::openat(up.get() >= 0 ? up.get() : fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (up.get() < 0 || ::fstat(up.get(), &st) != 0 || identityOf(st) == out.back())
            break; // the root is its own parent
        out.push_back(identityOf(st));
    }
    return out;
}

// The folder that holds `path` (empty for "/x": the root is no folder of the user's).
QString holdingFolderOf(const QString& path)
{
    return path.section(QLatin1Char('/'), 0, -2);
}

// The folder holding `path` opened as the removal reaches it, the user's own links followed on the way.
int openHoldingFolder(const QString& path, paths::Refusal* refusal = nullptr)
{
    const QString folder = holdingFolderOf(path);
    return folder.isEmpty() ? -1 : platform::openFolderToList(folder, ownRemovalRules(folder), refusal);
}

// How many folders holding the items of one pass are kept open: the items of a folder come one after another.
constexpr std::size_t heldLooseFolders = 8;

bool containsIdentity(const std::vector<FileIdentity>& list, const FileIdentity& id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// By the path alone: a name of an application at most looseApplicationDepth levels below one of the folders.
bool isLooseApplicationByPath(const QString& path, const QStringList& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        if (!cleanIsBelow(path, folder))
            return false;
        const QStringList parts = path.mid(folder.size() + 1).split(QLatin1Char('/'));
        return parts.size() <= looseApplicationDepth && std::none_of(parts.begin(), parts.end(), [](const QString& p) {
                   return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..");
               });
    });
}

// Where an item stands, and what it is as its folder, opened as the removal reaches it, holds it.
struct LooseItem : LoosePlace {
    FileIdentity identity;
    bool folder = false;
};

// The item at a normalised absolute path, read from its folder held for the pass; nothing when that folder or the
// item cannot be reached (the removal reaches neither).
std::optional<LooseItem> readLoosePlace(const QString& path, const LooseApplicationFolders& loose)
{
    if (platform::refusalForPath(path))
        return std::nullopt;
    const auto held = loose.holding(holdingFolderOf(path));
    const QString name = path.section(QLatin1Char('/'), -1);
    struct stat st {};
    if (held->fd.get() < 0 || ::fstatat(held->fd.get(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    LooseItem item;
    item.folder = S_ISDIR(st.st_mode);
    item.identity = identityOf(st);
    static_cast<LoosePlace&>(item) = loosePlaceOf(name, item.folder, item.identity, held->up, loose.identities());
    return item;
}

// Whether the folder `item` at `path` holds, its levelsWithApplications deep, an entry named as an application, or
// could not be read all through: walked as the uninstaller walks the loose folders, bundles entered too. Read on
// this thread (a thread per folder would cost more than the reading), unless the scan's walk read it all.
bool folderMayHoldApplications(const QString& path, const LooseItem& item, const LooseApplicationFolders& loose)
{
    const int levels = item.levelsWithApplications;
    // What the scan's walk read whole answers without reading it again.
    if (loose.walked())
        if (const auto known = loose.walked()->holdsApplications(path, item.identity, levels))
            return *known;
    const auto held = loose.holding(holdingFolderOf(path));
    const platform::UniqueFd folder(
        ::openat(held->fd.get(), QFile::encodeName(path.section(QLatin1Char('/'), -1)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // Gone or replaced since it was looked at: what it holds cannot be told.
    if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0 || identityOf(st) != item.identity)
        return true;
    auto named = std::make_shared<filescan::SearchFileCollector>(
        std::vector<filescan::SearchFileCollector::Predicate>{[](const filescan::FileNode& n) { return isLooseApplicationName(n.name()); }});
    filescan::DiskScanner scanner;
    // One is enough.
    named->setDidCollectFileCallback([&scanner](const std::vector<filescan::FileNode::Ptr>&) { scanner.stop(); });
    filescan::DiskScanSettings settings;
    settings.depthLimit = levels;
    settings.searchBundles = true;
    settings.onCallingThread = true;
    const filescan::DiskScanResult result = scanner.scanFrom(folder.get(), path, {named}, settings);
    return !named->files().empty() || result.gaps.foldersUnread() > 0;
}

// Whether `path` lies in the cache folder, that folder being the state folder or lying in it: the cache's, not the
// state's.
bool isInCacheOf(const QString& path, const CleanPaths& paths)
{
    return cleanIsBelow(path, paths.cache) && cleanIsAtOrBelow(paths.cache, paths.state);
}

QString looseApplicationText()
{
    return QStringLiteral("an application the user keeps: the uninstaller removes it");
}

QString looseFolderText()
{
    return QStringLiteral("a folder where the user keeps applications, or one holding it: the uninstaller removes those");
}

// An item whose folder the removal would not reach: what the path rule refused on the way, in the words the
// removal of any item there gives, where it refused something.
QString unreachedPlaceText(const QString& path)
{
    paths::Refusal refusal;
    const platform::UniqueFd folder(openHoldingFolder(path, &refusal));
    const std::string why = folder.get() < 0 ? paths::describe(refusal) : std::string();
    if (why.empty())
        return QStringLiteral("its folder could not be opened to tell it from the applications the user keeps");
    return QFile::decodeName(QByteArray::fromStdString(why));
}

} // namespace

bool cleanIsBelow(const QString& path, const QString& root)
{
    return !root.isEmpty() && path.size() > root.size() + 1 && path.startsWith(root) && path.at(root.size()) == QLatin1Char('/');
}

bool isOrHolds(const QString& folder, const QString& other)
{
    if (folder == QLatin1String("/") || cleanIsAtOrBelow(other, folder))
        return true;
    // What the folders are, their links followed as the user's desktop follows them.
    struct stat st {};
    if (!folder.startsWith(QLatin1Char('/')) || !other.startsWith(QLatin1Char('/')) || ::stat(QFile::encodeName(folder).constData(), &st) != 0
        || !S_ISDIR(st.st_mode))
        return false;
    const platform::UniqueFd otherFd(::open(QFile::encodeName(other).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return otherFd.get() >= 0 && containsIdentity(realFoldersUpFrom(otherFd.get(), -1), identityOf(st));
}

bool isHomeOrHoldsIt(const QString& folder, const QString& home)
{
    return isOrHolds(folder, home);
}

CleanPaths CleanPaths::native()
{
    CleanPaths p;
    p.home = QDir::cleanPath(QDir::homePath());
    const std::vector<NamedFolder> userDirs = userDirsFolders();
    p.cache = userBaseFolder(BaseFolder::cache, p.home, p.setAside, userDirs);
    p.state = userBaseFolder(BaseFolder::state, p.home, p.setAside, userDirs);
    const auto named = [&](QLatin1String setting) {
        const auto it = std::find_if(userDirs.begin(), userDirs.end(), [&](const NamedFolder& n) { return n.setting == setting; });
        return it == userDirs.end() ? QString() : userNamedFolder(it->setting, it->folder, p.home, p.setAside);
    };
    p.downloads = named(QLatin1String("XDG_DOWNLOAD_DIR"));
    p.desktop = named(QLatin1String("XDG_DESKTOP_DIR"));
    p.documents = named(QLatin1String("XDG_DOCUMENTS_DIR"));
    p.systemLogs = QStringLiteral("/var/log");
    for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        p.applicationFolders << QDir::cleanPath(d);
    p.applicationFolders << p.home + QStringLiteral("/.local/share/flatpak/exports/share/applications")
                         << QStringLiteral("/var/lib/flatpak/exports/share/applications");
    p.applicationFolders.removeDuplicates();
    p.developerCaches = cleanDeveloperCaches(p.home, p.cache);
    return p;
}

CleanPaths CleanPaths::underRoot(const QString& root)
{
    CleanPaths p;
    p.home = root + QStringLiteral("/home/user");
    p.cache = p.home + QStringLiteral("/.cache");
    p.state = p.home + QStringLiteral("/.local/state");
    p.downloads = p.home + QStringLiteral("/Downloads");
    p.desktop = p.home + QStringLiteral("/Desktop");
    p.documents = p.home + QStringLiteral("/Documents");
    p.systemLogs = root + QStringLiteral("/var/log");
    p.applicationFolders = {p.home + QStringLiteral("/.local/share/applications"), root + QStringLiteral("/usr/share/applications")};
    p.developerCaches = cleanDeveloperCaches(p.home, p.cache);
    return p;
}

QStringList CleanPaths::userRoots() const
{
    QStringList roots{home};
    for (const QString& r : cleanedFolders()) {
        if (!r.isEmpty() && !cleanIsAtOrBelow(r, home))
            roots << r;
    }
    return roots;
}

QStringList CleanPaths::cleanedFolders() const
{
    QStringList out;
    for (const auto member : cleanedFolderMembers)
        out << this->*member;
    return out;
}

QStringList CleanPaths::looseApplicationFolders() const
{
    // Wherever the user put them; but a folder set to the home folder itself (or "/", or any folder holding the
    // home) would make the whole home, its settings included, a place of applications.
    QStringList folders;
    for (const QString& f : {downloads, desktop, documents, home + QStringLiteral("/Applications")})
        if (f.startsWith(QLatin1Char('/')) && !folders.contains(f) && !isHomeOrHoldsIt(f, home))
            folders << f;
    return folders;
}

bool isLooseApplicationName(const QString& name)
{
    return (name.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive) && name.size() > 9)
        || (name.endsWith(QLatin1String(".desktop")) && name.size() > 8);
}

LoosePlace loosePlaceOf(const QString& name, bool folder, const FileIdentity& item, const std::vector<FileIdentity>& above,
                        const LooseFolderIdentities& loose)
{
    LoosePlace place;
    const auto within = std::min<std::size_t>(above.size(), looseApplicationDepth);
    // The nearest loose folder above the item, as a count of levels (1: it holds the item).
    int below = 0;
    for (std::size_t i = 0; i < within && below == 0; ++i)
        if (containsIdentity(loose.folders, above[i]))
            below = static_cast<int>(i) + 1;
    place.application = below > 0 && isLooseApplicationName(name);
    if (folder) {
        place.holdsLooseFolder = containsIdentity(loose.folders, item) || containsIdentity(loose.above, item);
        if (below > 0)
            place.levelsWithApplications = looseApplicationDepth - below;
    }
    return place;
}

bool WalkedFolders::evaluate(const filescan::FileNode& node)
{
    // Most names are ruled out by their ending, with no text made.
    const QString& path = node.path();
    if (!path.endsWith(QLatin1String(".desktop")) && !path.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive))
        return false;
    if (isLooseApplicationName(node.name())) {
        std::lock_guard lock(mutex_);
        applications_ << path;
    }
    return false;
}

void WalkedFolders::folderDone(const filescan::FileNode& folder, quint64 device, quint64 inode, bool whole)
{
    std::lock_guard lock(mutex_);
    if (whole)
        whole_.insert(folder.path(), FileIdentity{device, inode});
    else
        unread_ << folder.path();
}

void WalkedFolders::index() const
{
    auto& [applications, unread] = nearest_.emplace();
    const auto note = [](QHash<QString, int>& nearest, const QString& path, int levels) {
        QString folder = path;
        for (int up = levels; up <= looseApplicationDepth; ++up) {
            auto it = nearest.find(folder);
            if (it == nearest.end())
                nearest.insert(folder, up);
            else if (*it > up)
                *it = up;
            const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
            if (slash <= 0)
                break;
            folder.truncate(slash);
        }
    };
    for (const QString& path : applications_)
        note(applications, path.section(QLatin1Char('/'), 0, -2), 1);
    for (const QString& path : unread_)
        note(unread, path, 0);
}

std::optional<bool> WalkedFolders::holdsApplications(const QString& path, const FileIdentity& identity, int levels) const
{
    std::lock_guard lock(mutex_);
    const auto read = whole_.constFind(path);
    if (read == whole_.constEnd() || *read != identity)
        return std::nullopt;
    if (!nearest_)
        index();
    const auto& [applications, unread] = *nearest_;
    if (const auto it = applications.constFind(path); it != applications.constEnd() && *it <= levels)
        return true;
    // A folder whose entries lie within those levels was not read.
    if (const auto it = unread.constFind(path); it != unread.constEnd() && *it < levels)
        return std::nullopt;
    return false;
}

LooseApplicationFolders::LooseApplicationFolders(QStringList paths, std::shared_ptr<const WalkedFolders> walked)
    : paths_(std::move(paths)), walked_(std::move(walked))
{
}

LooseApplicationFolders::~LooseApplicationFolders() = default;

const LooseFolderIdentities& LooseApplicationFolders::identities() const
{
    if (identities_)
        return *identities_;
    LooseFolderIdentities& out = identities_.emplace();
    for (const QString& path : paths_) {
        const platform::UniqueFd folder(platform::openFolderToList(path, ownRemovalRules(path)));
        if (folder.get() < 0)
            continue;
        const std::vector<FileIdentity> up = realFoldersUpFrom(folder.get(), -1);
        if (up.empty())
            continue;
        out.folders.push_back(up.front());
        out.above.insert(out.above.end(), up.begin() + 1, up.end());
    }
    return out;
}

std::shared_ptr<const HeldLooseFolder> LooseApplicationFolders::holding(const QString& folder) const
{
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        if ((*it)->path == folder)
            return *it;
    auto opened = std::make_shared<HeldLooseFolder>();
    opened->path = folder;
    if (!folder.isEmpty())
        opened->fd.reset(platform::openFolderToList(folder, ownRemovalRules(folder)));
    if (opened->fd.get() >= 0)
        opened->up = realFoldersUpFrom(opened->fd.get(), looseApplicationDepth);
    if (held_.size() >= heldLooseFolders)
        held_.erase(held_.begin());
    held_.push_back(opened);
    return opened;
}

bool isLooseApplicationFile(const QString& path, const LooseApplicationFolders& loose)
{
    if (!isLooseApplicationName(path.section(QLatin1Char('/'), -1)))
        return false;
    if (isLooseApplicationByPath(path, loose.paths()))
        return true;
    const auto place = readLoosePlace(path, loose);
    return place && place->application;
}

bool isLooseApplicationFile(const QString& path, const QStringList& folders)
{
    return isLooseApplicationFile(path, LooseApplicationFolders(folders));
}

std::optional<QString> looseApplicationRefusal(const QString& path, const LooseApplicationFolders& loose, ListedKind listed)
{
    const bool named = isLooseApplicationName(path.section(QLatin1Char('/'), -1));
    if (named && isLooseApplicationByPath(path, loose.paths()))
        return looseApplicationText();
    for (const QString& folder : loose.paths())
        if (path == folder || cleanIsBelow(folder, path))
            return looseFolderText();
    if (listed == ListedKind::unknown) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return std::nullopt;
        listed = S_ISDIR(st.st_mode) ? ListedKind::folder : ListedKind::file;
    }
    // Nothing there, or anything else but a folder, goes alone.
    if (!named && listed != ListedKind::folder)
        return std::nullopt;
    const auto place = readLoosePlace(path, loose);
    if (!place)
        return unreachedPlaceText(path);
    if (place->application)
        return looseApplicationText();
    if (place->holdsLooseFolder)
        return looseFolderText();
    if (place->folder && place->levelsWithApplications > 0 && folderMayHoldApplications(path, *place, loose))
        return QStringLiteral("a folder holding applications the user keeps (or folders that could not be searched for them): the "
                              "uninstaller removes those");
    return std::nullopt;
}

bool isRotatedLogName(const QString& name)
{
    static const QRegularExpression rotated(QStringLiteral(R"(^.+(\.\d+|\.old|-\d{8})(\.(gz|xz|bz2|zst|lz4))?$)"));
    return rotated.match(name).hasMatch();
}

bool isUserLogName(const QString& name)
{
    static const QRegularExpression log(QStringLiteral(R"(^(.+[._-])?logs?(\.\d+|\.old|-\d{8})?(\.(gz|xz|bz2|zst|lz4))?$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return log.match(name).hasMatch();
}

bool isOfferedUserLog(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    return parts.size() <= userLogDepth && isUserLogName(parts.last())
        && std::none_of(parts.begin(), std::prev(parts.end()), [](const QString& p) { return isUserLogName(p); });
}

std::optional<QString> systemLogRefusal(const QString& relative)
{
    if (auto refusal = platform::protectedLogRefusal(relative))
        return refusal;
    if (!isRotatedLogName(relative.section(QLatin1Char('/'), -1)))
        return QStringLiteral("only rotated system logs are offered");
    return std::nullopt;
}

bool needsSystemRemoval(const QString& path, const CleanPaths& paths)
{
    for (const QString& r : paths.systemRoots()) {
        if (cleanIsBelow(path, r))
            return true;
    }
    return false;
}

std::optional<QString> cleanPathRefusal(const QString& path, const CleanPaths& paths, const LooseApplicationFolders& loose, ListedKind listed,
                                        const SourceFolders* outside)
{
    if (auto refusal = platform::refusalForPath(path))
        return refusal;
    if (needsSystemRemoval(path, paths)) {
        return systemLogRefusal(path.mid(paths.systemLogs.size() + 1));
    }
    const QStringList roots = paths.userRoots();
    const bool inside = std::any_of(roots.begin(), roots.end(), [&](const QString& r) { return cleanIsBelow(path, r); });
    if (!inside)
        return QStringLiteral("outside the folders the cleaner may clear");
    // Each folder by what it is, in the home or named elsewhere.
    if (auto refusal = outside ? outside->refusal(path) : SourceFolders(paths).refusal(path))
        return refusal;
    if (isLooseApplicationName(path.section(QLatin1Char('/'), -1)) && isLooseApplicationByPath(path, loose.paths()))
        return looseApplicationText();
    if (cleanIsBelow(path, paths.home) && path.at(paths.home.size() + 1) == QLatin1Char('.')) {
        const bool allowedHidden = cleanIsBelow(path, paths.cache) || cleanIsBelow(path, paths.state)
            || std::any_of(paths.developerCaches.begin(), paths.developerCaches.end(),
                           [&](const DeveloperCache& d) { return cleanIsAtOrBelow(path, d.folder); });
        if (!allowedHidden)
            return QStringLiteral("the home folder's hidden folders are never offered");
    }
    for (const QString& r : paths.cleanedFolders()) {
        if (path == r)
            return QStringLiteral("a cleaner folder itself is never offered");
    }
    // The state folder holds the applications' state beside their logs: only what its scan offers, never what
    // lies inside an offered log (that goes with it) nor anything deeper. What lies in the cache folder is the
    // cache's, also where that folder is the state folder or lies in it.
    if (cleanIsBelow(path, paths.state) && !isOfferedUserLog(path.mid(paths.state.size() + 1)) && !isInCacheOf(path, paths))
        return QStringLiteral("only logs of the state folder are offered");
    // Last: the only part that reads the disk.
    return looseApplicationRefusal(path, loose, listed);
}

std::optional<QString> cleanPathRefusal(const QString& path, const CleanPaths& paths)
{
    return cleanPathRefusal(path, paths, LooseApplicationFolders(paths.looseApplicationFolders()));
}

} // namespace mavrel::clean
