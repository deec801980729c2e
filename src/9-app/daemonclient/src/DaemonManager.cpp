#include "mavrel/daemonclient/DaemonManager.h"

#include "mavrel/daemonclient/DaemonSmartDeviceAccess.h"

#include "tolvane/Dispatch.h"

#include <unistd.h>

#include <atomic>
#include <memory>

namespace mavrel::daemonclient {

QString statusName(DaemonStatus status)
{
    switch (status) {
    case DaemonStatus::loading: return QStringLiteral("loading");
    case DaemonStatus::notRegistered: return QStringLiteral("notRegistered");
    case DaemonStatus::insecure: return QStringLiteral("insecure");
    case DaemonStatus::requiresApproval: return QStringLiteral("requiresApproval");
    case DaemonStatus::notFound: return QStringLiteral("notFound");
    case DaemonStatus::connected: return QStringLiteral("connected");
    }
    return {};
}

DaemonInstallError::DaemonInstallError(DaemonStatus status)
    : std::runtime_error(("Daemon installation failed. Final status: " + statusName(status)).toStdString()), status_(status)
{
}

QString DaemonInstallError::localizedDescription() const
{
    return QStringLiteral("Daemon installation failed. Final status: ") + statusName(status_);
}

// ---------------- fixture backend ----------------

ServiceState FixtureServiceBackend::current() const
{
    std::lock_guard lock(m_);
    return state_;
}

void FixtureServiceBackend::state(std::function<void(ServiceState)> then)
{
    tolvane::mainAsync([then = std::move(then), s = current()] { then(s); });
}

void FixtureServiceBackend::registerService(std::function<void(std::exception_ptr)> then)
{
    std::exception_ptr error;
    {
        std::lock_guard lock(m_);
        ++registerCalls_;
        if (registerFails_)
            error = std::make_exception_ptr(std::runtime_error("registration refused"));
        else
            state_ = afterRegister_;
    }
    tolvane::mainAsync([then = std::move(then), error] { then(error); });
}

void FixtureServiceBackend::unregisterService(std::function<void(std::exception_ptr)> then)
{
    std::exception_ptr error;
    {
        std::lock_guard lock(m_);
        ++unregisterCalls_;
        if (unregisterFails_)
            error = std::make_exception_ptr(std::runtime_error("unregistration refused"));
        else if (state_ != ServiceState::notFound)
            state_ = ServiceState::notRegistered;
    }
    tolvane::mainAsync([then = std::move(then), error] { then(error); });
}

void FixtureServiceBackend::setState(ServiceState s)
{
    std::lock_guard lock(m_);
    state_ = s;
}
void FixtureServiceBackend::setStateAfterRegister(ServiceState s)
{
    std::lock_guard lock(m_);
    afterRegister_ = s;
}
void FixtureServiceBackend::setRegisterFails(bool fails)
{
    std::lock_guard lock(m_);
    registerFails_ = fails;
}
void FixtureServiceBackend::setUnregisterFails(bool fails)
{
    std::lock_guard lock(m_);
    unregisterFails_ = fails;
}
int FixtureServiceBackend::registerCalls() const
{
    std::lock_guard lock(m_);
    return registerCalls_;
}
int FixtureServiceBackend::unregisterCalls() const
{
    std::lock_guard lock(m_);
    return unregisterCalls_;
}

// ---------------- install task ----------------

void InstallTask::onFinished(Completion completion)
{
    if (finished_)
        completion(error_);
    else
        waiting_.push_back(std::move(completion));
}

void InstallTask::finish(std::optional<DaemonInstallError> error)
{
    finished_ = true;
    error_ = std::move(error);
    auto waiting = std::move(waiting_);
    for (auto& c : waiting)
        c(error_);
}

// ---------------- manager ----------------

std::shared_ptr<DaemonManager> DaemonManager::setup(std::optional<QString> identifier)
{
    auto manager = std::make_shared<DaemonManager>(identifier);
    // Without root the drive-health readers reach the disks through the daemon.
    if (::geteuid() != 0)
        DaemonSmartDeviceAccess::install(manager->client());
    tolvane::mainAsync([manager] { manager->start(); });
    return manager;
}

DaemonManager::DaemonManager(std::optional<QString> identifier, std::shared_ptr<DaemonServiceBackend> backend, Pinger pinger)
{
    registerLogEmoji(QStringLiteral("📡"));
    daemonIdentifier_ = identifier.value_or(QString::fromLatin1(defaultIdentifier));
    backend_ = backend ? std::move(backend) : makeSystemdBackend(daemonIdentifier_);
    client_ = std::make_shared<DaemonClient>(daemonIdentifier_);
    pinger_ = pinger ? std::move(pinger) : defaultPinger(client_);
}

void DaemonManager::assign(DaemonStatus status)
{
    status_.set(status);
    logInfo(QStringLiteral("Updated Daemon status: ") + statusName(status));
}

void DaemonManager::start()
{
    std::weak_ptr<DaemonManager> weak = weak_from_this();
    updateStatus([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        const auto s = self->status();
        if (s == DaemonStatus::notRegistered || s == DaemonStatus::notFound || s == DaemonStatus::insecure) {
            logInfo(QStringLiteral("Daemon first status was ") + statusName(s) + QStringLiteral(", recovering..."));
            self->reinstall();
        }
    });
}

namespace {

// Set as the application object goes: a ping under way gives up, rather than hold the quit until its deadline.
std::atomic<bool> pingsEnded{false};

// The pings can take seconds (a daemon that is slow to answer): they run here, one after another, never on the GUI
// thread. When the application object goes, the pings not begun are dropped and the one under way gives up.
tolvane::SerialQueue& pingQueue()
{
    static auto* queue = [] {
        auto* q = tolvane::SerialQueue::makeForTheProcess("com.tolvane.Mavrel.DaemonService");
        // Added after the queue's own stop, so run before it.
        tolvane::atApplicationEnd([] { pingsEnded = true; });
        return q;
    }();
    return *queue;
}

DaemonStatus statusOf(ServiceState state, bool answers)
{
    if (state == ServiceState::enabled)
        return answers ? DaemonStatus::connected : DaemonStatus::insecure;
    // A daemon started by hand (no unit installed, or one not enabled) that answers is connected all the same.
    if (answers)
        return DaemonStatus::connected;
    switch (state) {
    case ServiceState::enabled:
    case ServiceState::requiresApproval: return DaemonStatus::requiresApproval;
    case ServiceState::notFound: return DaemonStatus::notFound;
    case ServiceState::notRegistered:
    case ServiceState::unknown: break;
    }
    return DaemonStatus::notRegistered;
}

void logFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logError(e);
    } catch (...) {
        logError(QStringLiteral("Unknown service manager error"));
    }
}

} // namespace

