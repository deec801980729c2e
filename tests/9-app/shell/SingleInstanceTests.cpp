// Which process is the instance is decided by a lock the instance holds for its whole life; a later start hands its
// request to it only when it answers "ok", and waits for an instance that is ending to go. The running instances
// here are the program's own or plain sockets the test drives, so each way of answering is made exactly; the test
// goes on at each event (the connection, the request read, a start's end), never after a time.
#include "mavrel/shell/Application.h"
#include "mavrel/shell/Identity.h"

#include "ChildTest.h"
#include "LogCapture.h"
#include "UnixSockets.h"
#include "tolvane/Dispatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using mavrel::shell::SingleInstance;
using Answer = SingleInstance::Answer;
using Start = SingleInstance::Start;
using namespace std::chrono_literals;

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

bool ready(const std::future<Start>& start) { return start.wait_for(0s) == std::future_status::ready; }

// `instance` the instance, listening, each reopen it is asked for counted in `reopened`.
void listeningInstance(SingleInstance& instance, int& reopened)
{
    ASSERT_EQ(instance.claim(), Start::instance);
    ASSERT_TRUE(instance.listen());
    QObject::connect(&instance, &SingleInstance::reopenRequested, [&reopened] { ++reopened; });
}

// The device and inode of the file at `path`, {0, 0} when there is none.
std::pair<dev_t, ino_t> fileAt(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

// Another process's hold of the instance's lock, as a running instance has it.
struct LockHeld {
    explicit LockHeld(const QString& socketPath)
        : fd(::open(QFile::encodeName(SingleInstance::lockPathFor(socketPath)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~LockHeld()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
    bool held = false;
};

} // namespace

TEST(SingleInstanceHandOff, OnlyAnOkHandsTheStartOverAnInstanceThatGoesIsGone)
{
    const struct {
        const char* running;
        Running behaviour;
        const char* answer; // what it writes back when it answers
        std::chrono::milliseconds bound; // how long the new start waits for an instance that does not go
        Answer expected;
    } rows[] = {
        {"answers ok", Running::answers, "ok\n", 10min, Answer::taken},
        {"answers no", Running::answers, "no\n", 10min, Answer::refused},
        {"answers okay", Running::answers, "okay\n", 10min, Answer::refused},
        {"answers an empty line", Running::answers, "\n", 10min, Answer::refused},
        {"takes the request, never answers and goes", Running::takesItAndGoes, "", 10min, Answer::gone},
        {"never takes the connection (its event loop has ended) and goes", Running::leavesItWaitingAndGoes, "", 10min, Answer::gone},
        // Never answering and never going: the new start waits only as long as it was told to.
        {"takes the request, never answers and stays", Running::takesItAndStays, "", 200ms, Answer::unanswered},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.running);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sock"));
        int listener = mavreltest::socketAt(path, 4);
        ASSERT_GE(listener, 0);
        auto answered = std::async(std::launch::async, [&] { return SingleInstance(path).handOff(row.bound); });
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
                EXPECT_EQ(::write(connection, row.answer, std::strlen(row.answer)), ssize_t(std::strlen(row.answer)));
                ::close(connection);
                connection = -1;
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
        EXPECT_EQ(answered.get(), row.expected);
    }
}

// What holds the instance's place and answers otherwise than "ok", or never: the start is not handed over, and it
// runs no second instance beside it (the place and the socket at the name stay the other's).
TEST(SingleInstanceHandOff, AStartWhoseInstanceDoesNotTakeItEndsAndRunsNoSecondInstance)
{
    const struct {
        const char* running;
        const char* answer; // nullptr: never answers (stopped)
        Start expected;
    } rows[] = {
        {"answers no", "no\n", Start::refused},
        {"answers ok twice in one line", "ok ok\n", Start::refused},
        {"is stopped: takes no request", nullptr, Start::unanswered},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.running);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sock"));
        LockHeld lock(path);
        ASSERT_TRUE(lock.held);
        const int listener = mavreltest::socketAt(path, 4);
        ASSERT_GE(listener, 0);
        const auto before = fileAt(path);
        SingleInstance later(path);
        auto start = std::async(std::launch::async, [&] { return later.claim(row.answer ? 10min : 200ms); });
        int connection = -1;
        if (row.answer) {
            connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            ASSERT_GE(connection, 0);
            EXPECT_EQ(singleInstanceRequest(connection), "reopen\n");
            EXPECT_EQ(::write(connection, row.answer, std::strlen(row.answer)), ssize_t(std::strlen(row.answer)));
        }
        EXPECT_EQ(start.get(), row.expected);
        EXPECT_FALSE(later.isInstance());
        EXPECT_EQ(fileAt(path), before) << "the start put a socket of its own at the name";
        EXPECT_TRUE(later.sentenceFor(row.expected).contains(path)) << later.sentenceFor(row.expected).toStdString();
        EXPECT_TRUE(later.sentenceFor(row.expected).contains(QLatin1String("no second instance")));
        EXPECT_FALSE(later.listen()) << "a start that is not the instance listens";
        if (connection >= 0)
            ::close(connection);
        ::close(listener);
    }
}

// An instance of the program that is stopped (or frozen): a later start does not take its place though it waited
// its bound, and the stopped one, resumed, is still the instance that the next start is handed to.
TEST(SingleInstanceHandOff, AStoppedInstanceKeepsItsPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sock"));
    SingleInstance first(path);
    int reopened = 0;
    ASSERT_NO_FATAL_FAILURE(listeningInstance(first, reopened));
    // No event loop turns: the instance takes no request.
    SingleInstance stuck(path);
    EXPECT_EQ(stuck.claim(200ms), Start::unanswered);
    EXPECT_FALSE(stuck.isInstance());
    SingleInstance next(path);
    auto start = std::async(std::launch::async, [&] { return next.claim(10min); });
    tolvane::processMainEventsUntil([&] { return ready(start) && reopened >= 2; }, 60s);
    EXPECT_EQ(start.get(), Start::handedOff);
}

// Two and three starts made while the instance quits: each waits for it to end; then exactly one takes the place,
// and the others are handed to it.
TEST(SingleInstanceHandOff, StartsMadeDuringOneQuitGiveOneInstanceAndNoStartIsLost)
{
    for (const int starts : {2, 3}) {
        SCOPED_TRACE(std::to_string(starts) + " starts");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sock"));
        auto quitting = std::make_unique<SingleInstance>(path);
        ASSERT_EQ(quitting->claim(), Start::instance);
        ASSERT_TRUE(quitting->listen());
        int held = 0;
        QObject::connect(quitting.get(), &SingleInstance::handOffHeld, [&] { ++held; });
        quitting->stopHandOffs();
        std::vector<std::unique_ptr<SingleInstance>> later;
        std::vector<std::future<Start>> outcome;
        for (int i = 0; i < starts; ++i) {
            later.push_back(std::make_unique<SingleInstance>(path));
            outcome.push_back(std::async(std::launch::async, [s = later.back().get()] { return s->claim(10min); }));
        }
        tolvane::processMainEventsUntil([&] { return held == starts; }, 60s);
        ASSERT_EQ(held, starts);
        for (const auto& o : outcome)
            EXPECT_FALSE(ready(o)) << "a start did not wait for the quitting instance";
        quitting.reset();
        // The one that took the place serves the others from here.
        SingleInstance* instance = nullptr;
        int reopened = 0;
        tolvane::processMainEventsUntil([&] {
            for (int i = 0; i < starts && !instance; ++i)
                if (ready(outcome[size_t(i)]) && later[size_t(i)]->isInstance()) {
                    instance = later[size_t(i)].get();
                    QObject::connect(instance, &SingleInstance::reopenRequested, [&] { ++reopened; });
                    instance->listen();
                }
            return std::all_of(outcome.begin(), outcome.end(), [](const auto& o) { return ready(o); });
        }, 60s);
        ASSERT_TRUE(instance);
        int instances = 0, handedOff = 0;
        for (auto& o : outcome) {
            const Start s = o.get();
            instances += s == Start::instance;
            handedOff += s == Start::handedOff;
        }
        EXPECT_EQ(instances, 1);
        EXPECT_EQ(handedOff, starts - 1);
        EXPECT_EQ(reopened, starts - 1);
    }
}

// Other text than a reopen sent to the instance's socket is no start: it is not answered and reopens nothing. A
// request that comes in pieces is one.
TEST(SingleInstanceHandOff, OtherTextThanAReopenIsNoStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sock"));
    SingleInstance instance(path);
    int reopened = 0;
    ASSERT_NO_FATAL_FAILURE(listeningInstance(instance, reopened));
    const struct {
        std::vector<const char*> pieces;
        bool isAStart;
    } rows[] = {
        {{"reopened\n"}, false},
        {{"reopen now\n"}, false},
        {{"hello\n"}, false},
        {{"REOPEN\n"}, false},
        {{"reopen\nreopen\n"}, false},
        {{"re", "open\n"}, true},
    };
    for (const auto& row : rows) {
        std::string sent;
        for (const char* p : row.pieces)
            sent += p;
        SCOPED_TRACE(sent);
        const sockaddr_un address = mavreltest::socketAddress(path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        const int before = reopened;
        std::string reply;
        bool closed = false;
        for (size_t i = 0; i < row.pieces.size(); ++i) {
            ASSERT_EQ(::write(fd, row.pieces[i], std::strlen(row.pieces[i])), ssize_t(std::strlen(row.pieces[i])));
            if (i + 1 < row.pieces.size()) {
                // The piece is read before the next is sent.
                tolvane::processMainEventsUntil([&] {
                    int unread = 0;
                    return ::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread == 0;
                }, 60s);
            }
        }
        // Until the instance closed the connection, after its answer or without one.
        tolvane::processMainEventsUntil([&] {
            char buffer[16];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                reply.append(buffer, size_t(n));
            closed = n == 0;
            return closed;
        }, 60s);
        EXPECT_TRUE(closed);
        EXPECT_EQ(reply, row.isAStart ? "ok\n" : "");
        EXPECT_EQ(reopened - before, row.isAStart ? 1 : 0);
        ::close(fd);
    }
}

// Another account's socket at the name is never asked to take the start over, though it would answer.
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
    EXPECT_EQ(SingleInstance(path).handOff(std::chrono::seconds(5)), Answer::refused);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// The socket's folder is the user's own and closed to others, whatever XDG_RUNTIME_DIR says: a folder of another
// account's, one open to others, or none. Run as an ordinary account in a child (root's folders are its own), with
// the temporary folder, where a folder of the user's is made in its place, the test's.
TEST(SingleInstanceRuntimeFolder, TheSocketGoesIntoTheUsersOwnClosedFolder)
{
    constexpr uid_t user = 4243;
    constexpr const char* base = "MAVREL_TEST_RUNTIME_BASE";
    constexpr const char* row = "MAVREL_TEST_RUNTIME_ROW";
    if (!mavreltest::inChildTest()) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to run the start as another account";
        for (const char* runtime : {"another account's", "open to others", "unset"}) {
            SCOPED_TRACE(runtime);
            QTemporaryDir dir;
            const QByteArray top = QFile::encodeName(dir.path());
            ASSERT_EQ(::chmod(top.constData(), 0755), 0);
            // The temporary folder as /tmp is: everyone's, sticky.
            ASSERT_TRUE(QDir().mkpath(dir.filePath("tmp")));
            ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("tmp")).constData(), 01777), 0);
            // Root's own, closed: the user cannot enter it.
            ASSERT_TRUE(QDir().mkpath(dir.filePath("others")));
            ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("others")).constData(), 0700), 0);
            // The user's, but open to others.
            ASSERT_TRUE(QDir().mkpath(dir.filePath("open")));
            ASSERT_EQ(::chown(QFile::encodeName(dir.filePath("open")).constData(), user, user), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("open")).constData(), 0755), 0);
            qputenv(base, top);
            qputenv(row, runtime);
            const auto outcome = mavreltest::runTestInChild(false);
            qunsetenv(base);
            qunsetenv(row);
            MAVREL_EXPECT_CHILD_PASSED(outcome);
        }
        return;
    }
    const QString top = qEnvironmentVariable(base);
    const QString runtime = qEnvironmentVariable(row);
    ASSERT_FALSE(top.isEmpty());
    qputenv("TMPDIR", QFile::encodeName(top + "/tmp"));
    if (runtime == QLatin1String("another account's"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(top + "/others"));
    else if (runtime == QLatin1String("open to others"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(top + "/open"));
    else
        qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setresgid(user, user, user), 0);
    ASSERT_EQ(::setresuid(user, user, user), 0);

    const QString folder = mavrel::shell::SystemPaths::runtimeDir();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(top + "/")) << folder.toStdString() << " is outside the test's folder";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, user) << folder.toStdString();
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
    const QString socket = SingleInstance::defaultSocketPath();
    EXPECT_EQ(QFileInfo(socket).path(), folder);
    SingleInstance instance(socket);
    ASSERT_EQ(instance.claim(), Start::instance) << instance.sentenceFor(Start::cannotListen).toStdString();
    EXPECT_TRUE(mavreltest::connects(socket));
}

