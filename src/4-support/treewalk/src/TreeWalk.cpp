#include "mavrel/treewalk/TreeWalk.h"

#include <mavrel/paths/MountFacts.h>
#include <mavrel/paths/Resolve.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace mavrel::treewalk {

using paths::entersAnotherMount;
using paths::MountFacts;
using paths::mountFactsOf;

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

// Closes a descriptor the walk opened for one folder.
struct WalkOpenFolder {
    int fd = -1;
    std::atomic<int>* open = nullptr;
    WalkOpenFolder() = default;
    WalkOpenFolder(const WalkOpenFolder&) = delete;
    WalkOpenFolder& operator=(const WalkOpenFolder&) = delete;
    ~WalkOpenFolder()
    {
        if (open && fd >= 0) {
            ::close(fd);
            open->fetch_sub(1, std::memory_order_relaxed);
        }
    }
};

} // namespace

// Named (not anonymous): the walk's state holds them.
namespace walkparts {

// Which folder a listing named: it must still be that one when it is opened.
struct WalkFolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const WalkFolderId&) const = default;
};

// A folder to read, by its path below the root (empty for the root itself); it holds no descriptor.
struct WalkTask {
    std::string path;
    WalkFolderId id;
    FolderToken token;
    int depth = 0;
};

struct WalkWorker {
    std::mutex mutex;
    std::deque<WalkTask> tasks; // own end: back (depth first); thieves take the front (the biggest subtrees)
};

} // namespace walkparts

using walkparts::WalkFolderId;
using walkparts::WalkTask;
using walkparts::WalkWorker;

