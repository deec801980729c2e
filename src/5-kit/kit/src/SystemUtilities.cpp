/*
 * Finds running applications by reading /proc, keeps a live table of those that match one bundle
 * identifier, and turns system events into publishers. An observer scans once, then polls through
 * an executor: the scan and the matching run in the executor, and the result comes back to compare
 * with the last one and update the table. Between polls a pidfd watch can remove a client as soon
 * as its process ends. Work that is handed to the scheduler carries a weak pointer to the
 * observer's alive flag, so it does nothing once the observer is gone. Sleep, lock and screen
 * changes come from D-Bus and Qt signals instead.
 */
#include "mavrel/kit/SystemUtilities.h"

#include "mavrel/platform/SysFs.h"
#include "mavrel/support/DesktopApplications.h"
#include "tolvane/Log.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThreadPool>

#include <sys/syscall.h>
#include <unistd.h>

namespace mavrel::kit {

namespace fs = platform::sysfs;

// ----- /proc source -----

ProcApplicationSource::ProcApplicationSource(platform::SystemRoot root) : root_(std::move(root)) {}

std::optional<QString> ProcApplicationSource::appIdFromCgroup(const QString& line)
{
    return desktopapp::applicationIdFromCgroup(line);
}

namespace {
std::optional<QString> desktopEntryPath(const platform::SystemRoot& root, const QString& id)
{
    return desktopapp::desktopEntryPath(desktopapp::applicationDirs(root), id);
}

// Tries the four combinations of folder and extension in order and returns the version of the
// first release element that matches. A file that is missing or has no such element just moves the
// search on to the next candidate, and nullopt means that none matched.
std::optional<QString> appStreamVersion(const platform::SystemRoot& root, const QString& id)
{
    for (const char* folder : {"/usr/share/metainfo/", "/usr/share/appdata/"}) {
        for (const char* ext : {".metainfo.xml", ".appdata.xml"}) {
            auto bytes = fs::readBytes(root, QString::fromLatin1(folder) + id + QString::fromLatin1(ext), 4 << 20);
            if (!bytes)
                continue;
            static const QRegularExpression release(QStringLiteral("<release[^>]*\\bversion=\"([^\"]+)\""));
            const auto m = release.match(QString::fromUtf8(*bytes));
            if (m.hasMatch())
                return m.captured(1);
        }
    }
    return std::nullopt;
}

// Falls back on the environment the process was started with. An environ file that can't be read,
// as for another user's process, gives nullopt just like one that names no application.
std::optional<QString> launchedDesktopId(const platform::SystemRoot& root, const QString& pid)
{
    auto env = fs::readBytes(root, QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
    return env ? desktopapp::applicationIdFromEnvironment(*env) : std::nullopt;
}
} // namespace

// Processes without an application id stay in the result with their pid alone, so callers must
// test bundleIdentifier before using it.
std::vector<RunningApplication> ProcApplicationSource::runningApplications() const
{
    // Cheap first: the cgroup names the application of most processes. The environment is read only for the
    // user's own session processes that no application unit names, and the stat only for processes with an id.
    std::vector<RunningApplication> out;
    std::map<QString, std::optional<QString>> entries; // desktop entry per id, looked up once per scan
    for (const QString& name : fs::listDir(root_, QStringLiteral("/proc"))) {
        bool ok = false;
        const qint32 pid = name.toInt(&ok);
        // /proc also holds entries such as "self" and "meminfo", which fail the number conversion
        // and are skipped here.
        if (!ok || pid <= 0)
            continue;
        const QString dir = QStringLiteral("/proc/") + name;
        auto cg = fs::readText(root_, dir + QStringLiteral("/cgroup"));
        if (!cg)
            continue; // the process ended while listing
        RunningApplication app;
        app.processIdentifier = pid;
        app.bundleIdentifier = desktopapp::applicationIdFromCgroup(*cg);
        if (!app.bundleIdentifier && desktopapp::isSessionCgroup(*cg))
            app.bundleIdentifier = launchedDesktopId(root_, name);
        if (app.bundleIdentifier) {
            if (auto stat = fs::readText(root_, dir + QStringLiteral("/stat"))) {
                // Fields after the command name (which may hold blanks and parentheses).
                const qsizetype close = stat->lastIndexOf(u')');
                // For "812 (my (x) app) S 1 ..." the last parenthesis is the one after "app", and
                // close + 2 steps over it and the blank, so fields[0] is "S". That is field 3 of
                // the stat line, which makes fields[19] field 22, the start time in clock ticks
                // since boot.
                const QStringList fields = stat->mid(close + 2).split(u' ', Qt::SkipEmptyParts);
                if (fields.size() > 19) {
                    app.startTime = fields[19].toULongLong();
                    // Z is a zombie and X a dead process: both still have a /proc entry but no
                    // longer run, and match() leaves them out.
                    app.isTerminated = fields[0] == QLatin1String("Z") || fields[0] == QLatin1String("X");
                }
            } else {
                // The process ended between reading its cgroup and its stat, so it is dropped
                // rather than listed without a start time.
                continue;
            }
            // A failed lookup is stored as nullopt too, so ten processes of an application without
            // a desktop entry cost one search, not ten.
            auto it = entries.find(*app.bundleIdentifier);
            if (it == entries.end())
                it = entries.emplace(*app.bundleIdentifier, desktopEntryPath(root_, *app.bundleIdentifier)).first;
            app.bundlePath = it->second;
        }
        out.push_back(std::move(app));
    }
    return out;
}

// Needs both the id and a desktop entry. The version may still be empty when no AppStream file
// gives one.
std::optional<tolvane::Bundle::Info> ProcApplicationSource::bundleInfo(const RunningApplication& app) const
{
    if (!app.bundlePath || !app.bundleIdentifier)
        return std::nullopt;
    tolvane::Bundle::Info info;
    info.id = app.bundleIdentifier;
    info.version = appStreamVersion(root_, *app.bundleIdentifier);
    return info;
}

// Calls terminated at most once, when the process ends. An empty Cancellable means that there is
// no watch, and the end is then noticed by the next poll of the observer.
tolvane::Cancellable ProcApplicationSource::watchTermination(const RunningApplication& app, std::function<void()> terminated) const
{
#ifdef SYS_pidfd_open
    // Under another root the pids come from that root's files and say nothing about processes of
    // this kernel.
    if (!root_.isRealMachine())
        return {};
    const int fd = int(::syscall(SYS_pidfd_open, app.processIdentifier, 0));
    // Opening fails when the process has already ended or the kernel doesn't know the call.
    if (fd < 0)
        return {};
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QPointer<QSocketNotifier> weak(notifier);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, terminated] {
        // A pidfd stays readable once its process has ended, so an enabled notifier would fire
        // again on each turn of the event loop.
        notifier->setEnabled(false);
        terminated();
    });
    return tolvane::Cancellable([weak, fd] {
        if (weak)
            weak->deleteLater();
        ::close(fd);
    });
#else
    return {};
#endif
}

