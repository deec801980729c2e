// The program's start-up: the menu and theme, the outside services, the process-wide services on the "Startup
// Procedure" queue, then the application coordinator.
#include "mavrel/shell/Application.h"
#include "mavrel/shell/FeaturePages.h"
#include "mavrel/shell/AppMenu.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Router.h"
#include "mavrel/shell/Startup.h"
#include "mavrel/shell/Theme.h"

#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/kit/Analytics.h"
#include "mavrel/kit/Product.h"
#include "mavrel/monitor/panels/MonitorCoordinator.h"
#include "mavrel/monitor/data/WidgetDataFormat.h"
#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "mavrel/report/SystemReportCollector.h"
#include "mavrel/screens/Visualization.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/support/FileUrl.h"
#include "mavrel/system/Power.h"
#include "tolvane/Bundle.h"
#include "tolvane/Log.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QMenuBar>
#include <QMessageBox>

namespace mavrel::shell {

void runStartup(StartupPlan plan, tolvane::SerialQueue& queue)
{
    const auto stopped = plan.stopped;
    const auto goOn = [stopped] { return !stopped || !stopped->load(); };
    for (auto& step : plan.first)
        if (step)
            step();
    queue.async([goOn, queued = std::move(plan.queued), last = std::move(plan.last), lastLine = std::move(plan.lastLine),
                 finished = std::move(plan.finished)]() mutable {
        for (auto& [create, line] : queued) {
            if (!goOn())
                return;
            if (create)
                create();
            logInfo(line);
        }
        tolvane::mainAsync([goOn, last = std::move(last), lastLine = std::move(lastLine), finished = std::move(finished)] {
            if (!goOn())
                return;
            if (last)
                last();
            logInfo(lastLine);
            if (finished)
                finished();
        });
    });
    logInfo(QStringLiteral("Finished service setup"));
}

void stopStartup(std::atomic<bool>& stopped, tolvane::SerialQueue& queue)
{
    stopped = true;
    // Everything queued before this runs first: the step in progress ends, the rest see the flag.
    queue.sync([] {});
}

AppMenu::Commands menuCommands(std::function<AppCoordinator*()> coordinator)
{
    AppMenu::Commands commands;
    commands.showSettings = [coordinator] {
        if (AppCoordinator* c = coordinator())
            c->router().navigate(AppRoute::settings);
    };
    commands.checkForUpdates = [coordinator] {
        if (AppCoordinator* c = coordinator())
            c->updater().checkForUpdates();
    };
    commands.quit = [coordinator] {
        if (AppCoordinator* c = coordinator())
            c->quitRequested();
    };
    commands.close = [coordinator] {
        if (AppCoordinator* c = coordinator())
            c->closeRequested();
    };
    commands.chosen = [coordinator] {
        if (AppCoordinator* c = coordinator())
            c->closeOrQuitChosen();
    };
    commands.reportEnvironment = [coordinator] {
        // The coordinator is made before the first event; without it the report reads nothing.
        AppCoordinator* c = coordinator();
        return c ? report::machineReportEnvironment(c->hardware()) : report::ReportEnvironment{};
    };
    return commands;
}

// ----- Launch -----

bool launch::wasLaunchedAtLogin(const QStringList& arguments)
{
    // The first argument is the program itself.
    return arguments.mid(1).contains(QLatin1String(loginItemFlag));
}

bool launch::runsFromDiskImage(const QString& executablePath, const QString& appImageVariable, const QString& root)
{
    if (!appImageVariable.isEmpty())
        return true;
    return fileurl::isOnDiskImage(executablePath, root);
}

QString launch::autostartEntry(const QString& executable)
{
    // The desktop entry format reads Exec in three layers, each undone before the next: the string escapes of every
    // value, then the field codes (%), then the quoting of an argument (\ " ` $ after a backslash, in double quotes).
    // Written in the reverse order, a folder named with any of these still starts the program.
    QString quoted = executable;
    for (const char* c : {"\\", "\"", "`", "$"})
        quoted.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    QString exec = QStringLiteral("\"%1\" %2").arg(quoted, QLatin1String(loginItemFlag));
    exec.replace(u'%', QStringLiteral("%%"));
    exec.replace(u'\\', QStringLiteral("\\\\"));
    exec.replace(u'\n', QStringLiteral("\\n"));
    exec.replace(u'\t', QStringLiteral("\\t"));
    exec.replace(u'\r', QStringLiteral("\\r"));
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Mavrel\nExec=%1\nIcon=mavrel\nTerminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

// ----- Start-up -----

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    // The start-up queue builds the coordinator's models: it stops and is waited for before they go.
    stopStartup(*startupStopped_, updateQueue_);
    // The widget texts' unit reader reads the preferences, which go with this object.
    widgetDataFormat::setTemperatureUnitReader({});
    coordinator_.reset();
}

void AppDelegate::savePending()
{
    if (settings_)
        settings_->flush();
}

void AppDelegate::willFinishLaunching()
{
    menu_.reset(AppMenu::makeMainMenu(menuCommands([this] { return coordinator_.get(); })));
    settings_ = AppSettings::forUser();
    // At logout the session manager asks for the data first: what is pending is saved then, as at quit.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [this](QSessionManager&) { savePending(); });
    // On the GUI thread, which its palette and portal signals belong to.
    appearance_ = std::make_unique<AppearanceManager>();
    // The desktop's contrast reaches every view, the panels' materials among them.
    appearance_->applyToViews();
    // The program itself answers the renderer probe, in a child that carries the GL driver away when it ends.
    appearance_->setRendererProbeCommand(QCoreApplication::applicationFilePath(), {QLatin1String(AppearanceManager::rendererProbeArgument)});
    theme_ = std::make_unique<ThemeManager>(*settings_, *appearance_);
    logInfo(QStringLiteral("Appearance Manager initialized"));
    // Widget texts follow the unit chosen in the preferences, which only this store writes.
    widgetDataFormat::setTemperatureUnitReader([settings = settings_.get()] { return settings->value(SettingsKeys::temperatureUnitFormat()); });
}

bool AppDelegate::didFinishLaunching(const QStringList& arguments)
{
    const bool wasLaunchedAtLogin = launch::wasLaunchedAtLogin(arguments);
    kit::Diagnostics::configure(kit::Diagnostics::buildDsn(), false);
    kit::Analytics::configure(kit::Analytics::buildConfiguration());
    const auto build = tolvane::Bundle::main().info().build;
    logInfo(QStringLiteral("Mavrel ") + build.value_or(QStringLiteral("?")) + QStringLiteral(" launched."));

    if (launch::runsFromDiskImage(QCoreApplication::applicationFilePath(), qEnvironmentVariable("APPIMAGE"))) {
        std::unique_ptr<QMessageBox> box(makeMoveToApplicationsAlert());
        box->exec();
        return false;
    }
    startServices();
    coordinator_->start(wasLaunchedAtLogin);
    kit::Analytics::track(kit::AnalyticsEvent::appLaunched);
    return true;
}

void AppDelegate::startServices()
{
    StartupPlan plan;
    plan.first = {
        // The machine's models belong to the coordinator; the power model starts here on the GUI thread, the
        // queue below builds the others off it. Making the loop subscribes to it half a second later.
        [this] {
            coordinator_ = std::make_unique<AppCoordinator>(*settings_, *theme_);
            // The window takes the menu (and deletes it with itself).
            if (menu_)
                coordinator_->main().window()->setMenuBar(menu_.release());
            // The backdrops of the window and its sheets ask the appearance what GL draws before they make any.
            screens::setBackdropRenderer(coordinator_->main().window(), appearance_.get());
            coordinator_->hardware().power().start();
            coordinator_->startMeasuring();
        },
        // Before the monitor model is read (its widgets decode through the kinds' codecs) and before any panel view.
        [] { installWidgetKinds(); },
    };
    plan.queued = {
        {[this] { coordinator_->hardware().systemInfo(); }, QStringLiteral("System Info initialized")},
        {[this] { coordinator_->hardware().storage(); }, QStringLiteral("Storage Manager initialized")},
        {[this] { coordinator_->hardware().sensors(); }, QStringLiteral("Sensor Manager initialized")},
        {[this] { coordinator_->hardware().gpus(); }, QStringLiteral("GPU Manager initialized")},
        {[this] { coordinator_->hardware().displays(); }, QStringLiteral("Display Manager initialized")},
        {[this] { coordinator_->hardware().network(); }, QStringLiteral("Network Manager initialized")},
    };
    // The coordinator's sample data reads icons, which only the GUI thread may; it comes last, after the services
    // it reads exist, so the GUI thread never waits for a slow device here.
    plan.last = [this] { coordinator_->startMonitorCoordinator(); };
    plan.lastLine = QStringLiteral("Monitor Coordinator initialized");
    plan.finished = [this] { coordinator_->servicesReady(); };
    plan.stopped = startupStopped_;
    runStartup(std::move(plan), updateQueue_);
}

} // namespace mavrel::shell
