#pragma once
// Registers the daemon with the service manager, follows whether it is registered, approved and answering, and
// publishes that as a DaemonStatus. The service manager is asked without waiting, and the ping runs on a worker
// queue; their results, the status and every completion come back on the main thread, so a slow system bus never
// blocks it, and a quit never waits for either: a call whose answer is no longer wanted is abandoned.
#include "mavrel/daemonclient/DaemonClient.h"

#include "tolvane/Log.h"
#include "tolvane/Reactive.h"

#include <QString>

#include <functional>
#include <memory>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace mavrel::daemonclient {

enum class DaemonStatus { loading, notRegistered, insecure, requiresApproval, notFound, connected };
QString statusName(DaemonStatus status);

class DaemonInstallError : public std::runtime_error, public tolvane::DescribedError {
public:
    explicit DaemonInstallError(DaemonStatus status);
    DaemonStatus status() const { return status_; }
    QString caseDescription() const override { return QStringLiteral("installFailed"); }
    QString localizedDescription() const override;

private:
    DaemonStatus status_;
};

// What the service manager says of the daemon's units.
enum class ServiceState { notRegistered, enabled, requiresApproval, notFound, unknown };

// The service manager, asked without waiting: each call returns at once, and its answer comes to `then` on the main
// thread later. A call whose answer is no longer wanted (the backend gone, the application ending) is abandoned:
// `then` never runs, and the service manager finishes or refuses the call on its own side. Main thread only.
class DaemonServiceBackend {
public:
    virtual ~DaemonServiceBackend() = default;
    virtual void state(std::function<void(ServiceState)> then) = 0;
    // Both answer nullptr, or the failure (std::runtime_error with the service manager's message).
    virtual void registerService(std::function<void(std::exception_ptr)> then) = 0;
    virtual void unregisterService(std::function<void(std::exception_ptr)> then) = 0;
};

// systemd over the system bus: the units "<identifier>.socket" and "<identifier>.service". Registering enables and
// starts the socket (systemd asks polkit); where no systemd answers, the state is notFound. Once the application's
// event loop has ended it begins no call and drops the answers still to come.
std::shared_ptr<DaemonServiceBackend> makeSystemdBackend(const QString& identifier);

// A service manager in memory, for tests and for machines without systemd.
class FixtureServiceBackend final : public DaemonServiceBackend {
public:
    explicit FixtureServiceBackend(ServiceState state = ServiceState::notRegistered) : state_(state) {}
    // Each answers from the main thread's next turn, as the service manager's answer would come.
    void state(std::function<void(ServiceState)> then) override;
    void registerService(std::function<void(std::exception_ptr)> then) override;
    void unregisterService(std::function<void(std::exception_ptr)> then) override;

    // The state now, on any thread.
    ServiceState current() const;
    void setState(ServiceState s);
    // The state a successful registration leads to (enabled by default).
    void setStateAfterRegister(ServiceState s);
    void setRegisterFails(bool fails);
    void setUnregisterFails(bool fails);
    int registerCalls() const;
    int unregisterCalls() const;

private:
    mutable std::mutex m_;
    ServiceState state_;
    ServiceState afterRegister_ = ServiceState::enabled;
    bool registerFails_ = false;
    bool unregisterFails_ = false;
    int registerCalls_ = 0;
    int unregisterCalls_ = 0;
};

// The running install: finishes once, with nothing (success) or the install error.
class InstallTask {
public:
    using Completion = std::function<void(const std::optional<DaemonInstallError>&)>;
    // Runs at once when the task has finished already.
    void onFinished(Completion completion);
    bool isFinished() const { return finished_; }
    void finish(std::optional<DaemonInstallError> error);

private:
    bool finished_ = false;
    std::optional<DaemonInstallError> error_;
    std::vector<Completion> waiting_;
};

class DaemonManaging {
public:
    virtual ~DaemonManaging() = default;
    virtual DaemonStatus status() const = 0;
    virtual tolvane::Publisher<DaemonStatus> statusPublisher() const = 0;
    virtual std::shared_ptr<InstallTask> reinstall() = 0;
    virtual void updateStatus(std::function<void()> done = {}) = 0;
    virtual void unregister(std::function<void(std::exception_ptr)> done = {}) = 0;
};

class DaemonManager final : public DaemonManaging, public std::enable_shared_from_this<DaemonManager> {
public:
    // Whether the daemon answers; blocking, run on a worker thread. The default pings the manager's client, and gives
    // up once the application object goes.
    using Pinger = std::function<bool()>;

    static constexpr auto defaultIdentifier = "com.tolvane.MavrelDaemon";

    // Creates the manager (with the systemd backend) and starts it on the main thread; the application keeps it.
    // A process that is not root also gets its S.M.A.R.T. reads routed through the manager's client.
    static std::shared_ptr<DaemonManager> setup(std::optional<QString> identifier = std::nullopt);

    // Also creates the daemon client for the identifier.
    explicit DaemonManager(std::optional<QString> identifier = std::nullopt, std::shared_ptr<DaemonServiceBackend> backend = nullptr,
                           Pinger pinger = nullptr);

    // The client of the daemon this manager looks after; its calls block (run them off the main thread).
    const std::shared_ptr<DaemonClient>& client() const { return client_; }

    const QString& daemonIdentifier() const { return daemonIdentifier_; }
    DaemonStatus status() const override { return status_.value(); }
    tolvane::Publisher<DaemonStatus> statusPublisher() const override { return status_.publisher(); }

    // The first refresh and, when the daemon is missing or broken, the first repair.
    void start();
    // Asked while a read is under way, it waits with the others asked meanwhile as one read, begun when that ends.
    void updateStatus(std::function<void()> done = {}) override;
    std::shared_ptr<InstallTask> reinstall() override;
    void unregister(std::function<void(std::exception_ptr)> done = {}) override;

private:
    static Pinger defaultPinger(std::shared_ptr<DaemonClient> client);
    // `then` gets the failure, or nullptr, on the main thread.
    void unregisterService(std::function<void(std::exception_ptr)> then);
    void beginRefresh(std::vector<std::function<void()>> done);
    void finishRefresh(DaemonStatus status);
    void assign(DaemonStatus status);

    QString daemonIdentifier_;
    std::shared_ptr<DaemonClient> client_;
    std::shared_ptr<DaemonServiceBackend> backend_;
    Pinger pinger_;
    tolvane::Published<DaemonStatus> status_{DaemonStatus::loading};
    std::shared_ptr<InstallTask> installTask_;
    // One status read at a time; those asked for meanwhile (an activation, a poll) wait as one read, which begins
    // when the current one ends, and each asker's completion runs when its read has ended.
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    std::vector<std::function<void()>> refreshDone_;
    std::vector<std::function<void()>> nextRefreshDone_;
};

} // namespace mavrel::daemonclient
