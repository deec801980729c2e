// Link, address and route change notifications: an rtnetlink monitor socket, or changes sent by hand.
#include "mavrel/platform/network/NetworkPlatform.h"

#include "KernelSocket.h"
#include "mavrel/platform/ReadinessWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace mavrel::platform {

namespace {

class NetlinkChangeSource final : public NetworkChangeSource {
public:
    ~NetlinkChangeSource() override { stop(); }

    void start(std::function<void(uint8_t)> sink) override
    {
        stop();
        const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (fd < 0)
            return;
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) {
            ::close(fd);
            return;
        }
        fd_ = fd;
        // The process's one waiting thread reads the socket when the kernel has written to it.
        watch_ = ReadinessWatch::start(fd, [this, sink = std::move(sink)] { drain(sink); });
        if (!watch_) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    void stop() override
    {
        if (!watch_)
            return;
        watch_.reset(); // no read runs once this returns
        ::close(fd_);
        fd_ = -1;
    }

private:
    void drain(const std::function<void(uint8_t)>& sink)
    {
        if (buffer_.isEmpty())
            buffer_ = QByteArray(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const auto got = receiveFromKernel(fd_, buffer_);
            if (got.size < 0) {
                if (got.error == ENOBUFS) {
                    // Notifications were lost: everything may have changed.
                    sink(0xff);
                    continue;
                }
                return; // EAGAIN: drained
            }
            if (!got.fromKernel)
                continue;
            if (got.truncated) {
                sink(0xff);
                continue;
            }
            netlink::RouteMessages parsed;
            netlink::parseRouteMessages(buffer_.left(got.size), parsed);
            if (parsed.changes)
                sink(parsed.changes);
        }
    }

    int fd_ = -1;
    QByteArray buffer_;
    std::unique_ptr<ReadinessWatch> watch_;
};

} // namespace

std::shared_ptr<NetworkChangeSource> makeNetlinkChangeSource()
{
    return std::make_shared<NetlinkChangeSource>();
}

void ManualChangeSource::start(std::function<void(uint8_t)> sink)
{
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void ManualChangeSource::stop()
{
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
}

void ManualChangeSource::send(uint8_t changes)
{
    std::function<void(uint8_t)> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    if (sink && changes)
        sink(changes);
}

void ManualChangeSource::sendBuffer(const QByteArray& buffer)
{
    netlink::RouteMessages parsed;
    netlink::parseRouteMessages(buffer, parsed);
    send(parsed.changes);
}

} // namespace mavrel::platform
