#pragma once
// The folders the cleaner reads, and the one rule of what it may offer for deletion.
#include "mavrel/clean/NamedFolders.h"

#include <mavrel/filescan/FileCollector.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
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
    // The folder settings set aside (userNamedFolder), in the words of the scan's notice.
    QStringList setAside;

    // This user's folders on this machine: every folder the user names goes by userNamedFolder (the cache and state
    // folders by userBaseFolder).
    static CleanPaths native();
    // The same layout below a fixture root (home is <root>/home/user).
    static CleanPaths underRoot(const QString& root);

    // Folders below which the user's own files may be offered, and root-owned folders whose files only the
    // daemon removes. The folders the user named outside the home are roots of their own.
    QStringList userRoots() const;
    // The folders the cleaner clears (cleanedFolderMembers), empty where there is none.
    QStringList cleanedFolders() const;
    QStringList systemRoots() const { return {systemLogs}; }
    // Where the user keeps applications of their own: the downloads, desktop and documents folders (named as the
    // desktop's language names them) wherever they lie, and ~/Applications; never the home folder itself, "/" nor a
    // folder holding the home (isHomeOrHoldsIt). The uninstaller's loose folders are this list.
    QStringList looseApplicationFolders() const;
};

// The folders the cleaner clears, below the home or wherever the user named them: the cache, state, Downloads and
// Desktop folders. The one list every rule of them goes by (the roots, the removal's folders, what a scan reads).
inline constexpr std::array<QString CleanPaths::*, 4> cleanedFolderMembers{&CleanPaths::cache, &CleanPaths::state, &CleanPaths::downloads,
                                                                          &CleanPaths::desktop};

// A folder the tools read from (the cleaner's home, cache, state, Downloads and Desktop folders and the developer
// caches; the uninstaller's folders too), judged by what it is when it is opened, wherever its name lies: by the rule
// of the user's link to it (paths::usersOwnLinks | everyStep), every folder on the way the user's or root's alone, so
// that no one else can put another folder in its place. Read when the user's own; when root's, or a sticky folder
// others may write, only the user's own entries of it are (no one else may rename or remove those), and what lies
// deeper only by the same rule from there; else not read. A folder in the home and one named elsewhere differ in
// nothing but where their defaults lie.
struct SourceFolder {
    enum class Standing { read, usersEntriesOnly, notRead };
    QString path;
    Standing standing = Standing::read;
    QString why; // notRead: what the rule refused on the way, in words; empty where the folder is not there
    int error = 0; // notRead: the errno of the refusal
};

// The folders of one scan or one deletion, each decided at the first ask and kept for the rest of it: the one rule
// of what of them may be offered and may go, for the cleaner and the uninstaller. For one thread at a time.
class SourceFolders {
public:
    // The cleaner's: the home, the folders it clears and the developer caches.
    explicit SourceFolders(const CleanPaths& paths);
    // `folders` (empty ones left out, each once) and `home`, judged as they are; the way to those in the home is
    // judged from the home where it is the user's own.
    SourceFolders(const QStringList& folders, const QString& home);
    ~SourceFolders();
    SourceFolders(const SourceFolders&) = delete;
    SourceFolders& operator=(const SourceFolders&) = delete;
    // Why `path`, below one of them, is neither offered nor removed: the folder is not read; or, in a folder read
    // only for the user's entries, the entry of it the path lies in is not the user's, a folder on the way below it
    // is one others may change, or the user may not remove the path from its folder (nor empty it, a folder).
    // Nothing for a path below none of them, for one allowed, and for one in a folder that is not there. The deepest
    // of them holding the path decides.
    std::optional<QString> refusal(const QString& path) const;
    // Whether `folder` is read: false where it, or the deepest of them holding it, is not read (it may be there).
    bool reads(const QString& folder) const;
    // The rule's flags the removal holds the way to the folder of them holding `path` (or being it) to, as this rule
    // decides each of them (platform::RemovalRules::wayRule): the way is judged again at the very removal, or listing.
    // 0 for a path at or below none of them.
    unsigned wayRule(const QString& path) const;
    // `paths` with each folder not read left empty (and the developer caches inside it left out): what a scan reads.
    CleanPaths readable(const CleanPaths& paths) const;
    // What a scan leaves out of them: each folder not read (but one that is not there) by its cause, named with the
    // rule's words where the rule refused it.
    filescan::ScanGaps gaps() const;
    // Each folder read for the user's entries only in which refusal has left a path out so far, in the words of the
    // scan's notice (filescan::ScanGaps::onlyOwnEntries).
    QStringList entriesLeftOut() const;

private:
    struct Held;
    const Held& decided(std::size_t index) const;
    // refusal() of a path in a folder read for the user's entries only.
    std::optional<QString> entryRefusal(const Held& held, const QString& path) const;
    // The deepest of them holding `path` (or, with `orAt`, being it).
    std::optional<std::size_t> holding(const QString& path, bool orAt) const;
    std::vector<QString> paths_;
    std::optional<std::size_t> home_; // of paths_
    mutable std::vector<std::unique_ptr<Held>> held_;
};

