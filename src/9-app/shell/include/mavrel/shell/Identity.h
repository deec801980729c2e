#pragma once
// The application's fixed identifiers and the well-known folders its tools look at.
#include <QString>
#include <QUrl>

namespace mavrel::shell {

namespace AppIdentifiers {
inline constexpr const char* bundleIdentifier = "org.tolvane.Mavrel";
inline constexpr const char* daemonIdentifier = "com.tolvane.MavrelDaemon";
inline constexpr const char* appName = "Mavrel";
inline constexpr const char* daemonName = "MavrelDaemon";
inline constexpr const char* legacyHelperIdentifier = "org.tolvane.MavrelHelper";
inline constexpr const char* legacyDaemonIdentifier = "org.tolvane.MavrelDaemon";
inline constexpr const char* legacyMonitorIdentifier = "org.tolvane.MavrelMonitor";
} // namespace AppIdentifiers

enum class SystemPathKind {
    userLaunchAgents, userCache, applicationSupport, launchAgents, userAccounts, userLogs, launchDaemons,
    libraryExtensions, applications, privilegedHelperTools, mavrelHelperTool, mavrelDaemon, mavrelDaemonPlist,
    mavrelMonitorPlist, mavrelMonitorApp, mavrelSupport,
};

// One named place. `path()` is the place as the other system names it (kept for fixtures and the former
// versions' files); `linuxPath()` is where the same thing lives here, under SystemPaths' root.
struct SystemPath {
    SystemPathKind kind;
    QString user; // only for userLaunchAgents and userCache

    static SystemPath userLaunchAgents(const QString& user) { return {SystemPathKind::userLaunchAgents, user}; }
    static SystemPath userCache(const QString& user) { return {SystemPathKind::userCache, user}; }
    static SystemPath of(SystemPathKind kind) { return {kind, {}}; }

    QString path() const;
    QUrl url() const { return QUrl::fromLocalFile(path()); }
    QString description() const { return path(); }
    QString linuxPath() const;
};

// The Linux homes of those places: XDG folders of the user, system folders under a root that tests replace.
class SystemPaths {
public:
    // "" is the real file system; a test passes a temporary folder. The home folder and XDG variables are
    // read at every call so that a changed environment is seen.
    static void setRoot(const QString& root);
    static QString root();
    static QString home();
    static QString configHome();   // XDG_CONFIG_HOME or ~/.config
    static QString cacheHome();    // XDG_CACHE_HOME or ~/.cache
    static QString dataHome();     // XDG_DATA_HOME or ~/.local/share
    static QString stateHome();    // XDG_STATE_HOME or ~/.local/state
    static QString runtimeDir();   // the user's own runtime folder (owner only), "" when there is none
    static QString autostartDir(); // configHome()/autostart
    static QString autostartEntry(); // autostartDir()/org.tolvane.Mavrel.desktop
};

} // namespace mavrel::shell
