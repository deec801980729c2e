#pragma once
// How the daemon runs: where it listens, whom it serves, and where the system folders it touches lie. Only root
// starts the daemon, so these come from its command line (the installed unit passes none).
#include <QString>
#include <QStringList>

#include <optional>

namespace mavrel::daemon {

struct DaemonConfig {
    enum class Authority {
        polkit, // root-only actions ask polkit; refused where it does not run
        allow,  // development and tests: root-only actions are allowed
        deny,   // root-only actions are refused
    };

    QString socketPath;      // empty: the socket systemd passes (socket activation)
    QString applicationPath; // the one executable accepted as a client
    double memoryLimitMB = 500;
    double memoryCheckInterval = 5; // seconds: short enough to end a runaway before it takes the machine
    // Seconds a call at work may send nothing before it sends a sign of life (tests shorten it); nothing: the
    // route layer's own.
    std::optional<double> keepAliveInterval;
    QString systemRoot = QStringLiteral("/"); // prefix of the fixed system folders (tests move it)
    Authority authority = Authority::polkit;
    QString launchctlPath = QStringLiteral("/bin/launchctl");
    bool logToStderr = false;
    // A "<unit> <state>" file standing in for systemd. Without one, systemd is asked over the system bus only
    // when the system root is "/" and the machine was booted with systemd.
    QString systemdStateFile;

    static QString installedApplicationPath();
    // Parses the command line; on a mistake returns nothing and sets `error` (with the usage text).
    static std::optional<DaemonConfig> fromArguments(const QStringList& arguments, QString* error);
    static QString usage();
    // `systemRoot` + absolute path.
    QString systemPath(const QString& absolute) const;
};

} // namespace mavrel::daemon
