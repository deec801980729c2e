#include "mavrel/paths/Resolve.h"

#include "mavrel/paths/MountFacts.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mavrel::paths {

namespace {

std::atomic<int> fakeOpenat2Error{0};
std::atomic<bool> forceWalk{false};
enum Openat2State : int { undecided, usable, unusable };
std::atomic<int> openat2State{undecided};

long callOpenat2(int dirfd, const char* path, open_how* how)
{
    if (const int e = fakeOpenat2Error.load()) {
        errno = e;
        return -1;
    }
    return ::syscall(SYS_openat2, dirfd, path, how, sizeof *how);
}

// EAGAIN: a rename elsewhere raced the lookup; the kernel asks for a retry.
long openat2Retrying(int dirfd, const char* path, open_how* how)
{
    long fd = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd = callOpenat2(dirfd, path, how);
        if (fd >= 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return fd;
}

// Decided once, on a path that cannot fail for any other reason: a sandbox that answers EPERM to every openat2
// is told apart from a folder that may not be opened.
bool openat2Usable()
{
    if (forceWalk.load())
        return false;
    int state = openat2State.load();
    if (state == undecided) {
        open_how how {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = openat2Retrying(AT_FDCWD, "/", &how);
        if (fd >= 0)
            ::close(static_cast<int>(fd));
        state = fd >= 0 ? usable : unusable;
        openat2State.store(state);
    }
    return state == usable;
}

std::deque<std::string> componentsOf(std::string_view path)
{
    std::deque<std::string> out;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".")
            out.emplace_back(part);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

int failWith(int error)
{
    errno = error;
    return -1;
}

// The folders a walk has opened: the one it started from (or "/" after an absolute link), then one per component.
class Walker {
public:
    Walker(unsigned rule, uid_t user) : rule_(rule), user_(user) {}
    ~Walker()
    {
        closeAll();
    }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    int run(int dirfd, std::string_view path, int openFlags)
    {
        const bool absolute = !path.empty() && path.front() == '/';
        if (absolute && (rule_ & beneath))
            return failWith(EXDEV);
        base_ = absolute ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : ::openat(dirfd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (base_ < 0)
            return -1;
        if (rule_ & noMountCrossing) {
            const auto facts = mountFactsOf(base_);
            if (!facts)
                return -1;
            startMount_ = *facts;
        }
        std::deque<std::string> todo = componentsOf(path);
        int hops = 0;
        while (!todo.empty()) {
            const std::string name = std::move(todo.front());
            todo.pop_front();
            const bool last = todo.empty();
            if (name == "..") {
                if (!up())
                    return -1;
                continue;
            }
            // The entry itself (O_PATH|O_NOFOLLOW opens a link as a link), so that its check and its use are one.
            const int entry = ::openat(current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (entry < 0)
                return -1;
            struct stat st {};
            if (::fstat(entry, &st) != 0)
                return closeAnd(entry, errno);
            if (S_ISLNK(st.st_mode)) {
                char target[PATH_MAX];
                ssize_t n = -1;
                if (!linkMayBeFollowed(st) || ++hops > 40)
                    return closeAnd(entry, ELOOP);
                n = ::readlinkat(entry, "", target, sizeof target);
                const int readError = errno;
                ::close(entry);
                if (n <= 0 || n >= static_cast<ssize_t>(sizeof target))
                    return failWith(n < 0 ? readError : ENAMETOOLONG);
                if (target[0] == '/' && !restartAtRoot())
                    return -1;
                const auto parts = componentsOf(std::string_view(target, static_cast<std::size_t>(n)));
                todo.insert(todo.begin(), parts.begin(), parts.end());
                continue;
            }
            if (!onStartMount(entry))
                return closeAnd(entry, EXDEV);
            if (last) {
                ::close(entry);
                const int fd = ::openat(current(), name.c_str(), openFlags | O_NOFOLLOW | O_CLOEXEC);
                struct stat opened {};
                if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino))
                    return closeAnd(fd, ENOENT); // replaced since it was checked
                return fd;
            }
            if (!S_ISDIR(st.st_mode))
                return closeAnd(entry, ENOTDIR);
            opened_.push_back(entry);
        }
        return ::openat(current(), ".", openFlags | O_CLOEXEC);
    }

private:
    unsigned rule_;
    uid_t user_;
    int base_ = -1;
    std::vector<int> opened_;
    MountFacts startMount_;

    int current() const { return opened_.empty() ? base_ : opened_.back(); }

    void closeAll()
    {
        for (int fd : opened_)
            ::close(fd);
        opened_.clear();
        if (base_ >= 0)
            ::close(base_);
        base_ = -1;
    }

    static int closeAnd(int fd, int error)
    {
        ::close(fd);
        return failWith(error);
    }

    bool onStartMount(int fd) const
    {
        if (!(rule_ & noMountCrossing))
            return true;
        const auto facts = mountFactsOf(fd);
        return facts && !entersAnotherMount(startMount_, *facts);
    }

    bool linkMayBeFollowed(const struct stat& link) const
    {
        if (rule_ & noLinks)
            return false;
        if (!(rule_ & usersOwnLinks))
            return true;
        struct stat holder {};
        return ::fstat(current(), &holder) == 0 && trustedLink(link, holder, user_);
    }

    // ".." goes to the real parent of the folder the walk stands in, as the kernel's would.
    bool up()
    {
        if (!opened_.empty()) {
            ::close(opened_.back());
            opened_.pop_back();
            return true;
        }
        if (rule_ & beneath) {
            errno = EXDEV;
            return false;
        }
        const int parent = ::openat(base_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0)
            return false;
        if (!onStartMount(parent)) {
            closeAnd(parent, EXDEV);
            return false;
        }
        ::close(base_);
        base_ = parent;
        return true;
    }

    bool restartAtRoot()
    {
        if (rule_ & beneath) {
            errno = EXDEV;
            return false;
        }
        closeAll();
        base_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (base_ < 0)
            return false;
        if (!onStartMount(base_)) {
            errno = EXDEV;
            return false;
        }
        return true;
    }
};

} // namespace

bool trustedLink(const struct stat& link, const struct stat& folder, uid_t user)
{
    const auto ours = [user](uid_t owner) { return owner == user || owner == 0; };
    return S_ISLNK(link.st_mode) && S_ISDIR(folder.st_mode) && ours(link.st_uid) && ours(folder.st_uid)
        && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int resolveOpen(int dirfd, std::string_view path, int openFlags, unsigned rule, uid_t user)
{
    if (path.find('\0') != std::string_view::npos)
        return failWith(EINVAL);
    if (openat2Usable()) {
        // The kernel checks the owner of no link: for the user's own links it answers a path without any, and a
        // path with one is walked.
        const std::string text(path.empty() ? std::string_view(".") : path);
        open_how how {};
        how.flags = static_cast<unsigned long long>(openFlags | O_CLOEXEC);
        how.resolve = RESOLVE_NO_MAGICLINKS | ((rule & (noLinks | usersOwnLinks)) ? RESOLVE_NO_SYMLINKS : 0)
            | ((rule & beneath) ? RESOLVE_BENEATH : 0) | ((rule & noMountCrossing) ? RESOLVE_NO_XDEV : 0);
        const long fd = openat2Retrying(dirfd, text.c_str(), &how);
        if (fd >= 0)
            return static_cast<int>(fd);
        const bool walk = errno == ENAMETOOLONG || errno == EAGAIN || ((rule & usersOwnLinks) && errno == ELOOP);
        if (!walk)
            return -1;
    }
    Walker walker(rule, user);
    return walker.run(dirfd, path, openFlags);
}

namespace testing {

void answerOpenat2With(int error)
{
    fakeOpenat2Error.store(error);
    openat2State.store(undecided);
}

void useComponentWalk(bool on)
{
    forceWalk.store(on);
}

bool usesOpenat2()
{
    return openat2Usable();
}

} // namespace testing

} // namespace mavrel::paths
