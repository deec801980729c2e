/*
 * Starts the daemon as a child process on a socket of its own, and runs the test client against
 * that socket. The constructor returns once a new socket has appeared, the daemon has ended or the
 * wait has run out. Daemon, sandbox check and clients all go through one fork-and-exec helper. A
 * child can be reaped only once, so the constructor and waitForExit keep its status, and the
 * destructor signals only a daemon not yet reaped.
 */
#include "DaemonProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns what fork() returned, so -1 on failure. A descriptor of -1 leaves that stream inherited.
// The child exits with 124, 125 or 127 if the mount, the change of user or the exec fails.
pid_t spawn(const QStringList& args, int outFd, int errFd, std::optional<uid_t> uid, const QByteArray& bindOverProgram = {})
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    // Points into bytes, which must therefore be complete and outlive it. Both are built before
    // the fork, as a child of a threaded process should not allocate.
    std::vector<char*> argv;
    for (auto& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The copy made by dup2 stays open across the exec, while the close-on-exec original goes.
    if (outFd >= 0)
        ::dup2(outFd, 1);
    if (errFd >= 0)
        ::dup2(errFd, 2);
    if (!bindOverProgram.isEmpty()) {
        // Mounts are made private first, so the bind mount stays in this child's namespace. This
        // needs privileges, so it comes before the change of user.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(bindOverProgram.constData(), argv[0], nullptr, MS_BIND, nullptr) != 0)
            ::_exit(124);
    }
    if (uid) {
        // The user id goes last: without root the groups could no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(*uid, *uid, *uid) != 0 || ::setresuid(*uid, *uid, *uid) != 0)
            ::_exit(125);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Runs the test client (`args`, its program first) and collects what it printed and how it ended.
ClientResult runTestClient(const QStringList& args, std::optional<uid_t> uid, const QByteArray& bindOverProgram = {})
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = spawn(args, fds[1], -1, uid, bindOverProgram);
    ::close(fds[1]);
    ClientResult r;
    char buf[4096];
    // Ends once every write end is closed, hence the close above. Reading comes before waiting,
    // since a client blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof(buf))) > 0;)
        r.out.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is reported as -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = r.out.trimmed();
    return r;
}

} // namespace

DaemonProcess::DaemonProcess(const QString& root, QStringList extra, QString socketPath, bool logFlag, QStringList sandbox)
{
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755); // the socket must be reachable for other users
    socket_ = socketPath.isEmpty() ? dir_.filePath(QStringLiteral("daemon.sock")) : std::move(socketPath);
    logPath_ = dir_.filePath(QStringLiteral("daemon.log"));
    QStringList args;
    if (::geteuid() == 0) {
        // As root the daemon runs only inside the sandbox: whatever it removes, it can reach nothing but these
        // folders of the test's.
        args << QStringLiteral(MAVREL_TEST_SANDBOX) << QStringLiteral("--writable") << root << QStringLiteral("--writable") << dir_.path();
        if (const QString socketFolder = QFileInfo(socket_).absolutePath(); socketFolder != dir_.path())
            args << QStringLiteral("--writable") << socketFolder;
        args << sandbox << QStringLiteral("--");
    }
    args += {QStringLiteral(MAVREL_DAEMON_BINARY), QStringLiteral("--socket"), socket_, QStringLiteral("--application"),
             QStringLiteral(MAVREL_DAEMON_TESTCLIENT), QStringLiteral("--system-root"), root};
    if (logFlag)
        args << QStringLiteral("--log-stderr");
    args += extra;
    const int logFd = ::open(QFile::encodeName(logPath_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    struct stat before {};
    // Remembers a socket already at this path, so that only one with another device or inode
    // number counts as the daemon's.
    const bool socketBefore = ::lstat(QFile::encodeName(socket_).constData(), &before) == 0;
    pid_ = spawn(args, -1, logFd, std::nullopt);
    ::close(logFd);
    // At most 1000 pauses of 20 ms, about 20 seconds.
    for (int i = 0; i < 1000 && !ready_; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
            break;
        }
        struct stat st {};
        ready_ = ::lstat(QFile::encodeName(socket_).constData(), &st) == 0 && S_ISSOCK(st.st_mode)
                 && (!socketBefore || st.st_dev != before.st_dev || st.st_ino != before.st_ino);
        if (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

DaemonProcess::~DaemonProcess()
{
    // A pid of -1 from a failed fork must not reach kill(), where it means every process.
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

QByteArray DaemonProcess::log() const
{
    QFile f(logPath_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the raw wait status, to be read with WIFEXITED and the like. On a timeout the daemon keeps
// running.
std::optional<int> DaemonProcess::waitForExit(int timeoutMs)
{
    if (exited_)
        return status_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

bool DaemonProcess::sandboxAvailable()
{
    // Static, so the check runs once per test program.
    static const bool available = [] {
        const pid_t pid = spawn({QStringLiteral(MAVREL_TEST_SANDBOX), QStringLiteral("--check")}, -1, -1, std::nullopt);
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return available;
}

ClientResult DaemonProcess::client(const QStringList& args, std::optional<uid_t> uid) const
{
    QStringList all{QStringLiteral(MAVREL_DAEMON_TESTCLIENT), socket_};
    all += args;
    return runTestClient(all, uid);
}

ClientResult DaemonProcess::clientFromBindMountedCopy(const QStringList& args) const
{
    const QString copy = dir_.filePath(QStringLiteral("copy-of-client"));
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(copy);
    if (!QFile::copy(QStringLiteral(MAVREL_DAEMON_TESTCLIENT), copy))
        return {};
    ::chmod(QFile::encodeName(copy).constData(), 0755);
    // Still names the original path; the child sees the copy mounted there.
    QStringList all{QStringLiteral(MAVREL_DAEMON_TESTCLIENT), socket_};
    all += args;
    return runTestClient(all, std::nullopt, QFile::encodeName(copy));
}

ClientResult DaemonProcess::call(const QString& route, const QByteArray& json, std::optional<uid_t> uid) const
{
    QStringList args{QStringLiteral("call"), route};
    // Empty JSON leaves the argument out instead of passing an empty one.
    if (!json.isEmpty())
        args << QString::fromUtf8(json);
    return client(args, uid);
}
