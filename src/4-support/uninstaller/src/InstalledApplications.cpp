#include "mavrel/uninstall/Leftovers.h"
#include "mavrel/uninstall/ApplicationScans.h"

#include <mavrel/clean/Applications.h>
#include <mavrel/clean/CleanPaths.h>
#include <mavrel/paths/Ownership.h>
#include <mavrel/paths/Resolve.h>
#include <mavrel/platform/UniqueFd.h>
#include <mavrel/support/DesktopEntry.h>

#include <tolvane/AtomicFile.h>

#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace mavrel::uninstall {

namespace {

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
    const clean::SourceFolders outside(uninstallUserFolders(paths), paths.home);
    for (const QString& folder : paths.applicationFolders) {
        const bool usersFolder = paths.userApplicationFolders.contains(folder) || folder == paths.userFlatpakExports;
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
} // namespace mavrel::uninstall
