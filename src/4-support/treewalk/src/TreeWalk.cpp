#include "mavrel/treewalk/TreeWalk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mavrel::treewalk {

namespace {

constexpr int kMaxWalkThreads = 16;
// Big enough that a folder of a few thousand entries is one system call, small enough to stay off mmap.
constexpr std::size_t kListingBufferBytes = 64 * 1024;

struct WalkDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// The walk threads of the whole process.
std::atomic<int> walkThreadsInUse{0};

bool acquireWalkThread()
{
    int used = walkThreadsInUse.load(std::memory_order_relaxed);
    while (used < TreeWalk::threadCap()) {
        if (walkThreadsInUse.compare_exchange_weak(used, used + 1))
            return true;
    }
    return false;
}

void releaseWalkThread()
{
    walkThreadsInUse.fetch_sub(1);
}

} // namespace

// Named (not anonymous): the walk's state holds them.
namespace walkparts {

// A folder's descriptor, shared by its subfolders still to be opened relative to it; closed with the last.
struct WalkDirFd {
    int fd;
    explicit WalkDirFd(int f) : fd(f) {}
    ~WalkDirFd() { ::close(fd); }
    WalkDirFd(const WalkDirFd&) = delete;
    WalkDirFd& operator=(const WalkDirFd&) = delete;
};

struct WalkTask {
    std::shared_ptr<WalkDirFd> parent; // absent for the root, whose name is its path
    std::string name;
    FolderToken token;
    int depth = 0;
};

struct WalkWorker {
    std::mutex mutex;
    std::deque<WalkTask> tasks; // own end: back (depth first); thieves take the front (the biggest subtrees)
};

} // namespace walkparts

using walkparts::WalkDirFd;
using walkparts::WalkTask;
using walkparts::WalkWorker;

struct TreeWalk::State {
    WalkVisitor& visitor;
    WalkOptions options;
    dev_t rootDevice = 0;
    std::atomic<bool> cancelled{false};
    std::atomic<int> pending{0}; // folders queued or being read
    std::atomic<int> queued{0}; // folders queued
    std::atomic<int> started{0}; // workers whose slot is in use (their queues may be stolen from)
    std::atomic<int> active{0}; // workers still running
    std::atomic<int> sleepers{0};
    std::atomic<bool> threadFailed{false};
    std::array<WalkWorker, kMaxWalkThreads> workers;
    std::mutex idleMutex;
    std::condition_variable idle;
    std::mutex doneMutex;
    std::condition_variable done;
    std::mutex threadsMutex;
    std::vector<std::thread> threads;

    State(WalkVisitor& v, WalkOptions o) : visitor(v), options(o)
    {
        options.threads = std::clamp(options.threads, 1, kMaxWalkThreads);
    }

    bool finished() const { return cancelled.load(std::memory_order_relaxed) || pending.load(std::memory_order_acquire) == 0; }

    // Starts one more worker when the caps allow; its process-wide slot is taken first.
    bool startWorker(WalkTask* first)
    {
        std::lock_guard lock(threadsMutex);
        const int index = started.load(std::memory_order_relaxed);
        if (index >= options.threads || cancelled.load() || !acquireWalkThread())
            return false;
        if (first) {
            std::lock_guard q(workers[static_cast<std::size_t>(index)].mutex);
            workers[static_cast<std::size_t>(index)].tasks.push_back(std::move(*first));
        }
        active.fetch_add(1);
        started.store(index + 1, std::memory_order_release);
        try {
            threads.emplace_back([this, index] { workerLoop(index); });
        } catch (...) {
            // No thread could be made. A helper's queue is empty; the first worker's task goes back to the caller.
            if (first) {
                std::lock_guard q(workers[static_cast<std::size_t>(index)].mutex);
                *first = std::move(workers[static_cast<std::size_t>(index)].tasks.back());
                workers[static_cast<std::size_t>(index)].tasks.pop_back();
                started.store(index, std::memory_order_release);
            }
            active.fetch_sub(1);
            releaseWalkThread();
            threadFailed = true;
            return false;
        }
        return true;
    }

