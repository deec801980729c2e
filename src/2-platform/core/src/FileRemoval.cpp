#include "mavrel/platform/FileRemoval.h"

#include "mavrel/platform/UniqueFd.h"

#include <mavrel/paths/Resolve.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Type, identity and mount of an entry (or, with AT_EMPTY_PATH, of the descriptor), never following a link;
// false with errno on failure. Where statx tells no mount id, the file handle's is taken.
bool entryFacts(int dirfd, const char* name, int flags, mode_t& mode, MountFacts& mount, ino_t* inode = nullptr)
{
    struct statx sx {};
    if (::statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) == 0) {
        mode = sx.stx_mode;
        mount = mountFactsOf(sx);
        if (!mount.mountId)
            mount.mountId = mountIdFromHandle(dirfd, name, flags);
        if (inode)
            *inode = sx.stx_ino;
        return true;
    }
    if (errno != ENOSYS)
        return false;
    struct stat st {};
    if (::fstatat(dirfd, name, &st, flags | AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    mode = st.st_mode;
    mount = MountFacts{st.st_dev, mountIdFromHandle(dirfd, name, flags), std::nullopt};
    if (inode)
        *inode = st.st_ino;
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
    QString failure;
    bool stopped = false; // a folder was not where the walk left it: nothing more is touched

    void fail(const QString& why)
    {
        if (failure.isEmpty())
            failure = why;
    }

    // Removes the folder `name` inside `dirfd` with everything in it. Returns true when it is gone.
    bool removeFolder(int dirfd, const char* name)
    {
        Fd parent(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
        const auto id = parent.get() >= 0 ? identityOf(parent.get()) : std::nullopt;
        if (!id) {
            fail(errnoText(errno));
            return false;
        }
        return removeChildFolder(parent, *id, name, 0);
    }

private:
    // Names of the folders from the item down to the one being emptied.
    std::vector<QByteArray> trail;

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

    // The path of the folder being emptied when its entries may be protected logs (it is the log folder, lies
    // below it or holds it); nothing otherwise, which spares the check for every other folder.
    std::optional<QString> folderNearLogs() const
    {
        if (logFolder.isEmpty())
            return std::nullopt;
        const QByteArray relative = relativePath();
        const QString folder = relative.isEmpty() ? itemPath : itemPath + QLatin1Char('/') + QFile::decodeName(relative);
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
    // deep the tree goes.
    bool removeChildFolder(Fd& parent, const FolderIdentity& parentId, const char* name, int depth)
    {
        if (depth > maximumRemovalDepth) {
            fail(QStringLiteral("folders nested too deeply"));
            return false;
        }
        Fd dir(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.get() < 0) {
            if (errno == ELOOP || errno == ENOTDIR) {
                // Replaced by a link or a file since it was looked at: remove that entry itself.
                if (::unlinkat(parent.get(), name, 0) == 0)
                    return true;
            }
            fail(errnoText(errno));
            return false;
        }
        mode_t mode = 0;
        MountFacts facts;
        ino_t inode = 0;
        if (!entryFacts(dir.get(), "", AT_EMPTY_PATH, mode, facts, &inode)) {
            fail(errnoText(errno));
            return false;
        }
        if (entersAnotherMount(mount, facts)) {
            fail(QStringLiteral("a folder inside is another mount"));
            return false;
        }
        const bool keepParentOpen = depth < openLevels;
        if (!keepParentOpen)
            parent.reset();
        trail.emplace_back(name);
        const bool emptied = removeContents(dir, FolderIdentity{facts.device, inode}, depth);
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

    bool removeContents(Fd& dir, const FolderIdentity& dirId, int depth)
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
        mode_t mode = 0;
        MountFacts facts;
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
            if (!entryFacts(dir.get(), child.constData(), 0, mode, facts)) {
                if (errno == ENOENT)
                    continue; // gone already
                fail(errnoText(errno));
                all = false;
                continue;
            }
            if (S_ISDIR(mode)) {
                if (entersAnotherMount(mount, facts)) {
                    fail(QStringLiteral("a folder inside is another mount"));
                    all = false;
                    continue;
                }
                all = removeChildFolder(dir, dirId, child.constData(), depth + 1) && all;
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
// folder reached then. Returns the descriptor
// (O_PATH) or -1 with errno (ELOOP for a link, EXDEV for a mount point on the way; `refusal`, when given, says what
// the path rule refused); `facts` receives the mount of the folder returned.
int openParentStaying(const QByteArray& native, qsizetype free, const std::optional<uid_t>& linksOf, unsigned wayRule, QByteArray& leaf, MountFacts& facts,
                      paths::Refusal* refusal = nullptr)
{
    QList<QByteArray> parts = native.mid(1).split('/');
    leaf = parts.takeLast();
    const QByteArray lying = '/' + parts.mid(0, free).join('/');
    const QByteArray staying = parts.mid(free).join('/');
    constexpr int folderFlags = O_PATH | O_DIRECTORY;
    Fd base(paths::resolveOpen(AT_FDCWD, lying.toStdString(), folderFlags, (linksOf ? paths::usersOwnLinks : paths::noLinks) | wayRule, linksOf.value_or(0),
                               refusal));
    if (base.get() < 0)
        return -1;
    Fd folder(staying.isEmpty() ? base.release()
                                : paths::resolveOpen(base.get(), staying.toStdString(), folderFlags, paths::noLinks | paths::beneath | paths::noMountCrossing, 0, refusal));
    if (folder.get() < 0 && refusal && refusal->reason != paths::Refusal::Reason::none)
        refusal->where = (lying == "/" ? lying : lying + '/').toStdString() + refusal->where; // told from `base`
    mode_t mode = 0;
    if (folder.get() < 0 || !entryFacts(folder.get(), "", AT_EMPTY_PATH, mode, facts))
        return -1;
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

std::optional<QString> refusalForPath(const QString& path)
{
    if (path.isEmpty() || path.size() > 4000)
        return QStringLiteral("not a usable path");
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("not an absolute path");
    if (path.contains(QChar(0)))
        return QStringLiteral("not a usable path");
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return QStringLiteral("not a normalised path");
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    for (const QString& p : parts) {
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return QStringLiteral("not a normalised path");
    }
    if (parts.size() < 2)
        return QStringLiteral("the root and the top-level folders are never removed");
    return std::nullopt;
}

std::optional<QString> protectedLogRefusal(const QString& relative)
{
    QStringList parts;
    for (const QString& p : relative.split(QLatin1Char('/'))) {
        if (p == QLatin1String(".."))
            return QStringLiteral("not a normalised path");
        if (!p.isEmpty() && p != QLatin1String("."))
            parts << p;
    }
    if (parts.isEmpty())
        return QStringLiteral("the system log folder is never removed");
    if (parts.front() == QLatin1String("journal"))
        return QStringLiteral("the system journal is never removed");
    static const QRegularExpression loginRecords(QStringLiteral(R"(^(wtmp|btmp|lastlog|faillog)([.-].*)?$)"));
    for (const QString& p : parts) {
        if (loginRecords.match(p).hasMatch())
            return QStringLiteral("login records are never removed");
    }
    return std::nullopt;
}

std::optional<QString> protectedLogRefusal(const QString& path, const QString& logFolder)
{
    if (logFolder.isEmpty())
        return std::nullopt;
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    if (path == logFolder || logFolder.startsWith(folder))
        return QStringLiteral("the system log folder is never removed, nor a folder that holds it");
    if (path.startsWith(logFolder + QLatin1Char('/')))
        return protectedLogRefusal(path.mid(logFolder.size() + 1));
    return std::nullopt;
}

int openParentNoFollow(const QString& path, QByteArray& leaf)
{
    // Every folder on the way opened as it lies: no mount rule applies.
    const QByteArray native = QFile::encodeName(path);
    MountFacts facts;
    return openParentStaying(native, std::max<qsizetype>(0, native.count('/') - 1), std::nullopt, 0, leaf, facts);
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
    const Fd path(openParentStaying(native, top ? 0 : rules.within.count(QLatin1Char('/')), rules.followLinksOf, rules.wayRule, leaf, facts, refusal));
    if (path.get() < 0)
        return -1;
    // The folder reached, opened again for reading its entries: no path is looked up again.
    return ::openat(path.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    Fd parent(openParentStaying(QFile::encodeName(path), free, rules.followLinksOf, rules.wayRule, leaf, parentMount, &refusal));
    if (parent.get() < 0) {
        // What the path rule refused on the way, in its words, whatever the item is.
        if (const std::string why = paths::describe(refusal); !why.empty())
            return {false, QFile::decodeName(QByteArray::fromStdString(why))};
        return failedWith(errno);
    }
    mode_t mode = 0;
    MountFacts mount;
    if (!entryFacts(parent.get(), leaf.constData(), 0, mode, mount))
        return {false, errnoText(errno)};
    if (entersAnotherMount(parentMount, mount))
        return {false, S_ISDIR(mode) ? QStringLiteral("the folder is a mount point") : QStringLiteral("the file is a mount point")};
    if (!S_ISDIR(mode)) {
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
    if (walk.removeFolder(parent.get(), leaf.constData()))
        return {true, {}};
    return {false, walk.failure.isEmpty() ? QStringLiteral("not everything could be removed") : walk.failure};
}

} // namespace mavrel::platform
