#pragma once
// Deleting what the user checked. The application removes the user's own files itself, through descriptors and
// with no privilege; only files below the allowed root-owned folders go to the daemon. Every path passes the
// cleaner's rule first, and the report names every path that was not deleted, with the reason.
#include "mavrel/clean/CleanPaths.h"

#include <mavrel/platform/FileRemoval.h>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mavrel::clean {

// What the daemon answered for a list of paths, in order: whether each was deleted, for as many as it answered.
// The paths beyond got no answer (a later request failed, or the deletion was stopped); `unanswered` says why, in
// words for the user.
struct SystemRemovalAnswers {
    std::vector<bool> deleted;
    QString unanswered;
};

// The daemon's "deleteFiles". `stop` (may be null) ends the work between requests and while one is waited for.
class SystemFileRemover {
public:
    virtual ~SystemFileRemover() = default;
    virtual SystemRemovalAnswers deleteFiles(const QStringList& paths, const std::atomic<bool>* stop) = 0;
};

// A failed path of which the removal kept other accounts' entries (platform::RemovalResult::keptOfOthers).
struct PartlyRemoved {
    QString path;
    // Something of the user's is left beside them (the walk failed or stopped too), of `ownBytes` as a scan of
    // the user's entries counts it; otherwise nothing of the user's but folders beside those entries is left.
    bool ownLeft = false;
    quint64 ownBytes = 0;
};

struct DeletionReport {
    QStringList deleted;
    // Path and reason; an item partly removed is one (the reason says what was kept of other accounts', and where).
    std::vector<std::pair<QString, QString>> failed;
    // Of the failed paths, those partly removed, in order.
    std::vector<PartlyRemoved> partlyRemoved;
    QString helperError; // why some of the daemon's paths got no answer (they then failed); empty otherwise

    bool allDeleted() const { return failed.empty(); }
};

// Hands `paths` to `system` (absent: no daemon, they all fail) and files each in the report as the daemon answered
// it: deleted, not deleted, or not answered (with why). Every deletion through the daemon goes this way. `stop`
// (may be null) goes with the call; once it is set before the call, the daemon is not asked at all.
void deleteThroughSystem(const QStringList& paths, SystemFileRemover* system, DeletionReport& report, const std::atomic<bool>* stop = nullptr);

// Removes one of the user's own paths by the rules the deletion gives it (the folder it keeps to, whose links).
using OwnFileRemover = std::function<platform::RemovalResult(const QString& path, const platform::RemovalRules& rules)>;

// How a selection is deleted: what may never go, which paths only the daemon removes, and the folder of the
// selection a path lies in (it is reached through the user's own links, and from it on nothing follows a link or
// leaves its mount).
struct DeletionRoute {
    std::function<std::optional<QString>(const QString& path)> refusal;
    std::function<bool(const QString& path)> viaSystem;
    std::function<QString(const QString& path)> removedFrom;
    // The rule's flags the way to that folder is held to besides (platform::RemovalRules::wayRule); empty: none.
    std::function<unsigned(const QString& path)> wayRule = {};
};

// The rules the user's own paths are removed by, below `within` (the selection's folder): the user's own links
// followed up to it, and from it down only the user's own entries of a folder others may change (an item that
// kept some is filed as failed, with the line that says so). Whatever lists entries to offer asks by them whether
// the removal reaches its folder.
platform::RemovalRules ownRemovalRules(const QString& within);

// The one deletion of the cleaner and the uninstaller: each path passes the route's rule, the user's own go to
// `removeOwn` (empty: the platform's removal) in order, the daemon's in one call after them. `system` may be absent (no daemon): root-owned paths
// then fail with a reason. Once `stop` (may be null) is set, the folder being removed stops at its next entry,
// every path not yet removed fails as stopped, and the daemon's call ends (deleteThroughSystem).
DeletionReport deleteSelection(const QStringList& paths, const DeletionRoute& route, SystemFileRemover* system, const OwnFileRemover& removeOwn,
                               const std::atomic<bool>* stop = nullptr);

// The deepest of `folders` that `path` lies below (cleanIsBelow); empty when none. The folder a path of the
// cleaner's or the uninstaller's is removed from.
QString deepestFolderAbove(const QString& path, const QStringList& folders);

// The folder of the cleaner's a path is removed from: the deepest of its folders (cache, state, downloads,
// desktop, a developer cache's parent, the home folder) that the path lies below.
QString cleanRemovalFolder(const QString& path, const CleanPaths& paths);

// `removeOwn` defaults to the descriptor-based removal of the platform layer.
DeletionReport deleteCleanPaths(const QStringList& paths, const CleanPaths& rules, SystemFileRemover* system,
                                const OwnFileRemover& removeOwn = platform::removeItemWith, const std::atomic<bool>* stop = nullptr);

} // namespace mavrel::clean
