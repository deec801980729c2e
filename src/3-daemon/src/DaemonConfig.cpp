/*
 * Turns the daemon's command line into a checked DaemonConfig and maps system folders below the
 * configured root. Parsing starts from the defaults, applies the options in order, then checks and
 * resolves the two paths that must be absolute. The first mistake ends it, and no half-filled
 * configuration gets out. systemPath relies on the root having been resolved here.
 */
#include "mavrel/daemon/DaemonConfig.h"

#include <QDir>
#include <QFileInfo>

namespace mavrel::daemon {

// The macro must expand to a string literal, as QStringLiteral takes nothing else.
QString DaemonConfig::installedApplicationPath()
{
    return QStringLiteral(MAVREL_INSTALLED_APPLICATION);
}

QString DaemonConfig::usage()
{
    return QStringLiteral(
        "Usage: MavrelDaemon [--socket PATH] [--application PATH] [--system-root DIR]\n"
        "                    [--authority polkit|allow|deny] [--memory-limit-mb N] [--memory-interval SECONDS]\n"
        "                    [--keep-alive SECONDS] [--launchctl PATH] [--systemd-state FILE] [--log-stderr]\n"
        "Without --socket the listening socket comes from systemd (socket activation).\n");
}

// With root "/tmp/r", "/var/log" becomes "/tmp/r/var/log"; cleanPath folds the doubled slash. With
// root "/" the path comes back unchanged.
QString DaemonConfig::systemPath(const QString& absolute) const
{
    if (systemRoot == QLatin1String("/"))
        return absolute;
    return QDir::cleanPath(systemRoot + QLatin1Char('/') + absolute);
}

// A repeated option takes its last value. The socket, launchctl and state-file paths are stored as
// given, without a check.
std::optional<DaemonConfig> DaemonConfig::fromArguments(const QStringList& arguments, QString* error)
{
    DaemonConfig config;
    config.applicationPath = installedApplicationPath();
    auto fail = [error](const QString& why) -> std::optional<DaemonConfig> {
        if (error)
            *error = why + QLatin1Char('\n') + usage();
        return std::nullopt;
    };
    // Starts at 1, since the first argument is the program's name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Takes the next argument, whatever it looks like, and moves i past it. The && in the
        // chain below calls it only after the option's name has matched, so no other option loses
        // an argument.
        auto value = [&](QString& out) {
            if (i + 1 >= arguments.size())
                return false;
            out = arguments[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--log-stderr")) {
            config.logToStderr = true;
        } else if (a == QLatin1String("--socket") && value(v)) {
            config.socketPath = v;
        } else if (a == QLatin1String("--application") && value(v)) {
            config.applicationPath = v;
        } else if (a == QLatin1String("--system-root") && value(v)) {
            config.systemRoot = v;
        } else if (a == QLatin1String("--systemd-state") && value(v)) {
            config.systemdStateFile = v;
        } else if (a == QLatin1String("--launchctl") && value(v)) {
            config.launchctlPath = v;
        } else if (a == QLatin1String("--authority") && value(v)) {
            if (v == QLatin1String("polkit"))
                config.authority = Authority::polkit;
            else if (v == QLatin1String("allow"))
                config.authority = Authority::allow;
            else if (v == QLatin1String("deny"))
                config.authority = Authority::deny;
            else
                return fail(QStringLiteral("Unknown authority: ") + v);
        } else if (a == QLatin1String("--keep-alive") && value(v)) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // Written as a negated range so that NaN, for which every comparison is false, is
            // refused too. Both 0 and 60 are accepted.
            if (!ok || !(d >= 0 && d <= 60))
                return fail(QStringLiteral("Not a number of seconds from 0 to 60: ") + v);
            config.keepAliveInterval = d;
        } else if ((a == QLatin1String("--memory-limit-mb") || a == QLatin1String("--memory-interval")) && value(v)) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // Zero, negative numbers and NaN fail here. "--memory-limit-mb 250" then sets the
            // limit to 250 and leaves the interval at 5.
            if (!ok || !(d > 0))
                return fail(QStringLiteral("Not a positive number: ") + v);
            (a == QLatin1String("--memory-limit-mb") ? config.memoryLimitMB : config.memoryCheckInterval) = d;
        } else {
            // Also reached by a known option at the end of the line without its value; `a` still
            // names the option, not the value.
            return fail(QStringLiteral("Unknown or incomplete option: ") + a);
        }
    }
    // Checked before resolving, because canonicalFilePath would turn a relative path into an
    // absolute one based on the current folder.
    for (QString* p : {&config.applicationPath, &config.systemRoot}) {
        if (!QFileInfo(*p).isAbsolute())
            return fail(QStringLiteral("Not an absolute path: ") + *p);
    }
    // Resolved once; clients are compared with the file found there (device and inode), not with a path.
    const QString canonical = QFileInfo(config.applicationPath).canonicalFilePath();
    // An application file that does not exist yet is no mistake: its path stays as given.
    if (!canonical.isEmpty())
        config.applicationPath = canonical;
    // The root, by contrast, must exist. Resolving also turns spellings such as "/." into "/", the
    // form systemPath compares with.
    const QString root = QFileInfo(config.systemRoot).canonicalFilePath();
    if (root.isEmpty())
        return fail(QStringLiteral("No such folder: ") + config.systemRoot);
    config.systemRoot = root;
    return config;
}

} // namespace mavrel::daemon
