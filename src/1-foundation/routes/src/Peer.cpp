#include "mavrel/routes/Peer.h"

#include "tolvane/ProcessStat.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77 // Linux 6.5
#endif

namespace mavrel::routes {

std::optional<PeerCredentials> peerCredentials(int fd)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred) || cred.pid <= 0)
        return std::nullopt;
    PeerCredentials out;
    out.pid = cred.pid;
    out.uid = cred.uid;
    out.gid = cred.gid;
#ifdef SO_PEERGROUPS
    std::vector<gid_t> groups(64);
    for (int attempt = 0; attempt < 4; ++attempt) {
        socklen_t bytes = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &bytes) == 0) {
            groups.resize(bytes / sizeof(gid_t));
            out.groups = std::move(groups);
            return out;
        }
        if (errno != ERANGE)
            return std::nullopt; // without the groups the caller's identity is incomplete
        groups.resize(bytes / sizeof(gid_t) + 1);
    }
    return std::nullopt;
#else
    return out;
#endif
}

std::optional<QString> processExecutable(pid_t pid, int* errnoOut)
{
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char buf[4096];
    const ssize_t n = ::readlink(link.constData(), buf, sizeof(buf) - 1);
    if (n < 0 || n >= static_cast<ssize_t>(sizeof(buf) - 1)) {
        if (errnoOut)
            *errnoOut = n < 0 ? errno : ENAMETOOLONG;
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray(buf, static_cast<qsizetype>(n)));
}

std::optional<unsigned long long> processStartTime(pid_t pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buf[2048];
    const ssize_t n = ::read(fd, buf, sizeof(buf));
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    const auto line = tolvane::parseProcessStatLine(std::string_view(buf, size_t(n)));
    if (!line)
        return std::nullopt;
    return line->stat.starttime;
}

namespace {

// The peer's process descriptor, or -1 where the kernel has none.
int peerProcessFd(int socketFd)
{
    int pidfd = -1;
    socklen_t len = sizeof(pidfd);
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &len) != 0 || len != sizeof(pidfd))
        return -1;
    return pidfd;
}

// The process id a process descriptor stands for ("Pid:" in its fdinfo): -1 once the process has ended, 0 when
// unknown.
long pidOfProcessFd(int pidfd)
{
    const QByteArray path = "/proc/self/fdinfo/" + QByteArray::number(pidfd);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    buf[n] = '\0';
    const char* line = std::strstr(buf, "\nPid:");
    if (!line)
        return 0;
    return std::strtol(line + 5, nullptr, 10);
}

} // namespace

std::optional<FileIdentity> peerExecutableIdentity(int socketFd, pid_t pid, int* errnoOut)
{
    auto fail = [errnoOut](int e) -> std::optional<FileIdentity> {
        if (errnoOut)
            *errnoOut = e;
        return std::nullopt;
    };
    const int pidfd = peerProcessFd(socketFd);
    const auto startBefore = pidfd < 0 ? processStartTime(pid) : std::nullopt;
    if (pidfd < 0 && !startBefore)
        return fail(ESRCH);
    // The process folder is bound to the process it was opened for; it only has to be the right one, which
    // holds when the peer is still alive once it is open (its id cannot have gone to another process before).
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    const int dir = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int openErrno = errno;
    bool same = dir >= 0;
    if (same && pidfd >= 0) {
        // The descriptor must stand for this very id, and the process must still be alive.
        const long held = pidOfProcessFd(pidfd);
        same = (held == 0 || held == pid) && ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0;
    }
    else if (same)
        same = processStartTime(pid) == startBefore;
    if (pidfd >= 0)
        ::close(pidfd);
    if (!same) {
        if (dir >= 0)
            ::close(dir);
        return fail(dir >= 0 ? ESRCH : openErrno);
    }
    // The link leads to the program file itself, wherever (and in whichever mount namespace) it was found.
    struct stat st {};
    const int exe = ::openat(dir, "exe", O_PATH | O_CLOEXEC);
    const int exeErrno = errno;
    ::close(dir);
    if (exe < 0)
        return fail(exeErrno);
    const int r = ::fstat(exe, &st);
    const int statErrno = errno;
    ::close(exe);
    if (r != 0)
        return fail(statErrno);
    return FileIdentity{st.st_dev, st.st_ino};
}

} // namespace mavrel::routes
