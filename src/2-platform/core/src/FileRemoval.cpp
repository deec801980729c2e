#include "mavrel/platform/FileRemoval.h"

#include <QRegularExpression>

#include "mavrel/platform/UniqueFd.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::platform {

namespace {

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

using Fd = UniqueFd;

// Type and mount of an entry, never following a link; false with errno on failure.
bool entryFacts(int dirfd, const char* name, int flags, mode_t& mode, quint64& mount, dev_t& device)
{
    struct statx sx {};
    if (::statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID, &sx) != 0)
        return false;
    mode = sx.stx_mode;
    mount = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    return true;
}

struct Walk {
    quint64 mount = 0;
    dev_t device = 0;
    QString failure;

    void fail(const QString& why)
    {
        if (failure.isEmpty())
            failure = why;
    }

    bool sameMount(quint64 m, dev_t d) const { return d == device && (mount == 0 || m == 0 || m == mount); }

    // Removes the folder `name` inside `dirfd` with everything in it. Returns true when it is gone.
    bool removeFolder(int dirfd, const char* name)
    {
        Fd parent(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
        if (parent.get() < 0) {
            fail(errnoText(errno));
            return false;
        }
        struct stat st {};
        if (::fstat(parent.get(), &st) != 0) {
            fail(errnoText(errno));
            return false;
        }
        return removeChildFolder(parent, FolderIdentity{st.st_dev, st.st_ino}, name, 0);
    }

private:
    struct FolderIdentity {
        dev_t device;
        ino_t inode;
    };

    // Opens the folder again through its child's "..", and only when it is still the same folder (it may have
    // been moved while the walk was below it).
    bool reopenParent(Fd& parent, int child, const FolderIdentity& expected)
    {
        parent.reset(::openat(child, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (parent.get() < 0 || ::fstat(parent.get(), &st) != 0) {
            fail(errnoText(errno));
            return false;
        }
        if (st.st_dev != expected.device || st.st_ino != expected.inode) {
            fail(QStringLiteral("a folder was moved during the removal"));
            return false;
        }
        return true;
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
        quint64 m = 0;
        dev_t d = 0;
        struct stat own {};
        if (!entryFacts(dir.get(), "", AT_EMPTY_PATH, mode, m, d) || ::fstat(dir.get(), &own) != 0) {
            fail(errnoText(errno));
            return false;
        }
        if (!sameMount(m, d)) {
            fail(QStringLiteral("a folder inside is another mount"));
            return false;
        }
        const bool keepParentOpen = depth < openLevels;
        if (!keepParentOpen)
            parent.reset();
        const bool emptied = removeContents(dir, FolderIdentity{own.st_dev, own.st_ino}, depth);
        if (!keepParentOpen && !reopenParent(parent, dir.get(), parentId))
            return false;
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
        quint64 m = 0;
        dev_t d = 0;
        for (const QByteArray& child : names) {
            if (!entryFacts(dir.get(), child.constData(), 0, mode, m, d)) {
                if (errno == ENOENT)
                    continue; // gone already
                fail(errnoText(errno));
                all = false;
                continue;
            }
            if (S_ISDIR(mode)) {
                if (!sameMount(m, d)) {
                    fail(QStringLiteral("a folder inside is another mount"));
                    all = false;
                    continue;
                }
                all = removeChildFolder(dir, dirId, child.constData(), depth + 1) && all;
                if (dir.get() < 0)
                    return false; // could not come back to this folder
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
    if (relative == QLatin1String("journal") || relative.startsWith(QLatin1String("journal/")))
        return QStringLiteral("the system journal is never removed");
    static const QRegularExpression loginRecords(QStringLiteral(R"(^(wtmp|btmp|lastlog|faillog)([.-].*)?$)"));
    if (loginRecords.match(relative.section(QLatin1Char('/'), -1)).hasMatch())
        return QStringLiteral("login records are never removed");
    return std::nullopt;
}

int openParentNoFollow(const QString& path, QByteArray& leaf)
{
    const QByteArray native = QFile::encodeName(path);
    QList<QByteArray> parts = native.mid(1).split('/');
    leaf = parts.takeLast();
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& part : parts) {
        if (fd < 0)
            return -1;
        const int next = ::openat(fd, part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int e = errno;
        ::close(fd);
        if (next < 0) {
            errno = e;
            return -1;
        }
        fd = next;
    }
    return fd;
}

RemovalResult removeItem(const QString& path)
{
    if (auto refusal = refusalForPath(path))
        return {false, *refusal};
    QByteArray leaf;
    Fd parent(openParentNoFollow(path, leaf));
    if (parent.get() < 0) {
        const int e = errno;
        return {false, e == ELOOP || e == ENOTDIR ? QStringLiteral("the path goes through a symbolic link or a file") : errnoText(e)};
    }
    mode_t mode = 0;
    quint64 parentMount = 0, mount = 0;
    dev_t parentDevice = 0, device = 0;
    if (!entryFacts(parent.get(), "", AT_EMPTY_PATH, mode, parentMount, parentDevice)
        || !entryFacts(parent.get(), leaf.constData(), 0, mode, mount, device))
        return {false, errnoText(errno)};
    if (!S_ISDIR(mode)) {
        if (::unlinkat(parent.get(), leaf.constData(), 0) != 0)
            return {false, errnoText(errno)};
        return {true, {}};
    }
    Walk walk;
    walk.mount = parentMount;
    walk.device = parentDevice;
    if (!walk.sameMount(mount, device))
        return {false, QStringLiteral("the folder is a mount point")};
    if (walk.removeFolder(parent.get(), leaf.constData()))
        return {true, {}};
    return {false, walk.failure.isEmpty() ? QStringLiteral("not everything could be removed") : walk.failure};
}

} // namespace mavrel::platform
