#pragma once
// Launch jobs the optimizer lists and switches: systemd units of three folders (the user's own units, the
// system-wide user units, the system units) and, for the job-file form of the records, property lists laid out
// in the same three kinds of folder. Readers are pure: they take the folders they look at.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel {

struct LaunchItem {
    enum class JobType { agent, userAgent, daemon };

    // The desktop application whose entry runs a job's program.
    struct ParentApplication {
        QString identifier; // the desktop-file id
        QString name;
        QString iconName;
        QString program; // what the entry runs: an absolute path, or a file name found on the search path
        bool operator==(const ParentApplication&) const = default;
    };

    struct Program {
        QString path;        // the program as the job names it
        QString iconName;    // asset or theme icon name
        QString displayName; // the application's name, else jobName
        QString jobName;     // last component of path, ".plist" removed
        std::optional<ParentApplication> parentApplication;
        bool operator==(const Program&) const = default;
        static Program fromPath(const QString& path, const std::optional<QString>& applicationName = std::nullopt);
        // Shown as its application: that application's name, and its icon when the entry names one.
        void setParentApplication(ParentApplication parent);
    };

    bool disabled = false;
    Program program;
    QString label;
    bool runAtLoad = false;
    JobType type = JobType::userAgent;
    QString fileName;
    QString path; // the job's file

    // Identity is the file.
    bool operator==(const LaunchItem& other) const { return path == other.path; }
};

// The three folders, one per job type.
struct LaunchFolders {
    QString userAgents;
    QString agents;
    QString daemons;
    // Linux: ~/.config/systemd/user, /etc/systemd/user, /etc/systemd/system (under `root`, "/" normally).
    static LaunchFolders systemdDefaults(const QString& home, const QString& root = QStringLiteral("/"));
    std::optional<LaunchItem::JobType> typeOf(const QString& folder) const;
};

// A job property list ("Label", "Program"/"ProgramArguments", "RunAtLoad", "KeepAlive"/"SuccessfulExit",
// "Disabled"); nothing when it is not a job or lies outside the three folders.
std::optional<LaunchItem> readLaunchJobPropertyList(const QString& path, const LaunchFolders& folders);

// Whether systemd starts `unit` of that type at load, from the "<target>.wants"/"<target>.requires" links: a system
// unit by the links of the system folder; a user unit (the user's own or a system-wide one) by the links of the
// user's folder and of the system-wide user folder, unless the user's folder masks it (a link to /dev/null).
bool launchUnitEnabled(const LaunchFolders& folders, LaunchItem::JobType type, const QString& unit, const QStringList& targets);

// A systemd unit file (.service or .timer). runAtLoad: the unit has an [Install] section naming a target (it can be
// enabled); disabled: launchUnitEnabled says no. The label is the unit name; the program is the first ExecStart
// command (the timer's own unit for a timer).
std::optional<LaunchItem> readSystemdUnit(const QString& path, const LaunchFolders& folders);

// The first application whose entry runs the job's program: the same path when both name a path, else the same
// file name. Entries that run a shared program (a shell, an interpreter, a launcher) are given with no program and
// are never anyone's parent.
std::optional<LaunchItem::ParentApplication> launchParentApplication(const QString& programPath,
                                                                    const std::vector<LaunchItem::ParentApplication>& applications);

// Unit names systemd accepts for the optimizer's switches: [A-Za-z0-9:_.@-]+ ending in .service or .timer.
bool isValidLaunchUnitName(const QString& name);

// Unit names the service manager is asked about: [A-Za-z0-9:_.@-]+ ending in .service, .timer, .socket or .path.
bool isSystemdUnitName(const QString& name);

// Enabling and disabling unit files, stopping units (systemd's D-Bus manager in the application; a fake in tests).
class SystemdUnitBackend {
public:
    enum class Bus { session, system };
    struct Result {
        bool ok = false;
        QString message; // why not, when !ok
    };
    virtual ~SystemdUnitBackend() = default;
    virtual Result setUnitFilesEnabled(Bus bus, const QStringList& units, bool enabled) = 0;
    // "enabled", "disabled", "static", "masked", ...; empty when systemd cannot be asked.
    virtual QString unitFileState(Bus bus, const QString& unit) = 0;
    // Stops the unit now; one that is not loaded has nothing to stop.
    virtual Result stopUnit(Bus bus, const QString& unit) = 0;
};

// org.freedesktop.systemd1.Manager EnableUnitFiles/DisableUnitFiles followed by Reload, and StopUnit; the system
// bus asks polkit.
std::unique_ptr<SystemdUnitBackend> makeDBusSystemdUnitBackend();

class LaunchAgentsManager {
public:
    using Reader = std::function<std::optional<LaunchItem>(const QString& path, const LaunchFolders&)>;
    // The installed applications a job's program may belong to, read again at every load.
    using Applications = std::function<std::vector<LaunchItem::ParentApplication>()>;
    explicit LaunchAgentsManager(LaunchFolders folders, Reader reader = readSystemdUnit, Applications applications = {});

    // Reads the three folders (no recursion, hidden entries included), keeps the jobs that run at load and drops
    // the ones earlier versions of this system installed; a job whose program an application's entry runs is
    // shown as that application.
    void loadItems();
    std::vector<LaunchItem> jobs(const QString& folder) const;

    const std::vector<LaunchItem>& items() const { return items_; }
    std::vector<LaunchItem> userAgents() const { return ofType(LaunchItem::JobType::userAgent); }
    std::vector<LaunchItem> agents() const { return ofType(LaunchItem::JobType::agent); }
    std::vector<LaunchItem> daemons() const { return ofType(LaunchItem::JobType::daemon); }

    // Switches a unit through `backend`: the user's units on the session bus, system units on the system bus. A
    // switch systemd accepted but whose state it still resolves the old way is a failure, with the reason.
    static SystemdUnitBackend::Result setEnabled(SystemdUnitBackend& backend, const LaunchItem& item, bool enabled);

private:
    std::vector<LaunchItem> ofType(LaunchItem::JobType t) const;
    LaunchFolders folders_;
    Reader reader_;
    Applications applications_;
    std::vector<LaunchItem> items_;
};

} // namespace mavrel

namespace mavrel {
// A text file of "<unit> <state>" lines standing in for systemd (tests, a daemon on a moved system root): a unit
// it does not name is "disabled"; switching rewrites the file. Both buses share it. No unit runs under it, so
// there is never anything to stop.
std::unique_ptr<SystemdUnitBackend> makeFileSystemdUnitBackend(const QString& stateFile);
} // namespace mavrel
