// The daemon started by hand on a socket of its own ends on SIGTERM or SIGINT by stopping: the socket file it made
// goes with it, and only that one; a stop that waits for a request is cut short by the next signal.
#include "DaemonProcess.h"
#include "PrivateBus.h"
#include "TestFiles.h"
#include "UnixSockets.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DaemonEndTest : public StartedDaemonTest {};

} // namespace

TEST_F(DaemonEndTest, ASignalEndsItAndItsSocketGoesWithIt)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        DaemonProcess d(root_.path());
        ASSERT_TRUE(d.started()) << d.log().constData();
        ASSERT_TRUE(lstatOf(d.socketPath()));
        EXPECT_TRUE(endsCleanlyOn(d, signal));
        EXPECT_FALSE(lstatOf(d.socketPath())) << "the socket file was left behind";
    }
}

TEST_F(DaemonEndTest, AFileAnotherProgramPutAtItsSocketsPathStays)
{
    struct Case {
        const char* what;
        std::function<int(const QString& path)> put; // a descriptor to close afterwards, or -1
    };
    const QString elsewhere = root_.filePath(QStringLiteral("elsewhere"));
    const Case cases[] = {
        {"another program's socket", [](const QString& path) { return mavreltest::socketAt(path, 1); }},
        {"a plain file",
         [](const QString& path) {
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write("kept") == 4);
             return -1;
         }},
        {"a link to a socket elsewhere",
         [&elsewhere](const QString& path) {
             const int fd = mavreltest::socketAt(elsewhere, 1);
             EXPECT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
             return fd;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(elsewhere);
        DaemonProcess d(root_.path());
        ASSERT_TRUE(d.started()) << d.log().constData();
        const QString path = d.socketPath();
        ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
        const int fd = c.put(path);
        const auto before = lstatOf(path);
        ASSERT_TRUE(before);
        EXPECT_TRUE(endsCleanlyOn(d, SIGTERM));
        const auto after = lstatOf(path);
        ASSERT_TRUE(after) << "removed";
        EXPECT_EQ(after->st_ino, before->st_ino);
        EXPECT_EQ(after->st_mode, before->st_mode);
        if (S_ISLNK(before->st_mode)) {
            EXPECT_TRUE(lstatOf(elsewhere)) << "the link's target was removed";
        }
        if (fd >= 0)
            ::close(fd);
    }
}

// The stop waits for the requests under way; one held by polkit (a stand-in on a private bus that never answers)
// would keep it two minutes. The next signal ends the daemon at once, by that signal.
TEST_F(DaemonEndTest, ASecondSignalWhileItStopsEndsItAtOnce)
{
    mavreltest::PrivateBus bus(root_.path());
    if (!bus.ok())
        GTEST_SKIP() << bus.skipped.toStdString();
    ASSERT_TRUE(bus.addStandIn("polkit"));
    ASSERT_TRUE(qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address()));
    DaemonProcess d(root_.path(), {QStringLiteral("--authority"), QStringLiteral("polkit")});
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_TRUE(d.started()) << d.log().constData();
    // Answered only as the daemon goes.
    auto asked = std::async(std::launch::async, [&d] { return d.call(QStringLiteral("toggleTrim"), "true"); });
    EXPECT_EQ(bus.nextHeldCall(), "CheckAuthorization") << d.log().constData();
    ::kill(d.pid(), SIGTERM);
    // The first signal has been taken once its line is logged.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!d.log().contains("Ending on a signal.") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(d.log().contains("Ending on a signal.")) << d.log().constData();
    ::kill(d.pid(), SIGTERM);
    const auto status = d.waitForExit(20000);
    if (!status)
        ::kill(d.pid(), SIGKILL); // so the teardown's wait ends
    EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM)
        << "wait status " << status.value_or(-1) << "\n" << d.log().constData();
    asked.wait();
}
