// Unit files switched through systemd's manager on D-Bus: never a shell. The system bus asks polkit, which may
// prompt the user.
#include "mavrel/optimizer/LaunchItems.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace mavrel {

namespace {

const QString kSystemdService = QStringLiteral("org.freedesktop.systemd1");
const QString kSystemdPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kSystemdManager = QStringLiteral("org.freedesktop.systemd1.Manager");

class DBusSystemdUnitBackend final : public SystemdUnitBackend {
public:
    Result setUnitFilesEnabled(Bus bus, const QStringList& units, bool enabled) override
    {
        for (const QString& u : units)
            if (!isSystemdUnitName(u))
                return {false, QStringLiteral("Not a unit name: ") + u};
        QDBusConnection connection = connectionFor(bus);
        if (!connection.isConnected())
            return {false, QStringLiteral("The service manager is not reachable")};
        const QVariantList args = enabled ? QVariantList{units, false, true} : QVariantList{units, false};
        QDBusMessage reply = call(connection, enabled ? QStringLiteral("EnableUnitFiles") : QStringLiteral("DisableUnitFiles"), args);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {false, reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()};
        reply = call(connection, QStringLiteral("Reload"), {});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {false, reply.errorMessage()};
        return {true, {}};
    }

    Result stopUnit(Bus bus, const QString& unit) override
    {
        if (!isSystemdUnitName(unit))
            return {false, QStringLiteral("Not a unit name: ") + unit};
        QDBusConnection connection = connectionFor(bus);
        if (!connection.isConnected())
            return {false, QStringLiteral("The service manager is not reachable")};
        const QDBusMessage reply = call(connection, QStringLiteral("StopUnit"), {unit, QStringLiteral("replace")});
        if (reply.type() == QDBusMessage::ReplyMessage || reply.errorName() == QLatin1String("org.freedesktop.systemd1.NoSuchUnit"))
            return {true, {}};
        return {false, reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()};
    }

    QString unitFileState(Bus bus, const QString& unit) override
    {
        if (!isSystemdUnitName(unit))
            return {};
        QDBusConnection connection = connectionFor(bus);
        if (!connection.isConnected())
            return {};
        const QDBusMessage reply = call(connection, QStringLiteral("GetUnitFileState"), {unit});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().toString();
    }

private:
    static QDBusConnection connectionFor(Bus bus)
    {
        return bus == Bus::system ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    }

    static QDBusMessage call(QDBusConnection& connection, const QString& method, const QVariantList& args)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kSystemdService, kSystemdPath, kSystemdManager, method);
        m.setArguments(args);
        m.setInteractiveAuthorizationAllowed(true);
        return connection.call(m, QDBus::Block, 120000);
    }
};

} // namespace

std::unique_ptr<SystemdUnitBackend> makeDBusSystemdUnitBackend() { return std::make_unique<DBusSystemdUnitBackend>(); }

} // namespace mavrel
