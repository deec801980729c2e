#pragma once
// The daemon's removals: the descriptor-based removal of the platform layer, run under the caller's
// file-system identity (ScopedFsIdentity) or, for the allowed root-owned folders, as root after polkit.
#include "mavrel/platform/FileRemoval.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

namespace mavrel::daemon {

using platform::maximumRemovalDepth;
using platform::openParentNoFollow;
using platform::protectedLogRefusal;
using platform::refusalForPath;
using platform::RemovalResult;
using platform::removeItem;
using platform::removeItemWith;
using platform::RemovalRules;

// The folder of `areas` (the root areas as they lie on this system) that `path` lies below, or nothing: an area is
// no entry of itself, and a sibling whose name begins with an area's ("/var/logs-old") lies in none.
QString systemAreaHolding(const QString& path, const QStringList& areas);

// The file-system identity of the calling thread, switched for the object's lifetime: fsuid, fsgid and the
// supplementary groups (thread-local system calls, never process-wide). When the process is not root, only its
// own uid can be taken on; ok() is false for any other.
class ScopedFsIdentity {
public:
    ScopedFsIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups);
    ~ScopedFsIdentity();
    ScopedFsIdentity(const ScopedFsIdentity&) = delete;
    ScopedFsIdentity& operator=(const ScopedFsIdentity&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool switched_ = false;
    uid_t oldUid_ = 0;
    gid_t oldGid_ = 0;
    std::vector<gid_t> oldGroups_;
};

} // namespace mavrel::daemon
