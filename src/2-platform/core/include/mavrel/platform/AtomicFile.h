#pragma once
// The one owner of whole-file replacement and of reads that must not be redirected. Everything happens through a
// descriptor of the file's folder, so a privileged writer cannot be steered by links or by swaps between its
// checks and its writes:
//  - the folder is opened with O_DIRECTORY|O_NOFOLLOW (a symlinked last folder is refused);
//  - the target is checked with fstatat(AT_SYMLINK_NOFOLLOW): anything but a regular file is refused;
//  - the new contents go to a fresh temporary file (O_EXCL|O_NOFOLLOW) in that folder, which takes the owner
//    (when running as root) and mode of the checked target, is synced, and is renamed over the target;
//  - when the target changed between the check and the rename (other inode, or appeared/vanished), nothing is
//    replaced and the temporary file is removed.
// A rename replaces the directory entry and never writes through it, so no file outside the folder is touched.
#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace mavrel::platform::atomicfile {

enum class Error {
    none,
    invalidPath,    // empty, relative, or naming "." / ".."
    folderUnusable, // missing, a symlink, or not a folder
    notRegularFile, // something other than a plain file is at the path
    targetChanged,  // the target was swapped while the new contents were written
    tooLarge,       // a read found more than it may take
    ioError,
};

struct Result {
    Error error = Error::none;
    QString message; // readable reason when error != none
    bool ok() const { return error == Error::none; }
};

struct ReplaceOptions {
    // Mode of a file that did not exist before (an existing file keeps its own).
    mode_t newFileMode = 0644;
    // Create the last folder of the path (mode 0755) when it is missing; its parent must exist.
    bool createFolder = false;
};

// Replaces (or creates) the file at the absolute `path` with `contents`, as described above.
Result replace(const QString& path, const QByteArray& contents, const ReplaceOptions& options = {});

struct ReadResult {
    Result result;
    bool missing = false; // no file at the path (result is ok, bytes empty)
    QByteArray bytes;
};

// Reads an open descriptor to its end, retrying on EINTR. None on a read error, or when it holds more than
// `maxBytes` (then *tooLarge is set): what a reader of an outside file wants from read(2).
std::optional<QByteArray> readToEnd(int fd, qint64 maxBytes, bool* tooLarge = nullptr);

// Reads a regular file without following a symlink at the path or at its last folder; a FIFO or device cannot
// block the reader. More than `maxBytes` is refused as tooLarge.
ReadResult read(const QString& path, qint64 maxBytes);

} // namespace mavrel::platform::atomicfile
