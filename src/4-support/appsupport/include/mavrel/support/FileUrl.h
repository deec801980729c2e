#pragma once
// Read-only facts about a file path, examined afresh on every call.
#include <QString>

#include <optional>

namespace mavrel::fileurl {

enum class FileType { blockSpecial, charSpecial, directory, fifo, file, symbolicLink, socket, unknown };

// Whether the file system holding the item's parent folder is mounted from a disk image (a loop device with a
// backing file, or a squashfs/fuse image). `root` prefixes /proc and /sys for tests.
bool isOnDiskImage(const QString& path, const QString& root = QString());
// lstat's file type: a final symbolic link is described, not followed.
FileType fileType(const QString& path);
// Last path component with every ".app" removed.
QString appName(const QString& path);
// The display name of the item, or nothing when it cannot be read.
std::optional<QString> localizedName(const QString& path);
bool fileExists(const QString& path);
QString systemSettings();
// Where a save dialog opens with `fileName` proposed: in the user's Desktop folder, or in the home folder where
// there is no Desktop folder; never in the program's working folder.
QString savePanelPath(const QString& fileName);

} // namespace mavrel::fileurl

namespace mavrel::fileurl {
// The decision for one mount: `source` is the mounted-from name and `fsType` the file-system type of the mount
// holding the folder; `root` prefixes /sys.
bool isDiskImageMount(const QString& source, const QString& fsType, const QString& root = QString());
} // namespace mavrel::fileurl