namespace {

int openFiles() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

} // namespace

// What is at the lock's name decides whether a start can take the place: only a plain file of the user's own. A
// link (even to the user's own file), a pipe, or another account's file is no place: the start runs alone, says
// so, and puts no socket at the name. Root's file is another account's to an ordinary account (run in a child).
TEST(SingleInstanceLock, OnlyTheAccountsOwnPlainFileIsTheLock)
{
    constexpr uid_t user = 4243;
    constexpr const char* shared = "MAVREL_TEST_SHARED_FOLDER";
    if (mavreltest::inChildTest()) {
        // An ordinary account, in a folder everyone writes to where root's lock file, open to all, lies at the name.
        const QString folder = qEnvironmentVariable(shared);
        ASSERT_FALSE(folder.isEmpty());
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        ASSERT_EQ(::setresgid(user, user, user), 0);
        ASSERT_EQ(::setresuid(user, user, user), 0);
        const QString others = folder + QStringLiteral("/s.sock");
        SingleInstance start(others);
        EXPECT_EQ(start.claim(), Start::cannotListen);
        EXPECT_EQ(fileAt(others), (std::pair<dev_t, ino_t>{})) << "a start without the lock put a socket at the name";
        // Its own lock in the same folder is its place.
        SingleInstance own(folder + QStringLiteral("/u.sock"));
        EXPECT_EQ(own.claim(), Start::instance) << own.sentenceFor(Start::cannotListen).toStdString();
        return;
    }
    const struct {
        const char* atTheName;
        bool needsRoot;
        Start expected;
    } rows[] = {
        {"nothing", false, Start::instance},
        {"the user's own file an earlier instance left", false, Start::instance},
        {"a link to the user's own file", false, Start::cannotListen},
        {"a pipe of the user's", false, Start::cannotListen},
        {"another account's file, open to all", true, Start::cannotListen},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.atTheName);
        if (row.needsRoot && ::geteuid() != 0)
            continue;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sock"));
        const QByteArray lock = QFile::encodeName(SingleInstance::lockPathFor(path));
        const std::string what = row.atTheName;
        if (what == "the user's own file an earlier instance left") {
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
        } else if (what == "a link to the user's own file") {
            const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("mine")));
            const int fd = ::open(target.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
            ASSERT_EQ(::symlink(target.constData(), lock.constData()), 0);
        } else if (what == "a pipe of the user's") {
            ASSERT_EQ(::mkfifo(lock.constData(), 0600), 0);
        } else if (what == "another account's file, open to all") {
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            ASSERT_GE(fd, 0);
            ::close(fd);
            ASSERT_EQ(::chmod(lock.constData(), 0666), 0);
            ASSERT_EQ(::chown(lock.constData(), 4242, 4242), 0);
        }
        SingleInstance start(path);
        EXPECT_EQ(start.claim(), row.expected) << start.sentenceFor(Start::cannotListen).toStdString();
        EXPECT_EQ(start.isInstance(), row.expected == Start::instance);
        if (row.expected == Start::instance) {
            EXPECT_TRUE(mavreltest::connects(path));
            continue;
        }
        EXPECT_EQ(fileAt(path), (std::pair<dev_t, ino_t>{})) << "a start without the lock put a socket at the name";
        EXPECT_TRUE(start.sentenceFor(Start::cannotListen).contains(QFile::decodeName(lock))) << start.sentenceFor(Start::cannotListen).toStdString();
        // The place is still free for a start once the name holds the user's own file.
        ASSERT_EQ(::unlink(lock.constData()), 0);
        SingleInstance next(path);
        EXPECT_EQ(next.claim(), Start::instance);
    }
    if (::geteuid() != 0)
        return;
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const QByteArray lock = QFile::encodeName(SingleInstance::lockPathFor(folder + QStringLiteral("/s.sock")));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chmod(lock.constData(), 0666), 0);
    qputenv(shared, QFile::encodeName(folder));
    const auto outcome = mavreltest::runTestInChild(false);
    qunsetenv(shared);
    MAVREL_EXPECT_CHILD_PASSED(outcome);
}

