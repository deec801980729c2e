// The application coordinator (window application or status items alone), the main coordinator with the daemon
// onboarding sheet, and the coordinator that asks for that sheet.
#include "mavrel/shell/FeaturePages.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/HardwareRoutes.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/MenuBar.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/OptimizerRoutes.h"
#include "mavrel/shell/SubPages.h"

#include "mavrel/graphics/GPUManager.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/system/Power.h"

#include "mavrel/clean/CleanScanner.h"
#include "mavrel/clean/MailAccounts.h"
#include "mavrel/cleanui/CleanResultsScreen.h"
#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/daemonclient/DaemonClient.h"
#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/daemonclient/DaemonOnboardingView.h"
#include <mavrel/strings/Localized.h>
#include "mavrel/kit/Product.h"
#include "mavrel/kit/Sheet.h"
#include "mavrel/monitor/panels/MonitorCoordinator.h"
#include "mavrel/monitor/panels/MonitorEditorDataProvider.h"
#include "mavrel/monitor/panels/MonitorSettings.h"
#include "mavrel/monitor/editor/EditorViews.h"
#include "mavrel/monitor/panels/MonitorPage.h"
#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/monitor/services/ProcessActivity.h"
#include "mavrel/monitor/services/ProcessMonitors.h"
#include "mavrel/monitor/services/ServiceManager.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "tolvane/Log.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include <mutex>
#include <thread>