// ----- Observer -----

namespace {
QString versionText(const std::optional<tolvane::Bundle::Info>& info)
{
    return info ? info->fullVersion() : QStringLiteral("Unknown");
}
} // namespace

// The scan runs on a pool thread, while done is queued to the thread of the context object. The
// scan must therefore not touch the context, and its result is dropped if the context is gone by
// the time it finishes.
AppObserver::Executor AppObserver::backgroundExecutor()
{
    return [](QObject* context, std::function<AppClients()> scan, std::function<void(AppClients)> done) {
        QPointer<QObject> target(context);
        QThreadPool::globalInstance()->start([target, scan = std::move(scan), done = std::move(done)] {
            AppClients result = scan();
            if (!target)
                return;
            QMetaObject::invokeMethod(target, [done, result = std::move(result)]() mutable { done(std::move(result)); }, Qt::QueuedConnection);
        });
    };
}

// Runs everything before it returns, so poll() has already updated the table and scheduled its
// successor when the executor call comes back.
AppObserver::Executor AppObserver::inlineExecutor()
{
    return [](QObject*, std::function<AppClients()> scan, std::function<void(AppClients)> done) { done(scan()); };
}

AppObserver::AppObserver(const QString& bundleIdentifier, std::shared_ptr<ApplicationSource> source, tolvane::Scheduler& scheduler,
                         Executor executor, QObject* parent)
    : QObject(parent), bundleIdentifier_(bundleIdentifier), source_(std::move(source)), scheduler_(scheduler), executor_(std::move(executor))
{
    logInfo(QStringLiteral("Starting AppObserver for ") + bundleIdentifier_ + u'.');
    std::weak_ptr<bool> alive = alive_;
    // alive_ goes away with the observer, so the lock fails if the observer was destroyed before
    // this task runs.
    scheduler_.schedule(0, [this, alive] {
        if (!alive.lock())
            return;
        initialScan();
        poll();
    });
}

AppObserver::~AppObserver()
{
    *alive_ = false;
}

// Keyed by pid and without info, which withInfo() adds later. Being static, it needs no observer
// and can run on the scan thread.
AppClients AppObserver::match(const std::vector<RunningApplication>& apps, const QString& bundleIdentifier)
{
    AppClients out;
    for (const auto& a : apps) {
        if (!a.bundleIdentifier || *a.bundleIdentifier != bundleIdentifier || a.isTerminated)
            continue;
        out.insert_or_assign(a.processIdentifier, AppClient{a, std::nullopt});
    }
    return out;
}

AppClients AppObserver::withInfo(AppClients table) const
{
    for (auto& [pid, client] : table)
        client.info = source_->bundleInfo(client.application);
    return table;
}

void AppObserver::initialScan()
{
    const AppClients table = withInfo(match(source_->runningApplications(), bundleIdentifier_));
    clients_.set(table);
    logInfo(QStringLiteral("Initial client scan complete: Found %1 clients.").arg(table.size()));
}