// An instance that ends takes its socket from the name and closes what it opened; a socket at the name that is not
// its own stays.
TEST(SingleInstanceEnd, AnInstanceThatEndsLeavesNoSocketAndNoOpenFile)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another socket put at the name meanwhile" : "its own socket at the name");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sock"));
        // Once first, so that what the event loop opens on first use is not counted.
        {
            SingleInstance warm(dir.filePath(QStringLiteral("w.sock")));
            ASSERT_EQ(warm.claim(), Start::instance);
            ASSERT_TRUE(warm.listen());
        }
        const int before = openFiles();
        int other = -1;
        {
            SingleInstance instance(path);
            ASSERT_EQ(instance.claim(), Start::instance);
            ASSERT_TRUE(instance.listen());
            if (replaced) {
                ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
                other = mavreltest::socketAt(path, 4);
                ASSERT_GE(other, 0);
            }
        }
        if (replaced) {
            EXPECT_NE(fileAt(path), (std::pair<dev_t, ino_t>{})) << "the ending instance removed a socket not its own";
            ::close(other);
        } else {
            EXPECT_EQ(fileAt(path), (std::pair<dev_t, ino_t>{})) << "the ending instance left its socket";
            EXPECT_EQ(openFiles(), before) << "the ending instance left a file open";
        }
        // Its lock is free: the next start is the instance.
        SingleInstance next(path);
        EXPECT_EQ(next.claim(), Start::instance);
    }
}

