/*
 * Translates abstract system locations into file paths, once in the macOS layout and once in the
 * Linux layout. The Linux side goes through SystemPaths, which can put a root folder in front of
 * everything, so that the same code works on a separate directory tree. With no root set, the
 * user's folders follow the XDG variables; with one set, those variables are ignored and a fixed
 * home inside the root is used. The root is shared by the whole process and guarded by a mutex, so
 * it should be set before paths are computed and kept.
 */
#include "mavrel/shell/Identity.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

#include <mutex>

namespace mavrel::shell {

namespace {
// Guards rootPath, as a QString must not be read while another thread writes it. It is not
// recursive: code holding it must not call SystemPaths::root().
std::mutex rootMutex;
// Empty means the real file system; otherwise it never ends in a slash.
QString rootPath;

// The path must begin with a slash, since the root has none at its end.
QString under(const QString& path) { return SystemPaths::root() + path; }

// Gives the variable's folder, or the fallback below the home folder when it is unset, empty or
// relative: XDG_CACHE_HOME=cache still yields ~/.cache.
QString xdg(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return under(value);
    return SystemPaths::home() + fallback;
}
} // namespace

// The macOS form, which ignores the configured root. The user field matters only for the two kinds
// that name another user's folders.
QString SystemPath::path() const
{
    using K = SystemPathKind;
    switch (kind) {
    case K::userLaunchAgents: return QStringLiteral("/Users/") + user + QStringLiteral("/Library/LaunchAgents");
    case K::userCache: return QStringLiteral("/Users/") + user + QStringLiteral("/Library/Caches");
    case K::applicationSupport: return QStringLiteral("/Library/Application Support");
    case K::launchAgents: return QStringLiteral("/Library/LaunchAgents");
    case K::userAccounts: return QDir::homePath() + QStringLiteral("/Library/Accounts");
    case K::userLogs: return QDir::homePath() + QStringLiteral("/Library/Logs");
    case K::launchDaemons: return QStringLiteral("/Library/LaunchDaemons");
    case K::libraryExtensions: return QStringLiteral("/Library/Extensions");
    case K::applications: return QStringLiteral("/Applications");
    case K::privilegedHelperTools: return QStringLiteral("/Library/PrivilegedHelperTools");
    // Built from the parent location's own path, so moving that folder in one case moves what lies
    // in it too.
    case K::mavrelHelperTool: return of(K::privilegedHelperTools).path() + u'/' + QLatin1String(AppIdentifiers::legacyHelperIdentifier);
    case K::mavrelDaemon: return of(K::mavrelSupport).path() + QStringLiteral("/MavrelDaemon");
    case K::mavrelDaemonPlist: return of(K::launchDaemons).path() + u'/' + QLatin1String(AppIdentifiers::legacyDaemonIdentifier) + QStringLiteral(".plist");
    case K::mavrelMonitorPlist: return of(K::launchAgents).path() + u'/' + QLatin1String(AppIdentifiers::legacyMonitorIdentifier) + QStringLiteral(".plist");
    case K::mavrelMonitorApp: return of(K::mavrelSupport).path() + QStringLiteral("/Mavrel Monitor.app");
    case K::mavrelSupport: return QStringLiteral("/Library/Application Support/Mavrel");
    }
    // Reached only for a value outside the listed kinds; the empty string then means there is no
    // path.
    return {};
}

// The Linux counterpart of path(), placed under the configured root. With the root /tmp/t, the
// applications kind becomes /tmp/t/usr/share/applications.
QString SystemPath::linuxPath() const
{
    using K = SystemPathKind;
    const QString r = SystemPaths::root();
    switch (kind) {
    // Another user's folders follow the usual home layout; their own XDG variables cannot be known.
    case K::userLaunchAgents: return r + QStringLiteral("/home/") + user + QStringLiteral("/.config/autostart");
    case K::userCache: return r + QStringLiteral("/home/") + user + QStringLiteral("/.cache");
    case K::applicationSupport: return r + QStringLiteral("/usr/share");
    case K::launchAgents: return r + QStringLiteral("/etc/xdg/autostart");
    // dataHome() and stateHome() already contain the root, so adding r here would put it in twice.
    case K::userAccounts: return SystemPaths::dataHome() + QStringLiteral("/accounts");
    case K::userLogs: return SystemPaths::stateHome();
    case K::launchDaemons: return r + QStringLiteral("/etc/systemd/system");
    // Follows the running kernel, even under another root: on release 6.1.0 it ends in
    // /lib/modules/6.1.0/extra, and it changes after booting a different kernel.
    case K::libraryExtensions: return r + QStringLiteral("/lib/modules/") + QSysInfo::kernelVersion() + QStringLiteral("/extra");
    case K::applications: return r + QStringLiteral("/usr/share/applications");
    case K::privilegedHelperTools: return r + QStringLiteral("/usr/libexec");
    // The nested linuxPath() call brings the root with it, so these derived cases do not add r
    // either.
    case K::mavrelHelperTool: return of(K::privilegedHelperTools).linuxPath() + u'/' + QLatin1String(AppIdentifiers::legacyHelperIdentifier);
    case K::mavrelDaemon: return of(K::mavrelSupport).linuxPath() + QStringLiteral("/MavrelDaemon");
    case K::mavrelDaemonPlist: return of(K::launchDaemons).linuxPath() + u'/' + QLatin1String(AppIdentifiers::legacyDaemonIdentifier) + QStringLiteral(".service");
    case K::mavrelMonitorPlist: return of(K::launchAgents).linuxPath() + u'/' + QLatin1String(AppIdentifiers::legacyMonitorIdentifier) + QStringLiteral(".desktop");
    case K::mavrelMonitorApp: return of(K::mavrelSupport).linuxPath() + QStringLiteral("/MavrelMonitor");
    case K::mavrelSupport: return r + QStringLiteral("/usr/lib/mavrel");
    }
    return {};
}

void SystemPaths::setRoot(const QString& root)
{
    std::lock_guard lock(rootMutex);
    rootPath = root;
    // Trailing slashes go so that joining gives no double ones: /tmp/t/ becomes /tmp/t, and a lone
    // / becomes empty, which selects the real system.
    while (rootPath.endsWith(u'/'))
        rootPath.chop(1);
}

QString SystemPaths::root()
{
    std::lock_guard lock(rootMutex);
    return rootPath;
}

// Under a root the home is always the fixed /home/user inside it, whoever runs the process.
QString SystemPaths::home()
{
    const QString r = root();
    return r.isEmpty() ? QDir::homePath() : r + QStringLiteral("/home/user");
}

// With a root set, the environment is not consulted, so the real user's folders cannot leak into
// the separate tree: the root /tmp/t gives /tmp/t/home/user/.config. The three functions below
// follow the same rule.
QString SystemPaths::configHome() { return root().isEmpty() ? xdg("XDG_CONFIG_HOME", QStringLiteral("/.config")) : home() + QStringLiteral("/.config"); }
QString SystemPaths::cacheHome() { return root().isEmpty() ? xdg("XDG_CACHE_HOME", QStringLiteral("/.cache")) : home() + QStringLiteral("/.cache"); }
QString SystemPaths::dataHome() { return root().isEmpty() ? xdg("XDG_DATA_HOME", QStringLiteral("/.local/share")) : home() + QStringLiteral("/.local/share"); }
QString SystemPaths::stateHome() { return root().isEmpty() ? xdg("XDG_STATE_HOME", QStringLiteral("/.local/state")) : home() + QStringLiteral("/.local/state"); }

QString SystemPaths::runtimeDir()
{
    const QString r = root();
    if (!r.isEmpty())
        return r + QStringLiteral("/run/user");
    // Qt's own check: the folder is the user's and closed to others (0700); where XDG_RUNTIME_DIR is unset or
    // unfit, a private folder of the user's under the temporary folder, made when missing. Empty when that one is
    // unfit too (another account made it).
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty result must be checked by the caller, because joining a name to it would produce a
    // path at the top of the file system.
    return QDir::isAbsolutePath(dir) ? dir : QString();
}

QString SystemPaths::autostartDir() { return configHome() + QStringLiteral("/autostart"); }
// The per-user entry, so it moves with XDG_CONFIG_HOME; the monitor's entry in linuxPath() is the
// system-wide one.
QString SystemPaths::autostartEntry() { return autostartDir() + u'/' + QLatin1String(AppIdentifiers::bundleIdentifier) + QStringLiteral(".desktop"); }

} // namespace mavrel::shell
