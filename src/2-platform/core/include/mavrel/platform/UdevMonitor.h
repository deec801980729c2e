#pragma once
// Kernel device events of one subsystem ("drm", "block", ...) delivered on a thread of the monitor's own.
// Without a udev daemon (containers) the kernel's own events are listened to instead.
#include <QString>

#include <functional>
#include <memory>

namespace mavrel::platform {

class UdevMonitor {
public:
    // action: "add", "remove", "change" ...; sysName: the kernel name ("card0", "card0-DP-1").
    using Handler = std::function<void(const QString& action, const QString& sysName)>;

    // Starts listening; nullptr when no monitor can be opened (no netlink access). Events arrive on the one
    // thread that waits for every monitor of the process, until the object is destroyed; once the destructor
    // returns the handler does not run again.
    static std::unique_ptr<UdevMonitor> start(const char* subsystem, Handler handler);
    ~UdevMonitor();
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

private:
    UdevMonitor() = default;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace mavrel::platform