// A start that ends because its instance did not take it says why once in the log, and on the terminal when the
// log does not go there; a start that runs or was handed over says nothing.
TEST(SingleInstanceTell, AStartThatEndsSaysWhyInTheLogAndOnTheTerminal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sock"));
    const QString errors = dir.filePath(QStringLiteral("stderr"));
    SingleInstance start(path);
    for (const Start outcome : {Start::instance, Start::handedOff, Start::unanswered, Start::refused, Start::cannotListen}) {
        const QString sentence = start.sentenceFor(outcome);
        SCOPED_TRACE(sentence.isEmpty() ? std::string("(no sentence)") : sentence.toStdString());
        kittest::ScopedLog log;
        std::fflush(stderr);
        const int saved = ::dup(2);
        const int file = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(saved, 0);
        ASSERT_GE(file, 0);
        ::dup2(file, 2);
        start.tell(outcome);
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(file);
        QFile written(errors);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QString terminal = QString::fromLocal8Bit(written.readAll());
        if (sentence.isEmpty()) {
            EXPECT_EQ(terminal, QString());
            continue;
        }
        EXPECT_EQ(log.capture->count(sentence), 1);
        EXPECT_EQ(terminal, sentence + QLatin1Char('\n'));
    }
}

namespace {

std::atomic<int> signalsTaken{0};

void countSignal(int) { ++signalsTaken; }

// Whether the thread `tid` of this process is blocked in poll.
bool waitsInPoll(pid_t tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray call = f.readAll().split(' ').value(0);
#if defined(__x86_64__)
    return call == "7" || call == "271"; // poll, ppoll
#else
    return call == QByteArray::number(73); // ppoll
#endif
}

} // namespace

