// A stand-in for one of the system's services on a private bus, for the tests: it takes the service's name and
// never answers a call that could wait for the user; those it holds, and says so on its standard output ("held
// StopUnit"). "ready" once it has the name.
//   mavrel-test-bus-service ADDRESS service-manager   the service manager: every unit is loaded, disabled and not
//                                                     running; enabling, disabling, starting, stopping and
//                                                     reloading are held
//   mavrel-test-bus-service ADDRESS polkit             polkit: every question is held
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class StandIn final : public QDBusVirtualObject {
public:
    explicit StandIn(bool serviceManager) : serviceManager_(serviceManager) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString method = message.member();
        if (serviceManager_ && (method == QLatin1String("LoadUnit") || method == QLatin1String("GetUnit"))) {
            const QString unit = message.arguments().value(0).toString();
            QString escaped;
            for (const QChar c : unit)
                escaped += c.isLetterOrNumber() ? QString(c) : QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/unit/") + escaped))));
            return true;
        }
        if (serviceManager_ && message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const QVariantMap unit{{QStringLiteral("LoadState"), QStringLiteral("loaded")},
                                   {QStringLiteral("UnitFileState"), QStringLiteral("disabled")},
                                   {QStringLiteral("ActiveState"), QStringLiteral("inactive")}};
            if (method == QLatin1String("GetAll"))
                connection.send(message.createReply(QVariant::fromValue(unit)));
            else
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(unit.value(message.arguments().value(1).toString())))));
            return true;
        }
        // Asked, and never answered: the caller waits as for a password prompt nobody answers.
        message.setDelayedReply(true);
        held_.push_back(message);
        std::printf("held %s\n", qPrintable(method));
        std::fflush(stdout);
        return true;
    }

private:
    bool serviceManager_;
    std::vector<QDBusMessage> held_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QCoreApplication app(argc, argv);
    const bool serviceManager = std::strcmp(argv[2], "service-manager") == 0;
    if (!serviceManager && std::strcmp(argv[2], "polkit") != 0)
        return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("stand-in"));
    if (!bus.isConnected())
        return 3;
    StandIn standIn(serviceManager);
    const QString path = serviceManager ? QStringLiteral("/org/freedesktop/systemd1") : QStringLiteral("/org/freedesktop/PolicyKit1");
    if (!bus.registerVirtualObject(path, &standIn, QDBusConnection::SubPath))
        return 4;
    if (!bus.registerService(serviceManager ? QStringLiteral("org.freedesktop.systemd1") : QStringLiteral("org.freedesktop.PolicyKit1")))
        return 5;
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
