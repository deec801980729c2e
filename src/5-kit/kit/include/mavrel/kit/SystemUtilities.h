#pragma once
// Small system utilities: a live table of the running applications with one identifier, and publishers of sleep/wake, screen-configuration and screen-lock events.
#include "mavrel/platform/SystemRoot.h"
#include "tolvane/Bundle.h"
#include "tolvane/Json.h"
#include "tolvane/Reactive.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel::kit {

// ----- Running applications -----

struct RunningApplication {
    qint32 processIdentifier = 0;
    quint64 startTime = 0;                      // clock ticks after boot; tells a reused pid apart
    std::optional<QString> bundleIdentifier;    // the desktop application id
    std::optional<QString> bundlePath;          // its .desktop entry, when found
    bool isTerminated = false;
    bool operator==(const RunningApplication&) const = default;
};

class ApplicationSource {
public:
    virtual ~ApplicationSource() = default;
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // The identity read from an application's entry (id, version, build); none when it cannot be read.
    virtual std::optional<tolvane::Bundle::Info> bundleInfo(const RunningApplication& app) const = 0;
    // Calls `terminated` once when the process ends; an empty cancellable when it cannot be watched.
    virtual tolvane::Cancellable watchTermination(const RunningApplication& app, std::function<void()> terminated) const = 0;
};

// /proc (under a root): the application id of a process comes from its cgroup unit ("app-<id>-….scope",
// "app-flatpak-<id>-….scope", "app-gnome-<id>-<pid>.scope", "<id>.service" under app.slice) or from the
// GIO_LAUNCHED_DESKTOP_FILE it was started with; entries and versions from the XDG data folders (desktop entries,
// AppStream metadata). Terminations are watched with a pidfd on the real machine.
class ProcApplicationSource : public ApplicationSource {
public:
    explicit ProcApplicationSource(platform::SystemRoot root = platform::SystemRoot::current());
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<tolvane::Bundle::Info> bundleInfo(const RunningApplication& app) const override;
    tolvane::Cancellable watchTermination(const RunningApplication& app, std::function<void()> terminated) const override;

    // The application id named by a cgroup path, if any.
    static std::optional<QString> appIdFromCgroup(const QString& cgroupLine);

private:
    platform::SystemRoot root_;
};

struct AppClient {
    RunningApplication application;
    std::optional<tolvane::Bundle::Info> info;
    bool operator==(const AppClient&) const = default;
};
using AppClients = std::map<qint32, AppClient>;

class AppObserver : public QObject {
    Q_OBJECT
public:
    static constexpr double scanInterval = 0.5;
    // Runs a scan and hands its result back on the interface thread. The default runs scans on the thread pool
    // (a scan of /proc costs milliseconds); `inlineExecutor` runs them where they are asked for (tests).
    using Executor = std::function<void(QObject* context, std::function<AppClients()> scan, std::function<void(AppClients)> done)>;
    static Executor backgroundExecutor();
    static Executor inlineExecutor();

    AppObserver(const QString& bundleIdentifier, std::shared_ptr<ApplicationSource> source = std::make_shared<ProcApplicationSource>(),
                tolvane::Scheduler& scheduler = tolvane::mainScheduler(), Executor executor = backgroundExecutor(),
                QObject* parent = nullptr);
    ~AppObserver() override;

    AppClients clients() const { return clients_.value(); }
    tolvane::Publisher<AppClients> clientsPublisher() const { return clients_.changes(); }

    // The matching running applications, one per process identifier (the later wins).
    static AppClients match(const std::vector<RunningApplication>& apps, const QString& bundleIdentifier);

private:
    void initialScan();
    void poll();
    void updateClients(AppClients next);
    void scheduleNextPoll();
    void observeTermination(const RunningApplication& app, std::optional<tolvane::Bundle::Info> info);
    AppClients withInfo(AppClients table) const;

    QString bundleIdentifier_;
    std::shared_ptr<ApplicationSource> source_;
    tolvane::Scheduler& scheduler_;
    Executor executor_;
    tolvane::Published<AppClients> clients_;
    std::map<qint32, tolvane::Cancellable> terminationCancellables_;
    std::optional<AppClients> lastMatched_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ----- System events -----

class SystemPublisher : public QObject {
    Q_OBJECT
public:
    // Connects to logind, the screen saver and Qt's screens; make one at start-up where the events are wanted.
    SystemPublisher();

    tolvane::Publisher<tolvane::Unit> deviceDidWake() const { return wake_.publisher(); }
    tolvane::Publisher<tolvane::Unit> screenParametersDidChange() const { return screens_.publisher(); }
    // No current value: nothing arrives until the next lock or unlock.
    tolvane::Publisher<bool> isScreenLocked() const { return locked_.publisher(); }
    tolvane::Publisher<tolvane::Unit> screensDidChange() const { return tolvane::merge(screenParametersDidChange(), deviceDidWake()); }

public Q_SLOTS:
    // The sources' signals (logind, the screen saver, Qt's screens) land here.
    void prepareForSleep(bool start);
    void sessionLocked();
    void sessionUnlocked();
    void screenSaverActiveChanged(bool active);
    void screenConfigurationChanged();

private:
    void connectLogind();
    void watchScreens();
    tolvane::PassthroughSubject wake_;
    tolvane::PassthroughSubject screens_;
    tolvane::Subject<bool> locked_;
};

} // namespace mavrel::kit
