#include "mavrel/paths/Resolve.h"

#include "mavrel/paths/MountFacts.h"
#include "mavrel/paths/Ownership.h"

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
std::atomic<int> fakeOpenat2Calls{0};
std::atomic<void (*)()> beforeLastOpen{nullptr};
std::atomic<bool> forceWalk{false};
enum Openat2State : int { undecided, usable, unusable };
std::atomic<int> openat2State{undecided};

long callOpenat2(int dirfd, const char* path, open_how* how)
{
    if (const int e = fakeOpenat2Error.load()) {
        errno = e;
        return -1;
    }
    for (int left = fakeOpenat2Calls.load(); left > 0;) {
        if (fakeOpenat2Calls.compare_exchange_weak(left, left - 1)) {
            errno = EINTR;
            return -1;
        }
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

// RESOLVE_NO_SYMLINKS still opens a last link asked for as itself (O_PATH|O_NOFOLLOW), which noLinks refuses too.
// True for such a link, its descriptor closed and errno ELOOP.
bool refusedLinkItself(int fd, int openFlags, unsigned rule)
{
    struct stat st {};
    if (!(rule & noLinks) || !(openFlags & O_PATH) || !(openFlags & O_NOFOLLOW) || ::fstat(fd, &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    ::close(fd);
    errno = ELOOP;
    return true;
}

bool usersOrRoot(uid_t owner, uid_t user)
{
    return owner == user || owner == 0;
}

// The folders a walk has opened: the one it started from (or "/" after an absolute link), then one per component.
class Walker {
public:
    Walker(unsigned rule, uid_t user, Refusal* refusal) : rule_(rule), user_(user), refusal_(refusal) {}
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
        basePath_ = absolute ? "/" : "";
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
        if (todo.empty() && (rule_ & everyStep) && !standsOnUsersAlone())
            return refuse(Refusal::Reason::othersMayChange, here(), Refusal::Item::folder, ownerHere());
        while (!todo.empty()) {
            const std::string name = std::move(todo.front());
            todo.pop_front();
            const bool last = todo.empty();
            if (name == "..") {
                if (!up() || !arrived(todo.size()))
                    return -1;
                if (last && (rule_ & everyStep) && !standsOnUsersAlone())
                    return refuse(Refusal::Reason::othersMayChange, here(), Refusal::Item::folder, ownerHere());
                continue;
            }
            // The entry itself (O_PATH|O_NOFOLLOW opens a link as a link), so that its check and its use are one.
            const int entry = ::openat(current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (entry < 0)
                return -1;
            struct stat st {};
            if (::fstat(entry, &st) != 0)
                return closeAnd(entry, errno);
            if (!takesEntry(st, name)) {
                ::close(entry);
                return -1;
            }
            // A last link under O_NOFOLLOW is the item, as the kernel opens it: as itself with O_PATH, else ELOOP.
            const bool linkItself = last && (openFlags & O_NOFOLLOW) && !(rule_ & noLinks);
            if (S_ISLNK(st.st_mode) && !linkItself) {
                char target[PATH_MAX];
                ssize_t n = -1;
                const Follow follow = followOf(entry, st, name);
                if (follow == Follow::refused)
                    return closeAnd(entry, ELOOP);
                if (++hops > 40)
                    return closeAnd(entry, ELOOP); // a loop: no refusal of the rule's
                n = ::readlinkat(entry, "", target, sizeof target);
                const int readError = errno;
                ::close(entry);
                if (n <= 0 || n >= static_cast<ssize_t>(sizeof target))
                    return failWith(n < 0 ? readError : ENAMETOOLONG);
                if (follow == Follow::asUsers)
                    linkEnds_.push_back(todo.size());
                if (target[0] == '/' && !restartAtRoot())
                    return -1;
                const auto parts = componentsOf(std::string_view(target, static_cast<std::size_t>(n)));
                todo.insert(todo.begin(), parts.begin(), parts.end());
                // A link to where the walk stands ("/", ".") has reached its target already.
                if (!arrived(todo.size()))
                    return -1;
                if (todo.empty() && (rule_ & everyStep) && !standsOnUsersAlone())
                    return refuse(Refusal::Reason::othersMayChange, here(), Refusal::Item::folder, ownerHere());
                continue;
            }
            if (!onStartMount(entry))
                return closeAnd(entry, EXDEV);
            const ItemFacts facts = constrained() ? factsOf(entry, st) : ItemFacts{};
            if (!steppedInto(facts, todo.size(), name)) {
                ::close(entry);
                return -1;
            }
            if (last) {
                if ((rule_ & everyStep) && !isUsersAlone(facts, user_, systemGroups()) && !keepsUsersEntries(facts)) {
                    ::close(entry);
                    return refuse(Refusal::Reason::othersMayChange, pathOf(name), S_ISDIR(st.st_mode) ? Refusal::Item::folder : Refusal::Item::other,
                                  facts.owner);
                }
                ::close(entry);
                if (const auto hook = beforeLastOpen.load())
                    hook();
                const int fd = ::openat(current(), name.c_str(), openFlags | O_NOFOLLOW | O_CLOEXEC);
                struct stat opened {};
                if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino))
                    return closeAnd(fd, ENOENT); // replaced since it was checked
                return fd;
            }
            if (!S_ISDIR(st.st_mode))
                return closeAnd(entry, ENOTDIR);
            opened_.push_back(entry);
            names_.push_back(name);
        }
        return ::openat(current(), ".", openFlags | O_CLOEXEC);
    }

private:
    enum class Follow { refused, asAny, asUsers };

    unsigned rule_;
    uid_t user_;
    Refusal* refusal_;
    int base_ = -1;
    std::vector<int> opened_;
    // The way to the folder the walk stands in, for a refusal's words: the start ("/" or "", ".." added where the
    // walk went above it), then the name of each folder in opened_.
    std::string basePath_;
    std::vector<std::string> names_;
    MountFacts startMount_;
    // For each of the user's links being followed, how many components are left to go once its target is reached
    // (the innermost last).
    std::vector<std::size_t> linkEnds_;

    int current() const { return opened_.empty() ? base_ : opened_.back(); }

    // Whether each step is held to the rule of who else may change it: the whole path, or the way behind a user's
    // link.
    bool constrained() const { return (rule_ & everyStep) || !linkEnds_.empty(); }

    void closeAll()
    {
        for (int fd : opened_)
            ::close(fd);
        opened_.clear();
        names_.clear();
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

    // The path of the folder the walk stands in, and of an entry in it.
    std::string here() const
    {
        std::string out = basePath_;
        for (const std::string& name : names_) {
            if (!out.empty() && out.back() != '/')
                out += '/';
            out += name;
        }
        return out.empty() ? std::string(".") : out;
    }

    std::string pathOf(const std::string& name) const
    {
        if (basePath_.empty() && names_.empty())
            return name;
        const std::string folder = here();
        return folder.back() == '/' ? folder + name : folder + '/' + name;
    }

    // `owner`: whose the refused item is, kept where it is another user's.
    int refuse(Refusal::Reason reason, std::string where, Refusal::Item item = Refusal::Item::folder, std::optional<uid_t> owner = {})
    {
        if (refusal_)
            *refusal_ = {reason, std::move(where), item, owner && !usersOrRoot(*owner, user_) ? owner : std::nullopt};
        return failWith(ELOOP);
    }

    std::optional<uid_t> ownerHere() const
    {
        struct stat st {};
        return ::fstat(current(), &st) == 0 ? std::optional<uid_t>(st.st_uid) : std::nullopt;
    }

    // Why the folder the walk stands in does not keep `entry` (keepsEntry): the folder, unless it is a sticky one
    // that would keep an entry of the user's or root's, where the entry is another's.
    void refuseHolderOf(const ItemFacts& holder, const ItemFacts& entry, const std::string& name, Refusal::Item item)
    {
        const bool entryAtFault = S_ISDIR(holder.mode) && usersOrRoot(holder.owner, user_) && (holder.mode & S_ISVTX)
            && !usersOrRoot(entry.owner, user_);
        if (entryAtFault)
            refuse(Refusal::Reason::othersMayChange, pathOf(name), item, entry.owner);
        else
            refuse(Refusal::Reason::othersMayChange, here(), Refusal::Item::folder, holder.owner);
    }

    Follow followOf(int link, const struct stat& st, const std::string& name)
    {
        if (rule_ & noLinks) {
            refuse(Refusal::Reason::link, pathOf(name), Refusal::Item::link);
            return Follow::refused;
        }
        if (!(rule_ & usersOwnLinks))
            return Follow::asAny;
        const auto holder = factsOf(current());
        if (!holder)
            return Follow::refused;
        const ItemFacts facts = factsOf(link, st);
        // For root as the user, root's links are the user's own: held to the user's rule.
        if (user_ != 0 && systemLink(facts, *holder, systemGroups()))
            return Follow::asAny;
        if (trustedLink(facts, *holder, user_, systemGroups()))
            return Follow::asUsers;
        if (!usersOrRoot(facts.owner, user_))
            refuse(Refusal::Reason::othersMayChange, pathOf(name), Refusal::Item::link, facts.owner);
        else
            refuseHolderOf(*holder, facts, name, Refusal::Item::link);
        return Follow::refused;
    }

    // Whether the folder the walk stands in gives the walk `entry` under ownEntriesOnly: the user's own always (the
    // folder's facts are read only for another's), another's only from a folder no one else may write, or with
    // orKeptEntries one that keeps it. False with errno set.
    bool takesEntry(const struct stat& entry, const std::string& name)
    {
        if (!(rule_ & ownEntriesOnly) || entry.st_uid == user_)
            return true;
        const auto holder = factsOf(current());
        if (holder && walkTakesEntry(givesOnlyOwnEntries(*holder, user_, systemGroups()), entry.st_uid, user_))
            return true;
        if (holder && (rule_ & orKeptEntries)) {
            ItemFacts facts;
            facts.owner = entry.st_uid;
            facts.mode = entry.st_mode;
            if (keepsEntry(*holder, facts, user_, systemGroups()))
                return true;
        }
        if (refusal_) {
            const Refusal::Item item = S_ISDIR(entry.st_mode) ? Refusal::Item::folder : S_ISLNK(entry.st_mode) ? Refusal::Item::link : Refusal::Item::other;
            // Root's too is named: the folder gives only the user's.
            *refusal_ = {Refusal::Reason::othersMayChange, pathOf(name), item, entry.st_uid};
        }
        errno = ELOOP;
        return false;
    }

    // An entry entered from the folder the walk stands in, `left` components before the end: on a constrained way
    // the folder must keep it, and where a user's link's target is reached, that target must be the user's own.
    // False with errno set.
    bool steppedInto(const ItemFacts& entry, std::size_t left, const std::string& name)
    {
        if (constrained()) {
            const auto holder = factsOf(current());
            if (!holder) {
                errno = ELOOP;
                return false;
            }
            if (!keepsEntry(*holder, entry, user_, systemGroups())) {
                refuseHolderOf(*holder, entry, name, S_ISDIR(entry.mode) ? Refusal::Item::folder : Refusal::Item::other);
                return false;
            }
        }
        return reached(entry, left, pathOf(name), S_ISDIR(entry.mode) ? Refusal::Item::folder : Refusal::Item::other);
    }

    // The folder the walk stands in, reached by "..", or as the whole target of a link. False with errno set.
    bool arrived(std::size_t left)
    {
        if (linkEnds_.empty() || left > linkEnds_.back())
            return true;
        const auto facts = factsOf(current());
        if (!facts) {
            errno = ELOOP;
            return false;
        }
        return reached(*facts, left, here(), Refusal::Item::folder);
    }

    // False with errno set where `item` (at `where`) ends a user's link and is not the user's own.
    bool reached(const ItemFacts& item, std::size_t left, const std::string& where, Refusal::Item what)
    {
        if (!linkEnds_.empty() && left <= linkEnds_.back() && !usersOwnTarget(item, user_, systemGroups())) {
            // Root's, and no one else's: not the user's, though no one else may change it.
            const bool roots = item.owner == 0 && !othersMayWrite(item, user_, systemGroups());
            refuse(roots ? Refusal::Reason::notUsersOwn : Refusal::Reason::othersMayChange, where, what, item.owner);
            return false;
        }
        while (!linkEnds_.empty() && left <= linkEnds_.back())
            linkEnds_.pop_back();
        return true;
    }

    bool standsOnUsersAlone() const
    {
        const auto here = factsOf(current());
        return here && (isUsersAlone(*here, user_, systemGroups()) || keepsUsersEntries(*here));
    }

    // A sticky folder of the user's or root's, where orStickyEnd takes it: no one else may rename or remove the
    // user's own entries in it.
    bool keepsUsersEntries(const ItemFacts& folder) const
    {
        return (rule_ & orStickyEnd) && S_ISDIR(folder.mode) && (folder.mode & S_ISVTX) && usersOrRoot(folder.owner, user_);
    }

    // ".." goes to the real parent of the folder the walk stands in, as the kernel's would.
    bool up()
    {
        if (!opened_.empty()) {
            ::close(opened_.back());
            opened_.pop_back();
            names_.pop_back();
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
        // "/" is its own parent.
        if (basePath_ != "/")
            basePath_ = basePath_.empty() ? ".." : basePath_ + "/..";
        return true;
    }

    bool restartAtRoot()
    {
        if (rule_ & beneath) {
            errno = EXDEV;
            return false;
        }
        closeAll();
        basePath_ = "/";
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

// An account by its name where the name service knows it, else by its number.
std::string accountName(uid_t uid)
{
    const auto account = systemGroups().account(uid);
    return account && !account->name.empty() ? account->name : "uid " + std::to_string(uid);
}

} // namespace

int resolveOpen(int dirfd, std::string_view path, int openFlags, unsigned rule, uid_t user, Refusal* refusal)
{
    if (refusal)
        *refusal = {};
    if (path.find('\0') != std::string_view::npos)
        return failWith(EINVAL);
    // The kernel checks no owner: a rule that looks at every step or at whose an entry is is walked; for the user's own links it answers a
    // path without any, and a path with one is walked.
    if (openat2Usable() && !(rule & (everyStep | ownEntriesOnly))) {
        const std::string text(path.empty() ? std::string_view(".") : path);
        open_how how {};
        how.flags = static_cast<unsigned long long>(openFlags | O_CLOEXEC);
        how.resolve = RESOLVE_NO_MAGICLINKS | ((rule & (noLinks | usersOwnLinks)) ? RESOLVE_NO_SYMLINKS : 0)
            | ((rule & beneath) ? RESOLVE_BENEATH : 0) | ((rule & noMountCrossing) ? RESOLVE_NO_XDEV : 0);
        const long fd = openat2Retrying(dirfd, text.c_str(), &how);
        if (fd >= 0 && !refusedLinkItself(static_cast<int>(fd), openFlags, rule))
            return static_cast<int>(fd);
        // Refused for a link: the walk finds which (and, for the user's own links, whether it is followed).
        const bool walk = errno == ENAMETOOLONG || errno == EAGAIN || ((rule & usersOwnLinks) && errno == ELOOP)
            || (refusal && (rule & noLinks) && errno == ELOOP);
        if (!walk)
            return -1;
    }
    Walker walker(rule, user, refusal);
    return walker.run(dirfd, path, openFlags);
}

std::string describe(const Refusal& refusal, RefusedFor refusedFor)
{
    const std::string where = '"' + refusal.where + '"';
    const std::string what = refusal.item == Refusal::Item::link ? "the link " : refusal.item == Refusal::Item::folder ? "the folder " : "";
    switch (refusal.reason) {
    case Refusal::Reason::none:
        break;
    case Refusal::Reason::othersMayChange: {
        // A folder or a link is a step of a way; a file is where a way ends.
        const std::string so = refusal.item == Refusal::Item::other                                    ? ", so it is left alone"
            : refusal.item == Refusal::Item::folder && refusedFor == RefusedFor::scan ? ", so it is not read"
                                                                                      : ", so it is not followed";
        if (refusal.owner)
            return what + where + " belongs to another user (" + accountName(*refusal.owner) + ")" + so;
        return what + where + " may be changed by another user or group" + so;
    }
    case Refusal::Reason::notUsersOwn:
        return "a link on the way leads to " + what + where + ", which is not the user's own, so it is not followed";
    case Refusal::Reason::link:
        return where + " on the way is a symbolic link, and no link is followed here";
    }
    return {};
}

namespace testing {

void answerOpenat2With(int error)
{
    fakeOpenat2Error.store(error);
    openat2State.store(undecided);
}

void interruptNextOpenat2(int calls)
{
    fakeOpenat2Calls.store(calls);
}

void useComponentWalk(bool on)
{
    forceWalk.store(on);
}

void runBeforeLastOpen(void (*hook)())
{
    beforeLastOpen.store(hook);
}

bool usesOpenat2()
{
    return openat2Usable();
}

} // namespace testing

} // namespace mavrel::paths
