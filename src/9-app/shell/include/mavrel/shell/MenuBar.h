#pragma once
// The menu-bar monitor as the shell runs it: the status-item backend chosen at start-up, the shell's own item (the
// way back to the window, and Quit, whatever else is shown), and the monitor controller once it may start.
#include "mavrel/monitor/data/WidgetStatistic.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <set>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QToolButton;
class QWidget;

namespace mavrel {
class HardwareModels;
class MonitorController;
class MonitorCoordinator;
class MonitorServiceManager;
class MonitorSettingsStore;
class MonitorSettings;
class ServiceManager;
class StatusBarHost;
class WidgetViewFactory;
} // namespace mavrel

namespace mavrel::daemonclient {
enum class DaemonStatus;
}

namespace mavrel::shell {

enum class StatusBackend { tray, strip };

// The tray (StatusNotifierItem) where a watcher runs on the session bus, the strip window everywhere else.
StatusBackend chooseStatusBackend(bool watcherPresent);
// Whether "org.kde.StatusNotifierWatcher" is registered on the session bus.
bool statusNotifierWatcherRunning();

// The statistics the measuring side keeps histories for: those of the enabled panels' widgets (panel and status),
// none while the monitor is switched off.
std::set<WidgetStatistic> trackedStatistics(const MonitorSettings& model, bool enabled);
// Those on screen: the status items' and, while a panel is open, the panels' too.
std::set<WidgetStatistic> shownStatistics(const MonitorSettings& model, bool enabled, bool panelOpen);

// Whether the menu-bar monitor may start at this daemon status: connected, or absent where nothing can connect
// (no systemd, not installed). Nothing the monitor shows needs the daemon on this system.
bool monitorMayStart(daemonclient::DaemonStatus status);

// The process's way back in: a tray icon, or a button at the start of the status strip. Its menu always offers
// the main window and Quit.
class ShellStatusItem : public QObject {
    Q_OBJECT
public:
    explicit ShellStatusItem(StatusBackend backend);
    ~ShellStatusItem() override;
    StatusBackend backend() const { return backend_; }
    QMenu* menu() const { return menu_; }
    // The strip window that holds the button (strip backend), own until the monitor's strip takes the button.
    QWidget* strip() const;
    QToolButton* button() const { return button_; }
    QString notice() const;
    void setNotice(const QString& text);
    // Moves the button into the monitor's strip window.
    void adoptInto(QWidget* monitorStrip);

Q_SIGNALS:
    void openRequested();

private:
    StatusBackend backend_;
    QMenu* menu_;
    QAction* notice_;
    QSystemTrayIcon* tray_ = nullptr;
    QToolButton* button_ = nullptr;
    QPointer<QWidget> ownStrip_;
    QPointer<QWidget> monitorStrip_;
};

// The status items of the enabled panels and their panel windows: the monitor controller over the chosen host,
// with the measuring side told which statistics the shown widgets need.
class MenuBarMonitor : public QObject {
    Q_OBJECT
public:
    // The live readings are made here, over `loop` and the devices of `hardware`, and registered with the loop
    // while the monitor lives; `views` draws the widgets.
    MenuBarMonitor(StatusBackend backend, ShellStatusItem& shellItem, ServiceManager& loop, HardwareModels& hardware,
                   MonitorCoordinator& coordinator, MonitorSettingsStore& store, std::shared_ptr<WidgetViewFactory> views);
    ~MenuBarMonitor() override;
    MonitorController& controller() const { return *controller_; }
    StatusBarHost& host() const { return *host_; }
    // The strip window (strip backend), else nothing.
    QWidget* strip() const;

private:
    // First member: outlives the host and the controller, which read it.
    std::unique_ptr<MonitorServiceManager> live_;
    std::unique_ptr<StatusBarHost> host_;
    std::unique_ptr<MonitorController> controller_;
    bool enabled_ = true;
};

} // namespace mavrel::shell
