// Path resolution for AtomicFile.h: no link at all, or none that leads out of a folder.
#include "tolvane/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace tolvane::atomicfile {

namespace {

std::atomic<bool> noLinkForceWalk{false};
// Set once openat2 turned out to be missing (ENOSYS, or EPERM from a sandbox that does not know it).
std::atomic<bool> noLinkOpenat2Missing{false};

enum class NoLinkAttempt { opened, failed, unavailable };

NoLinkAttempt noLinkOpenat2(int dirfd, const char* path, int flags, unsigned long long resolve, int* fd)
{
    if (noLinkForceWalk.load() || noLinkOpenat2Missing.load())
        return NoLinkAttempt::unavailable;
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.resolve = resolve;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const long r = ::syscall(SYS_openat2, dirfd, path, &how, sizeof how);
        if (r >= 0) {
            *fd = static_cast<int>(r);
            return NoLinkAttempt::opened;
        }
        // EAGAIN: a rename elsewhere raced the lookup; the kernel asks for a retry.
        if (errno != EAGAIN && errno != EINTR)
            break;
    }
    if (errno == ENOSYS || errno == EPERM) {
        noLinkOpenat2Missing = true;
        return NoLinkAttempt::unavailable;
    }
    return NoLinkAttempt::failed;
}

// openat2 where the kernel has it, else `walk` (the same rule one component at a time).
template <typename Walk>
int noLinkOpen(int dirfd, const char* path, int flags, unsigned long long resolve, Walk walk)
{
    int fd = -1;
    switch (noLinkOpenat2(dirfd, path, flags, resolve, &fd)) {
    case NoLinkAttempt::opened:
        return fd;
    case NoLinkAttempt::failed:
        return -1;
    case NoLinkAttempt::unavailable:
        break;
    }
    return walk();
}

std::deque<QByteArray> noLinkComponents(const QByteArray& path)
{
    std::deque<QByteArray> out;
    for (const QByteArray& part : path.split('/'))
        if (!part.isEmpty() && part != ".")
            out.push_back(part);
    return out;
}

// The folders opened so far, below a root that is not ours to close.
struct NoLinkWalk {
    int root;
    std::vector<int> opened;
    explicit NoLinkWalk(int r) : root(r) {}
    ~NoLinkWalk()
    {
        for (int fd : opened)
            ::close(fd);
    }
    int current() const { return opened.empty() ? root : opened.back(); }
    int fail(int err)
    {
        errno = err;
        return -1;
    }
};

