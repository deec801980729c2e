#pragma once
// Deleting what the user checked. The application removes the user's own files itself, through descriptors and
// with no privilege; only files below the allowed root-owned folders go to the daemon. Every path passes the
// cleaner's rule first, and the report names every path that was not deleted, with the reason.
#include "mavrel/clean/CleanPaths.h"

#include <mavrel/platform/FileRemoval.h>

#include <functional>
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

using OwnFileRemover = std::function<platform::RemovalResult(const QString& path)>;

// `system` may be absent (no daemon): root-owned paths then fail with a reason. `removeOwn` defaults to the
// descriptor-based removal of the platform layer.
DeletionReport deleteCleanPaths(const QStringList& paths, const CleanPaths& rules, SystemFileRemover* system,
                                const OwnFileRemover& removeOwn = platform::removeItem);

} // namespace mavrel::clean
