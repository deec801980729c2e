#pragma once
// Removal of files and folders through directory descriptors only: every component of the path is opened with
// O_NOFOLLOW from "/", the walk never follows a symbolic link (a link is removed as itself), never descends into
// another mount, and never leaves the folders it opened. Whose rights apply is the calling thread's file-system
// identity: the application removes its user's own files with it, the daemon after taking on its caller's.
#include <QString>

#include <optional>

namespace mavrel::platform {

// Why a path is refused before anything is touched; nothing when it may be tried: an absolute, normalised path
// (no empty, "." or ".." components, no trailing slash, no NUL) of at least two components, so that "/" and the
// top-level folders are never removed.
std::optional<QString> refusalForPath(const QString& path);

// Why an entry of the system log folder is never removed, given its path relative to that folder: the journal
// (and everything in it) and the login records (wtmp, btmp, lastlog, faillog and their rotations) are the
// machine's audit trail. Nothing for any other entry.
std::optional<QString> protectedLogRefusal(const QString& relative);

struct RemovalResult {
    bool removed = false;
    QString failure; // readable reason when not removed
};

// Folders nested deeper than this below the removed item are not removed (the item then fails). However deep the
// tree, one removal holds about a dozen descriptors.
inline constexpr int maximumRemovalDepth = 1024;

RemovalResult removeItem(const QString& path);

// Opens the folder that holds the last component of a validated path, one O_NOFOLLOW step at a time.
// Returns the descriptor (O_PATH) or -1 with errno set; `leaf` receives the last component.
int openParentNoFollow(const QString& path, QByteArray& leaf);

} // namespace mavrel::platform