// A signal that reaches a start while it waits for the instance's answer interrupts the wait, not the request: the
// start asks once and is handed over by the answer to that one request.
TEST(SingleInstanceHandOff, ASignalWhileTheStartWaitsForItsAnswerAsksOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sock"));
    LockHeld lock(path);
    ASSERT_TRUE(lock.held);
    const int listener = mavreltest::socketAt(path, 4);
    ASSERT_GE(listener, 0);
    struct sigaction handler {}, before {};
    handler.sa_handler = countSignal;
    ASSERT_EQ(::sigaction(SIGUSR1, &handler, &before), 0);
    std::atomic<pid_t> tid{0};
    SingleInstance later(path);
    auto start = std::async(std::launch::async, [&] {
        tid = ::gettid();
        return later.claim(10min);
    });
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);
    EXPECT_EQ(singleInstanceRequest(connection), "reopen\n");
    while (!waitsInPoll(tid))
        std::this_thread::yield();
    const int taken = signalsTaken;
    ASSERT_EQ(::tgkill(::getpid(), tid, SIGUSR1), 0);
    // Answered only once the signal was taken and the start waits again.
    while (signalsTaken == taken)
        std::this_thread::yield();
    while (!waitsInPoll(tid) && !ready(start))
        std::this_thread::yield();
    ::send(connection, "ok\n", 3, MSG_NOSIGNAL);
    int asked = 1;
    while (!ready(start)) {
        pollfd again{listener, POLLIN, 0};
        if (::poll(&again, 1, 10) == 1) {
            // A second request: answered so that the start ends.
            const int second = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            ++asked;
            singleInstanceRequest(second);
            ::send(second, "ok\n", 3, MSG_NOSIGNAL);
            ::close(second);
        }
    }
    EXPECT_EQ(start.get(), Start::handedOff);
    EXPECT_EQ(asked, 1) << "the start asked again after the signal";
    ::close(connection);
    ::close(listener);
    ::sigaction(SIGUSR1, &before, nullptr);
}
