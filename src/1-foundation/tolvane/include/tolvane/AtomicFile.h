#pragma once
// The one owner of whole-file writing, and of reads and path resolution that must not be redirected by links.
// Everything happens through a descriptor of the file's folder:
//  - the folder is resolved with no link at any component (openat2 RESOLVE_NO_SYMLINKS, or a walk of
//    O_NOFOLLOW|O_DIRECTORY opens where the kernel lacks openat2): a link anywhere in the path is refused,
//    unless the caller names a user whose own links may be followed (the resolver's usersOwnLinks);
//  - the target is checked with fstatat(AT_SYMLINK_NOFOLLOW): anything but a regular file is refused;
//  - the new contents go to a fresh temporary file (O_EXCL|O_NOFOLLOW) in that folder, which takes the owner
//    (when running as root) and mode of the checked target; every write, the fsync and the close are checked;
//  - it is renamed over the target only when all of that succeeded and the target and the temporary file are
//    still the ones checked; a new file never replaces one that appeared meanwhile (RENAME_NOREPLACE).
// On any failure the old file stays as it was, the temporary file is removed and the caller gets the reason.
// When only the folder's sync after the rename fails, the new contents are in place: the outcome says so
// (notDurable, which counts as written) and the failure is logged.
#include <mavrel/paths/Resolve.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace tolvane::atomicfile {

enum class Error {
    none,
    notDurable,     // replaced, but the folder's sync failed: the new name may not survive a power cut
    invalidPath,    // empty, relative, or naming "." / ".."
    folderUnusable, // missing, reached through a link, or not a folder
    notRegularFile, // something other than a plain file is at the path
    targetChanged,  // the target or the temporary file was swapped while the new contents were written
    tooLarge,       // a read found more than it may take
    ioError,        // a write, sync or rename failed (a full disk, a quota, a read-only file system)
};

struct Result {
    Error error = Error::none;
    QString message; // readable reason when error != none
    // The new contents are in place (durably or not).
    bool ok() const { return error == Error::none || error == Error::notDurable; }
    bool durable() const { return error == Error::none; }
};

// The moments of a replacement at which an observer passed to replace() is called.
enum class Step {
    written,       // the temporary file is written, synced and closed; the target is checked next
    aboutToRename, // everything is checked; the rename comes next
};

struct ReplaceOptions {
    // Mode of a file that did not exist before (an existing file keeps its own).
    mode_t newFileMode = 0644;
    // Create the last folder of the path (mode 0755) when it is missing; its parent must exist.
    bool createFolder = false;
    // A destination the user chose (an export): links on the way to the folder are followed as the resolver's
    // usersOwnLinks rule follows them for this user (root's own links, and the user's where they lead to a folder
    // of the user's); any other link is refused. None: every link is refused.
    std::optional<uid_t> followLinksOf = std::nullopt;
};

// Called with the temporary file's name (in the target's folder) at each step; tests change the folder there.
using StepObserver = std::function<void(Step, const QByteArray& temporaryName)>;

// Replaces (or creates) the file at the absolute `path` with `contents`, as described above.
Result replace(const QString& path, const QByteArray& contents, const ReplaceOptions& options = {}, const StepObserver& onStep = {});

struct ReadResult {
    Result result;
    bool missing = false; // no file at the path (result is ok, bytes empty)
    QByteArray bytes;
};

// Reads an open descriptor to its end, retrying on EINTR. None on a read error, or when it holds more than
// `maxBytes` (then *tooLarge is set): what a reader of an outside file wants from read(2).
std::optional<QByteArray> readToEnd(int fd, qint64 maxBytes, bool* tooLarge = nullptr);

// Reads a regular file reached through no link; a FIFO or device cannot block the reader. More than `maxBytes`
// is refused as tooLarge.
ReadResult read(const QString& path, qint64 maxBytes);

// Opens the absolute path with `flags` (O_CLOEXEC and O_NOFOLLOW are added) when no component of it is a link.
// -1 with errno otherwise (ELOOP for a link, which `refusal`, when given, names).
int openWithoutLinks(const QByteArray& absolute, int flags, mavrel::paths::Refusal* refusal = nullptr);

// Opens the absolute path with `flags` (O_CLOEXEC added), following only the links the resolver's usersOwnLinks
// follows for `user`, each component opened from its parent's descriptor (a trusted link as the last component too: a
// folder the user keeps as a link).
// -1 with errno otherwise (ELOOP for a refused link; `refusal`, when given, says what the rule refused).
int openFollowingTrustedLinks(const QByteArray& absolute, int flags, uid_t user, mavrel::paths::Refusal* refusal = nullptr);

// Opens `relative` below the folder `rootFd` with `flags` (O_CLOEXEC added). Links are followed only while they
// stay below that folder: an absolute link, or ".." above it, gives -1 with errno EXDEV.
int openBeneath(int rootFd, const QByteArray& relative, int flags);

namespace testing {
// Makes the two openers above walk the path one component at a time, as they do on kernels without openat2.
void useComponentWalk(bool on);
// Makes the folder's sync after the rename fail with `err` (0: the real sync again).
void failFolderSync(int err);
} // namespace testing

} // namespace tolvane::atomicfile
