// Two daemons started by hand on one socket path: the one serving keeps it, and the second ends with why, said
// once; a socket left by a daemon that died is taken over by the next.
#include "DaemonProcess.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::optional<ino_t> socketInode(const QString& path)
{
    const auto st = lstatOf(path);
    return st && S_ISSOCK(st->st_mode) ? std::optional<ino_t>(st->st_ino) : std::nullopt;
}

class DaemonSocketTest : public StartedDaemonTest {};

} // namespace

TEST_F(DaemonSocketTest, ASecondDaemonOnTheSocketOfARunningOneRefusesAndTheFirstServesOn)
{
    DaemonProcess first(root_.path());
    ASSERT_TRUE(first.started()) << first.log().constData();
    const QString path = first.socketPath();
    const auto before = socketInode(path);
    ASSERT_TRUE(before);

    // With the log sent to the terminal by the flag, and by the environment without it.
    for (const bool logFlag : {true, false}) {
        SCOPED_TRACE(logFlag ? "--log-stderr" : "MAVREL_LOG_SINK=stderr");
        const std::optional<QByteArray> sinkBefore =
            qEnvironmentVariableIsSet("MAVREL_LOG_SINK") ? std::optional(qgetenv("MAVREL_LOG_SINK")) : std::nullopt;
        if (!logFlag)
            qputenv("MAVREL_LOG_SINK", "stderr");
        DaemonProcess second(root_.path(), {}, path, logFlag);
        if (sinkBefore)
            qputenv("MAVREL_LOG_SINK", *sinkBefore);
        else
            qunsetenv("MAVREL_LOG_SINK");
        EXPECT_FALSE(second.started()) << "took the path over";
        const auto status = second.waitForExit(20000);
        ASSERT_TRUE(status) << "the second is still running\n" << second.log().constData();
        EXPECT_TRUE(second.log().contains("Another daemon is listening on " + QFile::encodeName(path)))
            << second.log().constData();
        // A configuration error, said once: in the one line of its log, which goes to the terminal, and nowhere else.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 78) << "wait status " << *status;
        EXPECT_EQ(second.log().count("Another daemon is listening on " + QFile::encodeName(path)), 1) << second.log().constData();
    }

    EXPECT_EQ(socketInode(path), before) << "the first daemon's socket was replaced";
    const auto r = first.call(QStringLiteral("ping"), "\"after the second\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\"Received\"");
    EXPECT_TRUE(first.log().contains("Daemon received ping: after the second\n")) << first.log().constData();
    EXPECT_TRUE(endsCleanlyOn(first, SIGTERM)) << first.log().constData();
    EXPECT_FALSE(socketInode(path)) << "the first daemon's socket stayed after its end";
}

TEST_F(DaemonSocketTest, TheSocketOfADaemonThatDiedIsTakenOverByTheNext)
{
    DaemonProcess first(root_.path());
    ASSERT_TRUE(first.started()) << first.log().constData();
    const QString path = first.socketPath();
    ::kill(first.pid(), SIGKILL);
    ASSERT_TRUE(first.waitForExit(20000));
    const auto stale = socketInode(path);
    ASSERT_TRUE(stale) << "a killed daemon leaves its socket file";

    DaemonProcess next(root_.path(), {}, path);
    ASSERT_TRUE(next.started()) << next.log().constData();
    EXPECT_NE(socketInode(path), stale);
    const auto r = next.call(QStringLiteral("ping"), "\"to the next\"");
    EXPECT_EQ(r.out, "\"Received\"");
    EXPECT_TRUE(next.log().contains("Daemon received ping: to the next\n")) << next.log().constData();
    EXPECT_TRUE(endsCleanlyOn(next, SIGTERM)) << next.log().constData();
    EXPECT_FALSE(socketInode(path));
}