namespace mavrel::shell {

using daemonclient::DaemonStatus;

namespace {
// Root-owned files the cleaner offers (rotated system logs) are removed by the daemon's "deleteFiles".
// The client arrives when the coordinator starts the daemon manager; removals run on worker threads.
class DaemonFileRemover : public clean::SystemFileRemover {
public:
    clean::SystemRemovalAnswers deleteFiles(const QStringList& paths, const std::atomic<bool>* stop) override
    {
        std::shared_ptr<daemonclient::DaemonClient> client;
        {
            std::lock_guard lock(mutex_);
            client = client_;
        }
        if (!client)
            return {{}, Localized::daemonErrorNotRunning()};
        auto answers = client->deleteFiles(paths, stop);
        return {std::move(answers.deleted), answers.error ? daemonclient::DaemonClient::describe(*answers.error) : QString()};
    }
    void setClient(std::shared_ptr<daemonclient::DaemonClient> client)
    {
        std::lock_guard lock(mutex_);
        client_ = std::move(client);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<daemonclient::DaemonClient> client_;
};

} // namespace

QString daemonNotice(DaemonStatus status)
{
    switch (status) {
    case DaemonStatus::connected: return {};
    case DaemonStatus::loading: return QStringLiteral("Checking the Mavrel daemon…");
    case DaemonStatus::requiresApproval: return QStringLiteral("The Mavrel daemon waits for approval: the menu-bar monitor, drive health and maintenance tools start once it runs.");
    // Without a daemon to wait for, the menu-bar monitor runs; only what needs root waits.
    case DaemonStatus::notFound: return QStringLiteral("The Mavrel daemon is not installed: drive health and the maintenance tools need it.");
    default: return QStringLiteral("The Mavrel daemon is not running: the menu-bar monitor, drive health and maintenance tools start once it runs.");
    }
}

// ----- Onboarding -----

OnboardingCoordinator::OnboardingCoordinator(std::shared_ptr<daemonclient::DaemonManaging> manager, tolvane::Scheduler& scheduler, QObject* parent)
    : QObject(parent), manager_(std::move(manager)), scheduler_(scheduler)
{
}

bool OnboardingCoordinator::needsOnboarding(DaemonStatus status)
{
    return status == DaemonStatus::notRegistered || status == DaemonStatus::insecure || status == DaemonStatus::requiresApproval
        || status == DaemonStatus::notFound;
}

void OnboardingCoordinator::start()
{
    // Watching begins half a second after the start.
    QPointer<OnboardingCoordinator> self(this);
    scheduler_.schedule(0.5, [self] {
        if (!self || !self->manager_)
            return;
        self->subscription_ = self->manager_->statusPublisher().sink([self](const DaemonStatus& s) {
            if (self)
                self->received(s);
        });
    });
}

void OnboardingCoordinator::received(DaemonStatus status)
{
    // Repeats are dropped; a new value waits 1.5 seconds for the status to settle.
    if (last_ == status)
        return;
    last_ = status;
    const quint64 generation = ++generation_;
    QPointer<OnboardingCoordinator> self(this);
    scheduler_.schedule(1.5, [self, generation, status] {
        if (!self || self->generation_ != generation)
            return;
        if (needsOnboarding(status)) {
            ++self->requests_;
            Q_EMIT self->onboardingRequested();
        }
    });
}

// ----- Main coordinator -----

MainCoordinator::MainCoordinator(Router& router, const PageRegistry& pages, AppSettings& store, std::function<void()> windowWillClose)
    : store_(store), window_(new MainWindow(router, pages, store))
{
    window_->setCloseHandler(std::move(windowWillClose));
    // Shown at once, whatever the launch.
    window_->show();
}

MainCoordinator::~MainCoordinator() = default;

void MainCoordinator::start(std::shared_ptr<daemonclient::DaemonManager> manager)
{
    daemon_ = manager;
    onboarding_ = std::make_unique<OnboardingCoordinator>(manager, tolvane::mainScheduler());
    connect(onboarding_.get(), &OnboardingCoordinator::onboardingRequested, this, &MainCoordinator::presentOnboarding);
    // The first launch walks through the steps first; the helper's own sheet follows once they are done.
    if (!stepOnboardingNeeded(store_)) {
        onboarding_->start();
        return;
    }
    QPointer<MainCoordinator> self(this);
    sheet_ = presentStepOnboarding(window_, store_, [self] {
        if (self)
            QMetaObject::invokeMethod(self, [self] {
                if (self && self->onboarding_)
                    self->onboarding_->start();
            }, Qt::QueuedConnection);
    });
}

void MainCoordinator::presentOnboarding()
{
    if (sheet_)
        return; // one sheet at a time
    auto manager = daemon_;
    if (!manager)
        return;
    // A sheet stands over the window: while only the status items run, it waits for the window to show.
    if (!window_->isVisible()) {
        if (!onboardingWaits_)
            window_->installEventFilter(this);
        onboardingWaits_ = true;
        return;
    }
    QDialog* sheet = daemonclient::makeDaemonOnboardingSheet(manager, window_);
    sheet_ = sheet;
    kit::keepSheetOnWindow(sheet, window_);
    sheet->open();
}

bool MainCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Show && onboardingWaits_) {
        onboardingWaits_ = false;
        window_->removeEventFilter(this);
        // Once the window is up, as for a sheet asked for while it shows.
        QMetaObject::invokeMethod(this, &MainCoordinator::presentOnboarding, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

// ----- Application coordinator -----

// The monitor page reads the monitor coordinator, made at the end of the start-up block; until then the page says
// that the monitor is starting, so opening it early never waits for a slow device.
QWidget* AppCoordinator::monitorPage()
{
    auto make = [this] {
        auto& coordinator = monitorCoordinator();
        return new MonitorView(coordinator, settings_.monitorStore(),
                               [&coordinator](QWidget* parent) { return makeWidgetEditor(coordinator, parent); });
    };
    return whenServicesReady(appRoute::title(AppRoute::monitor), QStringLiteral("Starting the monitor…"), make);
}

QWidget* AppCoordinator::whenServicesReady(const QString& title, const QString& waitingText, std::function<QWidget*()> make)
{
    if (areServicesReady())
        return make();
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* waiting = makeEmptyState(title, waitingText, holder);
    layout->addWidget(waiting);
    QObject::connect(this, &AppCoordinator::servicesBecameReady, holder, [layout, waiting, make] {
        delete waiting;
        layout->addWidget(make());
    });
    return holder;
}

AppCoordinator::AppCoordinator(AppSettings& settings, ThemeManager& theme) : settings_(settings), theme_(theme)
{
    // The machine's models, built by the start-up queue (the power model here, on the GUI thread).
    hardware_ = std::make_unique<HardwareModels>();
    settings_.monitorStore().setHardwareQuery([hardware = hardware_.get()] { return panelDefaults::liveHardware(hardware->sensors()); });
    router_ = std::make_unique<Router>([hardware = hardware_.get()] { return hardware->power().battery.value().has_value(); });
    // Recompute on every battery value, after the power model holds it.
    batteryRoutes_ = hardware_->power().battery.publisher().sink([router = router_.get()](const auto&) {
        QTimer::singleShot(0, router, [router] { router->updateRoutes(); });
    });
    pages_ = std::make_unique<PageRegistry>();
    pages_->registerPage(AppRoute::monitor, [this] { return monitorPage(); });
    updater_ = std::make_unique<kit::Updater>();
    widgetViews_ = makeWidgetKindViews();
    pages_->registerPage(AppRoute::settings, [this] { return new SettingsPage(settings_, theme_, *updater_); });
    systemRemover_ = std::make_unique<DaemonFileRemover>();
    const clean::CleanPaths cleanPaths = clean::CleanPaths::native();
    auto cleanScanner = std::make_shared<clean::CleanScanner>(
        cleanPaths, [] { return std::make_shared<filescan::TrackerMetadataQuery>(); }, [home = cleanPaths.home] { return clean::readMailAccounts(home); });
    cleaner_ = std::make_unique<cleanui::CleanerSession>(std::move(cleanScanner), systemRemover_.get());
    packages_ = std::make_unique<uninstallui::PackageKitBackend>();
    uninstaller_ = std::make_unique<uninstallui::UninstallerSession>(uninstall::UninstallPaths::native(), systemRemover_.get(), packages_.get());
    userServices_ = makeDBusSystemdUnitBackend();
    uninstaller_->setUserServices(userServices_.get());
    // The feature routes open on their intro; its action leads to the working page.
    registerFeatureIntroPages(*pages_, *router_, cleaner_.get(), uninstaller_.get());
    pages_->registerSubPage(SubRoute::Kind::cleanResults,
                            [this](const SubRoute&) -> QWidget* { return new cleanui::CleanResultsScreen(cleaner()); });
    pages_->registerSubPage(SubRoute::Kind::uninstallerResults,
                            [this](const SubRoute&) -> QWidget* { return new uninstallui::UninstallerPage(uninstaller()); });
    hardwareRoutes_ = std::make_unique<HardwareRoutes>(*this);
    hardwareRoutes_->registerPages(*pages_);
    optimizerFeatures_ = std::make_unique<OptimizerFeatures>([this] { return daemon_ ? daemon_->client() : nullptr; }, settings_,
                                                             *hardwareRoutes_, *hardware_);
    optimizerFeatures_->registerPages(*pages_);
    QPointer<AppCoordinator> self(this);
    main_ = std::make_unique<MainCoordinator>(*router_, *pages_, settings_, [self] {
        if (self)
            self->mainWindowWillClose();
    });
    // Chosen once: the tray where a watcher takes status items, the strip window where none does.
    statusItem_ = std::make_unique<ShellStatusItem>(chooseStatusBackend(statusNotifierWatcherRunning()));
    connect(statusItem_.get(), &ShellStatusItem::openRequested, this, [this] { activateFullApp(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            didBecomeActive();
    });
}

void AppCoordinator::start(bool wasLaunchedAtLogin)
{
    if (started_)
        return;
    auto manager = daemonclient::DaemonManager::setup();
    daemon_ = manager;
    static_cast<DaemonFileRemover*>(systemRemover_.get())->setClient(manager->client());
    main_->start(manager);
    if (!wasLaunchedAtLogin)
        activateFullApp();

    // The menu-bar monitor appears with the daemon's first connected status (or at once where there is no daemon
    // to wait for); the former versions' files go at the first connected status.
    connectedTask_ = manager->statusPublisher().sink([this](const DaemonStatus& status) {
        if (!daemonAllowsMonitor_ && monitorMayStart(status))
            QMetaObject::invokeMethod(this, [this] {
                daemonAllowsMonitor_ = true;
                startMonitorWhenReady();
            }, Qt::QueuedConnection);
        if (status != DaemonStatus::connected || connectedSeen_)
            return;
        connectedSeen_ = true;
        QMetaObject::invokeMethod(this, [this] {
            logDebug(QStringLiteral("Daemon connected — uninstalling legacy files (if needed)"));
            // A task of the coordinator: a quit gives up the call (the daemon may be waiting for a password).
            tasks_.start([client = daemon_->client()](const std::atomic<bool>& cancelled) {
                try {
                    if (client)
                        client->uninstallLegacyFiles(&cancelled);
                } catch (const std::exception& e) {
                    logDebug(QStringLiteral("uninstallLegacyFiles failed: ") + QString::fromUtf8(e.what()));
                }
            });
            connectedTask_.cancel();
        }, Qt::QueuedConnection);
    });
    noticeTask_ = manager->statusPublisher().sink([this](const DaemonStatus& status) {
        QMetaObject::invokeMethod(this, [this, status] { updateNotice(status); }, Qt::QueuedConnection);
    });
    logInfo(QStringLiteral("Starting the software updater"));
    updater_->start();
    started_ = true;
}

AppCoordinator::~AppCoordinator()
{
    // The content view's factories read this coordinator: none may outlive it (the window may).
    if (pages_)
        *pages_ = PageRegistry();
}

void AppCoordinator::startMonitorCoordinator()
{
    Q_ASSERT(tolvane::isMainThread());
    if (!monitorCoordinator_)
        monitorCoordinator_ = std::make_unique<MonitorCoordinator>(settings_.monitorStore(), MonitorEditorDataProvider::machine(*hardware_));
}

void AppCoordinator::startMeasuring()
{
    Q_ASSERT(tolvane::isMainThread());
    if (loop_)
        return;
    processes_ = std::make_shared<ProcessActivitySampler>(ProcessActivitySampler::Options{});
    loop_ = std::make_unique<ServiceManager>(ServiceManagerEnvironment::application(*hardware_, processActivityOf(processes_)));
    histories_ = std::make_unique<MavrelServiceManager>(*loop_);
}

void AppCoordinator::servicesReady()
{
    servicesReady_ = true;
    Q_EMIT servicesBecameReady();
    startMonitorWhenReady();
}

void AppCoordinator::startMonitorWhenReady()
{
    // The monitor's data reads the services of the start-up block; made before they exist, it would wait for them
    // on the GUI thread.
    if (monitor_ || !servicesReady_ || !daemonAllowsMonitor_)
        return;
    monitor_ = std::make_unique<MenuBarMonitor>(statusItem_->backend(), *statusItem_, *loop_, *hardware_, *monitorCoordinator_,
                                                settings_.monitorStore(), widgetViews_);
}

void AppCoordinator::updateNotice(DaemonStatus status)
{
    const QString text = daemonNotice(status);
    main_->window()->sidebar()->setNotice(text);
    statusItem_->setNotice(text);
}

void AppCoordinator::activateFullApp()
{
    logDebug(QStringLiteral("Activating full app experience"));
    MainWindow* w = main_->window();
    if (!w)
        return;
    isFullAppActive_ = true;
    // A Close or Quit chosen before and still waiting to run would put away the window shown now: this wins.
    closesOverruled_ = closesPending_;
    QMetaObject::invokeMethod(this, [w] {
        if (!w->isVisible())
            w->show();
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
    }, Qt::QueuedConnection);
}

namespace {
// Closes the windows that stand over `window` (its sheets and dialogs, and theirs), the innermost first, as a quit
// closes them: none stays up over a window that has gone.
void closeWindowsOver(QWidget* window)
{
    std::vector<std::pair<int, QPointer<QWidget>>> over;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        int depth = 0;
        for (QWidget* p = top->parentWidget(); p; p = p->parentWidget()) {
            ++depth;
            if (p == window) {
                over.emplace_back(depth, top);
                break;
            }
        }
    }
    std::stable_sort(over.begin(), over.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, w] : over)
        if (w)
            w->close();
}
} // namespace

void AppCoordinator::deactivateFullApp()
{
    logDebug(QStringLiteral("Deactivating full app experience"));
    MainWindow* w = main_->window();
    if (!w)
        return;
    isFullAppActive_ = false;
    if (w->isVisible() && !isClosing_) {
        isClosing_ = true;
        closeWindowsOver(w);
        w->close();
        isClosing_ = false;
    }
}

void AppCoordinator::closeOrQuitChosen()
{
    if (!isFullAppActive_)
        return;
    if (!settings_.value(SettingsKeys::enableMonitor()))
        beginQuit();
    else
        ++closesPending_;
}

void AppCoordinator::beginQuit()
{
    if (quitting_)
        return;
    quitting_ = true;
    Q_EMIT quitBegan();
}

void AppCoordinator::closeRequested()
{
    const bool chosenAsClose = closesPending_ > 0;
    const bool overruled = closesOverruled_ > 0;
    if (chosenAsClose)
        --closesPending_;
    if (overruled)
        --closesOverruled_;
    // Chosen as a quit, it stays one whatever changed since; chosen as putting the window away, so does that.
    if (!quitting_) {
        if (overruled || !isFullAppActive_)
            return;
        if (chosenAsClose || settings_.value(SettingsKeys::enableMonitor())) {
            deactivateFullApp();
            return;
        }
        beginQuit();
    }
    QCoreApplication::quit();
}

void AppCoordinator::quitRequested() { closeRequested(); }

void AppCoordinator::followLaterLaunches(SingleInstance& single)
{
    connect(&single, &SingleInstance::reopenRequested, this, [this] {
        MainWindow* w = main_->window();
        // A window that a chosen Close or Quit is about to put away is not one the user still sees.
        reopen(w->isVisible() && !w->isMinimized() && closesPending_ == closesOverruled_);
    });
    connect(this, &AppCoordinator::quitBegan, &single, &SingleInstance::stopHandOffs);
    if (quitting_)
        single.stopHandOffs();
}

void AppCoordinator::reopen(bool hasVisibleWindows)
{
    logInfo(QStringLiteral("Reopen with visible windows: ") + (hasVisibleWindows ? QStringLiteral("true") : QStringLiteral("false")));
    if (!hasVisibleWindows)
        activateFullApp();
}

void AppCoordinator::mainWindowWillClose()
{
    isClosing_ = true;
    deactivateFullApp();
    isClosing_ = false;
}

void AppCoordinator::didBecomeActive()
{
    if (daemon_)
        daemon_->updateStatus();
}

} // namespace mavrel::shell