// How deep below a loose application folder an application the user keeps is looked for.
inline constexpr int looseApplicationDepth = 5;
// True for the name of a file that is an application in itself: an AppImage (the program, never an installer)
// or a desktop entry. Letter case of ".AppImage" does not matter.
bool isLooseApplicationName(const QString& name);

// What a file is on this machine, as stat tells it: two paths name the same file when these agree.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The loose application folders as the real folders they are: each as the uninstaller's walk reaches it (through
// the user's own links only, so "~/Applications" kept in a sync folder is that folder), and every folder above one
// of them up to the root.
struct LooseFolderIdentities {
    std::vector<FileIdentity> folders;
    std::vector<FileIdentity> above;
};

// Where an item stands to the applications the user keeps.
struct LoosePlace {
    bool application = false; // named as one, at most looseApplicationDepth levels below a loose folder
    bool holdsLooseFolder = false; // a folder that is a loose folder or lies above one
    // A folder below a loose folder: how many of its levels (its own entries are the first) lie within
    // looseApplicationDepth of that folder, where what it holds may be an application the user keeps.
    int levelsWithApplications = 0;
};

// The place of an item named `name` with identity `item`, `above` being the real folders above it, the one that
// holds it first. Pure: nothing is read.
LoosePlace loosePlaceOf(const QString& name, bool folder, const FileIdentity& item, const std::vector<FileIdentity>& above,
                        const LooseFolderIdentities& loose);

// What a walk of the scan read, kept for the loose-application rule: the folders it read whole (with their
// identities), those it did not (unreadable, or left unread by its rules), and the entries named as applications.
// Offered the walk's nodes and folders as a collector (it keeps none), asked once the walk has ended.
class WalkedFolders : public filescan::FileCollector {
public:
    bool isLockFree() const override { return true; }
    bool evaluate(const filescan::FileNode& node) override;
    void folderDone(const filescan::FileNode& folder, quint64 device, quint64 inode, bool whole) override;
    // Whether the folder at `path`, still the one with `identity`, holds `levels` deep an entry named as an
    // application, as the walk read it; nothing when the walk did not read all of that.
    std::optional<bool> holdsApplications(const QString& path, const FileIdentity& identity, int levels) const;

private:
    void index() const;

    mutable std::mutex mutex_;
    QHash<QString, FileIdentity> whole_;
    QStringList unread_;
    QStringList applications_;
    // Built at the first ask: for a folder, the fewest levels down to an entry named as an application, and to a
    // folder not read whole (0: itself).
    mutable std::optional<std::pair<QHash<QString, int>, QHash<QString, int>>> nearest_;
};

// A folder holding items judged in one pass, opened as the removal reaches it, with the real folders above it.
struct HeldLooseFolder;

