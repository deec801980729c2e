#pragma once
// The one resolver of paths for everything that reads, writes, walks or removes where a link could redirect it.
// A path is opened one component at a time from a folder's descriptor (openat2 does it in one call where the
// kernel has it and the rule needs no look at an owner), each caller naming its rule by flags:
//  - noLinks: every link is refused (ELOOP), the last component's too;
//  - usersOwnLinks: a link is followed only when it is the system's (root's, in a folder that is root's alone:
//    "/home -> var/home"; for a user other than root), followed as any program follows it, or the user's
//    (trustedLink: the user's or root's, in a folder that keeps it), followed only where every step on the way to
//    its target is kept (keepsEntry) and the target is the user's own (usersOwnTarget): the user's own layout,
//    "~/.cache" kept on another disk. Any other link is refused (ELOOP). The rule of who else may change an item
//    is Ownership.h's;
//  - everyStep: every step of the whole path is held to that rule, not only those behind a user's link, and the item
//    reached must be the user's alone (else ELOOP);
//  - orStickyEnd: with everyStep, the folder reached may also be a sticky folder of the user's or root's that others
//    may write (/tmp): it keeps the user's own entries, and the caller takes only those;
//  - beneath: nothing above the starting folder is reached: an absolute path or link, or ".." above it, is EXDEV
//    (with neither link flag, relative links are followed while they stay below);
//  - noMountCrossing: no component lies on another mount than the starting folder (EXDEV), bind mounts included;
//  - ownEntriesOnly: a folder that gives only the user's own entries (givesOnlyOwnEntries: another account's, or
//    one others may write) gives the walk no entry but the user's: another's is refused (ELOOP), named by whose it is;
//  - orKeptEntries: with ownEntriesOnly, an entry such a folder keeps (keepsEntry: the user's or root's in a sticky
//    folder of the user's or root's, which no one else may rename or replace) is given too: a way through it, as
//    the way to the user's own entries goes through root's folders in /tmp.
// Whether openat2 can be used is decided once per process: it is when it opens "/" (a kernel without it answers
// ENOSYS, a sandbox's filter that does not know it EPERM, and then every path is walked instead).
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace mavrel::paths {

enum ResolveFlag : unsigned {
    noLinks = 1u << 0,
    usersOwnLinks = 1u << 1,
    beneath = 1u << 2,
    noMountCrossing = 1u << 3,
    everyStep = 1u << 4,
    orStickyEnd = 1u << 5,
    ownEntriesOnly = 1u << 6,
    orKeptEntries = 1u << 7,
};

// What a rule refused, beside the errno the refusal answers (ELOOP).
struct Refusal {
    enum class Reason {
        none,            // nothing the rule refused: errno alone tells (ELOOP: a loop of links)
        othersMayChange, // another user or group may change `where` (or it is another user's), so it is not gone through;
                         // with ownEntriesOnly, `where` is another's entry of a folder others may change
        notUsersOwn,     // `where`, the end of a user's link, is no one else's but not the user's either (root's)
        link,            // `where` is a link, and the rule follows none
    };
    Reason reason = Reason::none;
    // The refused item by the way the walk reached it, links followed and ".." gone up: a folder on the way, the
    // folder holding a link, a link, or the item itself. From "/", or from `dirfd` for a relative path.
    std::string where;
    enum class Item { folder, link, other };
    Item item = Item::folder; // what `where` is
    // othersMayChange: the owner of `where` where it is another user's (neither the user nor root), which is why.
    std::optional<uid_t> owner;
};

// Opens `path` by `rule` (ResolveFlags) with `openFlags` (O_CLOEXEC added): an absolute path from "/", a relative
// one from `dirfd` (AT_FDCWD allowed). `user` is whose links usersOwnLinks follows. The descriptor, or -1 with
// errno: ELOOP for a refused link, EXDEV for a path that leaves the folder or its mount. A last link under
// O_NOFOLLOW is not followed: with O_PATH it is opened as itself (but for noLinks), else ELOOP, as the kernel does.
// Where the rule refused something, `refusal` (when given) says what; else its reason is none.
int resolveOpen(int dirfd, std::string_view path, int openFlags, unsigned rule, uid_t user = 0, Refusal* refusal = nullptr);

// What the words say became of a folder refused: a way is not followed through it (an opening, a removal); a scan
// does not read it. A link is not followed either way.
enum class RefusedFor { way, scan };

// The refusal in words, as the clause after a "Refusing to ... :" ("the folder \"/srv/x\" may be changed
// by another user or group, so it is not followed"; another user's item is named by whose it is, "the folder
// \"/home/bob\" belongs to another user (bob), so it is not followed"; a file, where a way ends, "... so it is left
// alone"); for a scan's notice a folder "... so it is not read"; empty for none.
std::string describe(const Refusal& refusal, RefusedFor refusedFor = RefusedFor::way);

namespace testing {
// Makes every openat2 call answer -1 with `error` (0: the real call again) and forgets the decision above, so the
// next open decides again under that answer.
void answerOpenat2With(int error);
// Makes the next `calls` openat2 calls answer -1 with EINTR, then the real call again; the decision above stays.
void interruptNextOpenat2(int calls);
// Walks every path one component at a time, as where openat2 cannot be used.
void useComponentWalk(bool on);
// Runs `hook` in the walk after the last component is checked and before it is opened (nullptr: nothing).
void runBeforeLastOpen(void (*hook)());
// Whether paths are opened with openat2 (deciding now when not yet decided).
bool usesOpenat2();
} // namespace testing

} // namespace mavrel::paths
