#pragma once
// One receive from a netlink socket into a buffer, telling whether it came from the kernel and whether the
// message did not fit.
#include <QByteArray>

#include <linux/netlink.h>
#include <sys/socket.h>

#include <cerrno>

namespace mavrel::platform {

struct KernelReceive {
    ssize_t size = -1;      // bytes received; -1 with `error` set on failure
    int error = 0;
    bool fromKernel = false;
    bool truncated = false; // the message was longer than the buffer
};

inline KernelReceive receiveFromKernel(int fd, QByteArray& buffer)
{
    KernelReceive r;
    sockaddr_nl from{};
    iovec iov{buffer.data(), static_cast<size_t>(buffer.size())};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    r.size = ::recvmsg(fd, &msg, 0);
    if (r.size < 0) {
        r.error = errno;
        return r;
    }
    r.fromKernel = from.nl_pid == 0;
    r.truncated = msg.msg_flags & MSG_TRUNC;
    return r;
}

} // namespace mavrel::platform
