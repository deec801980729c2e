/*
 * Turns daemon status reports into the onboarding phase the view draws. A report goes through
 * receive() and the debounce timer to setStatus(), then phaseFor() picks a phase and setPhase()
 * starts or stops what belongs to it: polling for approval, the delayed close for completion.
 * Polling only asks the manager to refresh; its result reaches the phase through the same
 * subscription, which exists between appear() and disappear().
 */
#include "mavrel/daemonclient/DaemonOnboardingModel.h"

#include "tolvane/Log.h"

#include <QPointer>

namespace mavrel::daemonclient {

// `manager` must not be null: its status is read here, through manager_ because the parameter has
// already been moved from. That relies on manager_ being declared before status_.
DaemonOnboardingModel::DaemonOnboardingModel(std::shared_ptr<DaemonManaging> manager, std::function<void()> onComplete, Timing timing, QObject* parent)
    : QObject(parent), manager_(std::move(manager)), onComplete_(std::move(onComplete)), timing_(timing), status_(manager_->status())
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(timing_.debounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] {
        if (pending_)
            setStatus(*pending_);
        pending_.reset();
    });
    // The close is not tied to the view being shown: once started it calls back unless a new entry into the
    // done screen restarts it.
    dismiss_.setSingleShot(true);
    dismiss_.setInterval(timing_.dismissMs);
    connect(&dismiss_, &QTimer::timeout, this, [this] {
        if (onComplete_)
            onComplete_();
    });
}

std::optional<DaemonOnboardingPhase> DaemonOnboardingModel::phaseFor(DaemonStatus status, bool hasShownIntro)
{
    if (status == DaemonStatus::connected)
        return DaemonOnboardingPhase::completed();
    // "Enable Now" cannot succeed where the daemon is not installed: say how to install it instead.
    if (status == DaemonStatus::notFound)
        return DaemonOnboardingPhase::unavailable();
    // Until "Enable Now" is pressed, even requiresApproval gives the install screen, so the
    // explanation comes before the approval request.
    if (!hasShownIntro)
        return DaemonOnboardingPhase::needsInstall();
    switch (status) {
    case DaemonStatus::notRegistered: return DaemonOnboardingPhase::needsInstall();
    case DaemonStatus::requiresApproval: return DaemonOnboardingPhase::awaitingApproval();
    default: return std::nullopt; // loading, insecure: the screen stays
    }
}

void DaemonOnboardingModel::appear()
{
    QPointer<DaemonOnboardingModel> self(this);
    subscription_ = manager_->statusPublisher().sink([self](DaemonStatus s) {
        if (self)
            self->receive(s);
    });
    updatePhase(status_);
    // After a hide and show the phase is usually unchanged, so setPhase() returns early and would
    // not restart the polling that disappear() stopped.
    if (phase_.kind == DaemonOnboardingPhase::Kind::awaitingApproval)
        startPolling();
}

void DaemonOnboardingModel::disappear()
{
    subscription_ = tolvane::Cancellable();
    debounce_.stop();
    pending_.reset();
    stopPolling();
}

void DaemonOnboardingModel::receive(DaemonStatus status)
{
    // Only the latest status survives, and each one restarts the wait: with 500 ms, reports at 0,
    // 300 and 600 ms yield one setStatus() at 1100 ms.
    pending_ = status;
    debounce_.start();
}

void DaemonOnboardingModel::setStatus(DaemonStatus status)
{
    if (status == status_)
        return;
    status_ = status;
    updatePhase(status);
    // Needed even when the phase stays, as for loading; when it does change, listeners hear twice.
    Q_EMIT changed();
}

void DaemonOnboardingModel::updatePhase(DaemonStatus status)
{
    if (auto next = phaseFor(status, hasShownIntro_))
        setPhase(*next);
}

void DaemonOnboardingModel::setPhase(const DaemonOnboardingPhase& phase)
{
    // The message counts in the comparison, so a second failure with a different text still
    // updates the screen.
    if (phase == phase_)
        return;
    phase_ = phase;
    handlePhaseChange();
    Q_EMIT changed();
}

void DaemonOnboardingModel::handlePhaseChange()
{
    if (phase_.kind == DaemonOnboardingPhase::Kind::awaitingApproval) {
        startPolling();
        return;
    }
    stopPolling();
    if (phase_.kind == DaemonOnboardingPhase::Kind::completed)
        dismiss_.start();
}

void DaemonOnboardingModel::startPolling()
{
    stopPolling();
    polling_ = true;
    const quint64 generation = ++pollGeneration_;
    QTimer::singleShot(timing_.pollMs, this, [this, generation] { pollOnce(generation); });
}

void DaemonOnboardingModel::stopPolling()
{
    polling_ = false;
    // Single shots already queued cannot be cancelled, so they are outdated instead: a poll
    // started as generation 2 finds 3 here and returns.
    ++pollGeneration_;
}

void DaemonOnboardingModel::pollOnce(quint64 generation)
{
    if (generation != pollGeneration_ || status_ != DaemonStatus::requiresApproval) {
        if (generation == pollGeneration_)
            polling_ = false;
        return;
    }
    QPointer<DaemonOnboardingModel> self(this);
    manager_->updateStatus([self, generation] {
        if (!self || generation != self->pollGeneration_)
            return;
        // Reads the manager directly, since status_ lags by the debounce. The next poll is queued
        // only after this answer, so requests within a generation never overlap.
        if (self->manager_->status() != DaemonStatus::requiresApproval) {
            self->stopPolling();
            return;
        }
        QTimer::singleShot(self->timing_.pollMs, self, [s = self.data(), generation] { s->pollOnce(generation); });
    });
}

void DaemonOnboardingModel::installDaemon()
{
    // Must precede setPhase() and any later status, or phaseFor() would keep returning the install
    // screen.
    hasShownIntro_ = true;
    isInstalling_ = true;
    Q_EMIT changed();
    if (status_ == DaemonStatus::requiresApproval) {
        // Nothing to install: straight to the approval screen, and the button is usable again if it comes back.
        isInstalling_ = false;
        setPhase(DaemonOnboardingPhase::awaitingApproval());
        return;
    }
    QPointer<DaemonOnboardingModel> self(this);
    manager_->reinstall()->onFinished([self](const std::optional<DaemonInstallError>& error) {
        if (!self)
            return;
        if (error) {
            logError(*error);
            self->setPhase(DaemonOnboardingPhase::needsInstall(error->localizedDescription()));
        }
        // The button stays disabled for the cooldown after success and failure alike. With `self`
        // as context, the timer is dropped if the model dies, which keeps the raw pointer valid.
        QTimer::singleShot(self->timing_.installCooldownMs, self, [s = self.data()] {
            s->isInstalling_ = false;
            Q_EMIT s->changed();
        });
    });
}

} // namespace mavrel::daemonclient