// One round of the loop. The next round is scheduled only when this one has delivered, so a slow
// scan delays the following one instead of overlapping with it.
void AppObserver::poll()
{
    // Matching and reading the entries happen with the scan; only the comparison and the update are made here.
    auto source = source_;
    const QString id = bundleIdentifier_;
    std::weak_ptr<bool> alive = alive_;
    // The scan captures the source and the id by value and not the observer, because it may run on
    // another thread and outlast it.
    executor_(this, [source, id] { return match(source->runningApplications(), id); },
              [this, alive, source](AppClients matched) {
                  if (!alive.lock())
                      return;
                  // lastMatched_ holds the table before info is added, so an unchanged scan ends
                  // here without reading any AppStream file. It is empty at first, which makes the
                  // first poll go through.
                  if (!lastMatched_ || *lastMatched_ != matched) {
                      lastMatched_ = matched;
                      updateClients(withInfo(std::move(matched)));
                  }
                  scheduleNextPoll();
              });
}

void AppObserver::scheduleNextPoll()
{
    std::weak_ptr<bool> alive = alive_;
    scheduler_.schedule(scanInterval, [this, alive] {
        if (alive.lock())
            poll();
    });
}

// Compares by pid. With clients 10 and 20 now and 20 and 30 next, 10 is logged and loses its
// watch, 30 gets one, and 20 keeps the one it has.
void AppObserver::updateClients(AppClients next)
{
    const AppClients current = clients_.value();
    for (const auto& [pid, client] : current) {
        if (next.count(pid))
            continue;
        terminationCancellables_.erase(pid);
        logInfo(QStringLiteral("Client (PID: %1, version %2 no longer running").arg(pid).arg(versionText(client.info)));
    }
    for (const auto& [pid, client] : next)
        if (!current.count(pid))
            observeTermination(client.application, client.info);
    clients_.set(std::move(next));
}

void AppObserver::observeTermination(const RunningApplication& app, std::optional<tolvane::Bundle::Info> info)
{
    const qint32 pid = app.processIdentifier;
    std::weak_ptr<bool> alive = alive_;
    // The callback may come from any thread: the change itself is made on the main thread.
    auto onEnd = [this, alive, pid, info] {
        scheduler_.schedule(0, [this, alive, pid, info] {
            if (alive.lock()) {
                // The next poll may have removed the pid already. Erasing it again from either map
                // does nothing.
                clients_.mutate([pid](AppClients& c) { c.erase(pid); });
                terminationCancellables_.erase(pid);
            }
            logInfo(QStringLiteral("Client (PID: %1, version %2 terminated via KVO.").arg(pid).arg(versionText(info)));
        });
    };
    terminationCancellables_.insert_or_assign(pid, source_->watchTermination(app, onEnd));
}

// ----- System events -----

SystemPublisher::SystemPublisher()
{
    connectLogind();
    watchScreens();
}

// A missing bus or logind only means that the events from there don't arrive; the rest is still
// connected. The SLOT strings are matched at run time, so renaming a slot or changing its
// parameters breaks the connection without a compile error.
void SystemPublisher::connectLogind()
{
    auto system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        const QString service = QStringLiteral("org.freedesktop.login1");
        system.connect(service, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                       QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
        QDBusInterface manager(service, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"), system);
        if (manager.isValid()) {
            // Lock and Unlock are sent on the object of one session, so the path of the session
            // this process belongs to is needed first. Without a session the call fails and only
            // the screen saver reports locks.
            QDBusReply<QDBusObjectPath> session = manager.call(QStringLiteral("GetSessionByPID"), quint32(::getpid()));
            if (session.isValid()) {
                const QString path = session.value().path();
                system.connect(service, path, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this, SLOT(sessionLocked()));
                system.connect(service, path, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Unlock"), this,
                               SLOT(sessionUnlocked()));
            }
        }
    }
    auto session = QDBusConnection::sessionBus();
    if (session.isConnected())
        session.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                        QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
}

void SystemPublisher::watchScreens()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The cast gives null when there is no application object or it is one without a GUI, and then
    // there are no screens to watch.
    if (!app)
        return;
    auto hook = [this](QScreen* s) {
        connect(s, &QScreen::geometryChanged, this, &SystemPublisher::screenConfigurationChanged);
        connect(s, &QScreen::availableGeometryChanged, this, &SystemPublisher::screenConfigurationChanged);
    };
    // Screens present now are hooked here and later ones in screenAdded. A single change can alter
    // both the full and the available geometry and so send more than one event.
    for (auto* s : QGuiApplication::screens())
        hook(s);
    connect(app, &QGuiApplication::screenAdded, this, [this, hook](QScreen* s) {
        hook(s);
        screenConfigurationChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &SystemPublisher::screenConfigurationChanged);
}

void SystemPublisher::prepareForSleep(bool start)
{
    // logind announces both sides of a sleep: false is the wake.
    if (!start)
        wake_.send();
}

void SystemPublisher::sessionLocked() { locked_.send(true); }
void SystemPublisher::sessionUnlocked() { locked_.send(false); }
// Feeds the same publisher as the session signals, so a lock announced by both logind and the
// screen saver is sent twice.
void SystemPublisher::screenSaverActiveChanged(bool active) { locked_.send(active); }
void SystemPublisher::screenConfigurationChanged() { screens_.send(); }

} // namespace mavrel::kit
