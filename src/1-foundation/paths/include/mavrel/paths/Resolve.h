#pragma once
// The one resolver of paths for everything that reads, writes, walks or removes where a link could redirect it.
// A path is opened one component at a time from a folder's descriptor (openat2 does it in one call where the
// kernel has it and the rule needs no look at a link's owner), each caller naming its rule by flags:
//  - noLinks: every link is refused (ELOOP), the last component's too;
//  - usersOwnLinks: only the links trustedLink() allows for the given user are followed (the user's own layout:
//    "~/.cache" kept on another disk), and only where every folder on the way to the link's target is
//    writableByUserAlone() and the target is usersOwnTarget(); any other link is refused (ELOOP);
//  - beneath: nothing above the starting folder is reached: an absolute path or link, or ".." above it, is EXDEV
//    (with neither link flag, relative links are followed while they stay below);
//  - noMountCrossing: no component lies on another mount than the starting folder (EXDEV), bind mounts included.
// Whether openat2 can be used is decided once per process: it is when it opens "/" (a kernel without it answers
// ENOSYS, a sandbox's filter that does not know it EPERM, and then every path is walked instead).
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace mavrel::paths {

enum ResolveFlag : unsigned {
    noLinks = 1u << 0,
    usersOwnLinks = 1u << 1,
    beneath = 1u << 2,
    noMountCrossing = 1u << 3,
};

// Whether a link met on the way may be followed for `user`: only one that no one else could have placed or
// replaced, that is a link owned by the user or root, in a folder owned by the user or root that no one else may
// write (group or others; a sticky bit does not help: the link's owner could be anyone there).
bool trustedLink(const struct stat& link, const struct stat& folder, uid_t user);

// Whether `folder` is a folder that only `user` or root may write: owned by either, writable by no group or others
// (sticky or not), so no one else can rename or replace what it holds.
bool writableByUserAlone(const struct stat& folder, uid_t user);

// Whether the item a followed link leads to is the user's own: owned by `user`, and when a folder, one only the
// user or root may write.
bool usersOwnTarget(const struct stat& item, uid_t user);

// Opens `path` by `rule` (ResolveFlags) with `openFlags` (O_CLOEXEC added): an absolute path from "/", a relative
// one from `dirfd` (AT_FDCWD allowed). `user` is whose links usersOwnLinks follows. The descriptor, or -1 with
// errno: ELOOP for a refused link, EXDEV for a path that leaves the folder or its mount.
int resolveOpen(int dirfd, std::string_view path, int openFlags, unsigned rule, uid_t user = 0);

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
