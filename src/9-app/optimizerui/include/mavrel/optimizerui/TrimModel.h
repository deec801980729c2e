#pragma once
// TRIM's state for the whole application and the switch behind every TRIM page: a flip is debounced for a
// second, sent to the daemon (which switches the periodic trim service) and answered with the state the daemon
// reports. Nothing here waits on the GUI thread.
#include "mavrel/optimizerui/Background.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace mavrel::optimizerui {

enum class TrimState { notInitialized, isEnabling, isDisabling, didEnable, didDisable, isEnabled, isDisabled };

// What the panel shows for a state. `error` (the system's message of a failed status read) only matters in
// notInitialized: the panel then says so instead of turning forever.
struct TrimPresentation {
    bool isOn = false;
    bool isLoading = false;
    bool switchEnabled = true;
    QString statusMessage;
    bool operator==(const TrimPresentation&) const = default;
};
// `daemonUnavailable`: the last status read found no daemon; the panel says what is missing and the switch rests.
TrimPresentation trimPresentation(TrimState state, const QString& error = {}, bool daemonUnavailable = false);

// What a TrimService throws when no daemon answers: none installed or running, or another program in its place.
class TrimDaemonUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The daemon's two TRIM routes. Both block; both throw with the reason when the daemon cannot answer.
class TrimService {
public:
    virtual ~TrimService() = default;
    virtual bool toggleTrim(bool enabled) = 0;
    virtual bool getTrimStatus() = 0;
};

struct TrimTimings {
    int debounceMs = 1000;     // a flip waits this long for a later one
    int settleMs = 1000;       // a done change is shown this much later
    int firstReadMs = 1000;    // a page reads the status this long after it opened
};

class TrimController : public QObject {
    Q_OBJECT
public:
    TrimController(std::shared_ptr<TrimService> service, BackgroundRunner runner = poolRunner(), TrimTimings timings = {}, QObject* parent = nullptr);

    TrimState state() const { return state_; }
    // The system's message of the last failed status read (empty after a good one).
    const QString& statusError() const { return statusError_; }
    TrimPresentation presentation() const { return trimPresentation(state_, statusError_, daemonUnavailable_); }
    bool isDaemonUnavailable() const { return daemonUnavailable_; }

    // A page opened: it shows the last known state at once and the real one a second later.
    void pageOpened();
    // The user flipped the switch; ignored while a change is under way.
    void flip(bool on);
    // Reads the status; without override a pending change is not overwritten.
    void readStatus(bool overrideLoading = true);

    int requestsSent() const { return requests_; }

Q_SIGNALS:
    // Only on a change of state or of the status error.
    void stateChanged(mavrel::optimizerui::TrimState state);
    // A change the daemon refused or could not make; the page shows it, then reads the status again.
    void toggleFailed(const QString& title, const QString& message);

private:
    void setState(TrimState state, const QString& error = {}, bool daemonUnavailable = false);
    void send(bool on);

    std::shared_ptr<TrimService> service_;
    BackgroundRunner runner_;
    TrimTimings timings_;
    TrimState state_ = TrimState::notInitialized;
    QString statusError_;
    bool daemonUnavailable_ = false;
    QTimer* debounce_;
    bool pendingOn_ = false;
    bool sending_ = false;
    int requests_ = 0;
};

} // namespace mavrel::optimizerui
