/*
 * Reports device events of one udev subsystem to a handler, as an action and a device name. start
 * builds the udev context and monitor, then has a ReadinessWatch call back when the monitor's
 * descriptor is readable. The handler therefore runs on the watch's thread, not on the caller's.
 */
#include "mavrel/platform/UdevMonitor.h"

#include "mavrel/platform/ReadinessWatch.h"

#include <QFileInfo>

#include <libudev.h>

namespace mavrel::platform {

struct UdevMonitor::State {
    udev* ctx = nullptr;
    udev_monitor* mon = nullptr;
    std::unique_ptr<ReadinessWatch> watch;
};

std::unique_ptr<UdevMonitor> UdevMonitor::start(const char* subsystem, Handler handler)
{
    auto s = std::make_unique<State>();
    s->ctx = udev_new();
    if (!s->ctx)
        return nullptr;
    // Events of the "udev" source are sent by the udev daemon, so without its control socket the
    // kernel's own events are used.
    const bool udevd = QFileInfo::exists(QStringLiteral("/run/udev/control"));
    s->mon = udev_monitor_new_from_netlink(s->ctx, udevd ? "udev" : "kernel");
    if (!s->mon || udev_monitor_filter_add_match_subsystem_devtype(s->mon, subsystem, nullptr) < 0
        || udev_monitor_enable_receiving(s->mon) < 0) {
        if (s->mon)
            udev_monitor_unref(s->mon);
        udev_unref(s->ctx);
        return nullptr;
    }
    // The callback holds the bare pointer, which stays valid because the destructor ends the watch
    // before it releases the monitor.
    udev_monitor* mon = s->mon;
    s->watch = ReadinessWatch::start(udev_monitor_get_fd(mon), [mon, handler = std::move(handler)] {
        udev_device* dev = udev_monitor_receive_device(mon);
        if (!dev)
            return;
        const char* action = udev_device_get_action(dev);
        const char* sysname = udev_device_get_sysname(dev);
        const QString a = action ? QString::fromUtf8(action) : QString();
        const QString n = sysname ? QString::fromUtf8(sysname) : QString();
        // Both strings belong to the device, so they are copied before it is released.
        udev_device_unref(dev);
        if (!n.isEmpty() && handler)
            handler(a, n);
    });
    if (!s->watch) {
        udev_monitor_unref(s->mon);
        udev_unref(s->ctx);
        return nullptr;
    }
    std::unique_ptr<UdevMonitor> m(new UdevMonitor());
    m->state_ = std::move(s);
    return m;
}

UdevMonitor::~UdevMonitor()
{
    if (!state_)
        return;
    state_->watch.reset(); // the handler is done before the monitor goes
    udev_monitor_unref(state_->mon);
    udev_unref(state_->ctx);
}

} // namespace mavrel::platform
