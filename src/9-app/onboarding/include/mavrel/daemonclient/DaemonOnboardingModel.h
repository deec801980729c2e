#pragma once
// The state behind the daemon onboarding sheet: which of its three screens shows, driven by the daemon's
// status (debounced), the user's "Enable Now", polling while approval is outstanding, and the delayed close.
// Main thread only.
#include "mavrel/daemonclient/DaemonManager.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace mavrel::daemonclient {

struct DaemonOnboardingPhase {
    // unavailable: no service manager answers or the daemon's units are not installed; nothing to enable here.
    enum class Kind { needsInstall, awaitingApproval, completed, unavailable };
    Kind kind = Kind::needsInstall;
    std::optional<QString> message; // needsInstall only: the last failed install's text

    static DaemonOnboardingPhase needsInstall(std::optional<QString> m = std::nullopt) { return {Kind::needsInstall, std::move(m)}; }
    static DaemonOnboardingPhase awaitingApproval() { return {Kind::awaitingApproval, std::nullopt}; }
    static DaemonOnboardingPhase completed() { return {Kind::completed, std::nullopt}; }
    static DaemonOnboardingPhase unavailable() { return {Kind::unavailable, std::nullopt}; }
    bool operator==(const DaemonOnboardingPhase&) const = default;
};

class DaemonOnboardingModel : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int debounceMs = 500;
        int pollMs = 1000;
        int dismissMs = 3000;
        int installCooldownMs = 500;
    };

    DaemonOnboardingModel(std::shared_ptr<DaemonManaging> manager, std::function<void()> onComplete, Timing timing, QObject* parent = nullptr);
    DaemonOnboardingModel(std::shared_ptr<DaemonManaging> manager, std::function<void()> onComplete, QObject* parent = nullptr)
        : DaemonOnboardingModel(std::move(manager), std::move(onComplete), Timing{}, parent)
    {
    }

    DaemonStatus status() const { return status_; }
    const DaemonOnboardingPhase& phase() const { return phase_; }
    bool isInstalling() const { return isInstalling_; }
    bool hasShownIntro() const { return hasShownIntro_; }
    bool isPolling() const { return polling_; }

    // The view appears and disappears.
    void appear();
    void disappear();
    // "Enable Now".
    void installDaemon();
    // The phase a status leads to, given whether the intro was shown; none: the phase stays.
    static std::optional<DaemonOnboardingPhase> phaseFor(DaemonStatus status, bool hasShownIntro);

Q_SIGNALS:
    void changed();

private:
    void receive(DaemonStatus status);
    void setStatus(DaemonStatus status);
    void updatePhase(DaemonStatus status);
    void setPhase(const DaemonOnboardingPhase& phase);
    void handlePhaseChange();
    void startPolling();
    void stopPolling();
    void pollOnce(quint64 generation);

    std::shared_ptr<DaemonManaging> manager_;
    std::function<void()> onComplete_;
    Timing timing_;
    DaemonStatus status_;
    DaemonOnboardingPhase phase_;
    bool isInstalling_ = false;
    bool hasShownIntro_ = false;
    bool polling_ = false;
    quint64 pollGeneration_ = 0;
    std::optional<DaemonStatus> pending_;
    QTimer debounce_;
    QTimer dismiss_;
    tolvane::Cancellable subscription_;
};

} // namespace mavrel::daemonclient
