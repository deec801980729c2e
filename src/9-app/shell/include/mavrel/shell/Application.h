#pragma once
// Start-up, the switch between the window application and the status items alone, and one running instance.
#include "tolvane/Dispatch.h"
#include "tolvane/Reactive.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <sys/types.h>

class QAction;
class QSocketNotifier;
class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class QWidget;

namespace mavrel {
class HardwareModels;
class MavrelServiceManager;
class MonitorCoordinator;
class ProcessActivitySampler;
class ServiceManager;
class WidgetViewFactory;
} // namespace mavrel

namespace mavrel::daemonclient {
class DaemonManager;
class DaemonManaging;
enum class DaemonStatus;
} // namespace mavrel::daemonclient

namespace mavrel::kit {
class Updater;
}

namespace mavrel::clean {
class SystemFileRemover;
}
namespace mavrel::cleanui {
class CleanerSession;
}
namespace mavrel::uninstallui {
class UninstallerSession;
class PackageKitBackend;
}

namespace mavrel {
class AppearanceManager;
class SystemdUnitBackend;
}

namespace mavrel::shell {

class AppSettings;
class HardwareRoutes;
class MainWindow;
class PageRegistry;
class ThemeManager;
class OptimizerFeatures;
class MenuBarMonitor;
class Router;
class ShellStatusItem;
class SingleInstance;

namespace launch {
inline constexpr const char* loginItemFlag = "--launched-at-login";
bool wasLaunchedAtLogin(const QStringList& arguments);
// Whether the program runs from an image it cannot stay on: a loop, squashfs or ISO 9660 mount, or an AppImage.
// `root` prefixes /proc and /sys for tests.
bool runsFromDiskImage(const QString& executablePath, const QString& appImageVariable, const QString& root = QString());
// The XDG autostart entry that starts the program at login with the flag.
QString autostartEntry(const QString& executable);
} // namespace launch

// The daemon's status in words, for the places that tell the user what is off without it.
QString daemonNotice(daemonclient::DaemonStatus status);

// Queues the daemon onboarding sheet whenever the daemon is not usable.
class OnboardingCoordinator : public QObject {
    Q_OBJECT
public:
    OnboardingCoordinator(std::shared_ptr<daemonclient::DaemonManaging> manager, tolvane::Scheduler& scheduler, QObject* parent = nullptr);
    void start();
    static bool needsOnboarding(daemonclient::DaemonStatus status);
    int requests() const { return requests_; }

Q_SIGNALS:
    void onboardingRequested();

private:
    void received(daemonclient::DaemonStatus status);

    std::shared_ptr<daemonclient::DaemonManaging> manager_;
    tolvane::Scheduler& scheduler_;
    tolvane::Cancellable subscription_;
    std::optional<daemonclient::DaemonStatus> last_;
    quint64 generation_ = 0;
    int requests_ = 0;
};

class MainCoordinator : public QObject {
    Q_OBJECT
public:
    // The window keeps its frame in `store` and shows the pages of `pages`; `windowWillClose` runs when the user
    // closes it.
    MainCoordinator(Router& router, const PageRegistry& pages, AppSettings& store, std::function<void()> windowWillClose);
    ~MainCoordinator() override;
    MainWindow* window() const { return window_; }
    // `manager` looks after the daemon; the onboarding sheets follow its status.
    void start(std::shared_ptr<daemonclient::DaemonManager> manager);
    QDialog* onboardingSheet() const { return sheet_; }
    // The service's sheet was asked for while the window was hidden: it comes up over the window once it shows.
    bool onboardingWaitsForTheWindow() const { return onboardingWaits_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void presentOnboarding();

    AppSettings& store_;
    MainWindow* window_;
    std::shared_ptr<daemonclient::DaemonManager> daemon_;
    std::unique_ptr<OnboardingCoordinator> onboarding_;
    QPointer<QDialog> sheet_;
    bool onboardingWaits_ = false;
};

// The application's parts for its lifetime, made once by the start-up (AppDelegate) over the preferences and the
// theme it made, and handed to the window, the pages and the menu-bar monitor.
class AppCoordinator : public QObject {
    Q_OBJECT
public:
    AppCoordinator(AppSettings& settings, ThemeManager& theme);
    ~AppCoordinator() override;

    MainCoordinator& main() { return *main_; }
    AppSettings& settings() { return settings_; }
    // The application's one router: the sidebar's routes, the pages' paths and the sheets.
    Router& router() { return *router_; }
    bool isFullAppActive() const { return isFullAppActive_; }
    bool isClosing() const { return isClosing_; }
    ShellStatusItem* statusItem() const { return statusItem_.get(); }

