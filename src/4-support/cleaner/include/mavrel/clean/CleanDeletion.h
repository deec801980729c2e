#pragma once
// Deleting what the user checked. The application removes the user's own files itself, through descriptors and
// with no privilege; only files below the allowed root-owned folders go to the daemon. Every path passes the
// cleaner's rule first, and the report names every path that was not deleted, with the reason.
#include "mavrel/clean/CleanPaths.h"

#include <mavrel/platform/FileRemoval.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mavrel::clean {

// The daemon's "deleteFiles": one answer per path, true when it was deleted; throws when there is no answer.
class SystemFileRemover {
public:
    virtual ~SystemFileRemover() = default;
    virtual std::vector<bool> deleteFiles(const QStringList& paths) = 0;
};

struct DeletionReport {
    QStringList deleted;
    std::vector<std::pair<QString, QString>> failed; // path and reason
    QString helperError; // why the daemon gave no answer at all (its files then all failed); empty otherwise

    bool allDeleted() const { return failed.empty(); }
};

// Removes one of the user's own paths by the rules the deletion gives it (the folder it keeps to, whose links).
using OwnFileRemover = std::function<platform::RemovalResult(const QString& path, const platform::RemovalRules& rules)>;

// How a selection is deleted: what may never go, which paths only the daemon removes, and the folder of the
// selection a path lies in (it is reached through the user's own links, and from it on nothing follows a link or
// leaves its mount).
struct DeletionRoute {
    std::function<std::optional<QString>(const QString& path)> refusal;
    std::function<bool(const QString& path)> viaSystem;
    std::function<QString(const QString& path)> removedFrom;
};

// The one deletion of the cleaner and the uninstaller: each path passes the route's rule, the user's own go to
// `removeOwn` in order, the daemon's in one call after them. `system` may be absent (no daemon): root-owned paths
// then fail with a reason.
DeletionReport deleteSelection(const QStringList& paths, const DeletionRoute& route, SystemFileRemover* system, const OwnFileRemover& removeOwn);

// The folder of the cleaner's a path is removed from: the deepest of its folders (cache, state, downloads,
// desktop, a developer cache's parent, the home folder) that the path lies below.
QString cleanRemovalFolder(const QString& path, const CleanPaths& paths);

// `removeOwn` defaults to the descriptor-based removal of the platform layer.
DeletionReport deleteCleanPaths(const QStringList& paths, const CleanPaths& rules, SystemFileRemover* system,
                                const OwnFileRemover& removeOwn = platform::removeItemWith);

} // namespace mavrel::clean
