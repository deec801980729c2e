#pragma once
// What a walk shares between its threads: the queues they take folders from and steal from, the counts of what was
// read, and the folder reading each thread does (FolderReading.cpp); the scheduling is in TreeWalk.cpp.
#include "mavrel/treewalk/TreeWalk.h"

#include <mavrel/paths/MountFacts.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace mavrel::treewalk {

using paths::MountFacts;

namespace walkparts {

inline constexpr int kMaxWalkThreads = 16;
// Big enough that a folder of a few thousand entries is one system call, small enough to stay off mmap.
inline constexpr std::size_t kListingBufferBytes = 64 * 1024;

struct WalkDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// A slot of the walk threads the whole process may run (TreeWalk::threadCap()); false when all are taken.
bool acquireWalkThread();
void releaseWalkThread();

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

using walkparts::WalkDirent64;
using walkparts::WalkFolderId;
using walkparts::WalkOpenFolder;
using walkparts::WalkTask;
using walkparts::WalkWorker;
using walkparts::kListingBufferBytes;
using walkparts::kMaxWalkThreads;
using walkparts::acquireWalkThread;
using walkparts::releaseWalkThread;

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
    std::string rootNotFollowed; // set before any thread starts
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

    // What one listing call of a folder gave, kept by each thread for the next.
    struct Listing {
        std::vector<WalkEntry> entries;
        std::vector<WalkFolderId> ids; // per entry; meaningful for folders
        std::vector<Descent> descend;
    };

    State(WalkVisitor& v, WalkOptions o) : visitor(v), options(o)
    {
        options.threads = o.onCallingThread ? 1 : std::clamp(options.threads, 1, kMaxWalkThreads);
    }

    bool finished() const { return cancelled.load(std::memory_order_relaxed) || pending.load(std::memory_order_acquire) == 0; }

    // The scheduling (TreeWalk.cpp). Starts one more worker when the caps allow; its process-wide slot is taken first.
    bool startWorker(WalkTask* first);
    void workerEnded();
    bool take(int self, WalkTask& out);
    void waitForWork();
    void taskDone();
    void workerLoop(int self);
    void work(int self);

    // The reading of one folder (FolderReading.cpp).
    // Size, owner, group and mode (and, when the listing did not say, the type) of one entry, its identity when it
    // is a folder, and whether it lies on the root's mount; never following a link. False when it is gone or on
    // another mount.
    bool examine(int dirfd, WalkEntry& entry, WalkFolderId& id) const;

    // A folder below the root by its path: no link, nothing outside the root, and (one mount) no mount crossed.
    int openBelowRoot(const std::string& path) const;
    void countUnread(int error, const FolderToken& folder);

    // Opens a queued folder and checks that it is the one that was listed; counts it when it cannot be read.
    bool openQueued(const WalkTask& task, WalkOpenFolder& folder);
    void folderDone(const WalkTask& task, bool whole);
    void readFolder(int self, WalkTask& task, char* buffer, Listing& listing);
    void queueSubfolders(int self, const std::string& parent, int depth, Listing& listing);
};

} // namespace mavrel::treewalk
