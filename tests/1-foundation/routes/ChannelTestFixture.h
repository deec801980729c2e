#pragma once
// The route server on a socket in a temporary folder, as the tests of the route layer drive it: raw connections, other
// users holding connections, and the errors the server reports.
#include "mavrel/routes/Channel.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mavrel::routes;
using tolvane::Json;

namespace {

inline int rawConnection(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = path.toLocal8Bit();
    std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the server has closed its end (the peer sees the end of the stream or a reset).
inline bool closedByServer(int fd, int waitMs)
{
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, waitMs) <= 0)
        return false;
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("s.sock"));
        fd_ = listenOnPath(path_);
        ASSERT_GE(fd_, 0);
        server_.setErrorHandler([this](const QString& e) {
            std::lock_guard lock(m_);
            errors_ << e;
            errorsChanged_.notify_all();
        });
        server_.on(Routes::ping, [](const RequestContext& ctx, const QString& m) {
            if (m == QLatin1String("fail"))
                throw HandlerError("asked to fail");
            return m + QStringLiteral(" from ") + QString::number(ctx.peer.uid);
        });
        server_.on(Routes::testStream, [](const RequestContext&, NoMessage, const std::function<void(const QString&)>& send) {
            for (int i = 0; i < 3; ++i)
                send(QString::number(i));
        });
        server_.on(Routes::deleteFiles, [](const RequestContext&, const std::vector<QString>& paths) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return std::vector<bool>(paths.size(), true);
        });
    }
    void TearDown() override
    {
        endHolders();
        server_.stop();
        ::close(fd_);
    }
    // Another user (a child process) opens one connection per frame, in order, sends the frame on it (an empty
    // one: nothing) and keeps them all open until endHolders(). False when it could not.
    bool holdConnectionsAs(uid_t uid, const std::vector<QByteArray>& frames)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
                ::_exit(1);
            for (const QByteArray& frame : frames) {
                const int fd = rawConnection(path_);
                if (fd < 0 || (!frame.isEmpty() && ::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL) != frame.size()))
                    ::_exit(1);
            }
            [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        if (child < 0) {
            ::close(ready[0]);
            return false;
        }
        holders_.push_back(child);
        char c = 0;
        const bool up = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        return up;
    }
    // Two other users take two connections each, all of the slots, and keep them open until endHolders(); each
    // sends `frame` first when one is given. False when a holder could not connect.
    bool holdEverySlotAsOtherUsers(const QByteArray& frame = {})
    {
        return holdConnectionsAs(65534u, {frame, frame}) && holdConnectionsAs(65533u, {frame, frame});
    }
    void endHolders()
    {
        for (pid_t p : holders_) {
            ::kill(p, SIGKILL);
            int status = 0;
            ::waitpid(p, &status, 0);
        }
        holders_.clear();
    }
    // getTrimStatus holds its connection busy until its client goes; `running` counts the calls that began, `sawGone`
    // those that saw their client gone.
    void holdBusyUntilClientGone(std::atomic<int>& running, std::atomic<int>& sawGone)
    {
        server_.on(Routes::getTrimStatus, [&](const RequestContext& ctx, NoMessage) {
            ++running;
            while (!ctx.clientGone())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++sawGone;
            return false;
        });
    }
    // This process's ping as the server answers it, or why it was refused.
    std::string pingAnswer(int deadlineMs = RouteClient::defaultAnswerDeadlineMs)
    {
        RouteClient client(path_, ServerRequirement{::geteuid(), {}});
        client.setAnswerDeadline(deadlineMs);
        try {
            return client.call(Routes::ping, QStringLiteral("hi")).toStdString();
        } catch (const RouteError& e) {
            return std::string("refused: ") + e.what();
        }
    }
    QStringList errors()
    {
        std::lock_guard lock(m_);
        return errors_;
    }
    // Waits until `count` reports contain `text`; the bound only ends a test whose server never gets there.
    bool waitForErrors(QLatin1String text, qsizetype count)
    {
        std::unique_lock lock(m_);
        return errorsChanged_.wait_for(lock, std::chrono::seconds(60), [&] { return errors_.filter(text).size() >= count; });
    }

    QTemporaryDir dir_;
    QString path_;
    int fd_ = -1;
    RouteServer server_;
    std::mutex m_;
    std::condition_variable errorsChanged_;
    QStringList errors_;
    std::vector<pid_t> holders_;
};

} // namespace
