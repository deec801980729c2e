// Link, address and route change notifications: an rtnetlink monitor socket, or changes sent by hand.
#include "mavrel/platform/network/NetworkPlatform.h"

#include "KernelSocket.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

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
        const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            ::close(fd);
            return;
        }
        fd_ = fd;
        wake_ = wake;
        thread_ = std::thread([this, sink = std::move(sink)] { run(sink); });
    }

    void stop() override
    {
        if (!thread_.joinable())
            return;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        thread_.join();
        ::close(fd_);
        ::close(wake_);
        fd_ = wake_ = -1;
    }

private:
    void run(const std::function<void(uint8_t)>& sink)
    {
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            for (;;) {
                const auto got = receiveFromKernel(fd_, buffer);
                if (got.size < 0) {
                    if (got.error == ENOBUFS) {
                        // Notifications were lost: everything may have changed.
                        sink(0xff);
                        continue;
                    }
                    break; // EAGAIN: drained
                }
                if (!got.fromKernel)
                    continue;
                if (got.truncated) {
                    sink(0xff);
                    continue;
                }
                netlink::RouteMessages parsed;
                netlink::parseRouteMessages(buffer.left(got.size), parsed);
                if (parsed.changes)
                    sink(parsed.changes);
            }
        }
    }

    int fd_ = -1;
    int wake_ = -1;
    std::thread thread_;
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
