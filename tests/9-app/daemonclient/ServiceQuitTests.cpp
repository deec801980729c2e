// A quit while the service manager holds a call of ours (a password prompt nobody answers): the program ends at
// once, the call abandoned, and nothing of the quit waits for the bus either. The service manager is a stand-in on
// a private bus: nothing here reaches the machine's own.
#include "ChildTest.h"
#include "PrivateBus.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The helper started with the bus as its system bus, its output in `log`.
pid_t startServiceQuitHelper(const QByteArray& busAddress, const QString& folder, const QString& log)
{
    const QByteArray logPath = QFile::encodeName(log);
    const QByteArray bus = "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress;
    // No daemon answers there: its ping fails at once.
    const QByteArray socket = "MAVREL_DAEMON_SOCKET=" + QFile::encodeName(folder + QStringLiteral("/no-daemon.sock"));
    // All made before the fork: the child of a threaded program makes only system calls until the exec.
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DBUS_SYSTEM_BUS_ADDRESS=", 24) != 0 && std::strncmp(*e, "MAVREL_DAEMON_SOCKET=", 21) != 0)
            environment.push_back(*e);
    environment.push_back(const_cast<char*>(bus.constData()));
    environment.push_back(const_cast<char*>(socket.constData()));
    environment.push_back(nullptr);
    const int out = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::close(out);
        return pid;
    }
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(MAVREL_SERVICE_QUIT_HELPER, std::array<char*, 2>{const_cast<char*>(MAVREL_SERVICE_QUIT_HELPER), nullptr}.data(), environment.data());
    ::_exit(127);
}

QByteArray fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// At start the units are found disabled, so the repair begins: its first call (stopping the socket) waits for the
// user, and the service manager never answers it. SIGTERM then ends the program, three times of three; and so it
// does with the bus itself stopped, which answers nothing at all.
TEST(ServiceManagerQuit, ASignalEndsTheProgramWhileTheServiceManagerHoldsItsCall)
{
    for (const bool busStopped : {false, true}) {
        SCOPED_TRACE(busStopped ? "the bus stopped as well" : "the call held");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        mavreltest::PrivateBus bus(dir.path());
        if (!bus.ok())
            GTEST_SKIP() << bus.skipped.toStdString();
        ASSERT_TRUE(bus.addStandIn("service-manager"));
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            const QString log = dir.filePath(QStringLiteral("helper-%1.log").arg(run));
            const pid_t pid = startServiceQuitHelper(bus.address(), dir.path(), log);
            ASSERT_GT(pid, 0);
            const QByteArray held = bus.nextHeldCall();
            EXPECT_EQ(held, "StopUnit") << fileText(log).constData();
            EXPECT_TRUE(fileText(log).contains("Updated Daemon status: notRegistered")) << fileText(log).constData();
            if (busStopped)
                ::kill(bus.pid(), SIGSTOP);
            ::kill(pid, SIGTERM);
            int status = 0;
            // Bounded for a quit that hangs: the call held would have kept it two minutes.
            const bool ended = mavreltest::waitForChildWithin(pid, std::chrono::seconds(30), status);
            if (busStopped)
                ::kill(bus.pid(), SIGCONT);
            ASSERT_TRUE(ended) << "still running 30 s after SIGTERM\n" << fileText(log).constData();
            EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "ended with wait status " << status << "\n" << fileText(log).constData();
        }
    }
}
