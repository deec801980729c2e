#pragma once
// What the kernel tells of the mount an item lies on, and the one rule of whether an item lies on another mount
// than a folder: the resolver, the removal and the folder walk keep to a mount by it.
#include <cstdint>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace mavrel::paths {

struct MountFacts {
    std::uint64_t device = 0; // encoded as st_dev is
    std::optional<std::uint64_t> mountId; // nothing when the kernel does not tell it
    std::optional<bool> mountRoot; // the item is the root of a mount; nothing when not told
};

// The facts of a statx record asked for STATX_MNT_ID; what its masks do not report stays unknown.
inline MountFacts mountFactsOf(const struct statx& sx)
{
    MountFacts facts;
    facts.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    if (sx.stx_mask & STATX_MNT_ID)
        facts.mountId = sx.stx_mnt_id;
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        facts.mountRoot = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return facts;
}

// The facts of an open descriptor's item; nothing when statx fails.
inline std::optional<MountFacts> mountFactsOf(int fd)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &sx) != 0)
        return std::nullopt;
    return mountFactsOf(sx);
}

// Whether `item` lies on another mount than the folder `stayOn`, bind mounts of the same file system included:
// mount ids decide where both are told (a bind mount has an id of its own); otherwise another device, or the
// item being the root of a mount.
inline bool entersAnotherMount(const MountFacts& stayOn, const MountFacts& item)
{
    if (stayOn.mountId && item.mountId)
        return *stayOn.mountId != *item.mountId;
    return item.device != stayOn.device || item.mountRoot.value_or(false);
}

} // namespace mavrel::paths
