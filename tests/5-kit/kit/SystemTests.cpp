// Application observer and system events, on fixtures and fakes.
#include "mavrel/kit/SystemUtilities.h"

#include "tolvane/Log.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

using namespace mavrel;
using namespace mavrel::kit;

namespace {

using kittest::ScopedLog;

// A list of running applications the test edits, with termination watches it can fire.
class FakeSource : public ApplicationSource {
public:
    // Tests change this list between scans; a scan gets a copy, so later edits are not seen until
    // the next one.
    std::vector<RunningApplication> apps;
    // Callbacks of the open watches by pid. An entry stays until the Cancellable handed out for it
    // erases it, so an empty map means that nothing is being watched.
    std::map<qint32, std::function<void()>> watches;
    std::vector<RunningApplication> runningApplications() const override { return apps; }
    std::optional<tolvane::Bundle::Info> bundleInfo(const RunningApplication& app) const override
    {
        // Without an entry path there is no info, which lets a test have a matching client whose
        // info is empty, such as pid 11 in the first test.
        if (!app.bundlePath)
            return std::nullopt;
        tolvane::Bundle::Info i;
        i.id = app.bundleIdentifier;
        // Version and build are the same for every application, so fullVersion() gives "1.2 (7)",
        // the text expected in the log lines below.
        i.version = QStringLiteral("1.2");
        i.build = QStringLiteral("7");
        return i;
    }
    tolvane::Cancellable watchTermination(const RunningApplication& app, std::function<void()> terminated) const override
    {
        // The interface method is const but the fake has to record the watch. The cast is valid
        // because the tests create the source as a non-const object.
        auto* self = const_cast<FakeSource*>(this);
        self->watches[app.processIdentifier] = terminated;
        const qint32 pid = app.processIdentifier;
        // Captures the pid by value, as the app reference may be gone when the watch is cancelled.
        // The raw self pointer means that the source has to outlive the Cancellable.
        return tolvane::Cancellable([self, pid] { self->watches.erase(pid); });
    }
};

// Builds a running application whose fields follow from its pid and id, so two calls with the same
// arguments describe the same process. Passing false for withEntry leaves bundlePath unset.
RunningApplication app(qint32 pid, const QString& id, bool withEntry = true)
{
    RunningApplication a;
    a.processIdentifier = pid;
    // Derived from the pid so that it is stable between scans: pid 30 starts at 300, which the pid
    // reuse test then replaces with 999.
    a.startTime = quint64(pid) * 10;
    a.bundleIdentifier = id;
    if (withEntry)
        a.bundlePath = QStringLiteral("/usr/share/applications/") + id + QStringLiteral(".desktop");
    return a;
}

const QString editor = QStringLiteral("org.example.Editor");

TEST(AppObserver, InitialScanMatchesExactlyAndCounts)
{
    ScopedLog log;
    tolvane::ManualScheduler scheduler;
    auto source = std::make_shared<FakeSource>();
    // Pids 10 and 11 carry the exact id, 12 differs in one letter's case and 13 altogether, so two
    // clients are expected.
    source->apps = {app(10, editor), app(11, editor, false), app(12, QStringLiteral("org.example.editor")), app(13, QStringLiteral("other"))};
    auto zombie = app(14, editor);
    // Right id but already ended: counting it would give three clients instead of two.
    zombie.isTerminated = true;
    source->apps.push_back(zombie);
    AppObserver observer(editor, source, scheduler, AppObserver::inlineExecutor());
    EXPECT_TRUE(observer.clients().empty()); // the scan runs on a later turn
    scheduler.advance(0);
    const auto clients = observer.clients();
    // Stops the test here on a wrong count, since at() below would throw for a missing pid.
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients.at(10).info->fullVersion(), QStringLiteral("1.2 (7)"));
    EXPECT_FALSE(clients.at(11).info);
    EXPECT_EQ(log.capture->count(QStringLiteral("Starting AppObserver for org.example.Editor.")), 1);
    EXPECT_EQ(log.capture->count(QStringLiteral("Initial client scan complete: Found 2 clients.")), 1);
    // The initial scan watches no terminations.
    EXPECT_TRUE(source->watches.empty());
}