    void start(bool wasLaunchedAtLogin);
    void activateFullApp();
    void deactivateFullApp();
    // The menu's Close and Quit, and their keys. Either ends the program when the window application runs without
    // the menu-bar monitor, and goes back to the status items when the monitor runs. They run a moment after the
    // choice (once the menu has closed); closeOrQuitChosen(), run at the choice, decides then whether the program
    // ends, and one that ends begins its quit there.
    void closeOrQuitChosen();
    void closeRequested();
    void quitRequested();
    // True from the moment a quit began (quitBegan()).
    bool isQuitting() const { return quitting_; }
    // Later launches reopen the window; from the moment a quit begins they are no longer handed over but wait for
    // this instance to go.
    void followLaterLaunches(SingleInstance& single);
    void reopen(bool hasVisibleWindows);
    void mainWindowWillClose();
    void didBecomeActive();
    // The start-up block has created the services; the menu-bar monitor may start once the daemon allows.
    void servicesReady();
    bool areServicesReady() const { return servicesReady_; }
    // The page `make` builds, or a holder titled `title` saying `waiting` until the start-up block is done, so a
    // page opened early never blocks on a slow device.
    QWidget* whenServicesReady(const QString& title, const QString& waiting, std::function<QWidget*()> make);
    MenuBarMonitor* menuBarMonitor() const { return monitor_.get(); }
    // The cleaner for the application's lifetime (its scanner and last results).
    cleanui::CleanerSession& cleaner() { return *cleaner_; }
    // The uninstaller for the application's lifetime.
    uninstallui::UninstallerSession& uninstaller() { return *uninstaller_; }
    // The optimizer's, TRIM's and the disk benchmark's models for the application's lifetime.
    OptimizerFeatures& optimizerFeatures() { return *optimizerFeatures_; }
    // The program's updater, started with the coordinator.
    kit::Updater& updater() { return *updater_; }
    // The machine's hardware models, made with the coordinator and built by the start-up queue.
    HardwareModels& hardware() { return *hardware_; }
    // Makes the measuring loop over this machine and the report histories, once, on the main thread; the
    // histories subscribe half a second later. The pages and the menu-bar monitor are handed these.
    void startMeasuring();
    ServiceManager& measuringLoop() { return *loop_; }
    MavrelServiceManager& histories() { return *histories_; }
    // Makes the monitor's coordinator over the monitor's store of the settings, once, on the main thread, after
    // the services its sample data reads exist. The Monitor page and the menu-bar monitor are handed it.
    void startMonitorCoordinator();
    MonitorCoordinator& monitorCoordinator() { return *monitorCoordinator_; }

Q_SIGNALS:
    void servicesBecameReady();
    void quitBegan();

private:
    void beginQuit();
    void updateNotice(daemonclient::DaemonStatus status);
    QWidget* monitorPage();
    void startMonitorWhenReady();

