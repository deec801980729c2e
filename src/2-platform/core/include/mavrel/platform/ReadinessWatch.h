#pragma once
// Waiting for descriptors that are rarely readable (udev and netlink sockets): one thread of the process waits
// for all of them, so each costs no thread of its own and no wakeup until it has something to read.
#include <functional>
#include <memory>

namespace mavrel::platform {

class ReadinessWatch {
public:
    // `ready` runs on the shared thread whenever `fd` has something to read (level-triggered: it should read what is
    // there). nullptr when the descriptor cannot be watched. The caller keeps `fd` open while the watch lives.
    static std::unique_ptr<ReadinessWatch> start(int fd, std::function<void()> ready);
    // Once it returns, `ready` is not running and never runs again (unless called from within `ready`).
    ~ReadinessWatch();
    ReadinessWatch(const ReadinessWatch&) = delete;
    ReadinessWatch& operator=(const ReadinessWatch&) = delete;

private:
    explicit ReadinessWatch(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace mavrel::platform