// One component at a time with O_NOFOLLOW; a link is refused, or (beneath) followed when relative.
int noLinkWalk(int root, const QByteArray& path, int flags, bool followInside)
{
    NoLinkWalk walk(root);
    std::deque<QByteArray> todo = noLinkComponents(path);
    int hops = 0;
    while (!todo.empty()) {
        const QByteArray name = todo.front();
        todo.pop_front();
        if (name == "..") {
            if (walk.opened.empty()) {
                if (followInside)
                    return walk.fail(EXDEV);
                continue; // "/.." is "/"
            }
            ::close(walk.opened.back());
            walk.opened.pop_back();
            continue;
        }
        struct stat st {};
        if (::fstatat(walk.current(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        if (S_ISLNK(st.st_mode)) {
            if (!followInside)
                return walk.fail(ELOOP);
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(walk.current(), name.constData(), target, sizeof target);
            if (n <= 0 || n >= static_cast<ssize_t>(sizeof target))
                return walk.fail(n < 0 ? errno : ENAMETOOLONG);
            if (target[0] == '/')
                return walk.fail(EXDEV);
            if (++hops > 40)
                return walk.fail(ELOOP);
            const auto parts = noLinkComponents(QByteArray(target, n));
            todo.insert(todo.begin(), parts.begin(), parts.end());
            continue;
        }
        if (todo.empty()) // the last component; a swap to a link since the check fails on O_NOFOLLOW
            return ::openat(walk.current(), name.constData(), flags | O_NOFOLLOW | O_CLOEXEC);
        const int next = ::openat(walk.current(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return -1;
        walk.opened.push_back(next);
    }
    return ::openat(walk.current(), ".", flags | O_CLOEXEC);
}

} // namespace

bool trustedLink(const struct stat& link, const struct stat& folder, uid_t user)
{
    const auto ours = [user](uid_t owner) { return owner == user || owner == 0; };
    return S_ISLNK(link.st_mode) && S_ISDIR(folder.st_mode) && ours(link.st_uid) && ours(folder.st_uid)
        && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int openFollowingTrustedLinks(const QByteArray& absolute, int flags, uid_t user)
{
    if (!absolute.startsWith('/')) {
        errno = EINVAL;
        return -1;
    }
    const auto openRoot = [] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); };
    // Every step holds the folder it stands in; ".." goes to that folder's real parent, as the kernel would.
    NoLinkWalk walk(openRoot());
    if (walk.root < 0)
        return -1;
    const auto closeRoot = [&walk] {
        if (walk.root >= 0)
            ::close(walk.root);
    };
    const auto finish = [&](int fd) {
        const int err = errno;
        closeRoot();
        errno = err;
        return fd;
    };
    std::deque<QByteArray> todo = noLinkComponents(absolute);
    int hops = 0;
    while (!todo.empty()) {
        const QByteArray name = todo.front();
        todo.pop_front();
        const bool last = todo.empty();
        // The entry itself (a link is not followed by O_PATH|O_NOFOLLOW), so its check and its use are one.
        const int entry = ::openat(walk.current(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (entry < 0)
            return finish(-1);
        struct stat st {};
        if (::fstat(entry, &st) != 0) {
            ::close(entry);
            return finish(-1);
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat holder {};
            char target[PATH_MAX];
            ssize_t n = -1;
            const bool trusted = ::fstat(walk.current(), &holder) == 0 && trustedLink(st, holder, user);
            if (trusted)
                n = ::readlinkat(entry, "", target, sizeof target);
            ::close(entry);
            if (!trusted || ++hops > 40)
                return finish(walk.fail(ELOOP));
            if (n <= 0 || n >= static_cast<ssize_t>(sizeof target))
                return finish(walk.fail(n < 0 ? errno : ENAMETOOLONG));
            if (target[0] == '/') {
                for (int fd : walk.opened)
                    ::close(fd);
                walk.opened.clear();
            }
            const auto parts = noLinkComponents(QByteArray(target, n));
            todo.insert(todo.begin(), parts.begin(), parts.end());
            continue;
        }
        if (last) {
            ::close(entry);
            return finish(::openat(walk.current(), name.constData(), flags | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(entry);
            return finish(walk.fail(ENOTDIR));
        }
        walk.opened.push_back(entry);
    }
    return finish(::openat(walk.current(), ".", flags | O_CLOEXEC));
}

int openWithoutLinks(const QByteArray& absolute, int flags)
{
    if (!absolute.startsWith('/')) {
        errno = EINVAL;
        return -1;
    }
    return noLinkOpen(AT_FDCWD, absolute.constData(), flags | O_NOFOLLOW, RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS, [&] {
        const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0)
            return -1;
        const int fd = noLinkWalk(root, absolute, flags, false);
        const int err = errno;
        ::close(root);
        errno = err;
        return fd;
    });
}

int openBeneath(int rootFd, const QByteArray& relative, int flags)
{
    if (relative.startsWith('/')) {
        errno = EXDEV;
        return -1;
    }
    const QByteArray path = relative.isEmpty() ? QByteArrayLiteral(".") : relative;
    return noLinkOpen(rootFd, path.constData(), flags, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS, [&] { return noLinkWalk(rootFd, path, flags, true); });
}

namespace testing {
void useComponentWalk(bool on) { noLinkForceWalk = on; }
} // namespace testing

} // namespace tolvane::atomicfile
