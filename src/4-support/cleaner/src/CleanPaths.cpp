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

namespace {

QString cleanEnvFolder(const char* variable, const QString& fallback)
{
    const QString v = qEnvironmentVariable(variable);
    // The specification of these variables ignores relative values.
    return v.startsWith(QLatin1Char('/')) ? QDir::cleanPath(v) : fallback;
}

bool cleanIsAtOrBelow(const QString& path, const QString& root)
{
    return path == root || cleanIsBelow(path, root);
}

// The tools' caches below a home and cache folder. Maven's repository holds only downloaded artefacts unless
// the user installs into it, which rebuilding restores; Cargo's registry keeps its sources next to the cache,
// and only the downloaded archives are offered.
std::vector<DeveloperCache> cleanDeveloperCaches(const QString& home, const QString& cache)
{
    return {{QStringLiteral("pip"), cache + QStringLiteral("/pip")},
            {QStringLiteral("npm"), home + QStringLiteral("/.npm/_cacache")},
            {QStringLiteral("Yarn"), cache + QStringLiteral("/yarn")},
            {QStringLiteral("Cargo"), home + QStringLiteral("/.cargo/registry/cache")},
            {QStringLiteral("Go"), cache + QStringLiteral("/go-build")},
            {QStringLiteral("Gradle"), home + QStringLiteral("/.gradle/caches")},
            {QStringLiteral("Maven"), home + QStringLiteral("/.m2/repository")},
            {QStringLiteral("ccache"), cache + QStringLiteral("/ccache")},
            {QStringLiteral("ccache"), home + QStringLiteral("/.ccache")},
            {QStringLiteral("JetBrains"), cache + QStringLiteral("/JetBrains")}};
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

// The folder holding `path` opened as the removal reaches it, the user's own links followed on the way.
int openHoldingFolder(const QString& path, paths::Refusal* refusal = nullptr)
{
    const QString folder = path.section(QLatin1Char('/'), 0, -2);
    return folder.isEmpty() ? -1 : platform::openFolderToList(folder, ownRemovalRules(folder), refusal);
}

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

// The place of a normalised absolute path, its folder opened as the removal reaches it; nothing when that folder
// or the item cannot be reached (the removal reaches neither).
std::optional<LoosePlace> readLoosePlace(const QString& path, const LooseApplicationFolders& loose)
{
    if (platform::refusalForPath(path))
        return std::nullopt;
    const platform::UniqueFd folder(openHoldingFolder(path));
    struct stat st {};
    if (folder.get() < 0 || ::fstatat(folder.get(), QFile::encodeName(path.section(QLatin1Char('/'), -1)).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return loosePlaceOf(path.section(QLatin1Char('/'), -1), S_ISDIR(st.st_mode), identityOf(st), realFoldersUpFrom(folder.get(), looseApplicationDepth),
                        loose.identities());
}

// Whether the folder holds, `levels` deep, an entry named as an application, or could not be read all through:
// walked as the uninstaller walks the loose folders, bundles entered too.
bool folderMayHoldApplications(const QString& folder, int levels)
{
    auto named = std::make_shared<filescan::SearchFileCollector>(
        std::vector<filescan::SearchFileCollector::Predicate>{[](const filescan::FileNode& n) { return isLooseApplicationName(n.name()); }});
    filescan::DiskScanner scanner;
    // One is enough.
    named->setDidCollectFileCallback([&scanner](const std::vector<filescan::FileNode::Ptr>&) { scanner.stop(); });
    filescan::DiskScanSettings settings;
    settings.depthLimit = levels;
    settings.searchBundles = true;
    const filescan::DiskScanResult result = scanner.scan(folder, {named}, settings);
    return !named->files().empty() || result.gaps.foldersUnread() > 0;
}

QString looseApplicationText()
{
    return QStringLiteral("an application the user keeps: the uninstaller removes it");
}

QString looseFolderText()
{
    return QStringLiteral("a folder where the user keeps applications, or one holding it: the uninstaller removes those");
}

// An item whose folder the removal would not reach: what the path rule refused on the way, where it refused something.
QString unreachedPlaceText(const QString& path)
{
    paths::Refusal refusal;
    const platform::UniqueFd folder(openHoldingFolder(path, &refusal));
    const std::string why = folder.get() < 0 ? paths::describe(refusal) : std::string();
    if (why.empty())
        return QStringLiteral("its folder could not be opened to tell it from the applications the user keeps");
    return QFile::decodeName(QByteArray::fromStdString(why)) + QStringLiteral(": it cannot be told from the applications the user keeps");
}

} // namespace

bool cleanIsBelow(const QString& path, const QString& root)
{
    return !root.isEmpty() && path.size() > root.size() + 1 && path.startsWith(root) && path.at(root.size()) == QLatin1Char('/');
}

CleanPaths CleanPaths::native()
{
    CleanPaths p;
    p.home = QDir::cleanPath(QDir::homePath());
    p.cache = cleanEnvFolder("XDG_CACHE_HOME", p.home + QStringLiteral("/.cache"));
    p.state = cleanEnvFolder("XDG_STATE_HOME", p.home + QStringLiteral("/.local/state"));
    p.downloads = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    p.desktop = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    p.documents = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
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
    for (const QString& r : {cache, state, downloads, desktop}) {
        if (!cleanIsAtOrBelow(r, home))
            roots << r;
    }
    return roots;
}

QStringList CleanPaths::looseApplicationFolders() const
{
    // A folder set to the home folder itself (or outside it) would make the whole home, its settings included,
    // a place of applications.
    QStringList folders;
    for (const QString& f : {downloads, desktop, documents, home + QStringLiteral("/Applications")})
        if (cleanIsBelow(f, home) && !folders.contains(f))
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

LooseApplicationFolders::LooseApplicationFolders(QStringList paths) : paths_(std::move(paths)) {}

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

std::optional<QString> looseApplicationRefusal(const QString& path, const LooseApplicationFolders& loose)
{
    const bool named = isLooseApplicationName(path.section(QLatin1Char('/'), -1));
    if (named && isLooseApplicationByPath(path, loose.paths()))
        return looseApplicationText();
    for (const QString& folder : loose.paths())
        if (path == folder || cleanIsBelow(folder, path))
            return looseFolderText();
    // Nothing there, or anything else but a folder, goes alone.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || (!named && !S_ISDIR(st.st_mode)))
        return std::nullopt;
    const auto place = readLoosePlace(path, loose);
    if (!place)
        return unreachedPlaceText(path);
    if (place->application)
        return looseApplicationText();
    if (place->holdsLooseFolder)
        return looseFolderText();
    if (place->levelsWithApplications > 0 && folderMayHoldApplications(path, place->levelsWithApplications))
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

std::optional<QString> cleanPathRefusal(const QString& path, const CleanPaths& paths, const LooseApplicationFolders& loose)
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
    if (isLooseApplicationName(path.section(QLatin1Char('/'), -1)) && isLooseApplicationByPath(path, loose.paths()))
        return looseApplicationText();
    if (cleanIsBelow(path, paths.home) && path.at(paths.home.size() + 1) == QLatin1Char('.')) {
        const bool allowedHidden = cleanIsBelow(path, paths.cache) || cleanIsBelow(path, paths.state)
            || std::any_of(paths.developerCaches.begin(), paths.developerCaches.end(),
                           [&](const DeveloperCache& d) { return cleanIsAtOrBelow(path, d.folder); });
        if (!allowedHidden)
            return QStringLiteral("the home folder's hidden folders are never offered");
    }
    for (const QString& r : {paths.cache, paths.state, paths.downloads, paths.desktop}) {
        if (path == r)
            return QStringLiteral("a cleaner folder itself is never offered");
    }
    // The state folder holds the applications' state beside their logs: only what its scan offers, never what
    // lies inside an offered log (that goes with it) nor anything deeper.
    if (cleanIsBelow(path, paths.state) && !isOfferedUserLog(path.mid(paths.state.size() + 1)))
        return QStringLiteral("only logs of the state folder are offered");
    // Last: the only part that reads the disk.
    return looseApplicationRefusal(path, loose);
}

std::optional<QString> cleanPathRefusal(const QString& path, const CleanPaths& paths)
{
    return cleanPathRefusal(path, paths, LooseApplicationFolders(paths.looseApplicationFolders()));
}

} // namespace mavrel::clean
