// A second start hands its request to the running instance only when that instance answers it. One that is ending
// takes the connection (or leaves it waiting) and never answers: the new start then waits for it to go, and starts
// itself. The running instance here is a plain local socket the test drives, so each way of not answering is made
// exactly; the test goes on at each event (the connection, the request read), never after a time.
#include "mavrel/shell/Application.h"

#include "UnixSockets.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using mavrel::shell::SingleInstance;

namespace {

// The request a connection carries, read to its end of line.
std::string singleInstanceRequest(int connection)
{
    std::string request;
    char c = 0;
    while (request.find('\n') == std::string::npos && ::read(connection, &c, 1) == 1)
        request += c;
    return request;
}

enum class Running { answers, takesItAndGoes, leavesItWaitingAndGoes, takesItAndStays };

} // namespace

TEST(SingleInstanceHandOff, OnlyAnAnswerHandsTheStartOverAnInstanceThatGoesIsReplaced)
{
    using namespace std::chrono_literals;
    const struct {
        const char* running;
        Running behaviour;
        std::chrono::milliseconds bound; // how long the new start waits for an instance that does not go
        bool handedOver;
    } rows[] = {
        {"answers the request", Running::answers, 10min, true},
        {"takes the request, never answers and goes", Running::takesItAndGoes, 10min, false},
        {"never takes the connection (its event loop has ended) and goes", Running::leavesItWaitingAndGoes, 10min, false},
        // Never answering and never going: the new start waits only as long as it was told to.
        {"takes the request, never answers and stays", Running::takesItAndStays, 200ms, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.running);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sock"));
        int listener = mavreltest::socketAt(path, 4);
        ASSERT_GE(listener, 0);
        auto handedOver = std::async(std::launch::async, [&] { return SingleInstance(path).handOff(row.bound); });
        int connection = -1;
        // Closed as a check returns early too (before the call is waited for): the call then ends, not its bound.
        struct Closed {
            int& fd;
            ~Closed()
            {
                if (fd >= 0)
                    ::close(fd);
            }
        } closedConnection{connection}, closedListener{listener};
        switch (row.behaviour) {
        case Running::answers:
        case Running::takesItAndGoes:
        case Running::takesItAndStays:
            connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            ASSERT_GE(connection, 0);
            EXPECT_EQ(singleInstanceRequest(connection), "reopen\n");
            if (row.behaviour == Running::answers) {
                EXPECT_EQ(::write(connection, "ok\n", 3), 3);
            }
            if (row.behaviour == Running::takesItAndGoes) {
                ::close(connection);
                connection = -1;
                ::close(listener);
                listener = -1;
            }
            break;
        case Running::leavesItWaitingAndGoes: {
            // The connection waits to be taken; the instance's end closes its socket with it.
            pollfd waiting{listener, POLLIN, 0};
            ASSERT_EQ(::poll(&waiting, 1, -1), 1);
            ::close(listener);
            listener = -1;
            break;
        }
        }
        EXPECT_EQ(handedOver.get(), row.handedOver);
    }
}

// A quitting instance that outlasts a later start's wait: the later start takes the name, and the quitting one, as it
// finally goes, leaves the later one's socket there. A third start then finds it and hands over to it.
TEST(SingleInstanceHandOff, AnInstanceThatGoesLateLeavesTheSocketOfTheStartThatTookItsPlace)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sock"));
    auto quitting = std::make_unique<SingleInstance>(path);
    ASSERT_TRUE(quitting->listen());
    struct stat made {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &made), 0);
    EXPECT_TRUE(S_ISSOCK(made.st_mode));
    EXPECT_EQ(made.st_mode & 077, 0u) << "other accounts may reach the socket";
    quitting->stopHandOffs();
    SingleInstance later(path);
    // No event loop turns here: the quitting instance never answers, and the later start waits out its bound.
    EXPECT_FALSE(later.handOff(200ms));
    ASSERT_TRUE(later.listen());
    quitting.reset();
    EXPECT_TRUE(QFile::exists(path)) << "the later start's socket was removed by the instance that went";
    EXPECT_TRUE(mavreltest::connects(path));
}

// Another account's socket at the name (where the folder is shared) is never asked to take the start over, though it
// would answer: this start goes on by itself.
TEST(SingleInstanceHandOff, AnotherAccountsSocketAtTheNameIsNotHandedTheStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to answer as another account";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("s.sock"));
    const sockaddr_un address = mavreltest::socketAddress(path);
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another account's instance that answers every request; system calls only, after the fork.
        if (::setresgid(4242, 4242, 4242) != 0 || ::setresuid(4242, 4242, 4242) != 0)
            ::_exit(3);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::chmod(name.constData(), 0777) != 0 || ::listen(listener, 4) != 0)
            ::_exit(4);
        (void)!::write(ready[1], "r", 1);
        const int c = ::accept(listener, nullptr, nullptr);
        char request[16];
        if (c >= 0 && ::read(c, request, sizeof request) > 0)
            (void)!::write(c, "ok\n", 3);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other account's socket was not made";
    ::close(ready[0]);
    EXPECT_FALSE(SingleInstance(path).handOff(std::chrono::seconds(5)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}