    AppSettings& settings_;
    ThemeManager& theme_;
    // First members: the pages and the menu-bar monitor read them until they go.
    std::unique_ptr<HardwareModels> hardware_;
    // The pages behind the window's routes, given by the parts below.
    std::unique_ptr<PageRegistry> pages_;
    std::shared_ptr<ProcessActivitySampler> processes_;
    std::unique_ptr<ServiceManager> loop_;
    std::unique_ptr<MavrelServiceManager> histories_;
    std::unique_ptr<MonitorCoordinator> monitorCoordinator_;
    std::shared_ptr<daemonclient::DaemonManager> daemon_;
    std::unique_ptr<Router> router_;
    tolvane::Cancellable batteryRoutes_;
    std::unique_ptr<MainCoordinator> main_;
    std::unique_ptr<ShellStatusItem> statusItem_;
    std::unique_ptr<MenuBarMonitor> monitor_;
    std::unique_ptr<clean::SystemFileRemover> systemRemover_;
    std::unique_ptr<cleanui::CleanerSession> cleaner_;
    std::unique_ptr<uninstallui::PackageKitBackend> packages_;
    std::unique_ptr<SystemdUnitBackend> userServices_;
    std::unique_ptr<uninstallui::UninstallerSession> uninstaller_;
    std::unique_ptr<HardwareRoutes> hardwareRoutes_;
    std::unique_ptr<OptimizerFeatures> optimizerFeatures_;
    std::unique_ptr<kit::Updater> updater_;
    // Draws the widgets of the menu-bar monitor's panels and status items.
    std::shared_ptr<WidgetViewFactory> widgetViews_;
    bool servicesReady_ = false;
    bool daemonAllowsMonitor_ = false;
    bool isFullAppActive_ = false;
    bool isClosing_ = false;
    bool quitting_ = false;
    // Close or Quit commands chosen with the monitor on that have not run yet, and how many of them a later
    // opening of the window has overruled.
    int closesPending_ = 0;
    int closesOverruled_ = 0;
    bool started_ = false;
    bool connectedSeen_ = false;
    tolvane::Cancellable connectedTask_;
    tolvane::Cancellable noticeTask_;
    // Last: the calls it runs off the GUI thread are joined before anything else of the coordinator goes.
    tolvane::TaskGroup tasks_;
};

// One process of the account is the instance, and every later start hands itself to it, which reopens its window.
// Which one is the instance is the kernel's to decide: a lock on a file beside the socket, taken without waiting
// and held for the instance's whole life; the socket only carries the request.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // What one request to the socket's instance came to.
    enum class Answer {
        taken, // it answered "ok": it reopens its window
        gone, // nobody listens there, or the instance ended without answering
        unanswered, // it did not answer within the bound (stopped, frozen, or ending slower than that)
        refused, // another account's socket, or another answer than "ok"
    };
    // What a start is to do.
    enum class Start {
        instance, // this process holds the lock and listens: it runs
        handedOff, // the instance took the start over: this process ends
        unanswered, // the instance did not answer within the bound: this process ends with a failure
        refused, // what holds the place did not take the start: this process ends with a failure
        cannotListen, // no lock or socket could be made here: this process runs alone, said so
    };

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;
    // Empty when the account has no runtime folder of its own.
    static QString defaultSocketPath();
    // The lock file beside `socketPath`.
    static QString lockPathFor(const QString& socketPath);
    // Takes the instance's place, or hands this start to the process that holds it, within `bound`. A start whose
    // instance is ending waits for it to end, then takes the place or, where another start took it first, hands
    // itself to that one. Blocking system calls only: a test may call it from another thread.
    Start claim(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // One request to whatever listens at the socket, waiting for the answer at most `bound`.
    Answer handOff(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Takes the requests of later starts, once claim() made this the instance; false otherwise.
    bool listen();
    bool isInstance() const { return listener_ >= 0; }
    // From now on a later launch's request is taken and never answered, so that launch waits for this instance to
    // go and then starts itself: once a quit has begun, and at the end of the event loop however it ends.
    void stopHandOffs();
    bool takesHandOffs() const { return !ending_; }
    // The sentence a start that ends by `outcome` says on the terminal and in the log; empty for a plain start.
    QString sentenceFor(Start outcome) const;
    // Says it in the log and on the terminal.
    void tell(Start outcome) const;

Q_SIGNALS:
    void reopenRequested();
    // A later launch's request came after stopHandOffs(): it waits for this instance to go.
    void handOffHeld();

private:
    bool takeLock();
    bool bindSocket();

    QString path_;
    int lock_ = -1;
    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::pair<dev_t, ino_t> socketFile_{}; // the socket claim() made: its device and inode
    bool ending_ = false;
    bool heldAndClosed_ = false; // the last request's connection was taken and closed without an answer
    QString failure_; // why the place could not be taken
};

// The program's own start-up and the owner of what it makes: the preferences, the appearance and the theme, the
// menu, then the outside services, the process-wide services on the "Startup Procedure" queue and the
// application coordinator.
class AppDelegate {
public:
    AppDelegate();
    ~AppDelegate();
    void willFinishLaunching();
    // False when the launch must end here (the program runs from a disk image).
    bool didFinishLaunching(const QStringList& arguments);
    void startServices();
    tolvane::SerialQueue& updateQueue() { return updateQueue_; }
    // Made by startServices(); null before.
    AppCoordinator* coordinator() const { return coordinator_.get(); }
    // Saves the settings still waiting for their save (they are saved as they go too).
    void savePending();

private:
    // The main menu, until the main window takes it.
    std::unique_ptr<QMenuBar> menu_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<AppearanceManager> appearance_;
    std::unique_ptr<ThemeManager> theme_;
    std::unique_ptr<AppCoordinator> coordinator_;
    // Set at quit: the start-up steps still to come do not run.
    std::shared_ptr<std::atomic<bool>> startupStopped_ = std::make_shared<std::atomic<bool>>(false);
    tolvane::SerialQueue updateQueue_{"Startup Procedure"};
};

} // namespace mavrel::shell