struct TreeWalk::State {
    WalkVisitor& visitor;
    WalkOptions options;
    int rootFd = -1;
    MountFacts rootMount;
    std::atomic<bool> cancelled{false};
    std::atomic<int> openFolders{0}; // descriptors of folders below the root open right now
    std::atomic<std::int64_t> foldersRead{0};
    std::atomic<std::int64_t> foldersDenied{0};
    std::atomic<std::int64_t> foldersOutOfDescriptors{0};
    std::atomic<std::int64_t> foldersMoved{0};
    std::atomic<std::int64_t> foldersFailed{0};
    std::atomic<std::int64_t> foldersUnenterable{0};
    std::atomic<std::int64_t> foldersBehindLinks{0};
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
        options.threads = o.onCallingThread ? 1 : std::clamp(options.threads, 1, kMaxWalkThreads);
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
        work(self);
        releaseWalkThread();
        workerEnded();
    }

    void work(int self)
    {
        // Whole words, so that the records getdents64 writes are aligned.
        const auto buffer = std::make_unique_for_overwrite<std::uint64_t[]>(kListingBufferBytes / sizeof(std::uint64_t));
        Listing listing;
        WalkTask task;
        while (!finished()) {
            if (!take(self, task)) {
                waitForWork();
                continue;
            }
            readFolder(self, task, reinterpret_cast<char*>(buffer.get()), listing);
            task = {};
            taskDone();
        }
    }

    struct Listing {
        std::vector<WalkEntry> entries;
        std::vector<WalkFolderId> ids; // per entry; meaningful for folders
        std::vector<Descent> descend;
    };

    // Size (and, when the listing did not say, the type) of one entry, its identity when it is a folder, and
    // whether it lies on the root's mount; never following a link. False when it is gone or on another mount.
    bool examine(int dirfd, const char* name, unsigned char& type, std::int64_t& size, WalkFolderId& id) const
    {
        struct statx sx {};
        unsigned mask = type == DT_DIR ? STATX_INO : STATX_SIZE;
        if (type == DT_UNKNOWN)
            mask = STATX_TYPE | STATX_SIZE | STATX_INO;
        if (options.oneMount)
            mask |= STATX_MNT_ID;
        if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, mask, &sx) != 0)
            return false;
        if (options.oneMount && entersAnotherMount(rootMount, mountFactsOf(sx))) {
            errno = EXDEV;
            return false;
        }
        if (type == DT_UNKNOWN)
            type = IFTODT(sx.stx_mode);
        size = type == DT_DIR ? 0 : static_cast<std::int64_t>(sx.stx_size);
        if (type == DT_DIR)
            id = {(static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor, sx.stx_ino};
        return true;
    }

    // A folder below the root by its path: no link, nothing outside the root, and (one mount) no mount crossed.
    int openBelowRoot(const std::string& path) const
    {
        const unsigned rule = paths::noLinks | paths::beneath | (options.oneMount ? paths::noMountCrossing : 0u);
        return paths::resolveOpen(rootFd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, rule);
    }

    void countUnread(int error, const FolderToken& folder)
    {
        if ((error == EACCES || error == EPERM) && visitor.keptPrivate(folder))
            return;
        switch (error) {
        case EMFILE:
        case ENFILE:
            foldersOutOfDescriptors.fetch_add(1, std::memory_order_relaxed);
            break;
        case EACCES:
        case EPERM:
            foldersDenied.fetch_add(1, std::memory_order_relaxed);
            break;
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case EXDEV:
            foldersMoved.fetch_add(1, std::memory_order_relaxed);
            break;
        default:
            foldersFailed.fetch_add(1, std::memory_order_relaxed);
        }
    }

    // Opens a queued folder and checks that it is the one that was listed; counts it when it cannot be read.
    bool openQueued(const WalkTask& task, WalkOpenFolder& folder)
    {
        int fd = openBelowRoot(task.path);
        // Out of descriptors while other threads of this walk hold folders open: theirs close within a listing.
        for (int wait = 0; fd < 0 && (errno == EMFILE || errno == ENFILE) && wait < 100 && openFolders.load() > 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (cancelled.load(std::memory_order_relaxed))
                return false;
            fd = openBelowRoot(task.path);
        }
        if (fd < 0) {
            countUnread(errno, task.token);
            return false;
        }
        openFolders.fetch_add(1, std::memory_order_relaxed);
        folder.fd = fd;
        folder.open = &openFolders;
        struct statx sx {};
        if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_MNT_ID, &sx) != 0) {
            countUnread(errno, task.token);
            return false;
        }
        const WalkFolderId found{(static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor, sx.stx_ino};
        // Moved or replaced since it was listed: the walk stops here rather than read another folder under its name.
        if (found != task.id || (options.oneMount && entersAnotherMount(rootMount, mountFactsOf(sx)))) {
            foldersMoved.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        return true;
    }

    void folderDone(const WalkTask& task, bool whole)
    {
        visitor.folderDone(task.token, makedev(static_cast<unsigned>(task.id.device >> 32), static_cast<unsigned>(task.id.device)), task.id.inode, whole);
    }

    void readFolder(int self, WalkTask& task, char* buffer, Listing& listing)
    {
        if (cancelled.load(std::memory_order_relaxed))
            return;
        WalkOpenFolder opened;
        if (!task.path.empty() && !openQueued(task, opened)) {
            if (!cancelled.load(std::memory_order_relaxed))
                folderDone(task, false);
            return;
        }
        const int fd = task.path.empty() ? rootFd : opened.fd;
        visitor.folderOpened(task.token);
        // Listed but not searchable (mode 0444): its entries cannot be examined, and the folder says so once.
        bool unenterable = false;
        for (;;) {
            if (cancelled.load(std::memory_order_relaxed))
                return;
            const long n = ::syscall(SYS_getdents64, fd, buffer, kListingBufferBytes);
            if (n < 0) {
                countUnread(errno, task.token);
                folderDone(task, false);
                return;
            }
            if (n == 0)
                break;
            listing.entries.clear();
            listing.ids.clear();
            for (long off = 0; off < n;) {
                auto* e = reinterpret_cast<WalkDirent64*>(buffer + off);
                off += e->d_reclen;
                const char* name = e->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                unsigned char type = e->d_type;
                std::int64_t size = 0;
                WalkFolderId id;
                if (!examine(fd, name, type, size, id)) {
                    unenterable = unenterable || errno == EACCES || errno == EPERM;
                    continue; // gone meanwhile, or on another mount
                }
                listing.entries.push_back({name, static_cast<std::uint32_t>(std::strlen(name)), type, size});
                listing.ids.push_back(id);
            }
            listing.descend.clear();
            visitor.batch(task.token, task.depth, listing.entries, listing.descend);
            queueSubfolders(self, task.path, task.depth + 1, listing);
        }
        if (unenterable && !visitor.keptPrivate(task.token))
            foldersUnenterable.fetch_add(1, std::memory_order_relaxed);
        else
            foldersRead.fetch_add(1, std::memory_order_relaxed);
        folderDone(task, !unenterable);
    }

    void queueSubfolders(int self, const std::string& parent, int depth, Listing& listing)
    {
        const auto& entries = listing.entries;
        auto& descend = listing.descend;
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
                std::string path;
                path.reserve(parent.size() + 1 + e.length);
                if (!parent.empty())
                    path.append(parent).push_back('/');
                path.append(e.name, e.length);
                own.tasks.push_back({std::move(path), listing.ids[d.entry], std::move(d.token), depth});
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

WalkStats TreeWalk::stats() const
{
    const auto& s = *state_;
    WalkStats out;
    out.foldersRead = s.foldersRead.load();
    out.foldersDenied = s.foldersDenied.load();
    out.foldersOutOfDescriptors = s.foldersOutOfDescriptors.load();
    out.foldersMoved = s.foldersMoved.load();
    out.foldersFailed = s.foldersFailed.load();
    out.foldersUnenterable = s.foldersUnenterable.load();
    out.foldersBehindLinks = s.foldersBehindLinks.load();
    return out;
}

bool TreeWalk::run(const std::string& root, FolderToken rootToken, const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    auto& s = *state_;
    if (root.empty())
        return false;
    // Every folder below is opened beneath this descriptor; it is closed when the walk's threads have ended.
    s.rootFd = paths::resolveOpen(AT_FDCWD, root, O_RDONLY | O_DIRECTORY, paths::usersOwnLinks, ::geteuid());
    if (s.rootFd < 0) {
        const int error = errno;
        if (error == ENOTDIR || error == ENOENT)
            return false; // no folder there
        if (error == ELOOP)
            s.foldersBehindLinks.fetch_add(1);
        else
            s.countUnread(error, rootToken);
        return true;
    }
    return walkRoot(std::move(rootToken), tick, interval);
}

bool TreeWalk::runFrom(int folder, FolderToken rootToken, const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    auto& s = *state_;
    // A description of its own, so that the listing starts at the first entry and leaves the caller's as it is.
    s.rootFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s.rootFd < 0) {
        const int error = errno;
        if (error == ENOTDIR || error == ENOENT)
            return false;
        s.countUnread(error, rootToken);
        return true;
    }
    return walkRoot(std::move(rootToken), tick, interval);
}

bool TreeWalk::walkRoot(FolderToken rootToken, const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    auto& s = *state_;
    struct RootClose {
        int& fd;
        ~RootClose()
        {
            ::close(fd);
            fd = -1;
        }
    } rootClose{s.rootFd};
    struct statx sx {};
    if (::statx(s.rootFd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_MNT_ID, &sx) != 0) {
        s.countUnread(errno, rootToken);
        return true;
    }
    s.rootMount = mountFactsOf(sx);
    s.pending.store(1);
    s.queued.store(1);
    const WalkFolderId rootId{(static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor, sx.stx_ino};
    WalkTask first{std::string(), rootId, std::move(rootToken), 0};
    if (s.options.onCallingThread) {
        // This thread is the walk's one worker: no slot of the process's threads is taken, since none is made.
        {
            std::lock_guard q(s.workers[0].mutex);
            s.workers[0].tasks.push_back(std::move(first));
        }
        s.started.store(1, std::memory_order_release);
        s.work(0);
        std::lock_guard q(s.workers[0].mutex);
        s.workers[0].tasks.clear();
        return true;
    }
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
    for (auto& w : s.workers) {
        std::lock_guard q(w.mutex);
        w.tasks.clear();
    }
    return true;
}

} // namespace mavrel::treewalk
