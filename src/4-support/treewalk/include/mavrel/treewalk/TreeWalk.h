#pragma once
// A parallel walk of a folder tree that never follows a symbolic link and, unless told otherwise, never leaves the
// root's mount (a bind mount of the same file system is another mount). Every entry is examined with statx relative
// to its folder's descriptor, without following it; every folder is opened beneath the root's descriptor with
// openat2 (no link, no mount crossed, nothing outside the root), checked to be the folder that was listed, and
// listed with getdents64 into a buffer of the thread's own. The entries reach a visitor one buffer at a time, which
// chooses the subfolders to read. A queued folder holds no descriptor: a walk holds its root's and one per thread.
// Each thread keeps its own queue of folders (depth first) and idle threads steal the oldest folder of another's
// queue, so no lock is shared per folder, let alone per entry. The threads of all walks of the process together
// never exceed threadCap(). Folders that could not be read are counted by cause (stats()), except those the visitor
// says are kept private by design.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mavrel::treewalk {

struct WalkEntry {
    const char* name = nullptr; // NUL-terminated; valid during the visitor's call only
    std::uint32_t length = 0;
    unsigned char type = 0; // a DT_* of <dirent.h>, never DT_UNKNOWN
    std::int64_t size = 0; // bytes; folders are not measured (0)
    // Who may change it, as its statx gave: the rule of folders others may change judges a folder by these.
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0; // with the type bits
};

// What the visitor attaches to a folder it wants read; handed back with that folder's entries.
using FolderToken = std::shared_ptr<void>;

struct Descent {
    std::uint32_t entry = 0; // index of a folder entry in the batch
    FolderToken token;
};

class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // One buffer of a folder's entries ("." and ".." and entries gone meanwhile left out). Called on any thread of
    // the walk, all batches of one folder on one thread; append to `descend` the folders to read next. `fd` is the
    // folder's descriptor, open during the call, through which an entry can be looked at further.
    virtual void batch(const FolderToken& folder, int depth, int fd, std::span<const WalkEntry> entries, std::vector<Descent>& descend) = 0;
    // The root was opened as `fd` (open during the call), before any of it is listed; on the thread of run().
    virtual void rootOpened(const FolderToken&, int fd) { (void)fd; }
    // A folder was opened and is about to be listed.
    virtual void folderOpened(const FolderToken&) {}
    // An entry of the folder left out for lying on another mount (WalkOptions::oneMount): a mount point. Called on
    // the thread reading the folder; `name` is valid during the call only.
    virtual void otherMount(const FolderToken&, const char* name) { (void)name; }
    // Whether a folder this user may not open is kept private by design (then it is no gap of the walk).
    virtual bool keptPrivate(const FolderToken&) const { return false; }
    // The walk is done with a folder it was to read (not one it stopped before): `whole` when every entry was
    // listed and examined. `device` (as stat's st_dev) and `inode` are the folder's as it was listed.
    virtual void folderDone(const FolderToken&, std::uint64_t device, std::uint64_t inode, bool whole)
    {
        (void)device, (void)inode, (void)whole;
    }
};

struct WalkOptions {
    int threads = 16; // the most threads this walk uses; the process-wide cap applies as well
    bool oneMount = true; // entries on another mount than the root's are left out (neither listed nor entered)
    // The walk runs on the thread that calls run() alone, making no thread: for a small folder, where starting a
    // thread costs more than reading it. `tick` is not called then.
    bool onCallingThread = false;
};

// Folders the walk could not read, by cause; the root counts as a folder.
struct WalkStats {
    std::int64_t foldersRead = 0;
    std::int64_t foldersDenied = 0; // no permission to open or list
    std::int64_t foldersOutOfDescriptors = 0; // the process had no descriptor left to open it
    std::int64_t foldersMoved = 0; // gone, or not the folder that was listed, when its turn came
    std::int64_t foldersFailed = 0; // any other error while opening or listing it
    std::int64_t foldersUnenterable = 0; // listed, but its entries could not be examined (no search permission)
    std::int64_t foldersBehindLinks = 0; // the root is a link that is not the user's own
    // Why the root was not read behind a link, in words: what the rule refused on the way (paths::describe), or
    // a loop of links. Empty when it was read.
    std::string rootNotFollowed;
    std::int64_t foldersUnread() const
    {
        return foldersDenied + foldersOutOfDescriptors + foldersMoved + foldersFailed + foldersUnenterable + foldersBehindLinks;
    }
    bool complete() const { return foldersUnread() == 0; }
};

class TreeWalk {
public:
    TreeWalk(WalkVisitor& visitor, WalkOptions options);
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    // Reads the root and every folder the visitor asks for, and returns when all are read or soon after cancel().
    // The root is reached through the user's own links only (paths::usersOwnLinks for this process's user): a
    // "~/.cache" the user keeps on another disk is read there; a root behind anyone else's link is counted
    // (foldersBehindLinks) and not read. `tick` runs on this thread about every `interval` meanwhile (also
    // while it waits for other walks to free a thread). False when the root is not a folder, or no thread could be
    // started. One run per walk.
    bool run(const std::string& root, FolderToken rootToken, const std::function<void()>& tick = {},
             std::chrono::milliseconds interval = std::chrono::milliseconds(66));
    // The same from the folder open as `folder`, a descriptor the caller keeps (the walk lists through one of its
    // own): that folder is the root, however the caller reached it. False when it is not a folder.
    bool runFrom(int folder, FolderToken rootToken, const std::function<void()>& tick = {},
                 std::chrono::milliseconds interval = std::chrono::milliseconds(66));
    // From any thread: every thread of the walk stops within one buffer of entries.
    void cancel();
    bool isCancelled() const;
    // The most threads this walk ran at once.
    int peakThreads() const;
    // What was read and what not; final once run() has returned.
    WalkStats stats() const;

    // The process-wide number of walk threads: the CPUs this process may use, 2 to 16.
    static int threadCap();

    struct State;

private:
    bool walkRoot(FolderToken rootToken, const std::function<void()>& tick, std::chrono::milliseconds interval);

    std::unique_ptr<State> state_;
};

} // namespace mavrel::treewalk
