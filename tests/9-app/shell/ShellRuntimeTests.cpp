// The shell's runtime decisions: the order in which services come up, the status-item backend, when the menu-bar
// monitor may start, the statistics it tracks, and the monitor's two settings shared with the monitor's store.
#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/MonitorCoordinator.h"
#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/monitor/services/ServiceManager.h"
#include "mavrel/monitor/panels/MonitorRuntime.h"
#include "mavrel/monitor/panels/MonitorSettingsStore.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "mavrel/monitor/services/MonitorServiceManager.h"
#include "mavrel/monitor/widgets/WidgetItems.h"
#include "mavrel/shell/MenuBar.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/Startup.h"
#include "mavrel/shell/SubPages.h"
#include "mavrel/graphics/GPUDevice.h"
#include "mavrel/storage/DiskClasses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace mavrel;
using namespace mavrel::shell;

namespace {

struct Recorder {
    std::mutex mutex;
    std::vector<std::string> steps;
    void add(std::string s)
    {
        std::lock_guard lock(mutex);
        steps.push_back(std::move(s));
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard lock(mutex);
        return steps;
    }
};

bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST(Startup, ServicesComeUpInOrderWithoutHoldingTheGuiThread)
{
    Recorder r;
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    bool finished = false;

    StartupPlan plan;
    plan.first = {[&] { r.add("power"); }, [&] { r.add("measuring loop"); }, [&] { r.add("widget kinds"); }};
    for (const char* name : {"system info", "storage", "sensors", "gpus", "displays", "network", "appearance"})
        plan.queued.push_back({[&r, &gate, &opened, &open, name] {
                                   if (std::string(name) == "storage") {
                                       // A disk that takes its time: the GUI thread goes on meanwhile.
                                       std::unique_lock lock(gate);
                                       opened.wait(lock, [&] { return open; });
                                   }
                                   r.add(name);
                               },
                               QString::fromLatin1(name)});
    plan.last = [&] { r.add("monitor coordinator"); };
    plan.lastLine = QStringLiteral("Monitor Coordinator initialized");
    plan.finished = [&] {
        r.add("ready");
        finished = true;
    };

    tolvane::SerialQueue queue("Startup Procedure");
    runStartup(std::move(plan), queue);
    // Back at once: the GUI-thread steps ran, the queue goes on by itself and waits for the slow disk.
    const auto atReturn = r.snapshot();
    ASSERT_GE(atReturn.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(atReturn.begin(), atReturn.begin() + 3),
              (std::vector<std::string>{"power", "measuring loop", "widget kinds"}));
    ASSERT_TRUE(waitFor([&] { return r.snapshot().size() == 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(r.snapshot(), (std::vector<std::string>{"power", "measuring loop", "widget kinds", "system info"}));
    EXPECT_FALSE(finished);
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(r.snapshot(), (std::vector<std::string>{"power", "measuring loop", "widget kinds", "system info", "storage",
                                                      "sensors", "gpus", "displays", "network", "appearance", "monitor coordinator", "ready"}));
}

TEST(Startup, TheLastStepRunsOnTheGuiThread)
{
    tolvane::SerialQueue queue("Startup Procedure");
    bool onGui = false, done = false;
    StartupPlan plan;
    plan.queued.push_back({[] {}, QStringLiteral("one")});
    plan.last = [&] { onGui = tolvane::isMainThread(); };
    plan.finished = [&] { done = true; };
    runStartup(std::move(plan), queue);
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(onGui);
}

// Quitting while the queue still builds a service: the step in progress is waited for, none after it runs (on
// the queue or back on the GUI thread), so what the steps build may go right after.
TEST(Startup, StoppingWaitsForTheRunningStepAndSkipsTheRest)
{
    Recorder r;
    std::mutex gate;
    std::condition_variable changed;
    bool entered = false;
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    StartupPlan plan;
    plan.queued.push_back({[&] {
                               std::unique_lock lock(gate);
                               entered = true;
                               changed.notify_all();
                               // A slow device: still building when the program quits.
                               changed.wait_for(lock, std::chrono::milliseconds(300), [] { return false; });
                               r.add("storage");
                           },
                           QStringLiteral("Storage")});
    plan.queued.push_back({[&] { r.add("sensors"); }, QStringLiteral("Sensors")});
    plan.last = [&] { r.add("monitor coordinator"); };
    plan.finished = [&] { r.add("ready"); };
    plan.stopped = stopped;

    tolvane::SerialQueue queue("Startup Procedure");
    runStartup(std::move(plan), queue);
    {
        std::unique_lock lock(gate);
        changed.wait(lock, [&] { return entered; });
    }
    stopStartup(*stopped, queue);
    EXPECT_EQ(r.snapshot(), std::vector<std::string>{"storage"});
    QCoreApplication::processEvents();
    queue.sync([] {});
    QCoreApplication::processEvents();
    EXPECT_EQ(r.snapshot(), std::vector<std::string>{"storage"});
}

TEST(MenuBar, BackendFollowsTheTrayWatcher)
{
    EXPECT_EQ(chooseStatusBackend(true), StatusBackend::tray);
    EXPECT_EQ(chooseStatusBackend(false), StatusBackend::strip);
}

TEST(MenuBar, MonitorStartsWhenConnectedOrWhenThereIsNoDaemon)
{
    using S = daemonclient::DaemonStatus;
    const std::vector<std::pair<S, bool>> cases{{S::loading, false},          {S::notRegistered, false}, {S::insecure, false},
                                                {S::requiresApproval, false}, {S::notFound, true},       {S::connected, true}};
    for (const auto& [status, starts] : cases)
        EXPECT_EQ(monitorMayStart(status), starts) << daemonclient::statusName(status).toStdString();
}

TEST(MenuBar, TrackedStatisticsFollowTheEnabledPanelsAndTheSwitch)
{
    installWidgetKinds();
    auto model = std::make_shared<MonitorSettings>(panelDefaults::liveHardware(nullptr));
    const auto all = trackedStatistics(*model, true);
    EXPECT_FALSE(all.empty());
    EXPECT_EQ(all, model->panelStore()->trackedStatistics());
    EXPECT_TRUE(trackedStatistics(*model, false).empty()); // the monitor switched off keeps nothing

    // Every panel switched off but the combined one: only what it shows remains.
    const auto combined = model->panelStore()->combinedPanel();
    model->panelStore()->setEnabledIds({combined->id()});
    const auto some = trackedStatistics(*model, true);
    EXPECT_LE(some.size(), all.size());
    for (auto s : some)
        EXPECT_TRUE(all.count(s));
    model->panelStore()->setEnabledIds({});
    EXPECT_NE(trackedStatistics(*model, true), all);
}

TEST(MenuBar, ProcessListsAreOnScreenOnlyWhileAPanelIsOpen)
{
    installWidgetKinds();
    auto model = std::make_shared<MonitorSettings>(panelDefaults::liveHardware(nullptr));
    const auto all = trackedStatistics(*model, true);
    ASSERT_TRUE(all.count(WidgetStatistic::processCPUUsage)); // the default panels list processes
    EXPECT_EQ(shownStatistics(*model, true, true), all);
    const auto closed = shownStatistics(*model, true, false);
    EXPECT_FALSE(closed.empty()); // the status items
    EXPECT_EQ(closed, model->panelStore()->statusStatistics());
    EXPECT_FALSE(closed.count(WidgetStatistic::processCPUUsage));
    EXPECT_FALSE(closed.count(WidgetStatistic::processRAMUsage));
    for (auto s : closed)
        EXPECT_TRUE(all.count(s));
    EXPECT_TRUE(shownStatistics(*model, false, true).empty());
}

namespace {
// Beats come only when a test fires them; the monitors report nothing.
class StillTimer final : public HeartbeatTimer {
public:
    void setEventHandler(std::function<void()>) override {}
    void resume() override {}
    void suspend() override {}
};

class SilentMonitor final : public MonitorService<ProcessCPUReport> {
public:
    std::optional<ProcessCPUReport> getUpdate(MonitorServicePropertiesCache&) override { return std::nullopt; }
};
} // namespace

TEST(MenuBar, TheProcessServicesRunWhileThePanelIsOpenAndStopWhenItCloses)
{
    installWidgetKinds();
    QTemporaryDir dir;
    MonitorSettingsStore store(dir.filePath("monitor"));
    HardwareModels hardware;
    ServiceManagerEnvironment env;
    env.timers = [](double, tolvane::SerialQueue&, double) -> std::shared_ptr<HeartbeatTimer> { return std::make_shared<StillTimer>(); };
    env.monitors = [](DaemonService) -> std::unique_ptr<MonitorServiceBase> { return std::make_unique<SilentMonitor>(); };
    ServiceManager loop(env);
    loop.setOnDemand(MavrelServiceManager::processServices());
    loop.setSubscription(0, MavrelServiceManager::applicationSubscription());
    auto processesRun = [&loop] {
        loop.waitForSubscriptions();
        bool running = false;
        loop.queue().sync([&] { running = loop.runningServices().count(DaemonService::processCPUUsage) == 1; });
        return running;
    };
    MonitorCoordinator coordinator(store, nullptr);
    ShellStatusItem shellItem(StatusBackend::strip);
    MenuBarMonitor monitor(StatusBackend::strip, shellItem, loop, hardware, coordinator, store, nullptr);
    QCoreApplication::processEvents();
    auto& controller = monitor.controller();
    ASSERT_TRUE(controller.model());
    const QUuid combined = controller.model()->panelStore()->combinedPanel()->id();
    ASSERT_TRUE(monitor.host().itemGeometry(combined));
    EXPECT_FALSE(processesRun()); // only the status items are on screen

    controller.handleClick(combined, false, QString("A"));
    ASSERT_TRUE(controller.isPanelVisible());
    EXPECT_TRUE(processesRun());
    controller.handleClick(combined, false, QString("A"));
    EXPECT_FALSE(controller.isPanelVisible());
    EXPECT_FALSE(processesRun());

    // Switched off while open: nothing is shown, nothing runs.
    controller.handleClick(combined, false, QString("A"));
    EXPECT_TRUE(processesRun());
    store.setBool(monitorKeys::enableMonitor, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(processesRun());
}

// The tray's icons are drawn after the beats that change their readings, in the wakeup that delivered the beat:
// no clock of their own wakes the program between beats.
TEST(MenuBar, TrayIconsKeepNoTimerOfTheirOwn)
{
    installWidgetKinds();
    QTemporaryDir dir;
    MonitorSettingsStore store(dir.filePath("monitor"));
    HardwareModels hardware;
    ServiceManagerEnvironment env;
    env.timers = [](double, tolvane::SerialQueue&, double) -> std::shared_ptr<HeartbeatTimer> { return std::make_shared<StillTimer>(); };
    env.monitors = [](DaemonService) -> std::unique_ptr<MonitorServiceBase> { return std::make_unique<SilentMonitor>(); };
    ServiceManager loop(env);
    MonitorCoordinator coordinator(store, nullptr);
    for (const StatusBackend backend : {StatusBackend::tray, StatusBackend::strip}) {
        ShellStatusItem shellItem(backend);
        MenuBarMonitor monitor(backend, shellItem, loop, hardware, coordinator, store, nullptr);
        QCoreApplication::processEvents();
        ASSERT_TRUE(monitor.controller().model());
        for (const QTimer* timer : monitor.findChildren<QTimer*>())
            EXPECT_FALSE(timer->isActive()) << (backend == StatusBackend::tray ? "tray" : "strip") << " timer every " << timer->interval() << " ms";
    }
}

// The strip's menu button never holds the keyboard nor shows a focus frame, also where its strip is made active (the
// offscreen platform activates every window shown): neither the shell's own strip nor the monitor's that takes it.
TEST(MenuBar, TheStripsMenuButtonNeverHoldsTheKeyboard)
{
    installWidgetKinds();
    QTemporaryDir dir;
    MonitorSettingsStore store(dir.filePath("monitor"));
    HardwareModels hardware;
    ServiceManagerEnvironment env;
    env.timers = [](double, tolvane::SerialQueue&, double) -> std::shared_ptr<HeartbeatTimer> { return std::make_shared<StillTimer>(); };
    env.monitors = [](DaemonService) -> std::unique_ptr<MonitorServiceBase> { return std::make_unique<SilentMonitor>(); };
    ServiceManager loop(env);
    MonitorCoordinator coordinator(store, nullptr);
    ShellStatusItem shellItem(StatusBackend::strip);
    const auto holdsNoKeyboard = [&](const char* strip) {
        shellItem.strip()->activateWindow();
        // The keyboard is placed within a window as it becomes active: once it is, the button had its chance.
        ASSERT_TRUE(QTest::qWaitForWindowActive(shellItem.strip())) << strip;
        EXPECT_FALSE(shellItem.button()->hasFocus()) << strip;
    };
    holdsNoKeyboard("its own strip");
    const QWidget* own = shellItem.strip();
    MenuBarMonitor monitor(StatusBackend::strip, shellItem, loop, hardware, coordinator, store, nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(shellItem.strip(), own);
    ASSERT_EQ(shellItem.button()->window(), shellItem.strip()) << "the button went over to the monitor's strip";
    holdsNoKeyboard("the monitor's strip");
}

TEST(Settings, TheMonitorKeysLiveInTheMonitorsStore)
{
    QTemporaryDir dir;
    mavrel::MonitorSettingsStore monitorStore(dir.filePath("monitor"));
    shell::AppSettings store(std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat), &monitorStore);
    EXPECT_TRUE(store.value(SettingsKeys::enableMonitor())); // default
    int changes = 0;
    QObject::connect(store.notifier(QStringLiteral("enableMonitor")), &SettingsKeyNotifier::changed, [&] { ++changes; });

    store.setValue(SettingsKeys::enableMonitor(), false);
    EXPECT_FALSE(monitorStore.boolValue(monitorKeys::enableMonitor, true)); // what the menu-bar monitor follows
    ASSERT_TRUE(store.flush().ok());
    EXPECT_FALSE(QSettings(store.fileName(), QSettings::IniFormat).contains(QStringLiteral("enableMonitor")));
    // A write through the monitor's store (its page) reaches this store's readers and observers.
    monitorStore.setBool(monitorKeys::enableMonitor, true);
    EXPECT_TRUE(store.value(SettingsKeys::enableMonitor()));
    EXPECT_EQ(changes, 2);
    // Other keys stay in the application's own settings file.
    store.setValue(SettingsKeys::showSidebar(), false);
    ASSERT_TRUE(store.flush().ok());
    EXPECT_TRUE(QSettings(store.fileName(), QSettings::IniFormat).contains(QStringLiteral("showSidebar")));
    EXPECT_FALSE(monitorStore.read(QStringLiteral("showSidebar")));
}

TEST(MenuBar, TheDefaultPanelsGiveStatusItems)
{
    installWidgetKinds();
    auto model = std::make_shared<MonitorSettings>(panelDefaults::liveHardware(nullptr));
    const auto plan = planStatusItems(*model->panelStore(), {});
    EXPECT_FALSE(plan.add.empty());
}

TEST(SubPages, LookupsNameWhatIsMissing)
{
    auto drive = std::make_shared<Drive>(nullptr, QStringLiteral("sda"));
    auto volume = std::make_shared<APFSVolume>(nullptr, QStringLiteral("sda1"));
    const std::map<QString, std::shared_ptr<Disk>> disks{{"sda", drive}, {"sda1", volume}};
    auto gpu = std::make_shared<GPUDevice>();
    gpu->mtlDeviceID = 42;
    const std::vector<std::shared_ptr<const GPUDevice>> gpus{gpu};
    using K = SubRoute::Kind;
    const std::vector<std::pair<SubRoute, std::optional<QString>>> cases{
        {SubRoute::disk(K::diskHealth, "sda"), std::nullopt},
        {SubRoute::disk(K::diskHealth, "sda1"), QStringLiteral("Drive not found")}, // a volume is no drive
        {SubRoute::disk(K::diskHealth, "nvme9n1"), QStringLiteral("Drive not found")},
        {SubRoute::disk(K::diskEntities, "sda1"), std::nullopt},
        {SubRoute::disk(K::diskEntities, "nvme9n1"), QStringLiteral("Disk not found")},
        {SubRoute::gpu(K::gpuStatistics, 42), std::nullopt},
        {SubRoute::gpu(K::gpuEntities, 7), QStringLiteral("GPU not found")},
        {SubRoute::disk(K::diskBenchmark, "nvme9n1"), std::nullopt}, // handed on unchecked
        {SubRoute::plain(K::cleanResults), std::nullopt},
    };
    for (const auto& [route, expected] : cases)
        EXPECT_EQ(missingSubject(route, disks, gpus), expected) << route.diskIdentifier.toStdString() << " " << route.deviceId;
}

// The live readings of the top processes reach the default panels' own status items (shown with "Combined" off).
TEST(MenuBar, TheDefaultStatusItemsOfProcessesShowTheTopProcess)
{
    installWidgetKinds();
    HardwareModels hardware;
    MonitorServiceManager live(nullptr, MonitorDeviceSources::machine(hardware), [] { return 5.0; });
    const TaskInfo busy{"/usr/lib/gcc/cc1plus", "/usr/lib/gcc/cc1plus", "cc1plus"};
    live.update(DaemonService::processCPUUsage, tolvane::Json(ProcessCPUReport{{{0.98, busy}}, 5}));
    live.update(DaemonService::processEnergyUsage, tolvane::Json(ProcessEnergyReport{{{12.5, busy}}, 5}));
    int seen = 0;
    for (const auto& panel : panelDefaults::defaultPanels(panelDefaults::MachineHardware{}))
        for (const auto& w : panel->widgetStore()->statusWidgets()->items()) {
            if (w->kind() != WidgetKind::processUsage)
                continue;
            ++seen;
            std::vector<WidgetItem::Type> types;
            for (const auto& i : widgetItems(*w, live))
                types.push_back(i.type);
            EXPECT_EQ(types, (std::vector<WidgetItem::Type>{WidgetItem::Type::statusIcon, WidgetItem::Type::statusLabel}))
                << panelItemKind::rawValue(panel->kind()).toStdString();
        }
    EXPECT_EQ(seen, 2); // the processor panel's and, without a battery, the power panel's
}
