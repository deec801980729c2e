/*
 * Runs the walk's threads from the opening of the root to the last join. walkRoot queues the root
 * as the first task; a worker takes a task, has it read, which may queue more, and marks it done,
 * until finished() ends its loop. pending counts folders waiting or being read, queued only those
 * waiting, and active the threads still running. Slots shared by the walks of the process limit
 * the threads made, and walkRoot waits for active to fall to 0 before it joins them.
 */
#include "WalkState.h"

#include <algorithm>
#include <thread>

#include <cerrno>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

namespace mavrel::treewalk {

using paths::mountFactsOf;

namespace walkparts {

namespace {

// The walk threads of the whole process.
std::atomic<int> walkThreadsInUse{0};

} // namespace

// Two threads racing for the last slot cannot both get it: the loser's exchange fails, reloads
// used and tests the cap again. Each success must be matched by one releaseWalkThread().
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

} // namespace walkparts

// Returns false without touching *first when a limit is reached, so the caller can try again with
// the same task.
bool TreeWalk::State::startWorker(WalkTask* first)
{
    std::lock_guard lock(threadsMutex);
    const int index = started.load(std::memory_order_relaxed);
    if (index >= options.threads || cancelled.load() || !acquireWalkThread())
        return false;
    if (first) {
        std::lock_guard q(workers[static_cast<std::size_t>(index)].mutex);
        workers[static_cast<std::size_t>(index)].tasks.push_back(std::move(*first));
    }
    // Counted before the thread exists, as a quick worker could otherwise end before it was
    // counted and walkRoot would misjudge active.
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

void TreeWalk::State::workerEnded()
{
    if (active.fetch_sub(1) == 1) {
        std::lock_guard lock(doneMutex);
        done.notify_all();
    }
}

bool TreeWalk::State::take(int self, WalkTask& out)
{
    // A cheap test without a lock. queued is raised before the tasks are in place, so a nonzero
    // count may still end in false; the worker then simply tries again.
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
        // Starts with the next worker and wraps round: worker 2 of 4 looks at 3, 0 and 1, so
        // thieves spread out instead of all pressing on worker 0.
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

void TreeWalk::State::waitForWork()
{
    // Raised before the test of queued below, while queueSubfolders raises queued before it reads
    // sleepers: whichever comes second sees the other.
    sleepers.fetch_add(1);
    {
        std::unique_lock lock(idleMutex);
        // Woken by new work, the end or a cancel; the timeout is only a safety net.
        idle.wait_for(lock, std::chrono::milliseconds(10), [this] { return queued.load() > 0 || cancelled.load() || pending.load() == 0; });
    }
    sleepers.fetch_sub(1);
}

void TreeWalk::State::taskDone()
{
    // Subfolders are added to pending before their parent is taken off, so 0 means that nothing is
    // left to come. A root with 3 wanted subfolders takes it from 1 to 4, then to 3.
    if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard lock(idleMutex);
        idle.notify_all();
    }
}

void TreeWalk::State::workerLoop(int self)
{
    work(self);
    // The slot goes back before active falls, so by the time run() returns the slots of its
    // workers are free for other walks.
    releaseWalkThread();
    workerEnded();
}

void TreeWalk::State::work(int self)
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
        // Drops the token before the folder counts as done, so that the task holds no reference
        // once the walk looks finished.
        task = {};
        taskDone();
    }
}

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
        // hardware_concurrency() may return 0 when the count is unknown; the lower bound covers
        // that too.
        return std::clamp(cpus, 2, kMaxWalkThreads);
    }();
    return cap;
}

void TreeWalk::cancel()
{
    // Set before the mutex is taken: a worker about to sleep either sees the flag in its test or
    // is already waiting for the notice.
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
    out.rootNotFollowed = s.rootNotFollowed;
    return out;
}

bool TreeWalk::run(const std::string& root, FolderToken rootToken, const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    auto& s = *state_;
    if (root.empty())
        return false;
    // Every folder below is opened beneath this descriptor; it is closed when the walk's threads have ended.
    paths::Refusal refusal;
    s.rootFd = paths::resolveOpen(AT_FDCWD, root, O_RDONLY | O_DIRECTORY, paths::usersOwnLinks, ::geteuid(), &refusal);
    if (s.rootFd < 0) {
        const int error = errno;
        if (error == ENOTDIR || error == ENOENT)
            return false; // no folder there
        if (error == ELOOP) {
            s.foldersBehindLinks.fetch_add(1);
            s.rootNotFollowed = paths::describe(refusal);
            if (s.rootNotFollowed.empty())
                s.rootNotFollowed = "the links on the way to \"" + root + "\" lead round in a loop, so it is not read";
        } else
            s.countUnread(error, rootToken);
        // A root that could not be opened still returns true, and stats() carries the cause; false
        // here means that there is no folder at that path.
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
    // Closes the root on every way out. It is declared before the waits and joins below, so it
    // runs after any workers have been joined.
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
    s.visitor.rootOpened(rootToken, s.rootFd);
    // Set before any worker starts, which would otherwise find nothing pending.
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
        // After a cancel tasks may remain; clearing them lets go of the visitor's tokens before
        // the return.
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
                // Unlocked during the tick, so that a slow one does not hold up the last worker in
                // workerEnded().
                lock.unlock();
                tick();
                lock.lock();
            }
        }
    }
    std::lock_guard lock(s.threadsMutex);
    // active is 0, so no worker can still be waiting for threadsMutex in startWorker(); the joins
    // only see the threads out.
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
