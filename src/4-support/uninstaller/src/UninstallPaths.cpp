#include "mavrel/uninstall/Leftovers.h"

#include <mavrel/clean/CleanPaths.h>

#include <QDir>
#include <QFile>
#include <QSet>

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
        p.userFlatpakExports = data + QStringLiteral("/flatpak/exports/share/applications");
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
} // namespace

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

QStringList uninstallUserFolders(const UninstallPaths& paths)
{
    QStringList folders;
    for (const auto& root : paths.leftoverRoots)
        if (!root.system)
            folders << root.path;
    folders << paths.userApplicationFolders << paths.looseApplicationFolders;
    if (!paths.userFlatpakExports.isEmpty())
        folders << paths.userFlatpakExports;
    if (!paths.userPrograms.isEmpty())
        folders << paths.userPrograms;
    return folders;
}
} // namespace mavrel::uninstall