DaemonManager::Pinger DaemonManager::defaultPinger(std::shared_ptr<DaemonClient> client)
{
    return [client = std::move(client)] {
        try {
            return client && (client->ping(&pingsEnded), true);
        } catch (const std::exception&) {
            return false;
        }
    };
}

void DaemonManager::updateStatus(std::function<void()> done)
{
    if (refreshing_) {
        refreshAgain_ = true;
        if (done)
            nextRefreshDone_.push_back(std::move(done));
        return;
    }
    std::vector<std::function<void()>> waiting;
    if (done)
        waiting.push_back(std::move(done));
    beginRefresh(std::move(waiting));
}

void DaemonManager::beginRefresh(std::vector<std::function<void()>> done)
{
    refreshing_ = true;
    refreshDone_ = std::move(done);
    std::weak_ptr<DaemonManager> weak = weak_from_this();
    backend_->state([weak, pinger = pinger_](ServiceState state) {
        pingQueue().async([weak, pinger, state] {
            const bool answers = pinger();
            tolvane::mainAsync([weak, state, answers] {
                if (auto self = weak.lock())
                    self->finishRefresh(statusOf(state, answers));
            });
        });
    });
}

void DaemonManager::finishRefresh(DaemonStatus status)
{
    assign(status);
    auto done = std::move(refreshDone_);
    refreshDone_.clear();
    refreshing_ = false;
    // The read asked for meanwhile begins before the completions run, so one that asks again waits for it.
    if (refreshAgain_) {
        refreshAgain_ = false;
        auto next = std::move(nextRefreshDone_);
        nextRefreshDone_.clear();
        beginRefresh(std::move(next));
    }
    for (auto& d : done)
        d();
}

std::shared_ptr<InstallTask> DaemonManager::reinstall()
{
    if (installTask_)
        return installTask_;
    auto task = std::make_shared<InstallTask>();
    installTask_ = task;
    std::weak_ptr<DaemonManager> weak = weak_from_this();
    logInfo(QStringLiteral("Daemon reinstalling with status ") + statusName(status()));

    auto registerAndRefresh = [weak, task] {
        auto self = weak.lock();
        if (!self)
            return;
        logInfo(QStringLiteral("Registering daemon: ") + self->daemonIdentifier_);
        self->backend_->registerService([weak, task](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self)
                return;
            if (error)
                logFailure(error);
            else
                logInfo(QStringLiteral("Daemon registered successfully"));
            self->updateStatus([weak, task] {
                auto self = weak.lock();
                if (!self)
                    return;
                self->installTask_.reset();
                const auto s = self->status();
                if (s == DaemonStatus::connected || s == DaemonStatus::requiresApproval)
                    task->finish(std::nullopt);
                else
                    task->finish(DaemonInstallError(s));
            });
        });
    };

    const auto s = status();
    if (s == DaemonStatus::notRegistered || s == DaemonStatus::notFound || s == DaemonStatus::insecure) {
        unregisterService([registerAndRefresh](std::exception_ptr error) {
            if (error) {
                logFailure(error);
                registerAndRefresh();
            } else {
                tolvane::mainAfter(0.5, registerAndRefresh);
            }
        });
    } else {
        tolvane::mainAsync(registerAndRefresh);
    }
    return task;
}

void DaemonManager::unregisterService(std::function<void(std::exception_ptr)> then)
{
    logInfo(QStringLiteral("Unregistering daemon: ") + daemonIdentifier_);
    backend_->unregisterService([then = std::move(then)](std::exception_ptr error) {
        if (!error)
            logInfo(QStringLiteral("Daemon unregistered successfully"));
        then(error);
    });
}

void DaemonManager::unregister(std::function<void(std::exception_ptr)> done)
{
    std::weak_ptr<DaemonManager> weak = weak_from_this();
    unregisterService([weak, done](std::exception_ptr error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (error) {
            if (done)
                done(error);
            return;
        }
        self->updateStatus([done] {
            if (done)
                done(nullptr);
        });
    });
}

} // namespace mavrel::daemonclient
