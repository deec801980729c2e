#pragma once
// A bus of the test's own (its own dbus-daemon, listening in a folder of the test's) with stand-ins for the system's
// services on it (mavrel-test-bus-service: the service manager, polkit), so that a program pointed at it through
// DBUS_SYSTEM_BUS_ADDRESS never reaches the machine's own. `skipped` says why it could not be made.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/types.h>

namespace mavreltest {

class PrivateBus {
public:
    explicit PrivateBus(const QString& folder)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            skipped = QStringLiteral("no dbus-daemon to run a private bus");
            return;
        }
        bus_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                            QStringLiteral("--address=unix:path=") + folder + QStringLiteral("/bus")});
        if (!bus_.waitForStarted() || !bus_.waitForReadyRead(20000)) {
            skipped = QStringLiteral("the private bus did not start");
            return;
        }
        address_ = bus_.readLine().trimmed();
    }
    ~PrivateBus()
    {
        for (auto& s : standIns_)
            end(*s);
        end(bus_);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    const QByteArray& address() const { return address_; }
    pid_t pid() const { return static_cast<pid_t>(bus_.processId()); }

    // Starts the stand-in for `role` ("service-manager", "polkit"); true once it holds the service's name.
    bool addStandIn(const char* role)
    {
        auto& s = *standIns_.emplace_back(std::make_unique<QProcess>());
        s.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s.start(QStringLiteral(MAVREL_TEST_BUS_SERVICE), {QString::fromLatin1(address_), QString::fromLatin1(role)});
        return s.waitForStarted() && nextLine(s) == "ready";
    }
    // The next call the last stand-in holds (its method's name), waiting for it at most `boundMs`; empty when none came.
    QByteArray nextHeldCall(int boundMs = 20000)
    {
        const QByteArray line = standIns_.empty() ? QByteArray() : nextLine(*standIns_.back(), boundMs);
        return line.startsWith("held ") ? line.mid(5) : QByteArray();
    }

    QString skipped;

private:
    static QByteArray nextLine(QProcess& p, int boundMs = 20000)
    {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(boundMs))
                return {};
        return p.readLine().trimmed();
    }
    static void end(QProcess& p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        // A bus stopped by the test is woken so that it can end.
        ::kill(static_cast<pid_t>(p.processId()), SIGCONT);
        p.kill();
        p.waitForFinished();
    }

    QProcess bus_;
    QByteArray address_;
    std::vector<std::unique_ptr<QProcess>> standIns_;
};

} // namespace mavreltest
