// The daemon's units as systemd sees them, over the system bus. Enabling and starting units asks polkit, which
// may prompt the user: that prompt is the approval.
#include "mavrel/daemonclient/DaemonManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace mavrel::daemonclient {

namespace {

const QString service = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString unitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");

class SystemdServiceBackend final : public DaemonServiceBackend {
public:
    explicit SystemdServiceBackend(const QString& identifier)
        : socketUnit_(identifier + QStringLiteral(".socket")), serviceUnit_(identifier + QStringLiteral(".service"))
    {
    }

    ServiceState state() override
    {
        auto bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return ServiceState::notFound;
        const QDBusMessage load = call(bus, managerPath, managerInterface, QStringLiteral("LoadUnit"), {socketUnit_}, false);
        if (load.type() != QDBusMessage::ReplyMessage || load.arguments().isEmpty())
            return ServiceState::notFound;
        const QString path = load.arguments().constFirst().value<QDBusObjectPath>().path();
        const QString loadState = property(bus, path, QStringLiteral("LoadState"));
        if (loadState.isEmpty() || loadState == QLatin1String("not-found"))
            return ServiceState::notFound;
        const QString fileState = property(bus, path, QStringLiteral("UnitFileState"));
        const QString activeState = property(bus, path, QStringLiteral("ActiveState"));
        if (fileState.startsWith(QLatin1String("enabled")))
            return activeState == QLatin1String("active") ? ServiceState::enabled : ServiceState::requiresApproval;
        if (fileState == QLatin1String("disabled") || fileState == QLatin1String("masked"))
            return ServiceState::notRegistered;
        return ServiceState::unknown;
    }

    void registerService() override
    {
        auto bus = requireBus();
        check(call(bus, managerPath, managerInterface, QStringLiteral("EnableUnitFiles"), {QStringList{socketUnit_}, false, true}, true));
        check(call(bus, managerPath, managerInterface, QStringLiteral("Reload"), {}, true));
        check(call(bus, managerPath, managerInterface, QStringLiteral("StartUnit"), {socketUnit_, QStringLiteral("replace")}, true));
    }

    void unregisterService() override
    {
        auto bus = requireBus();
        check(call(bus, managerPath, managerInterface, QStringLiteral("StopUnit"), {socketUnit_, QStringLiteral("replace")}, true));
        check(call(bus, managerPath, managerInterface, QStringLiteral("StopUnit"), {serviceUnit_, QStringLiteral("replace")}, true));
        check(call(bus, managerPath, managerInterface, QStringLiteral("DisableUnitFiles"), {QStringList{socketUnit_}, false}, true));
        check(call(bus, managerPath, managerInterface, QStringLiteral("Reload"), {}, true));
    }

private:
    static QDBusConnection requireBus()
    {
        auto bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            throw std::runtime_error("The system service manager is not reachable");
        return bus;
    }

    static QDBusMessage call(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                             const QVariantList& args, bool interactive)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
        m.setArguments(args);
        m.setInteractiveAuthorizationAllowed(interactive);
        // Interactive calls wait for the user's answer to the password prompt.
        return bus.call(m, QDBus::Block, interactive ? 120000 : 3000);
    }

    static void check(const QDBusMessage& reply)
    {
        if (reply.type() == QDBusMessage::ErrorMessage)
            throw std::runtime_error((reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
    }

    static QString property(QDBusConnection& bus, const QString& path, const QString& name)
    {
        const QDBusMessage r = call(bus, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {unitInterface, name}, false);
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return {};
        QVariant v = r.arguments().constFirst();
        while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        return v.toString();
    }

    QString socketUnit_;
    QString serviceUnit_;
};

} // namespace

std::shared_ptr<DaemonServiceBackend> makeSystemdBackend(const QString& identifier)
{
    return std::make_shared<SystemdServiceBackend>(identifier);
}

} // namespace mavrel::daemonclient
