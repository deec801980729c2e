#include "mavrel/platform/ReadinessWatch.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace mavrel::platform {

namespace {

// One thread waits for every watched descriptor of the process (udev monitors of disks, graphics cards and
// displays, the routing socket…): each would otherwise keep a thread of its own blocked in poll. It sleeps until a
// descriptor has something to read.
class ReadinessWatchHub {
public:
    // Lives for the whole process, so a monitor ended during exit still finds it.
    static ReadinessWatchHub& instance()
    {
        static auto* hub = new ReadinessWatchHub;
        return *hub;
    }

    // `ready` runs on the hub's thread whenever `fd` has something to read. False when the hub cannot wait on it.
    bool add(int fd, std::function<void()> ready)
    {
        std::lock_guard lock(mutex_);
        if (!startLocked())
            return false;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) < 0)
            return false;
        entries_[fd] = std::make_shared<std::function<void()>>(std::move(ready));
        return true;
    }

    // Once this returns, `ready` of `fd` is not running and never runs again (unless called from within it).
    void remove(int fd)
    {
        std::unique_lock lock(mutex_);
        auto it = entries_.find(fd);
        if (it == entries_.end())
            return;
        const auto entry = it->second;
        entries_.erase(it);
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        if (std::this_thread::get_id() != threadId_)
            idle_.wait(lock, [&] { return running_ != entry; });
    }

private:
    ReadinessWatchHub() = default;

    bool startLocked()
    {
        if (epoll_ >= 0)
            return true;
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        if (epoll_ < 0)
            return false;
        std::thread thread([this] { run(); });
        pthread_setname_np(thread.native_handle(), "ReadinessWatch");
        threadId_ = thread.get_id();
        thread.detach();
        return true;
    }

    void run()
    {
        epoll_event events[16];
        for (;;) {
            const int n = ::epoll_wait(epoll_, events, 16, -1);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            for (int i = 0; i < n; ++i)
                dispatch(events[i]);
        }
    }

    void dispatch(const epoll_event& ev)
    {
        std::shared_ptr<std::function<void()>> entry;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(ev.data.fd);
            if (it == entries_.end())
                return;
            if (ev.events & (EPOLLERR | EPOLLHUP)) {
                // The socket broke: no more events from it rather than a busy loop.
                ::epoll_ctl(epoll_, EPOLL_CTL_DEL, ev.data.fd, nullptr);
                return;
            }
            entry = it->second;
            running_ = entry;
        }
        (*entry)();
        {
            std::lock_guard lock(mutex_);
            running_.reset();
        }
        idle_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    std::map<int, std::shared_ptr<std::function<void()>>> entries_;
    std::shared_ptr<std::function<void()>> running_;
    int epoll_ = -1;
    std::thread::id threadId_;
};

} // namespace

std::unique_ptr<ReadinessWatch> ReadinessWatch::start(int fd, std::function<void()> ready)
{
    if (fd < 0 || !ReadinessWatchHub::instance().add(fd, std::move(ready)))
        return nullptr;
    return std::unique_ptr<ReadinessWatch>(new ReadinessWatch(fd));
}

ReadinessWatch::~ReadinessWatch()
{
    ReadinessWatchHub::instance().remove(fd_);
}

} // namespace mavrel::platform
