#pragma once
// Removal of files and folders through directory descriptors only: the path is opened from "/" by the path
// resolver (no link followed but, where the caller says so, the user's own on the way to the folder it removes
// from), the walk never follows a symbolic link (a link is removed as itself), never descends into another mount,
// and never leaves the folders it opened. Whose rights apply is the calling thread's file-system
// identity: the application removes its user's own files with it, the daemon after taking on its caller's. What
// those rights allow is not all it takes: the owner of a folder others may write (1777, 0777, a team's 2775) may
// unlink any entry in it, so on a user's behalf such a folder gives the walk only the user's own entries, at every
// depth (RemovalRules::onlyOwnEntriesOf).
#include <mavrel/paths/MountFacts.h>
#include <mavrel/paths/Resolve.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <optional>

namespace mavrel::platform {

using paths::entersAnotherMount;
using paths::MountFacts;
using paths::mountFactsOf;

// Why a path is refused before anything is touched; nothing when it may be tried: an absolute, normalised path
// (no empty, "." or ".." components, no trailing slash, no NUL) of at least two components, so that "/" and the
// top-level folders are never removed.
std::optional<QString> refusalForPath(const QString& path);

// Why an entry of the system log folder is never removed, given its path relative to that folder ("" for the
// folder itself): the folder, the journal (and everything in it) and the login records (wtmp, btmp, lastlog,
// faillog and their rotations, wherever they lie below it) are the machine's audit trail. Nothing for any other
// entry. A folder that holds a protected entry is kept too; the removal walk finds those as it goes.
std::optional<QString> protectedLogRefusal(const QString& relative);

// The same rule for an absolute, normalised path, given where the system log folder lies: the folder itself and
// every folder above it are refused as well, since removing them would take the audit trail.
std::optional<QString> protectedLogRefusal(const QString& path, const QString& logFolder);

// The root-owned folders the daemon removes from as root (after polkit), for the cleaner and the uninstaller:
// anywhere else it removes only what its caller could. What either hands the daemon lies below one of them.
inline QStringList systemRemovalAreas()
{
    return {QStringLiteral("/var/log"), QStringLiteral("/var/cache"), QStringLiteral("/var/crash"), QStringLiteral("/opt")};
}

struct RemovalResult {
    bool removed = false;
    QString failure; // readable reason when not removed
    // Entries of other accounts the walk kept (RemovalRules::onlyOwnEntriesOf), over the whole item; the item is then
    // not removed, and `failure` says how many were kept and where, in one line.
    int keptOfOthers = 0;
    // Those entries, and the folders that hold them, are all that is left: the walk removed everything else, with no
    // other failure and no stop.
    bool onlyOthersLeft = false;
};

// Folders nested deeper than this below the removed item are not removed (the item then fails). However deep the
// tree, one removal holds about a dozen descriptors.
inline constexpr int maximumRemovalDepth = 1024;

struct RemovalRules {
    // A folder at or above the item. The path is opened up to it as it lies; from there on no link is followed
    // and no mount point is crossed to reach the item. Empty: only the item itself must not be a mount point.
    QString within;
    // Whose links may be followed up to `within` (or, without it, up to the item's folder): only those
    // paths::usersOwnLinks follows for this user (root's own, and the user's to a folder of the user's), the user's own
    // layout. None: no link at all (the daemon's rule).
    std::optional<uid_t> followLinksOf;
    // More of the path rule's flags (paths::everyStep, paths::orStickyEnd) the way up to `within` is held to as it is
    // opened: a folder the tools read from is reached only as that rule lets it be at the very removal,
    // whatever became of it since it was judged. None: the way by `followLinksOf` alone.
    unsigned wayRule = 0;
    // On whose behalf the removal runs, for the rule of the folders others may change (paths::givesOnlyOwnEntries):
    // every folder on the way from "/" to the item, the item's own folder and each folder the walk empties, the item
    // itself included, is judged as the removal reaches it, from its descriptor, and a folder the walk empties again
    // before each entry of another's and each folder in it. Such a folder gives only this user's own entries: on the
    // way, another's refuses the item and nothing is removed (where the way lies as it is, an entry the folder keeps,
    // root's in /tmp, is gone through: paths::orKeptEntries); inside the item, another's entry is kept, and so are the
    // folders that hold it (RemovalResult::keptOfOthers). A stop and a moved folder still end the walk, and a mount
    // below is still refused. The user is the one `followLinksOf` names, where both are given. None: whatever the
    // file-system identity may unlink (the daemon as root, in its root areas).
    std::optional<uid_t> onlyOwnEntriesOf;
    // Where the system log folder lies: its protected entries (protectedLogRefusal) stay wherever the walk meets
    // them, and so do the folders that hold them. Empty: no such folder.
    QString logFolder;
    // Told each time the walk has emptied a folder below the item (its path relative to the item, its depth: 1
    // for the item's own entries), before it goes back up to the folder above.
    std::function<void(const QByteArray& relative, int depth)> leavingFolder;
    // Asked before each entry is removed: once it answers true the walk ends there, and the item is reported as
    // stopped (what was removed until then stays removed). Empty: the walk runs to its end.
    std::function<bool()> stop;
};

// The failure of an item whose removal was stopped part way.
QString removalStoppedText();

RemovalResult removeItem(const QString& path);
RemovalResult removeItemWith(const QString& path, const RemovalRules& rules);

// Opens `folder` (`within` or a folder below it) for reading its entries, reached as removeItemWith by `rules`
// reaches an item inside it: up to `within` as it lies, from there through no link, onto no other mount, and
// (onlyOwnEntriesOf) through no other account's entry of a folder others may change.
// Listing through the descriptor lists what the removal reaches, whatever becomes of the path meanwhile. The
// descriptor (O_RDONLY | O_DIRECTORY), or -1 with errno (ELOOP for a link, EXDEV for a mount point or a folder
// outside `within`); `refusal`, when given, says what the path rule refused on the way.
int openFolderToList(const QString& folder, const RemovalRules& rules, paths::Refusal* refusal = nullptr);

namespace testing {
// Called with the path of each folder the removal walk is about to open (the item first), after it was looked at:
// a test replaces an entry there, as another account could, to see what the walk does with what it finds. Empty
// (as it always is outside the tests): nothing is called.
void setBeforeOpeningFolder(std::function<void(const QString& path)> hook);
} // namespace testing

// Opens the folder that holds the last component of a validated path, through no link at all.
// Returns the descriptor (O_PATH) or -1 with errno set; `leaf` receives the last component.
int openParentNoFollow(const QString& path, QByteArray& leaf);

} // namespace mavrel::platform