TEST(AppObserver, UpdatesAndTerminationWatches)
{
    ScopedLog log;
    tolvane::ManualScheduler scheduler;
    auto source = std::make_shared<FakeSource>();
    source->apps = {app(10, editor)};
    AppObserver observer(editor, source, scheduler, AppObserver::inlineExecutor());
    // One entry per publication, holding the number of clients at that moment; the last check
    // compares how many entries there are.
    std::vector<size_t> published;
    auto sub = observer.clientsPublisher().sink([&](const AppClients& c) { published.push_back(c.size()); });
    scheduler.advance(0);

    // A client found by an update gets a watch; its end removes it.
    source->apps.push_back(app(20, editor));
    scheduler.advance(AppObserver::scanInterval);
    ASSERT_EQ(observer.clients().size(), 2u);
    ASSERT_EQ(source->watches.count(20), 1u);
    // Fires the watch by hand while pid 20 is still in the source's list, so the removal can come
    // from the watch alone and not from a scan.
    source->watches.at(20)();
    // The removal is looked for after another turn of the scheduler, not straight after the
    // callback.
    scheduler.advance(0);
    EXPECT_EQ(observer.clients().count(20), 0u);
    EXPECT_EQ(log.capture->count(QStringLiteral("Client (PID: 20, version 1.2 (7) terminated via KVO.")), 1);

    // A client of the initial scan leaves through the next update.
    source->apps = {app(20, editor)};
    scheduler.advance(AppObserver::scanInterval);
    EXPECT_EQ(observer.clients().count(10), 0u);
    EXPECT_EQ(log.capture->count(QStringLiteral("Client (PID: 10, version 1.2 (7) no longer running")), 1);
    // An unchanged list publishes nothing.
    const size_t before = published.size();
    scheduler.advance(AppObserver::scanInterval);
    EXPECT_EQ(published.size(), before);
}

TEST(AppObserver, AReusedPidIsANewApplication)
{
    tolvane::ManualScheduler scheduler;
    auto source = std::make_shared<FakeSource>();
    source->apps = {app(30, editor)};
    AppObserver observer(editor, source, scheduler, AppObserver::inlineExecutor());
    scheduler.advance(0);
    auto reused = app(30, editor);
    // Pid and id stay the same and the start time alone changes, from 300 to 999. Comparing by pid
    // only would keep the old record.
    reused.startTime = 999;
    source->apps = {reused};
    scheduler.advance(AppObserver::scanInterval);
    EXPECT_EQ(observer.clients().at(30).application.startTime, 999u);
}

TEST(ProcApplicationSource, IdentitiesFromCgroupUnits)
{
    struct Row {
        const char* line;
        // Empty where the control group is not that of an application unit.
        std::optional<QString> id;
    };
    // The id lies between "app-", with an optional launcher prefix, and the trailing
    // "-number.scope" or "@instance.service": "app-flatpak-org.mozilla.firefox-123456.scope" gives
    // "org.mozilla.firefox". Session scopes and system services give none.
    const std::vector<Row> rows{
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal-3356.scope", QStringLiteral("org.gnome.Terminal")},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.mozilla.firefox-123456.scope", QStringLiteral("org.mozilla.firefox")},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Editor-4242.scope", QStringLiteral("org.example.Editor")},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole@0a1b2c.service", QStringLiteral("org.kde.konsole")},
        {"0::/user.slice/user-1000.slice/session-2.scope", std::nullopt},
        {"0::/system.slice/cron.service", std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ProcApplicationSource::appIdFromCgroup(QString::fromLatin1(r.line)), r.id) << r.line;
}

