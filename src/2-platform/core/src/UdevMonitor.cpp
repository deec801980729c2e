#include "mavrel/platform/UdevMonitor.h"

#include <QFileInfo>

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace mavrel::platform {

struct UdevMonitor::State {
    udev* ctx = nullptr;
    udev_monitor* mon = nullptr;
    int stopFd = -1;
    std::thread thread;
};

std::unique_ptr<UdevMonitor> UdevMonitor::start(const char* subsystem, Handler handler)
{
    auto s = std::make_unique<State>();
    s->ctx = udev_new();
    if (!s->ctx)
        return nullptr;
    const bool udevd = QFileInfo::exists(QStringLiteral("/run/udev/control"));
    s->mon = udev_monitor_new_from_netlink(s->ctx, udevd ? "udev" : "kernel");
    s->stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (!s->mon || s->stopFd < 0 || udev_monitor_filter_add_match_subsystem_devtype(s->mon, subsystem, nullptr) < 0
        || udev_monitor_enable_receiving(s->mon) < 0) {
        if (s->stopFd >= 0)
            ::close(s->stopFd);
        if (s->mon)
            udev_monitor_unref(s->mon);
        udev_unref(s->ctx);
        return nullptr;
    }
    udev_monitor* mon = s->mon;
    const int stopFd = s->stopFd;
    s->thread = std::thread([mon, stopFd, handler = std::move(handler)] {
        const int fd = udev_monitor_get_fd(mon);
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
                return; // stopped, or the socket broke: no more events rather than a busy loop
            if (!(fds[0].revents & POLLIN))
                continue;
            udev_device* dev = udev_monitor_receive_device(mon);
            if (!dev)
                continue;
            const char* action = udev_device_get_action(dev);
            const char* sysname = udev_device_get_sysname(dev);
            const QString a = action ? QString::fromUtf8(action) : QString();
            const QString n = sysname ? QString::fromUtf8(sysname) : QString();
            udev_device_unref(dev);
            if (!n.isEmpty() && handler)
                handler(a, n);
        }
    });
    std::unique_ptr<UdevMonitor> m(new UdevMonitor());
    m->state_ = std::move(s);
    return m;
}

UdevMonitor::~UdevMonitor()
{
    if (!state_)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(state_->stopFd, &one, sizeof one);
    if (state_->thread.joinable())
        state_->thread.join();
    ::close(state_->stopFd);
    udev_monitor_unref(state_->mon);
    udev_unref(state_->ctx);
}

} // namespace mavrel::platform
