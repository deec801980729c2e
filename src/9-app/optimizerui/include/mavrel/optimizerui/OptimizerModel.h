#pragma once
// The optimizer page's model: the login items and the launch jobs as three sections of cards with switches,
// re-read every 5 seconds while the page shows, and the switches, which report what happened.
#include "mavrel/optimizer/LaunchItems.h"
#include "mavrel/optimizer/LoginItems.h"
#include "mavrel/optimizerui/Background.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mavrel::optimizerui {

struct SwitchOutcome {
    bool ok = false;
    QString message; // the system's reason when !ok
};

// What the optimizer reads and switches. Every call may block (files, D-Bus, the daemon) and runs off the GUI
// thread, one at a time per object.
class OptimizerServices {
public:
    virtual ~OptimizerServices() = default;
    virtual std::vector<LoginAppItem> loadLoginItems() = 0;
    virtual std::vector<LaunchItem> loadLaunchItems() = 0;
    virtual SwitchOutcome setLoginItem(const LoginAppItem& item, bool enabled) = 0;
    virtual SwitchOutcome setLaunchItem(const LaunchItem& item, bool enabled) = 0;
};

// The machine's own: autostart entries, the three unit folders; the user's units switched on the session bus,
// system units handed to `switchSystemUnit` (the daemon), which throws with the reason when it fails.
class SystemOptimizerServices : public OptimizerServices {
public:
    using SystemUnitSwitch = std::function<void(const QString& unitPath, bool enabled)>;
    SystemOptimizerServices(LoginItemsManager loginItems, LaunchAgentsManager launchAgents, std::unique_ptr<SystemdUnitBackend> userUnits,
                            SystemUnitSwitch switchSystemUnit);
    static std::unique_ptr<SystemOptimizerServices> forCurrentUser(SystemUnitSwitch switchSystemUnit);

    std::vector<LoginAppItem> loadLoginItems() override;
    std::vector<LaunchItem> loadLaunchItems() override;
    SwitchOutcome setLoginItem(const LoginAppItem& item, bool enabled) override;
    SwitchOutcome setLaunchItem(const LaunchItem& item, bool enabled) override;

private:
    std::mutex mutex_;
    LoginItemsManager loginItems_;
    LaunchAgentsManager launchAgents_;
    std::unique_ptr<SystemdUnitBackend> userUnits_;
    SystemUnitSwitch switchSystemUnit_;
};

// The installed applications of the desktop-entry folders as parents a launch job's program may belong to (the
// entry's program only where it is the application's own).
std::vector<LaunchItem::ParentApplication> optimizerParentApplications(const QStringList& applicationFolders);

// One card of the page.
struct OptimizerCard {
    enum class Kind { loginItem, launchItem };
    Kind kind = Kind::loginItem;
    QString identifier; // stable across reloads; carries the switch position so a changed card is set up again
    QString title;
    QString tooltip;    // the file it comes from
    std::optional<QString> subtitle;
    QString iconName;
    bool isOn = false;
    bool operator==(const OptimizerCard&) const = default;
};

struct OptimizerSection {
    QString identifier; // "login items", "launch agents", "launch daemons"
    QString title;
    std::vector<OptimizerCard> cards;
    bool operator==(const OptimizerSection&) const = default;
};

// Text order of the sections: code points after canonical normalisation, no case folding, no locale.
bool optimizerTextLess(const QString& a, const QString& b);

// The non-empty sections, in the order login items, launch agents (the user's and the system's mixed, by label),
// launch daemons. A launch job's switch is on when the job is not disabled.
std::vector<OptimizerSection> optimizerSections(const std::vector<LoginAppItem>& loginItems, const std::vector<LaunchItem>& launchItems);

// The confirmation after a switch: the name (a very long one shortened) and " was toggled".
QString optimizerToggledMessage(const QString& name);

class OptimizerController : public QObject {
    Q_OBJECT
public:
    static constexpr int reloadIntervalMs = 5000;

    explicit OptimizerController(std::shared_ptr<OptimizerServices> services, BackgroundRunner runner = poolRunner(), QObject* parent = nullptr);

    // Showing reloads at once and every 5 s; hiding stops the timer.
    void setVisible(bool visible);
    bool isVisible() const { return timer_->isActive(); }
    void reload();

    bool hasLoaded() const { return loaded_; }
    const std::vector<LoginAppItem>& loginItems() const { return loginItems_; }
    const std::vector<LaunchItem>& launchItems() const { return launchItems_; }
    std::vector<OptimizerSection> sections() const { return optimizerSections(loginItems_, launchItems_); }

    // Switches the card of that identifier; false when no such card is listed or a switch is under way.
    bool setCard(const QString& identifier, bool on);
    bool isSwitching() const { return switching_; }

Q_SIGNALS:
    void itemsChanged();
    void switched(const QString& message);
    void switchFailed(const QString& title, const QString& message);

private:
    void switchDone(const QString& name, const SwitchOutcome& outcome);

    std::shared_ptr<OptimizerServices> services_;
    BackgroundRunner runner_;
    QTimer* timer_;
    std::vector<LoginAppItem> loginItems_;
    std::vector<LaunchItem> launchItems_;
    quint64 loadGeneration_ = 0;
    bool loaded_ = false;
    bool switching_ = false;
};

} // namespace mavrel::optimizerui
