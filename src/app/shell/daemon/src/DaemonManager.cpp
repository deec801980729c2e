#include "mavrel/daemonclient/DaemonManager.h"

#include "mavrel/daemonclient/DaemonSmartDeviceAccess.h"

#include "tolvane/Dispatch.h"

#include <unistd.h>

#include <thread>

namespace mavrel::daemonclient {

namespace {
std::mutex managerMutex;
std::shared_ptr<DaemonManager> sharedManager;
} // namespace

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

ServiceState FixtureServiceBackend::state()
{
    std::lock_guard lock(m_);
    return state_;
}

void FixtureServiceBackend::registerService()
{
    std::lock_guard lock(m_);
    ++registerCalls_;
    if (registerFails_)
        throw std::runtime_error("registration refused");
    state_ = afterRegister_;
}

void FixtureServiceBackend::unregisterService()
{
    std::lock_guard lock(m_);
    ++unregisterCalls_;
    if (unregisterFails_)
        throw std::runtime_error("unregistration refused");
    if (state_ != ServiceState::notFound)
        state_ = ServiceState::notRegistered;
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
        DaemonSmartDeviceAccess::install();
    {
        std::lock_guard lock(managerMutex);
        sharedManager = manager;
    }
    tolvane::mainAsync([manager] { manager->start(); });
    return manager;
}

std::shared_ptr<DaemonManager> DaemonManager::shared()
{
    std::lock_guard lock(managerMutex);
    return sharedManager;
}

DaemonManager::DaemonManager(std::optional<QString> identifier, std::shared_ptr<DaemonServiceBackend> backend, Pinger pinger)
{
    registerLogEmoji(QStringLiteral("📡"));
    daemonIdentifier_ = identifier.value_or(QString::fromLatin1(defaultIdentifier));
    backend_ = backend ? std::move(backend) : makeSystemdBackend(daemonIdentifier_);
    DaemonClient::setShared(std::make_shared<DaemonClient>(daemonIdentifier_));
    pinger_ = pinger ? std::move(pinger) : Pinger([] {
        auto client = DaemonClient::shared();
        try {
            return client && (client->ping(), true);
        } catch (const std::exception&) {
            return false;
        }
    });
}

void DaemonManager::assign(DaemonStatus status)
{
    status_.set(status);
    logInfo(QStringLiteral("Updated Daemon status: ") + statusName(status));
}

void DaemonManager::start()
{
    auto self = shared_from_this();
    updateStatus([self] {
        const auto s = self->status();
        if (s == DaemonStatus::notRegistered || s == DaemonStatus::notFound || s == DaemonStatus::insecure) {
            logInfo(QStringLiteral("Daemon first status was ") + statusName(s) + QStringLiteral(", recovering..."));
            self->reinstall();
        }
    });
}

void DaemonManager::updateStatus(std::function<void()> done)
{
    auto self = shared_from_this();
    const ServiceState state = backend_->state();
    auto finish = [self, done](DaemonStatus s) {
        self->assign(s);
        if (done)
            done();
    };
    switch (state) {
    case ServiceState::enabled: {
        // The ping blocks; it runs off the main thread and its answer comes back to it.
        auto pinger = pinger_;
        std::thread([pinger, finish] {
            const bool answered = pinger();
            tolvane::mainAsync([finish, answered] { finish(answered ? DaemonStatus::connected : DaemonStatus::insecure); });
        }).detach();
        return;
    }
    case ServiceState::requiresApproval: finish(DaemonStatus::requiresApproval); return;
    case ServiceState::notFound: finish(DaemonStatus::notFound); return;
    case ServiceState::notRegistered:
    case ServiceState::unknown: finish(DaemonStatus::notRegistered); return;
    }
}

std::shared_ptr<InstallTask> DaemonManager::reinstall()
{
    if (installTask_)
        return installTask_;
    auto task = std::make_shared<InstallTask>();
    installTask_ = task;
    auto self = shared_from_this();
    logInfo(QStringLiteral("Daemon reinstalling with status ") + statusName(status()));

    auto registerAndRefresh = [self, task] {
        try {
            self->registerService();
        } catch (const std::exception& e) {
            logError(e);
        }
        self->updateStatus([self, task] {
            self->installTask_.reset();
            const auto s = self->status();
            if (s == DaemonStatus::connected || s == DaemonStatus::requiresApproval)
                task->finish(std::nullopt);
            else
                task->finish(DaemonInstallError(s));
        });
    };

    const auto s = status();
    if (s == DaemonStatus::notRegistered || s == DaemonStatus::notFound || s == DaemonStatus::insecure) {
        try {
            unregisterService();
        } catch (const std::exception& e) {
            logError(e);
            tolvane::mainAsync(registerAndRefresh);
            return task;
        }
        tolvane::mainAfter(0.5, registerAndRefresh);
    } else {
        tolvane::mainAsync(registerAndRefresh);
    }
    return task;
}

void DaemonManager::registerService()
{
    logInfo(QStringLiteral("Registering daemon: ") + daemonIdentifier_);
    backend_->registerService();
    logInfo(QStringLiteral("Daemon registered successfully"));
}

void DaemonManager::unregisterService()
{
    logInfo(QStringLiteral("Unregistering daemon: ") + daemonIdentifier_);
    backend_->unregisterService();
    logInfo(QStringLiteral("Daemon unregistered successfully"));
}

void DaemonManager::unregister(std::function<void(std::exception_ptr)> done)
{
    try {
        unregisterService();
    } catch (const std::exception&) {
        if (done)
            done(std::current_exception());
        return;
    }
    updateStatus([done] {
        if (done)
            done(nullptr);
    });
}

} // namespace mavrel::daemonclient
