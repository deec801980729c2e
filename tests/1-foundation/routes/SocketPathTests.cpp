// What a listening socket may replace at its path: only a socket of the user's own that nobody listens on; and the
// socket file it made is the one at the path itself, never what a link there leads to.
#include "mavrel/routes/Channel.h"

#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "TestFiles.h"
#include "UnixSockets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using mavrel::routes::listenOnPath;
using mavrel::routes::openSocketFile;

namespace {

using mavreltest::connects;
using mavreltest::fillQueue;
using mavreltest::socketAt;

// Puts something at a path, calls listenOnPath or openSocketFile on it, and compares the path
// before and after by inode, type and folder listing. An unchanged inode means that what was there
// stayed; a new one means that it was replaced. The tests go through single occupants of the path,
// servers racing for a free one, an ordinary account beside root's socket, and links. The listing
// takes in hidden and system entries, because Qt leaves sockets and dot files out otherwise, and a
// leftover temporary name could go unseen.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(ListenOnPath, OnlyASocketOfTheUsersOwnThatNobodyListensOnIsReplaced)
{
    struct Case {
        const char* what;
        // Puts it at the path; a descriptor to close afterwards, or -1.
        std::function<int(const QString& path, const QString& elsewhere)> put;
        int refusal; // 0: replaced
        bool asRootOnly = false;
    };
    // Connections that fill a server's queue. They must stay open until listenOnPath has returned,
    // or the queue would have room again; the end of each round closes them.
    std::vector<int> queued;
    const Case cases[] = {
        {"a socket nobody listens on", [](const QString& p, const QString&) { return socketAt(p, std::nullopt); }, 0},
        {"a server listening", [](const QString& p, const QString&) { return socketAt(p, 8); }, EADDRINUSE},
        {"a server whose queue of connections is full",
         [&queued](const QString& p, const QString&) {
             // With a full queue a non-blocking connect fails with EAGAIN, not ECONNREFUSED.
             // Taking each failed connect as a sign that nobody listens would replace a live
             // server.
             const int fd = socketAt(p, 0);
             queued = fillQueue(p);
             EXPECT_FALSE(queued.empty());
             return fd;
         },
         EADDRINUSE},
        {"another account's socket nobody listens on",
         [](const QString& p, const QString&) {
             // Giving a file to another account needs root, hence the asRootOnly mark on this
             // case.
             const int fd = socketAt(p, std::nullopt);
             EXPECT_EQ(::lchown(QFile::encodeName(p).constData(), 65534, 65534), 0);
             return fd;
         },
         EEXIST, true},
        {"a link to a socket nobody listens on",
         [](const QString& p, const QString& elsewhere) {
             // The socket behind the link could itself be replaced, so the refusal has to come
             // from the link at the path.
             const int fd = socketAt(elsewhere, std::nullopt);
             EXPECT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(p).constData()), 0);
             return fd;
         },
         EEXIST},
        {"a folder",
         [](const QString& p, const QString&) {
             EXPECT_TRUE(QDir().mkdir(p));
             return -1;
         },
         EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRootOnly && ::geteuid() != 0)
            continue;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("d.sock"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.sock"));
        const int there = c.put(path, elsewhere);
        const auto before = lstatOf(path);
        ASSERT_TRUE(before);
        const QStringList entries = entriesOf(dir.path());

        // Starts as neither -1 nor a descriptor, so the check for -1 after a refusal proves that
        // the call set it.
        int made = -2;
        errno = 0;
        const int fd = listenOnPath(path, 0600, &made);
        // Copied at once, since the calls that follow may change errno.
        const int error = errno;
        const auto after = lstatOf(path);
        ASSERT_TRUE(after) << "the path was removed";
        EXPECT_EQ(entriesOf(dir.path()), entries) << "a name of its own was left behind";
        if (c.refusal) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(error, c.refusal) << std::strerror(error);
            EXPECT_EQ(made, -1);
            EXPECT_EQ(after->st_ino, before->st_ino) << "replaced";
            EXPECT_EQ(after->st_mode, before->st_mode);
        } else {
            ASSERT_GE(fd, 0) << std::strerror(error);
            // The old socket is still open in `there`, and a bound socket keeps its inode in use,
            // so the new file cannot get the same number by chance. That is why `there` is closed
            // only after the checks.
            EXPECT_NE(after->st_ino, before->st_ino) << "not replaced";
            EXPECT_TRUE(S_ISSOCK(after->st_mode));
            EXPECT_TRUE(connects(path));
            ASSERT_GE(made, 0);
            struct stat madeStat {};
            ASSERT_EQ(::fstat(made, &madeStat), 0);
            // `made` stands for the file in the folder. fstat on the listening descriptor would
            // give the socket's own inode, which differs from the file's.
            EXPECT_EQ(madeStat.st_ino, after->st_ino) << "the file made is not the one at the path";
            ::close(made);
            ::close(fd);
        }
        if (there >= 0)
            ::close(there);
        for (const int q : queued)
            ::close(q);
        queued.clear();
    }
}

