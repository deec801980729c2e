#include "mavrel/platform/FileRemoval.h"

#include "mavrel/platform/UniqueFd.h"

#include <mavrel/paths/NameService.h>
#include <mavrel/paths/Ownership.h>
#include <mavrel/paths/Resolve.h>

#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace mavrel::platform {

namespace {

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

using Fd = UniqueFd;

const QString movedFolder = QStringLiteral("a folder was moved during the removal");

std::function<void(const QString&)>& beforeOpeningFolder()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// The mount id of an entry through its file handle, for kernels whose statx does not tell it; nothing when the
// file system gives no handles.
std::optional<std::uint64_t> mountIdFromHandle(int dirfd, const char* name, int flags)
{
    alignas(file_handle) unsigned char storage[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
    auto* handle = reinterpret_cast<file_handle*>(storage);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int id = 0;
    if (::name_to_handle_at(dirfd, name, handle, &id, flags & AT_EMPTY_PATH) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(id);
}

// What the walk knows of an entry from one statx: its type and mode, owner, identity and mount.
struct EntryFacts {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    ino_t inode = 0;
    MountFacts mount;
};

// The facts of an entry (or, with AT_EMPTY_PATH, of the descriptor), never following a link; false with errno on
// failure. Where statx tells no mount id, the file handle's is taken.
bool entryFacts(int dirfd, const char* name, int flags, EntryFacts& out)
{
    struct statx sx {};
    if (::statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_MNT_ID, &sx) == 0) {
        out.mode = sx.stx_mode;
        out.owner = sx.stx_uid;
        out.group = sx.stx_gid;
        out.inode = sx.stx_ino;
        out.mount = mountFactsOf(sx);
        if (!out.mount.mountId)
            out.mount.mountId = mountIdFromHandle(dirfd, name, flags);
        return true;
    }
    if (errno != ENOSYS)
        return false;
    struct stat st {};
    if (::fstatat(dirfd, name, &st, flags | AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    out.mode = st.st_mode;
    out.owner = st.st_uid;
    out.group = st.st_gid;
    out.inode = st.st_ino;
    out.mount = MountFacts{st.st_dev, mountIdFromHandle(dirfd, name, flags), std::nullopt};
    return true;
}

struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity& o) const { return device == o.device && inode == o.inode; }
};

std::optional<FolderIdentity> identityOf(int fd, const char* name = "")
{
    struct stat st {};
    if (::fstatat(fd, name, &st, (*name ? 0 : AT_EMPTY_PATH) | AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FolderIdentity{st.st_dev, st.st_ino};
}

struct Walk {
    MountFacts mount; // of the folder that holds the item: the walk never leaves it
    QString itemPath;
    QString logFolder;
    std::function<void(const QByteArray&, int)> leavingFolder;
    std::function<bool()> stopAsked;
    // On whose behalf, where a folder others may change gives only the user's own entries; and the statfs magic
    // of the item's file system, which every folder of the walk lies on.
    std::optional<uid_t> onlyOwnOf;
    long fileSystem = 0;
    QString failure;
    bool stopped = false; // a folder was not where the walk left it: nothing more is touched
    // Other accounts' entries kept, and the folders they were kept in (the one nearest the item named in the outcome).
    int keptOfOthers = 0;
    QString firstKeptIn;
    std::size_t firstKeptDepth = 0;
    QSet<QString> keptIn;

    void fail(const QString& why)
    {
        if (failure.isEmpty())
            failure = why;
    }

    // Removes the folder `name` inside `dirfd` with everything in it. Returns true when it is gone. `inShared`:
    // `dirfd` gives only the user's own entries.
    bool removeFolder(int dirfd, const char* name, bool inShared)
    {
        Fd parent(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
        const auto id = parent.get() >= 0 ? identityOf(parent.get()) : std::nullopt;
        if (!id) {
            fail(errnoText(errno));
            return false;
        }
        return removeChildFolder(parent, *id, name, 0, inShared);
    }

    // The outcome's line of what was kept; empty when nothing was.
    QString keptText() const
    {
        if (keptOfOthers == 0)
            return {};
        QString text = keptOfOthers == 1 ? QStringLiteral("1 entry of another account kept in %1").arg(firstKeptIn)
                                         : QStringLiteral("%1 entries of other accounts kept in %2").arg(keptOfOthers).arg(firstKeptIn);
        if (keptIn.size() == 2)
            text += QStringLiteral(" and 1 other folder");
        else if (keptIn.size() > 2)
            text += QStringLiteral(" and %1 other folders").arg(keptIn.size() - 1);
        return text;
    }

private:
    // Names of the folders from the item down to the one being emptied.
    std::vector<QByteArray> trail;
    // Who the groups of the folders judged so far give write to, by group: a home's folders share a few groups.
    std::vector<std::pair<gid_t, bool>> groupsJudged;

    // The path below the item of the folder being emptied.
    QByteArray relativePath() const
    {
        QByteArray out;
        for (std::size_t i = 1; i < trail.size(); ++i) {
            if (!out.isEmpty())
                out += '/';
            out += trail[i];
        }
        return out;
    }

    // The path of the folder being emptied (the item's own folder before the walk is inside the item).
    QString folderPath() const
    {
        if (trail.empty())
            return itemPath.section(QLatin1Char('/'), 0, -2);
        const QByteArray relative = relativePath();
        return relative.isEmpty() ? itemPath : itemPath + QLatin1Char('/') + QFile::decodeName(relative);
    }

    // Another account's entry of the folder being emptied stays, and so does the folder.
    void keepEntry()
    {
        ++keptOfOthers;
        const QString folder = folderPath();
        // The folder named is the one nearest the item, whatever order the folders are listed in.
        if (keptIn.isEmpty() || trail.size() < firstKeptDepth) {
            firstKeptIn = folder;
            firstKeptDepth = trail.size();
        }
        keptIn.insert(folder);
    }

    // Whether the folder open at `fd`, of these facts, gives the walk only the user's own entries. Its ACL is read
    // only where the group bits allow write (a umask 002 desktop's folders), and a group's answer is kept for the
    // walk; a folder no group may write on a file system that keeps no ACL apart is told by its mode alone.
    bool givesOnlyOwn(int fd, const EntryFacts& f)
    {
        if (!onlyOwnOf)
            return false;
        if (paths::ownedByAnother(f.owner, *onlyOwnOf) || (f.mode & S_IWOTH))
            return true;
        if (!(f.mode & S_IWGRP) && !paths::keepsAclsApart(fileSystem))
            return false;
        struct stat st {};
        st.st_mode = f.mode;
        st.st_uid = f.owner;
        st.st_gid = f.group;
        st.st_ino = f.inode;
        // Read from the folder's own descriptor: no path looked up, and the file system is the walk's.
        const paths::ItemFacts facts = paths::factsOf(st, fileSystem, [fd](const char* attribute) { return paths::readAttribute(fd, attribute); });
        // With the group's write bit and no ACL, the group alone decides.
        const bool byGroupAlone = (f.mode & S_IWGRP) && facts.acl.empty() && !facts.aclUnknown && !facts.nfs4Acl;
        if (byGroupAlone) {
            for (const auto& [group, others] : groupsJudged)
                if (group == f.group)
                    return others;
        }
        const bool others = paths::givesOnlyOwnEntries(facts, *onlyOwnOf, paths::systemGroups());
        if (byGroupAlone)
            groupsJudged.emplace_back(f.group, others);
        return others;
    }

    // Whether the folder open at `fd` gives only the user's own entries now; one that cannot be looked at does.
    bool sharedNow(int fd)
    {
        struct statx sx {};
        EntryFacts now;
        if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID, &sx) == 0) {
            now.mode = sx.stx_mode;
            now.owner = sx.stx_uid;
            now.group = sx.stx_gid;
        } else if (errno != ENOSYS || !entryFacts(fd, "", AT_EMPTY_PATH, now)) {
            return true;
        }
        return givesOnlyOwn(fd, now);
    }

    bool takes(uid_t owner, bool onlyOwn) const { return !onlyOwnOf || paths::walkTakesEntry(onlyOwn, owner, *onlyOwnOf); }

    // The path of the folder being emptied when its entries may be protected logs (it is the log folder, lies
    // below it or holds it); nothing otherwise, which spares the check for every other folder.
    std::optional<QString> folderNearLogs() const
    {
        if (logFolder.isEmpty())
            return std::nullopt;
        const QString folder = folderPath();
        if (folder == logFolder || folder.startsWith(logFolder + QLatin1Char('/')) || logFolder.startsWith(folder + QLatin1Char('/')))
            return folder;
        return std::nullopt;
    }

    // Opens the folder again through its child's "..", and only when it is still the same folder (it may have
    // been moved while the walk was below it). On any mismatch `parent` holds nothing and the walk stops.
    bool reopenParent(Fd& parent, int child, const FolderIdentity& expected)
    {
        parent.reset(::openat(child, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const auto found = parent.get() >= 0 ? identityOf(parent.get()) : std::nullopt;
        if (!found) {
            fail(errnoText(errno));
        } else if (!(*found == expected)) {
            fail(movedFolder);
        } else {
            return true;
        }
        parent.reset();
        stopped = true;
        return false;
    }

    // Removes the folder `name` inside `parent`. Below the first levels the parent is closed while the walk is
    // inside the child and opened again afterwards, so one walk holds a bounded number of descriptors however
    // deep the tree goes. `inShared`: `parent` gives only the user's own entries, so what is found in the
    // folder's place must still be the user's.
    bool removeChildFolder(Fd& parent, const FolderIdentity& parentId, const char* name, int depth, bool inShared)
    {
        if (depth > maximumRemovalDepth) {
            fail(QStringLiteral("folders nested too deeply"));
            return false;
        }
        if (beforeOpeningFolder())
            beforeOpeningFolder()(folderPath() + QLatin1Char('/') + QFile::decodeName(name));
        Fd dir(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.get() < 0) {
            if (errno == ELOOP || errno == ENOTDIR) {
                // Replaced by a link or a file since it was looked at: remove that entry itself, if it is one the
                // walk takes.
                EntryFacts now;
                if (inShared && entryFacts(parent.get(), name, 0, now) && !takes(now.owner, true)) {
                    keepEntry();
                    return false;
                }
                if (::unlinkat(parent.get(), name, 0) == 0)
                    return true;
            }
            fail(errnoText(errno));
            return false;
        }
        EntryFacts facts;
        if (!entryFacts(dir.get(), "", AT_EMPTY_PATH, facts)) {
            fail(errnoText(errno));
            return false;
        }
        if (entersAnotherMount(mount, facts.mount)) {
            fail(QStringLiteral("a folder inside is another mount"));
            return false;
        }
        if (inShared && !takes(facts.owner, true)) {
            keepEntry(); // another's folder put in place of the user's since it was looked at
            return false;
        }
        // Judged as it is opened, whatever it was when a scan found it.
        const bool onlyOwn = givesOnlyOwn(dir.get(), facts);
        const bool keepParentOpen = depth < openLevels;
        if (!keepParentOpen)
            parent.reset();
        trail.emplace_back(name);
        const bool emptied = removeContents(dir, FolderIdentity{facts.mount.device, facts.inode}, depth, onlyOwn);
        if (depth > 0 && leavingFolder && !stopped)
            leavingFolder(relativePath(), depth);
        trail.pop_back();
        if (stopped)
            return false;
        if (keepParentOpen) {
            // The parent is still held; the folder must still be in it.
            const auto above = identityOf(dir.get(), "..");
            if (!above || !(*above == parentId)) {
                fail(movedFolder);
                stopped = true;
                return false;
            }
        } else if (!reopenParent(parent, dir.get(), parentId)) {
            return false;
        }
        if (!emptied)
            return false;
        dir.reset();
        if (::unlinkat(parent.get(), name, AT_REMOVEDIR) != 0) {
            fail(errnoText(errno));
            return false;
        }
        return true;
    }

    // `onlyOwn`: the folder gives only the user's own entries; another's stays, and so does the folder.
    bool removeContents(Fd& dir, const FolderIdentity& dirId, int depth, bool onlyOwn)
    {
        // Names first, then removal: removing while reading may skip entries.
        std::vector<QByteArray> names;
        {
            const int listFd = ::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
            if (!list) {
                if (listFd >= 0)
                    ::close(listFd);
                fail(errnoText(errno));
                return false;
            }
            while (dirent* e = ::readdir(list)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                    continue;
                names.emplace_back(e->d_name);
            }
            ::closedir(list);
        }
        bool all = true;
        EntryFacts facts;
        const std::optional<QString> nearLogs = folderNearLogs();
        for (const QByteArray& child : names) {
            if (stopped)
                return false;
            if (stopAsked && stopAsked()) {
                fail(removalStoppedText());
                stopped = true;
                return false;
            }
            if (auto kept = nearLogs ? protectedLogRefusal(*nearLogs + QLatin1Char('/') + QFile::decodeName(child), logFolder) : std::nullopt) {
                fail(*kept);
                all = false;
                continue;
            }
            if (!entryFacts(dir.get(), child.constData(), 0, facts)) {
                if (errno == ENOENT)
                    continue; // gone already
                fail(errnoText(errno));
                all = false;
                continue;
            }
            // Judged again after the entry was looked at: a folder made one others may change while the walk is
            // in it gives only the user's own entries from then on. The user's own file goes either way.
            if (onlyOwnOf && !onlyOwn && (facts.owner != *onlyOwnOf || S_ISDIR(facts.mode)))
                onlyOwn = sharedNow(dir.get());
            if (onlyOwn && !takes(facts.owner, true)) {
                keepEntry();
                all = false;
                continue;
            }
            if (S_ISDIR(facts.mode)) {
                if (entersAnotherMount(mount, facts.mount)) {
                    fail(QStringLiteral("a folder inside is another mount"));
                    all = false;
                    continue;
                }
                all = removeChildFolder(dir, dirId, child.constData(), depth + 1, onlyOwn) && all;
                if (stopped || dir.get() < 0)
                    return false; // not back in this folder
            } else if (::unlinkat(dir.get(), child.constData(), 0) != 0 && errno != ENOENT) {
                fail(errnoText(errno));
                all = false;
            }
        }
        return all;
    }

    // Folders kept open above the one being emptied.
    static constexpr int openLevels = 8;
};

// Opens the folder that holds the item (the path's last component goes to `leaf`). The first `free` components
// are opened as they lie: through the links paths::usersOwnLinks follows for `linksOf`, or through no link at
// all, and by the rule's flags `wayRule` besides; every later step follows no link and stays on the mount of the
// folder reached then. With `onlyOwnOf`, a folder others may change on the later steps gives no entry but that
// user's. Returns the descriptor (O_PATH) or -1 with errno (ELOOP for a link
// or another's entry, EXDEV for a mount point on the way; `refusal`, when given, says what the path rule refused);
// `facts` receives the mount of the folder returned.
int openParentStaying(const QByteArray& native, qsizetype free, const std::optional<uid_t>& linksOf, unsigned wayRule, const std::optional<uid_t>& onlyOwnOf,
                      QByteArray& leaf, MountFacts& facts, paths::Refusal* refusal = nullptr)
{
    QList<QByteArray> parts = native.mid(1).split('/');
    leaf = parts.takeLast();
    const QByteArray lying = '/' + parts.mid(0, free).join('/');
    const QByteArray staying = parts.mid(free).join('/');
    constexpr int folderFlags = O_PATH | O_DIRECTORY;
    const unsigned ownEntries = onlyOwnOf ? paths::ownEntriesOnly : 0u;
    // On a user's behalf the way as it lies is judged from "/" as well: through another account's entry of a folder
    // others may change it is not gone, through root's folders in /tmp it is.
    const unsigned lyingOwn = onlyOwnOf ? paths::ownEntriesOnly | paths::orKeptEntries : 0u;
    Fd base(paths::resolveOpen(AT_FDCWD, lying.toStdString(), folderFlags, (linksOf ? paths::usersOwnLinks : paths::noLinks) | wayRule | lyingOwn,
                               linksOf ? *linksOf : onlyOwnOf.value_or(0), refusal));
    if (base.get() < 0)
        return -1;
    Fd folder(staying.isEmpty() ? base.release()
                                : paths::resolveOpen(base.get(), staying.toStdString(), folderFlags,
                                                     paths::noLinks | paths::beneath | paths::noMountCrossing | ownEntries, onlyOwnOf.value_or(0), refusal));
    if (folder.get() < 0 && refusal && refusal->reason != paths::Refusal::Reason::none)
        refusal->where = (lying == "/" ? lying : lying + '/').toStdString() + refusal->where; // told from `base`
    EntryFacts opened;
    if (folder.get() < 0 || !entryFacts(folder.get(), "", AT_EMPTY_PATH, opened))
        return -1;
    facts = opened.mount;
    return folder.release();
}

bool isNormalisedAbsolute(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString& p) { return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."); });
}

RemovalResult failedWith(int e)
{
    return {false, e == ELOOP || e == ENOTDIR ? QStringLiteral("the path goes through a symbolic link or a file")
                   : e == EXDEV               ? QStringLiteral("the path crosses a mount point")
                                              : errnoText(e)};
}

} // namespace

int openParentNoFollow(const QString& path, QByteArray& leaf)
{
    // Every folder on the way opened as it lies: no mount rule applies.
    const QByteArray native = QFile::encodeName(path);
    MountFacts facts;
    return openParentStaying(native, std::max<qsizetype>(0, native.count('/') - 1), std::nullopt, 0, std::nullopt, leaf, facts);
}

int openFolderToList(const QString& folder, const RemovalRules& rules, paths::Refusal* refusal)
{
    const bool top = rules.within == QLatin1String("/");
    if (!top && !isNormalisedAbsolute(rules.within)) {
        errno = EINVAL;
        return -1;
    }
    if (folder != rules.within && (!isNormalisedAbsolute(folder) || (!top && !folder.startsWith(rules.within + QLatin1Char('/'))))) {
        errno = EXDEV;
        return -1;
    }
    QByteArray leaf;
    MountFacts facts;
    const QByteArray native = QFile::encodeName(folder == QLatin1String("/") ? QStringLiteral("/.") : folder + QStringLiteral("/."));
    const Fd path(openParentStaying(native, top ? 0 : rules.within.count(QLatin1Char('/')), rules.followLinksOf, rules.wayRule, rules.onlyOwnEntriesOf,
                                    leaf, facts, refusal));
    if (path.get() < 0)
        return -1;
    // The folder reached, opened again for reading its entries: no path is looked up again.
    return ::openat(path.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void testing::setBeforeOpeningFolder(std::function<void(const QString& path)> hook)
{
    beforeOpeningFolder() = std::move(hook);
}

QString removalStoppedText() { return QStringLiteral("stopped before everything was removed"); }

RemovalResult removeItem(const QString& path)
{
    return removeItemWith(path, RemovalRules{});
}

RemovalResult removeItemWith(const QString& path, const RemovalRules& rules)
{
    if (auto refusal = refusalForPath(path))
        return {false, *refusal};
    if (auto kept = protectedLogRefusal(path, rules.logFolder))
        return {false, *kept};
    const qsizetype components = path.count(QLatin1Char('/'));
    qsizetype free = components - 1; // the folder that holds the item
    if (!rules.within.isEmpty()) {
        const bool top = rules.within == QLatin1String("/");
        if (!top && !isNormalisedAbsolute(rules.within))
            return {false, QStringLiteral("not a usable folder to remove from")};
        if (!top && path != rules.within && !path.startsWith(rules.within + QLatin1Char('/')))
            return {false, QStringLiteral("not inside the folder it may be removed from")};
        free = std::min(free, top ? qsizetype(0) : rules.within.count(QLatin1Char('/')));
    }
    QByteArray leaf;
    MountFacts parentMount;
    paths::Refusal refusal;
    const std::optional<uid_t>& user = rules.onlyOwnEntriesOf;
    Fd parent(openParentStaying(QFile::encodeName(path), free, rules.followLinksOf, rules.wayRule, user, leaf, parentMount, &refusal));
    if (parent.get() < 0) {
        // What the path rule refused on the way, in its words, whatever the item is.
        if (const std::string why = paths::describe(refusal); !why.empty())
            return {false, QFile::decodeName(QByteArray::fromStdString(why))};
        return failedWith(errno);
    }
    EntryFacts item;
    if (!entryFacts(parent.get(), leaf.constData(), 0, item))
        return {false, errnoText(errno)};
    if (entersAnotherMount(parentMount, item.mount))
        return {false, S_ISDIR(item.mode) ? QStringLiteral("the folder is a mount point") : QStringLiteral("the file is a mount point")};
    // The item's own folder, judged as the removal reaches it: one others may change gives only the user's entries.
    bool inShared = false;
    std::optional<paths::ItemFacts> holder;
    if (user && (item.owner != *user || S_ISDIR(item.mode))) {
        holder = paths::factsOf(parent.get());
        inShared = !holder || paths::givesOnlyOwnEntries(*holder, *user, paths::systemGroups());
        if (!paths::walkTakesEntry(inShared, item.owner, *user)) {
            const paths::Refusal another{paths::Refusal::Reason::othersMayChange, QFile::encodeName(path).toStdString(), paths::Refusal::Item::other, item.owner};
            return {false, QFile::decodeName(QByteArray::fromStdString(paths::describe(another)))};
        }
    }
    if (!S_ISDIR(item.mode)) {
        if (::unlinkat(parent.get(), leaf.constData(), 0) != 0)
            return {false, errnoText(errno)};
        return {true, {}};
    }
    Walk walk;
    walk.mount = parentMount;
    walk.itemPath = path;
    walk.logFolder = rules.logFolder;
    walk.leavingFolder = rules.leavingFolder;
    walk.stopAsked = rules.stop;
    walk.onlyOwnOf = user;
    // The item's file system, as judging its folder told it (every folder of the walk lies on it).
    if (holder)
        walk.fileSystem = holder->fileSystem;
    if (walk.removeFolder(parent.get(), leaf.constData(), inShared))
        return {true, {}};
    QString failure = walk.failure;
    if (const QString kept = walk.keptText(); !kept.isEmpty())
        failure = failure.isEmpty() ? kept : failure + QStringLiteral("; ") + kept;
    return {false, failure.isEmpty() ? QStringLiteral("not everything could be removed") : failure, walk.keptOfOthers,
            walk.keptOfOthers > 0 && walk.failure.isEmpty()};
}

} // namespace mavrel::platform