// The loose application folders of one scan or one deletion: their paths, and their identities, read at the first
// ask (only a path with an application's name, or a folder, needs them) and kept for the rest of it; and the last
// few folders holding the items judged, each opened once for all its items. For one thread at a time.
class LooseApplicationFolders {
public:
    // `walked`: what the scan's walk read, which spares reading a folder again; nothing for a deletion.
    explicit LooseApplicationFolders(QStringList paths, std::shared_ptr<const WalkedFolders> walked = nullptr);
    ~LooseApplicationFolders();
    LooseApplicationFolders(const LooseApplicationFolders&) = delete;
    LooseApplicationFolders& operator=(const LooseApplicationFolders&) = delete;
    const QStringList& paths() const { return paths_; }
    // Each folder opened as the walk opens its root (platform::openFolderToList by ownRemovalRules), the folders
    // above climbed through ".."; a folder that cannot be opened has none.
    const LooseFolderIdentities& identities() const;
    // `folder` opened as the removal reaches it (closed when it cannot be), and the real folders above it.
    std::shared_ptr<const HeldLooseFolder> holding(const QString& folder) const;
    const WalkedFolders* walked() const { return walked_.get(); }

private:
    QStringList paths_;
    std::shared_ptr<const WalkedFolders> walked_;
    mutable std::optional<LooseFolderIdentities> identities_;
    mutable std::vector<std::shared_ptr<const HeldLooseFolder>> held_;
};

// What a scan's walk listed at a path, when it was listed: a folder, or a file (nothing else becomes an item).
enum class ListedKind { unknown, folder, file };

// True for a path that is an application the user keeps: a file named as one (isLooseApplicationName) at most
// looseApplicationDepth levels below one of the loose folders, by its path or by the real folders above it (its
// folder opened as the removal reaches it, through the user's own links). The uninstaller lists these as the
// user's applications, and the cleaner never offers them.
bool isLooseApplicationFile(const QString& path, const LooseApplicationFolders& loose);
bool isLooseApplicationFile(const QString& path, const QStringList& folders);
// Why deleting `path` would take an application the user keeps (nothing when it would not): it is one
// (isLooseApplicationFile); it is a loose folder or a folder above one, by its path or by identity; or it is a
// folder below a loose folder holding, within looseApplicationDepth of that folder, an entry named as an
// application, or one whose entries there could not all be read; or such a folder or name whose folder could not
// be opened as the removal opens it, so that it cannot be told. Reads the disk only for a folder or a path with an
// application's name (and, unless `listed` says what it is, to tell a folder).
std::optional<QString> looseApplicationRefusal(const QString& path, const LooseApplicationFolders& loose, ListedKind listed = ListedKind::unknown);

// Why a path is never offered nor deleted (nothing when it may be): a path that is not absolute and normalised; a
// root itself or a path outside every allowed root; a path in a folder the cleaner reads from (the home, its cleaned
// folders, the developer caches) that the rule of a link to it does not let be read, or in another's entry of one
// read only for the user's entries (SourceFolders);
// the journal, the login records (wtmp, btmp, lastlog, faillog
// and their rotations) and anything else of the system log folder that is not a rotated log; anything of the state
// folder that its scan does not offer (isOfferedUserLog: applications keep their undo history and settings there,
// and what lies inside an offered log goes with it); the home folder's hidden folders (keys, keyrings, settings)
// other than the cache and state folders and the developer caches; an application the user keeps, or a folder that
// would take one with it (looseApplicationRefusal): the uninstaller removes those. `loose` is the scan's or the
// deletion's, read once for all its paths; without it, this path's own. `listed`: what the scan's walk found there.
// `outside`: the scan's or the deletion's judged folders; without them, decided for this path.
std::optional<QString> cleanPathRefusal(const QString& path, const CleanPaths& paths, const LooseApplicationFolders& loose,
                                        ListedKind listed = ListedKind::unknown, const SourceFolders* outside = nullptr);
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
