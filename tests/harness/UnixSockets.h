#pragma once
// Local sockets a test puts at a path of its own folder, as another program would.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace mavreltest {

inline sockaddr_un socketAddress(const QString& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(addr.sun_path, native.constData(), std::min(sizeof(addr.sun_path) - 1, static_cast<size_t>(native.size())));
    return addr;
}

// A socket bound at path, listening with the given queue or, without one, never (as a daemon that died leaves it).
// -1 when it cannot be made.
inline int socketAt(const QString& path, std::optional<int> queue)
{
    const sockaddr_un addr = socketAddress(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 || (queue && ::listen(fd, *queue) != 0))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether a connection to path is taken.
inline bool connects(const QString& path)
{
    const sockaddr_un addr = socketAddress(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

// Connections waiting in the listener's queue until it holds no more; their descriptors, for closing.
inline std::vector<int> fillQueue(const QString& path)
{
    const sockaddr_un addr = socketAddress(path);
    std::vector<int> fds;
    for (int i = 0; i < 4096; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
            const bool full = errno == EAGAIN;
            ::close(fd);
            if (full)
                break;
            ADD_FAILURE() << "connect: " << std::strerror(errno);
            break;
        }
        fds.push_back(fd);
    }
    return fds;
}

} // namespace mavreltest