// Creates one fixture file with its parent directories. A failed ASSERT_TRUE leaves this helper
// but not the calling test, which runs on and fails at its later checks.
void write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(ProcApplicationSource, ReadsAFixtureTree)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The command name holds a space, so splitting the line at spaces would shift the fields after
    // it. The start time is field 22, here 5555.
    write(root + "/proc/100/stat", "100 (editor main) S 1 100 100 0 -1 4194560 1 0 0 0 1 1 0 0 20 0 1 0 5555 1000 100 0");
    write(root + "/proc/100/cgroup", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.example.Editor-77.scope\n");
    // State Z marks a zombie: the process is still listed, but with isTerminated set.
    write(root + "/proc/200/stat", "200 (zombie) Z 1 200 200 0 -1 4194560 1 0 0 0 1 1 0 0 20 0 1 0 6666 1000 100 0");
    write(root + "/proc/200/cgroup", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.example.Editor-78.scope\n");
    write(root + "/proc/300/stat", "300 (other) S 1 300 300 0 -1 4194560 1 0 0 0 1 1 0 0 20 0 1 0 7777 1000 100 0");
    // A session scope names no application, so the id of pid 300 has to come from its environment.
    write(root + "/proc/300/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
    QByteArray environ("A=1");
    // Entries in environ end with a NUL byte. It is appended separately because a string literal
    // converted to QByteArray stops at its first NUL.
    environ += '\0';
    environ += "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Viewer.desktop";
    environ += '\0';
    write(root + "/proc/300/environ", environ);
    write(root + "/usr/share/applications/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    // The desktop entry has no version, so the expected 3.4.1 comes from this release element.
    write(root + "/usr/share/metainfo/org.example.Editor.metainfo.xml",
          "<component><releases><release version=\"3.4.1\" date=\"2024-01-01\"/></releases></component>");

    ProcApplicationSource source{platform::SystemRoot(root)};
    const auto apps = source.runningApplications();
    ASSERT_EQ(apps.size(), 3u);
    // Dereferences the search result unchecked, so the pid must be in the list; the size check
    // above guards the three that are asked for.
    const auto byPid = [&](qint32 pid) { return *std::find_if(apps.begin(), apps.end(), [pid](auto& a) { return a.processIdentifier == pid; }); };
    EXPECT_EQ(byPid(100).bundleIdentifier, editor);
    EXPECT_EQ(byPid(100).startTime, 5555u);
    EXPECT_TRUE(byPid(200).isTerminated);
    EXPECT_EQ(byPid(300).bundleIdentifier, QStringLiteral("org.example.Viewer"));
    const auto info = source.bundleInfo(byPid(100));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, QStringLiteral("3.4.1"));
    EXPECT_FALSE(source.bundleInfo(byPid(300))); // no entry for it
    // A fixture tree is never watched with a real pidfd.
    EXPECT_FALSE(source.watchTermination(byPid(100), [] {}).isActive());
    // Pid 200 has the same id but has ended, and 300 has another id, which leaves pid 100.
    EXPECT_EQ(AppObserver::match(apps, editor).size(), 1u);

    // An absent /proc gives nothing, not a failure.
    EXPECT_TRUE(ProcApplicationSource{platform::SystemRoot(root + "/nothing")}.runningApplications().empty());
}

TEST(ProcApplicationSource, ThisMachineListsThisProcess)
{
    ProcApplicationSource source{platform::SystemRoot()};
    const auto apps = source.runningApplications();
    const qint32 self = qint32(QCoreApplication::applicationPid());
    const auto it = std::find_if(apps.begin(), apps.end(), [self](const RunningApplication& a) { return a.processIdentifier == self; });
    // Has to stop the test on failure, as the next line dereferences the iterator.
    ASSERT_NE(it, apps.end());
    EXPECT_FALSE(it->isTerminated);
}

TEST(SystemPublisher, EventsFromTheirSources)
{
    SystemPublisher p;
    int wakes = 0, changes = 0;
    // Keeps every value in order, so a missing, repeated or swapped lock event shows up in the
    // comparison.
    std::vector<bool> locks;
    auto a = p.deviceDidWake().sink([&](const tolvane::Unit&) { ++wakes; });
    auto b = p.screensDidChange().sink([&](const tolvane::Unit&) { ++changes; });
    auto c = p.isScreenLocked().sink([&](bool v) { locks.push_back(v); });
    EXPECT_TRUE(locks.empty()); // no current value
    p.prepareForSleep(true); // going to sleep is not a wake
    p.prepareForSleep(false);
    p.screenConfigurationChanged();
    p.sessionLocked();
    p.sessionUnlocked();
    // An active screen saver counts as locked, which gives the third value, true.
    p.screenSaverActiveChanged(true);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(changes, 2); // once for the wake, once for the screens
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(locks, (std::vector<bool>{true, false, true}));
}

} // namespace
