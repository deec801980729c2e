#include "mavrel/daemon/FileRemoval.h"

#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mavrel::daemon {

// ---------------- identity ----------------

ScopedFsIdentity::ScopedFsIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
    if (::geteuid() != 0) {
        // Without root nothing can be switched; the own identity is the only one this process can act as.
        ok_ = uid == ::geteuid();
        return;
    }
    const int n = ::getgroups(0, nullptr);
    oldGroups_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (n > 0 && ::getgroups(n, oldGroups_.data()) != n)
        return;
    oldGid_ = static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1)));
    oldUid_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    // Raw system calls: the C library's wrappers of setgroups apply to every thread of the process.
    if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0)
        return;
    switched_ = true;
    ::setfsgid(gid);
    ::setfsuid(uid);
    ok_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == uid && static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == gid;
}

ScopedFsIdentity::~ScopedFsIdentity()
{
    if (!switched_)
        return;
    ::setfsuid(oldUid_);
    ::setfsgid(oldGid_);
    ::syscall(SYS_setgroups, oldGroups_.size(), oldGroups_.data());
}

} // namespace mavrel::daemon
