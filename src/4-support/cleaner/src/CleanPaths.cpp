#include "mavrel/clean/CleanPaths.h"

#include <mavrel/platform/FileRemoval.h>

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>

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

bool isLooseApplicationFile(const QString& path, const QStringList& folders)
{
    if (!isLooseApplicationName(path.section(QLatin1Char('/'), -1)))
        return false;
    return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        if (!cleanIsBelow(path, folder))
            return false;
        const QStringList parts = path.mid(folder.size() + 1).split(QLatin1Char('/'));
        return parts.size() <= looseApplicationDepth && std::none_of(parts.begin(), parts.end(), [](const QString& p) {
                   return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..");
               });
    });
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

std::optional<QString> cleanPathRefusal(const QString& path, const CleanPaths& paths)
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
    if (isLooseApplicationFile(path, paths.looseApplicationFolders()))
        return QStringLiteral("an application the user keeps: the uninstaller removes it");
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
    // The state folder holds the applications' state beside their logs: a log, or what lies in a log folder.
    if (cleanIsBelow(path, paths.state)) {
        const QStringList parts = path.mid(paths.state.size() + 1).split(QLatin1Char('/'));
        if (std::none_of(parts.begin(), parts.end(), [](const QString& p) { return isUserLogName(p); }))
            return QStringLiteral("only logs of the state folder are offered");
    }
    return std::nullopt;
}

} // namespace mavrel::clean
