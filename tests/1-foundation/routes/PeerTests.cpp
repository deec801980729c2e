#include "mavrel/routes/Peer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace mavrel::routes;

namespace {

// A listening socket in the test's folder, and the accepted end of a connection made by a child process that
// waits for a byte on `release` before it ends.
struct PeerChild {
    int listener = -1;
    int accepted = -1;
    int release[2] = {-1, -1};
    pid_t pid = -1;

    explicit PeerChild(const QString& folder)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = (folder + "/peer.sock").toLocal8Bit();
        std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(listener, 1) != 0
            || ::pipe(release) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
                ::_exit(1);
            char c;
            (void)::read(release[0], &c, 1);
            ::_exit(0);
        }
        accepted = ::accept(listener, nullptr, nullptr);
    }
    void end()
    {
        if (pid > 0) {
            (void)::write(release[1], "x", 1);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~PeerChild()
    {
        end();
        for (int fd : {listener, accepted, release[0], release[1]})
            if (fd >= 0)
                ::close(fd);
    }
};

} // namespace

TEST(Peer, TheExecutableOfALivePeerIsItsProgramFile)
{
    QTemporaryDir dir;
    PeerChild child(dir.path());
    ASSERT_GE(child.accepted, 0);
    const auto creds = peerCredentials(child.accepted);
    ASSERT_TRUE(creds);
    EXPECT_EQ(creds->pid, child.pid);
    struct stat self {};
    ASSERT_EQ(::stat("/proc/self/exe", &self), 0);
    const auto exe = peerExecutableIdentity(child.accepted, creds->pid);
    ASSERT_TRUE(exe);
    EXPECT_EQ(*exe, (FileIdentity{self.st_dev, self.st_ino}));
}

TEST(Peer, AnEndedPeerOrAnotherProcessAtItsIdIsNeverRead)
{
    QTemporaryDir dir;
    PeerChild child(dir.path());
    ASSERT_GE(child.accepted, 0);
    const auto creds = peerCredentials(child.accepted);
    ASSERT_TRUE(creds);

    // While the peer lives, an id that is not the peer's (as a reused id would be) is refused.
    int why = 0;
    EXPECT_FALSE(peerExecutableIdentity(child.accepted, ::getpid(), &why)) << "another process's id was read";

    // Once the peer has ended and its id is free, nothing is read for it, whoever holds the id now.
    child.end();
    why = 0;
    EXPECT_FALSE(peerExecutableIdentity(child.accepted, creds->pid, &why));
    EXPECT_TRUE(why == ESRCH || why == ENOENT) << why;
}
