#pragma once
// The folders the cleaner reads, and the one rule of what it may offer for deletion.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mavrel::clean {

// A development tool's download or build cache: everything in it is fetched or rebuilt again when needed.
struct DeveloperCache {
    QString tool; // shown as "<tool> Caches"
    QString folder;
};

struct CleanPaths {
    QString home;
    QString cache; // $XDG_CACHE_HOME, else ~/.cache
    QString state; // $XDG_STATE_HOME, else ~/.local/state: the applications' logs and state
    QString downloads;
    QString desktop;
    QString documents;
    QString systemLogs; // /var/log: its rotated files only
    QStringList applicationFolders; // where desktop entries are found, first wins
    std::vector<DeveloperCache> developerCaches; // only the caches, never a tool's settings or installed programs

    // This user's folders on this machine.
    static CleanPaths native();
    // The same layout below a fixture root (home is <root>/home/user).
    static CleanPaths underRoot(const QString& root);

    // Folders below which the user's own files may be offered, and root-owned folders whose files only the
    // daemon removes.
    QStringList userRoots() const;
    QStringList systemRoots() const { return {systemLogs}; }
    // Where the user keeps applications of their own: the downloads, desktop and documents folders (named as the
    // desktop's language names them) and ~/Applications, each only when it lies below the home folder.
    QStringList looseApplicationFolders() const;
};

// How deep below a loose application folder an application the user keeps is looked for.
inline constexpr int looseApplicationDepth = 5;
// True for the name of a file that is an application in itself: an AppImage (the program, never an installer)
// or a desktop entry. Letter case of ".AppImage" does not matter.
bool isLooseApplicationName(const QString& name);
// True for a path that is an application the user keeps: such a file at most looseApplicationDepth levels below
// one of `folders`. The uninstaller lists these as the user's applications, and the cleaner never offers them.
// Pure: nothing is read.
bool isLooseApplicationFile(const QString& path, const QStringList& folders);

// Why a path is never offered (nothing when it may be): a path that is not absolute and normalised; a root itself
// or a path outside every allowed root; the journal, the login records (wtmp, btmp, lastlog, faillog and their
// rotations) and anything else of the system log folder that is not a rotated log; anything of the state folder
// that is not a log (applications keep their undo history and settings there); the home folder's hidden folders
// (keys, keyrings, settings) other than the cache and state folders and the developer caches; an application the
// user keeps (isLooseApplicationFile): the uninstaller removes it.
std::optional<QString> cleanPathRefusal(const QString& path, const CleanPaths& paths);
// Why an entry of the system log folder is never removed, given its path relative to that folder: what the
// platform protects (the journal, the login records, which the daemon refuses too) and every live log; only
// rotated logs may go. The cleaner and the uninstaller both offer and delete by this rule.
std::optional<QString> systemLogRefusal(const QString& relative);
// True for a rotated log name ("syslog.1", "kern.log.2.gz", "dpkg.log.old", "messages-20240101").
bool isRotatedLogName(const QString& name);
// True for the name of a log in the user's state folder: a log file ("session.log"), a rotated or compressed one
// ("session.log.1", "x.log.gz") or a folder named for logs ("logs", "editor-logs"). Letter case does not matter.
bool isUserLogName(const QString& name);
// How deep below the state folder its logs are looked for: its own entries and those of the applications' folders.
inline constexpr int userLogDepth = 2;
// True for what the cleaner offers of the state folder, given its path relative to that folder: a log lying there
// ("session.log", "logs"), or one an application keeps in its own folder there ("editor/log", "editor/editor.log");
// never what lies in a log already offered, nor anything deeper.
bool isOfferedUserLog(const QString& relative);
// True when the path lies below a root-owned root (removed through the daemon).
bool needsSystemRemoval(const QString& path, const CleanPaths& paths);
// True when `path` lies strictly below `root` (by its text: both normalised); an empty root holds nothing.
bool cleanIsBelow(const QString& path, const QString& root);

} // namespace mavrel::clean
