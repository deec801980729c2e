// The daemon's units as systemd sees them, over the system bus. Enabling and starting units asks polkit, which
// may prompt the user: that prompt is the approval. Every call is sent without waiting and answered on the main
// thread, so a prompt left open holds nothing, not even a quit.
#include "mavrel/daemonclient/DaemonManager.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mavrel::daemonclient {

namespace {

const QString service = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString unitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");

// Interactive calls wait for the user's answer to the password prompt; the others are answered by systemd itself.
constexpr int interactiveTimeoutMs = 120000;
constexpr int readTimeoutMs = 3000;

struct Step {
    QString method;
    QVariantList args;
};

std::exception_ptr failureOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return nullptr;
    return std::make_exception_ptr(std::runtime_error((reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString()));
}

class SystemdServiceBackend final : public DaemonServiceBackend {
public:
    explicit SystemdServiceBackend(const QString& identifier)
        : socketUnit_(identifier + QStringLiteral(".socket")), serviceUnit_(identifier + QStringLiteral(".service"))
    {
        // Once the event loop has ended nothing of ours may wait for the bus: the calls still out are dropped.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, &calls_, [this] { abandonAll(); });
    }

    void state(std::function<void(ServiceState)> then) override
    {
        call(managerPath, managerInterface, QStringLiteral("LoadUnit"), {socketUnit_}, false,
             [this, then = std::move(then)](const QDBusMessage& load) mutable {
                 if (load.type() != QDBusMessage::ReplyMessage || load.arguments().isEmpty()) {
                     then(ServiceState::notFound);
                     return;
                 }
                 const QString path = load.arguments().constFirst().value<QDBusObjectPath>().path();
                 call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {unitInterface}, false,
                      [then = std::move(then)](const QDBusMessage& properties) { then(stateOf(properties)); });
             });
    }

    void registerService(std::function<void(std::exception_ptr)> then) override
    {
        inOrder({{QStringLiteral("EnableUnitFiles"), {QStringList{socketUnit_}, false, true}},
                 {QStringLiteral("Reload"), {}},
                 {QStringLiteral("StartUnit"), {socketUnit_, QStringLiteral("replace")}}},
                std::move(then));
    }

    void unregisterService(std::function<void(std::exception_ptr)> then) override
    {
        inOrder({{QStringLiteral("StopUnit"), {socketUnit_, QStringLiteral("replace")}},
                 {QStringLiteral("StopUnit"), {serviceUnit_, QStringLiteral("replace")}},
                 {QStringLiteral("DisableUnitFiles"), {QStringList{socketUnit_}, false}},
                 {QStringLiteral("Reload"), {}}},
                std::move(then));
    }

private:
    static ServiceState stateOf(const QDBusMessage& properties)
    {
        if (properties.type() != QDBusMessage::ReplyMessage || properties.arguments().isEmpty())
            return ServiceState::notFound;
        const QVariantMap unit = qdbus_cast<QVariantMap>(properties.arguments().constFirst());
        const QString loadState = unit.value(QStringLiteral("LoadState")).toString();
        if (loadState.isEmpty() || loadState == QLatin1String("not-found"))
            return ServiceState::notFound;
        const QString fileState = unit.value(QStringLiteral("UnitFileState")).toString();
        const QString activeState = unit.value(QStringLiteral("ActiveState")).toString();
        if (fileState.startsWith(QLatin1String("enabled")))
            return activeState == QLatin1String("active") ? ServiceState::enabled : ServiceState::requiresApproval;
        if (fileState == QLatin1String("disabled") || fileState == QLatin1String("masked"))
            return ServiceState::notRegistered;
        return ServiceState::unknown;
    }

    static bool ending() { return !QCoreApplication::instance() || QCoreApplication::closingDown(); }

    // The manager's calls one after another, each begun once the one before has succeeded; the first failure, or
    // nullptr after the last, goes to `then`.
    void inOrder(std::vector<Step> steps, std::function<void(std::exception_ptr)> then, std::size_t next = 0)
    {
        if (next == steps.size()) {
            then(nullptr);
            return;
        }
        const Step step = steps[next];
        call(managerPath, managerInterface, step.method, step.args, true,
             [this, steps = std::move(steps), then = std::move(then), next](const QDBusMessage& reply) mutable {
                 if (auto error = failureOf(reply))
                     then(error);
                 else
                     inOrder(std::move(steps), std::move(then), next + 1);
             });
    }

    // Sends the call and returns; the reply (or the error standing for it) comes to `then` on the main thread.
    void call(const QString& path, const QString& interface, const QString& method, const QVariantList& args, bool interactive,
              std::function<void(const QDBusMessage&)> then)
    {
        // Not begun once the application is ending.
        if (abandoned_ || ending())
            return;
        auto bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            // Answered on the next turn, as a reply would be.
            QTimer::singleShot(0, &calls_, [then = std::move(then)] {
                then(QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
                                               QStringLiteral("The system service manager is not reachable")));
            });
            return;
        }
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
        m.setArguments(args);
        m.setInteractiveAuthorizationAllowed(interactive);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, interactive ? interactiveTimeoutMs : readTimeoutMs), &calls_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &calls_, [watcher, then = std::move(then)] {
            watcher->deleteLater();
            then(watcher->reply());
        });
    }

    void abandonAll()
    {
        abandoned_ = true;
        // Their answers, should they come, find no one; the service manager ends or refuses the calls itself.
        // A copy: each deletion takes the call out of the list of children.
        qDeleteAll(QObjectList(calls_.children()));
    }

    QString socketUnit_;
    QString serviceUnit_;
    bool abandoned_ = false;
    // The calls out now: their answers come to its thread, and go with it.
    QObject calls_;
};

} // namespace

std::shared_ptr<DaemonServiceBackend> makeSystemdBackend(const QString& identifier)
{
    return std::make_shared<SystemdServiceBackend>(identifier);
}

} // namespace mavrel::daemonclient