// Servers started at the same moment on a path where nothing is: one of them has it, the others are refused.
TEST(ListenOnPath, OfServersStartedTogetherOnAFreePathOneListensThere)
{
    constexpr int rounds = 20;
    constexpr int servers = 3;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("d.sock"));
        int go[2];
        int told[2];
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < servers; ++i) {
            const pid_t child = ::fork();
            if (child < 0) {
                ADD_FAILURE() << "fork: " << std::strerror(errno);
                break;
            }
            // Each child must close its copy of the write end of `go`: read reports the end of the
            // pipe only when no process holds that end any more.
            if (child == 0) {
                ::close(go[1]);
                char c = 0;
                if (::read(go[0], &c, 1) != 0) // the parent closes its end: every server starts at once
                    ::_exit(2);
                const int fd = listenOnPath(path);
                // l, r and e stand for listening, refused because the path is in use, and another
                // error. errno is read here before another call can change it.
                const char outcome = fd >= 0 ? 'l' : errno == EADDRINUSE ? 'r' : 'e';
                if (::write(told[1], &outcome, 1) != 1)
                    ::_exit(2);
                ::pause(); // holds its socket until the parent has looked
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(told[1]);
        ::close(go[1]);
        std::string outcomes;
        char c = 0;
        // The children are killed only after their outcomes are in. If the winner ended earlier, a
        // slower server could find a socket nobody listens on, replace it and listen too.
        while (outcomes.size() < size_t(servers) && ::read(told[0], &c, 1) == 1)
            outcomes += c;
        ::close(told[0]);
        for (const pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        // The order in which the servers report does not matter: "rlr" and "rrl" both become
        // "lrr".
        std::sort(outcomes.begin(), outcomes.end());
        ASSERT_EQ(outcomes, "lrr") << "round " << round << ": l listening, r refused, e another error";
    }
}

// As an ordinary account: root's socket in a folder the account may write stays, the account's own is replaced.
TEST(ListenOnPath, AnOrdinaryAccountReplacesOnlyItsOwnSocket)
{
    // The first pass, as root, runs this test again in a child process and returns; the rest of
    // the body runs in that child, so the change of account stays out of the parent.
    if (!mavreltest::inChildTest()) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "taking on another account needs root";
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Without the sticky bit, the account may remove root's file from this folder. The kernel
    // would allow the replacement, so the refusal must come from listenOnPath.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString roots = dir.filePath(QStringLiteral("root.sock"));
    const QString own = dir.filePath(QStringLiteral("own.sock"));
    const int rootSocket = socketAt(roots, std::nullopt);
    ASSERT_GE(rootSocket, 0);
    // Connecting to a socket file needs write permission on it. With it granted, the ownership of
    // the socket is what is left to tell the two cases apart.
    ASSERT_EQ(::chmod(QFile::encodeName(roots).constData(), 0777), 0);
    const auto rootsBefore = lstatOf(roots);
    ASSERT_TRUE(rootsBefore);
    {
        // The account lasts for this block; the last look at root's socket comes after it.
        AsAnOrdinaryUser account(65534, 65534);
        ASSERT_TRUE(account.ok());
        const int ownSocket = socketAt(own, std::nullopt);
        ASSERT_GE(ownSocket, 0);
        const auto ownBefore = lstatOf(own);
        ASSERT_TRUE(ownBefore);

        errno = 0;
        EXPECT_EQ(listenOnPath(roots), -1);
        EXPECT_EQ(errno, EEXIST);
        const int replaced = listenOnPath(own);
        EXPECT_GE(replaced, 0) << std::strerror(errno);
        const auto ownAfter = lstatOf(own);
        ASSERT_TRUE(ownAfter);
        // ownSocket is still open and holds the old inode, so a different number means a new file.
        EXPECT_NE(ownAfter->st_ino, ownBefore->st_ino);
        EXPECT_EQ(ownAfter->st_uid, 65534u);
        if (replaced >= 0)
            ::close(replaced);
        ::close(ownSocket);
    }
    const auto rootsAfter = lstatOf(roots);
    ASSERT_TRUE(rootsAfter) << "root's socket was removed";
    EXPECT_EQ(rootsAfter->st_ino, rootsBefore->st_ino);
    ::close(rootSocket);
}

TEST(OpenSocketFile, OpensTheSocketAtThePathAndNeverWhatALinkThereLeadsTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socketPath = dir.filePath(QStringLiteral("d.sock"));
    const int listening = socketAt(socketPath, 1);
    ASSERT_GE(listening, 0);
    const QString link = dir.filePath(QStringLiteral("link"));
    const QString linkToLink = dir.filePath(QStringLiteral("link-to-link"));
    ASSERT_EQ(::symlink(QFile::encodeName(socketPath).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(linkToLink).constData()), 0);
    const QString plain = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString path;
        int error; // 0: opened
    };
    // On Linux, an open with O_PATH and O_NOFOLLOW succeeds on a link and gives the link itself,
    // and it succeeds on files and folders too. ENOTSOCK therefore has to come from a look at the
    // type of what was opened.
    const Case cases[] = {
        {"the socket", socketPath, 0},
        {"a link to it", link, ENOTSOCK},
        {"a link to a link to it", linkToLink, ENOTSOCK},
        {"a plain file", plain, ENOTSOCK},
        {"a folder", dir.path(), ENOTSOCK},
        {"nothing", dir.filePath(QStringLiteral("missing")), ENOENT},
    };
    // Taken at the path itself, as the inode that the opened descriptor must show.
    const auto socketStat = lstatOf(socketPath);
    ASSERT_TRUE(socketStat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        const int fd = openSocketFile(c.path);
        if (c.error) {
            EXPECT_EQ(fd, -1) << "opened";
            EXPECT_EQ(errno, c.error) << std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        ASSERT_GE(fd, 0) << std::strerror(errno);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_EQ(st.st_ino, socketStat->st_ino);
        // An O_PATH descriptor names the file without opening it for reading or writing; an
        // ordinary open of a socket file fails with ENXIO.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_PATH, O_PATH) << "held as more than a name";
        ::close(fd);
    }
    ::close(listening);
}