    void workerEnded()
    {
        if (active.fetch_sub(1) == 1) {
            std::lock_guard lock(doneMutex);
            done.notify_all();
        }
    }

    bool take(int self, WalkTask& out)
    {
        if (queued.load(std::memory_order_relaxed) == 0)
            return false;
        {
            auto& own = workers[static_cast<std::size_t>(self)];
            std::lock_guard lock(own.mutex);
            if (!own.tasks.empty()) {
                out = std::move(own.tasks.back());
                own.tasks.pop_back();
                queued.fetch_sub(1, std::memory_order_relaxed);
                return true;
            }
        }
        const int count = started.load(std::memory_order_acquire);
        for (int k = 1; k < count; ++k) {
            auto& other = workers[static_cast<std::size_t>((self + k) % count)];
            std::lock_guard lock(other.mutex);
            if (!other.tasks.empty()) {
                out = std::move(other.tasks.front());
                other.tasks.pop_front();
                queued.fetch_sub(1, std::memory_order_relaxed);
                return true;
            }
        }
        return false;
    }

    void waitForWork()
    {
        sleepers.fetch_add(1);
        {
            std::unique_lock lock(idleMutex);
            // Woken by new work, the end or a cancel; the timeout is only a safety net.
            idle.wait_for(lock, std::chrono::milliseconds(10), [this] { return queued.load() > 0 || cancelled.load() || pending.load() == 0; });
        }
        sleepers.fetch_sub(1);
    }

    void taskDone()
    {
        if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard lock(idleMutex);
            idle.notify_all();
        }
    }

    void workerLoop(int self)
    {
        // Whole words, so that the records getdents64 writes are aligned.
        const auto buffer = std::make_unique_for_overwrite<std::uint64_t[]>(kListingBufferBytes / sizeof(std::uint64_t));
        std::vector<WalkEntry> entries;
        std::vector<Descent> descend;
        WalkTask task;
        while (!finished()) {
            if (!take(self, task)) {
                waitForWork();
                continue;
            }
            readFolder(self, task, reinterpret_cast<char*>(buffer.get()), entries, descend);
            task = {};
            taskDone();
        }
        releaseWalkThread();
        workerEnded();
    }

    // Size (and, when the listing did not say, the type) of one entry, never following a link.
    static bool measure(int dirfd, const char* name, unsigned char& type, std::int64_t& size)
    {
        struct statx sx {};
        const unsigned mask = type == DT_UNKNOWN ? (STATX_TYPE | STATX_SIZE) : STATX_SIZE;
        if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, mask, &sx) != 0)
            return false;
        if (type == DT_UNKNOWN)
            type = IFTODT(sx.stx_mode);
        size = type == DT_DIR ? 0 : static_cast<std::int64_t>(sx.stx_size);
        return true;
    }

    void readFolder(int self, WalkTask& task, char* buffer, std::vector<WalkEntry>& entries, std::vector<Descent>& descend)
    {
        if (cancelled.load(std::memory_order_relaxed))
            return;
        const int fd = ::openat(task.parent ? task.parent->fd : AT_FDCWD, task.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        task.parent.reset();
        std::shared_ptr<WalkDirFd> dir = std::make_shared<WalkDirFd>(fd);
        if (options.sameDevice) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || st.st_dev != rootDevice)
                return;
        }
        visitor.folderOpened(task.token);
        for (;;) {
            if (cancelled.load(std::memory_order_relaxed))
                return;
            const long n = ::syscall(SYS_getdents64, fd, buffer, kListingBufferBytes);
            if (n <= 0)
                break;
            entries.clear();
            for (long off = 0; off < n;) {
                auto* e = reinterpret_cast<WalkDirent64*>(buffer + off);
                off += e->d_reclen;
                const char* name = e->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                unsigned char type = e->d_type;
                std::int64_t size = 0;
                if (type != DT_DIR && !measure(fd, name, type, size))
                    continue; // gone meanwhile
                entries.push_back({name, static_cast<std::uint32_t>(std::strlen(name)), type, size});
            }
            descend.clear();
            visitor.batch(task.token, task.depth, entries, descend);
            queueSubfolders(self, dir, task.depth + 1, entries, descend);
        }
    }

    void queueSubfolders(int self, const std::shared_ptr<WalkDirFd>& dir, int depth, const std::vector<WalkEntry>& entries, std::vector<Descent>& descend)
    {
        const auto wanted = [&](const Descent& d) { return d.token && d.entry < entries.size() && entries[d.entry].type == DT_DIR; };
        const int added = static_cast<int>(std::count_if(descend.begin(), descend.end(), wanted));
        if (added == 0)
            return;
        // Counted before they can be taken, so that the walk never looks finished while they wait; sequentially
        // consistent with the sleepers' count, so that a thread going to sleep either sees them or is woken.
        pending.fetch_add(added);
        queued.fetch_add(added);
        std::size_t ownQueue = 0;
        {
            auto& own = workers[static_cast<std::size_t>(self)];
            std::lock_guard lock(own.mutex);
            for (auto& d : descend) {
                if (!wanted(d))
                    continue;
                const auto& e = entries[d.entry];
                own.tasks.push_back({dir, std::string(e.name, e.length), std::move(d.token), depth});
            }
            ownQueue = own.tasks.size();
        }
        if (sleepers.load() > 0) {
            std::lock_guard lock(idleMutex);
            idle.notify_all();
        } else {
            // One more thread for every folder waiting beyond the one this thread takes next, as the caps allow.
            for (std::size_t spare = ownQueue; spare > 1 && started.load(std::memory_order_relaxed) < options.threads; --spare) {
                if (!startWorker(nullptr))
                    break;
            }
        }
    }
};

