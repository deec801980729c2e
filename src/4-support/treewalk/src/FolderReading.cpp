/*
 * Reads one folder of the walk at a time: readFolder opens it beneath the root, lists it buffer by
 * buffer, examines each entry and hands the batch to the visitor, whose choices queueSubfolders
 * turns into new tasks. The root has an empty path and is read through its own descriptor; other
 * folders are reopened by their path relative to it and compared with the device and inode seen
 * when they were listed. Failures are sorted by errno into counters shared by the threads.
 */
#include "WalkState.h"

#include <mavrel/paths/Resolve.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace mavrel::treewalk {

using paths::entersAnotherMount;
using paths::mountFactsOf;

// Fills in what the listing did not give, and returns false with errno set when the entry is to be
// left out; EXDEV then means another mount. id is written for folders only.
bool TreeWalk::State::examine(int dirfd, WalkEntry& entry, WalkFolderId& id) const
{
    struct statx sx {};
    // The owner and mode come with the same call: the visitor judges each folder by them.
    unsigned mask = (entry.type == DT_DIR ? STATX_INO : STATX_SIZE) | STATX_UID | STATX_GID | STATX_MODE;
    // Some file systems leave the type out of the listing. Until it is known whether this is a
    // folder, both the size and the inode are asked for.
    if (entry.type == DT_UNKNOWN)
        mask |= STATX_TYPE | STATX_SIZE | STATX_INO;
    if (options.oneMount)
        mask |= STATX_MNT_ID;
    if (::statx(dirfd, entry.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, mask, &sx) != 0)
        return false;
    if (options.oneMount && entersAnotherMount(rootMount, mountFactsOf(sx))) {
        // statx itself succeeded, so errno is set by hand for readFolder to tell a mount point
        // from an entry that is gone.
        errno = EXDEV;
        return false;
    }
    if (entry.type == DT_UNKNOWN)
        entry.type = IFTODT(sx.stx_mode);
    entry.size = entry.type == DT_DIR ? 0 : static_cast<std::int64_t>(sx.stx_size);
    entry.owner = sx.stx_uid;
    entry.group = sx.stx_gid;
    entry.mode = sx.stx_mode;
    // Major and minor are packed into one number: device 8:1 becomes (8 << 32) | 1. openQueued
    // builds the same form to compare, and folderDone splits it again.
    if (entry.type == DT_DIR)
        id = {(static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor, sx.stx_ino};
    return true;
}

int TreeWalk::State::openBelowRoot(const std::string& path) const
{
    const unsigned rule = paths::noLinks | paths::beneath | (options.oneMount ? paths::noMountCrossing : 0u);
    return paths::resolveOpen(rootFd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, rule);
}

void TreeWalk::State::countUnread(int error, const FolderToken& folder)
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
    // The path no longer leads to the folder that was listed: it is gone, is no folder now, or has
    // become a link or a mount that the open rule refuses.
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

bool TreeWalk::State::openQueued(const WalkTask& task, WalkOpenFolder& folder)
{
    int fd = openBelowRoot(task.path);
    // Out of descriptors while other threads of this walk hold folders open: theirs close within a listing.
    for (int wait = 0; fd < 0 && (errno == EMFILE || errno == ENFILE) && wait < 100 && openFolders.load() > 0; ++wait) {
        // At most 100 such waits, and none once openFolders is 0, since then no folder of this
        // walk is left to give a descriptor back.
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

void TreeWalk::State::folderDone(const WalkTask& task, bool whole)
{
    visitor.folderDone(task.token, makedev(static_cast<unsigned>(task.id.device >> 32), static_cast<unsigned>(task.id.device)), task.id.inode, whole);
}

// Cancelling returns without folderDone, which is called only for a folder that was read to its
// end or failed.
void TreeWalk::State::readFolder(int self, WalkTask& task, char* buffer, Listing& listing)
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
            WalkEntry entry{name, 0, e->d_type, 0};
            WalkFolderId id;
            if (!examine(fd, entry, id)) {
                if (errno == EXDEV)
                    visitor.otherMount(task.token, name);
                unenterable = unenterable || errno == EACCES || errno == EPERM;
                continue; // gone meanwhile, or on another mount
            }
            entry.length = static_cast<std::uint32_t>(std::strlen(name));
            // entries and ids grow together, so one index serves both; skipped entries are in
            // neither.
            listing.entries.push_back(entry);
            listing.ids.push_back(id);
        }
        listing.descend.clear();
        visitor.batch(task.token, task.depth, fd, listing.entries, listing.descend);
        // The names point into buffer, so the paths must be copied out before the next getdents64
        // call overwrites it.
        queueSubfolders(self, task.path, task.depth + 1, listing);
    }
    // A private folder whose entries could not be examined counts as read here, yet folderDone
    // still reports it as not whole.
    if (unenterable && !visitor.keptPrivate(task.token))
        foldersUnenterable.fetch_add(1, std::memory_order_relaxed);
    else
        foldersRead.fetch_add(1, std::memory_order_relaxed);
    folderDone(task, !unenterable);
}

void TreeWalk::State::queueSubfolders(int self, const std::string& parent, int depth, Listing& listing)
{
    const auto& entries = listing.entries;
    auto& descend = listing.descend;
    const auto wanted = [&](const Descent& d) { return d.token && d.entry < entries.size() && entries[d.entry].type == DT_DIR; };
    // Counted before the loop below moves the tokens out, after which wanted() would say no.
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
            // The root's path is empty, so its subfolder "a" is queued as "a" and a folder "b" in
            // that one as "a/b".
            if (!parent.empty())
                path.append(parent).push_back('/');
            path.append(e.name, e.length);
            own.tasks.push_back({std::move(path), listing.ids[d.entry], std::move(d.token), depth});
        }
        // Read under the lock, as other threads may steal from this queue at once. With 4 folders
        // waiting, up to 3 helpers are tried below; they start with empty queues and steal.
        ownQueue = own.tasks.size();
    }
    if (sleepers.load() > 0) {
        // Taking the mutex keeps the notice from falling between a sleeper's test and its sleep.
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

} // namespace mavrel::treewalk
