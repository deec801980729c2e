#pragma once
// A parallel walk of a folder tree that never follows a symbolic link. Every folder is opened with
// openat(O_NOFOLLOW|O_DIRECTORY) relative to its parent's descriptor and listed with getdents64 into a buffer of the
// thread's own; every entry that is not a folder is measured with statx relative to the same descriptor, without
// following it. The entries reach a visitor one buffer at a time, which chooses the subfolders to read.
// Each thread keeps its own queue of folders (depth first) and idle threads steal the oldest folder of another's
// queue, so no lock is shared per folder, let alone per entry. The threads of all walks of the process together
// never exceed threadCap().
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
    // the walk, all batches of one folder on one thread; append to `descend` the folders to read next.
    virtual void batch(const FolderToken& folder, int depth, std::span<const WalkEntry> entries, std::vector<Descent>& descend) = 0;
    // A folder was opened and is about to be listed.
    virtual void folderOpened(const FolderToken&) {}
};

struct WalkOptions {
    int threads = 16; // the most threads this walk uses; the process-wide cap applies as well
    bool sameDevice = false; // folders on another device than the root are not read
};

class TreeWalk {
public:
    TreeWalk(WalkVisitor& visitor, WalkOptions options);
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    // Reads the root (which must be a folder, not a link to one) and every folder the visitor asks for, and returns
    // when all are read or soon after cancel(). `tick` runs on this thread about every `interval` meanwhile (also
    // while it waits for other walks to free a thread). False when the root is not a folder, or no thread could be
    // started. One run per walk.
    bool run(const std::string& root, FolderToken rootToken, const std::function<void()>& tick = {},
             std::chrono::milliseconds interval = std::chrono::milliseconds(66));
    // From any thread: every thread of the walk stops within one buffer of entries.
    void cancel();
    bool isCancelled() const;
    // The most threads this walk ran at once.
    int peakThreads() const;

    // The process-wide number of walk threads: the CPUs this process may use, 2 to 16.
    static int threadCap();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace mavrel::treewalk