TreeWalk::TreeWalk(WalkVisitor& visitor, WalkOptions options) : state_(std::make_unique<State>(visitor, options)) {}

TreeWalk::~TreeWalk()
{
    cancel();
    std::lock_guard lock(state_->threadsMutex);
    for (auto& t : state_->threads) {
        if (t.joinable())
            t.join();
    }
}

int TreeWalk::threadCap()
{
    static const int cap = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
        if (cpus <= 0)
            cpus = static_cast<int>(std::thread::hardware_concurrency());
        return std::clamp(cpus, 2, kMaxWalkThreads);
    }();
    return cap;
}

void TreeWalk::cancel()
{
    state_->cancelled.store(true);
    std::lock_guard lock(state_->idleMutex);
    state_->idle.notify_all();
}

bool TreeWalk::isCancelled() const
{
    return state_->cancelled.load();
}

int TreeWalk::peakThreads() const
{
    return state_->started.load();
}

bool TreeWalk::run(const std::string& root, FolderToken rootToken, const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    auto& s = *state_;
    struct stat st {};
    if (root.empty() || ::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    s.rootDevice = st.st_dev;
    s.pending.store(1);
    s.queued.store(1);
    WalkTask first{nullptr, root, std::move(rootToken), 0};
    // The first worker waits for a slot when other walks hold them all.
    while (!s.startWorker(&first)) {
        if (s.threadFailed.load())
            return false;
        if (s.cancelled.load()) {
            s.pending.store(0);
            return true;
        }
        std::this_thread::sleep_for(std::min(interval, std::chrono::milliseconds(10)));
        if (tick)
            tick();
    }
    {
        std::unique_lock lock(s.doneMutex);
        while (!s.done.wait_for(lock, interval, [&] { return s.active.load() == 0; })) {
            if (tick) {
                lock.unlock();
                tick();
                lock.lock();
            }
        }
    }
    std::lock_guard lock(s.threadsMutex);
    for (auto& t : s.threads)
        t.join();
    s.threads.clear();
    // Folders left queued by a cancel close their parents' descriptors here.
    for (auto& w : s.workers) {
        std::lock_guard q(w.mutex);
        w.tasks.clear();
    }
    return true;
}

} // namespace mavrel::treewalk
