/*
 * Turns a Trim state into what the switch and its text show, and carries changes of that state to
 * the service. A flip shows the change as under way at once, waits out a debounce, then sends the
 * last position; an accepted request is followed by a status reading, and a mismatch becomes a
 * failure. Service calls run in work handed to the runner and their outcomes come back through
 * deliverTo. Readings and requests share sending_ and the debounce timer, so a reading yields to a
 * change under way.
 */
#include "mavrel/optimizerui/TrimModel.h"

#include <mavrel/strings/Localized.h>
#include <tolvane/Log.h>

namespace mavrel::optimizerui {

namespace {
const QString trimWithoutDaemonMessage = QStringLiteral("Trim is switched by the Mavrel background service, which is not "
                                                        "installed or not running.\nSee \"The daemon\" in the README to install it.");
} // namespace

TrimPresentation trimPresentation(TrimState state, const QString& error, bool daemonUnavailable)
{
    using S = TrimState;
    TrimPresentation p;
    p.isOn = state == S::didEnable || state == S::isEnabled || state == S::isEnabling;
    p.isLoading = state == S::isEnabling || state == S::isDisabling || state == S::notInitialized;
    // notInitialized leaves the switch enabled, so it stays usable after an ordinary read error;
    // only the missing daemon takes it away below.
    p.switchEnabled = state != S::isEnabling && state != S::isDisabling;
    switch (state) {
    case S::notInitialized: p.statusMessage = Localized::generalLoading(); break;
    case S::isEnabling: p.statusMessage = Localized::trimIsEnablingStatus(); break;
    case S::isDisabling: p.statusMessage = Localized::trimIsDisablingStatus(); break;
    case S::didEnable: p.statusMessage = Localized::trimDidEnableStatus() + QLatin1Char('\n') + Localized::trimRebootPrompt(); break;
    case S::didDisable: p.statusMessage = Localized::trimDidDisableStatus() + QLatin1Char('\n') + Localized::trimRebootPrompt(); break;
    case S::isEnabled: p.statusMessage = Localized::trimEnabledStatus(); break;
    case S::isDisabled: p.statusMessage = Localized::trimDisabledStatus(); break;
    }
    // An error counts only while no state is known: notInitialized with error "x" and a reachable
    // daemon ends the loading and shows the general error line, then "x".
    if (state == S::notInitialized && daemonUnavailable) {
        // A switch that can reach nothing is not offered; the text says what is missing instead of the socket's error.
        p.isLoading = false;
        p.switchEnabled = false;
        p.statusMessage = trimWithoutDaemonMessage;
    } else if (state == S::notInitialized && !error.isEmpty()) {
        p.isLoading = false;
        p.statusMessage = Localized::generalErrorOccurred() + QLatin1Char('\n') + error;
    }
    return p;
}

TrimController::TrimController(std::shared_ptr<TrimService> service, BackgroundRunner runner, TrimTimings timings, QObject* parent)
    : QObject(parent), service_(std::move(service)), runner_(std::move(runner)), timings_(timings), debounce_(new QTimer(this))
{
    debounce_->setSingleShot(true);
    debounce_->setInterval(timings_.debounceMs);
    // pendingOn_ is read when the timer fires, not when it starts, so the latest flip decides what
    // is sent.
    connect(debounce_, &QTimer::timeout, this, [this] { send(pendingOn_); });
}

void TrimController::setState(TrimState state, const QString& error, bool daemonUnavailable)
{
    // All three values are compared, so a second failure with another text is still announced
    // while a repeated reading emits nothing.
    if (state == state_ && error == statusError_ && daemonUnavailable == daemonUnavailable_)
        return;
    state_ = state;
    statusError_ = error;
    daemonUnavailable_ = daemonUnavailable;
    Q_EMIT stateChanged(state);
}

void TrimController::pageOpened()
{
    QPointer<TrimController> self(this);
    QTimer::singleShot(timings_.firstReadMs, this, [self] {
        if (self)
            self->readStatus(true);
    });
}

void TrimController::flip(bool on)
{
    if (sending_)
        return;
    // Also covers the settle delay after a success: sending_ is false again by then, but the state
    // still shows the change and the timer is idle, so the flip is refused.
    if (state_ == TrimState::isEnabling || state_ == TrimState::isDisabling) {
        // Within the second the last position wins; once sent, the switch waits for the answer.
        if (!debounce_->isActive())
            return;
    }
    logInfo(QStringLiteral("Toggled Trim switch to ") + (on ? Localized::generalYes() : Localized::generalNo()));
    setState(on ? TrimState::isEnabling : TrimState::isDisabling);
    pendingOn_ = on;
    // Starting a running timer restarts it: on, off, on in quick succession gives one request for
    // on, timed from the last flip.
    debounce_->start();
}

void TrimController::send(bool on)
{
    logInfo(QStringLiteral("Performing Trim action ") + (on ? Localized::generalYes() : Localized::generalNo()));
    ++requests_;
    // Set before the work is handed over, so the delivery that clears it cannot come first,
    // however soon the runner runs it.
    sending_ = true;
    // The work shares ownership of the service but only watches the controller, which may be
    // destroyed before the answer comes.
    auto service = service_;
    QPointer<TrimController> self(this);
    runner_([self, service, on] {
        bool done = false;
        QString message;
        try {
            done = service->toggleTrim(on);
            // Success is what the status says afterwards, not the daemon's word alone.
            if (!done)
                message = Localized::trimErrorRefused();
            else if (service->getTrimStatus() != on) {
                // With on true, an accepted toggle followed by a status of false ends here as a
                // failure.
                done = false;
                message = on ? Localized::trimErrorNotSwitched() : Localized::trimErrorNotSwitchedOff();
            }
        } catch (const TrimDaemonUnavailable& e) {
            logError(e);
            message = trimWithoutDaemonMessage;
        } catch (const std::exception& e) {
            logError(e);
            message = QString::fromUtf8(e.what());
        }
        deliverTo(self, [self, on, done, message] {
            // Cleared before toggleFailed goes out, because a reading started by its handler is
            // dropped if it is delivered while this is set.
            self->sending_ = false;
            if (!done) {
                Q_EMIT self->toggleFailed(Localized::generalErrorOccurred(), message);
                return;
            }
            // The state stays isEnabling or isDisabling until this delay ends.
            QTimer::singleShot(self->timings_.settleMs, self.data(), [self, on] {
                if (self)
                    self->setState(on ? TrimState::didEnable : TrimState::didDisable);
            });
        });
    });
}

void TrimController::readStatus(bool overrideLoading)
{
    auto service = service_;
    QPointer<TrimController> self(this);
    runner_([self, service, overrideLoading] {
        // Stays empty when the read throws, which keeps a failure apart from a reading of off.
        std::optional<bool> on;
        QString error;
        bool unavailable = false;
        try {
            on = service->getTrimStatus();
        } catch (const TrimDaemonUnavailable& e) {
            logError(e);
            error = QString::fromUtf8(e.what());
            unavailable = true;
        } catch (const std::exception& e) {
            logError(e);
            error = QString::fromUtf8(e.what());
        }
        deliverTo(self, [self, on, error, unavailable, overrideLoading] {
            // A change under way is answered by its own request; a reading taken meanwhile may predate it.
            if (self->sending_ || self->debounce_->isActive())
                return;
            const TrimState s = self->state_;
            if (!overrideLoading && (s == TrimState::isEnabling || s == TrimState::isDisabling))
                return;
            // An empty exception text is replaced, because notInitialized with no error and no
            // missing daemon is presented as still loading.
            if (on)
                self->setState(*on ? TrimState::isEnabled : TrimState::isDisabled);
            else
                self->setState(TrimState::notInitialized, error.isEmpty() ? Localized::generalErrorOccurred() : error, unavailable);
        });
    });
}

} // namespace mavrel::optimizerui
