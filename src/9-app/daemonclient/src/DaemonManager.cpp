#include "mavrel/daemonclient/DaemonManager.h"

#include "mavrel/daemonclient/DaemonSmartDeviceAccess.h"

#include "tolvane/Dispatch.h"

#include <unistd.h>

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
    pinger_ = pinger ? std::move(pinger) : Pinger([client = client_] {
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

namespace {

// The service manager's calls can take seconds (a slow system bus, a password prompt): they all run here, one after
// another, never on the GUI thread. When the application object goes, the calls not begun are dropped and the one
// in flight is waited for (it ends at its bus timeout at the latest): it uses the bus connection exit takes apart.
tolvane::SerialQueue& serviceQueue()
{
    static auto* queue = tolvane::SerialQueue::makeForTheProcess("com.tolvane.Mavrel.DaemonService");
    return *queue;
}

// Runs `work` on the service queue and `then` with its result on the main thread. The continuation (which may hold
// the manager) is created, run and destroyed on the main thread only.
template <typename R>
void offMain(std::function<R()> work, std::function<void(R)> then)
{
    auto* continuation = new std::function<void(R)>(std::move(then));
    serviceQueue().async([work = std::move(work), continuation] {
        R result = work();
        tolvane::mainAsync([continuation, result] {
            std::unique_ptr<std::function<void(R)>> owned(continuation);
            (*owned)(result);
        });
    });
}

std::exception_ptr attempt(const std::function<void()>& call)
{
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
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

void DaemonManager::updateStatus(std::function<void()> done)
{
    std::weak_ptr<DaemonManager> weak = weak_from_this();
    offMain<DaemonStatus>(
        [backend = backend_, pinger = pinger_] {
            const ServiceState state = backend->state();
            if (state == ServiceState::enabled)
                return pinger() ? DaemonStatus::connected : DaemonStatus::insecure;
            // A daemon started by hand (no unit installed, or one not enabled) that answers is connected all the same.
            if (pinger())
                return DaemonStatus::connected;
            switch (state) {
            case ServiceState::enabled:
            case ServiceState::requiresApproval: return DaemonStatus::requiresApproval;
            case ServiceState::notFound: return DaemonStatus::notFound;
            case ServiceState::notRegistered:
            case ServiceState::unknown: break;
            }
            return DaemonStatus::notRegistered;
        },
        [weak, done](DaemonStatus s) {
            if (auto self = weak.lock())
                self->assign(s);
            if (done)
                done();
        });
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
        logInfo(QStringLiteral("Registering daemon: ") + self->daemonIdentifier_);
        offMain<std::exception_ptr>([backend = self->backend_] { return attempt([&] { backend->registerService(); }); },
                                    [self, task](std::exception_ptr error) {
                                        if (error)
                                            logFailure(error);
                                        else
                                            logInfo(QStringLiteral("Daemon registered successfully"));
                                        self->updateStatus([self, task] {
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
    offMain<std::exception_ptr>([backend = backend_] { return attempt([&] { backend->unregisterService(); }); },
                                [then = std::move(then)](std::exception_ptr error) {
                                    if (!error)
                                        logInfo(QStringLiteral("Daemon unregistered successfully"));
                                    then(error);
                                });
}

void DaemonManager::unregister(std::function<void(std::exception_ptr)> done)
{
    auto self = shared_from_this();
    unregisterService([self, done](std::exception_ptr error) {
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
