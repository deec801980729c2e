/*
 * Replaces a file's contents through a temporary file in the same folder and a rename, and reads
 * files up to a size limit. Both directions split the path into folder and name, open the folder
 * once and then work relative to that descriptor, so a later change to the path leading there does
 * not redirect them. A replacement stats the target, writes and syncs the temporary file, checks
 * that both names still lead to the expected files, renames and syncs the folder. That order must
 * stay: each check relies on the stat results taken before it. Failures come back as a Result
 * built from errno, which has to be read before another call changes it.
 */
#include "tolvane/AtomicFile.h"

#include "tolvane/Log.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tolvane::atomicfile {

namespace {

// Owns one descriptor, with -1 for none. Copying is deleted because two owners would close the
// same number twice, and by then it may belong to another open file.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Builds the message as what, then the quoted path, then the system's error text; an err of 0
// leaves that last part out, for refusals that no system call caused.
Result failure(Error error, const QString& path, const QString& what, int err = 0)
{
    QString text = QStringLiteral("%1 \"%2\"").arg(what, path);
    if (err != 0)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    return {error, text};
}

// A folder that could not be opened: what the path rule refused on the way where it refused something, else the
// error's own words.
Result folderFailure(const QString& path, const QString& what, const mavrel::paths::Refusal& refusal, int err)
{
    const std::string why = mavrel::paths::describe(refusal);
    if (why.empty())
        return failure(Error::folderUnusable, path, what, err);
    return {Error::folderUnusable, QStringLiteral("%1 \"%2\": %3. Choose a folder only you may change.")
                                       .arg(what, path, QFile::decodeName(QByteArray::fromStdString(why)))};
}

struct SplitPath {
    QByteArray folder;
    QByteArray name;
};

// "/a/b.json" gives "/a" and "b.json", and "/b.json" gives "/" and "b.json". Relative paths, "/a/"
// (empty name) and names of "." or ".." give nullopt. An embedded NUL is refused because the
// system calls would take the path as ending there.
std::optional<SplitPath> split(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (!native.startsWith('/') || native.contains('\0'))
        return std::nullopt;
    const qsizetype slash = native.lastIndexOf('/');
    SplitPath out{slash == 0 ? QByteArray("/") : native.left(slash), native.mid(slash + 1)};
    if (out.name.isEmpty() || out.name == "." || out.name == "..")
        return std::nullopt;
    return out;
}

// An errno value that syncFolder reports instead of syncing; 0 means the real fsync runs.
std::atomic<int> folderSyncFailure{0};

int openFolderPath(const QByteArray& folder, int flags, const std::optional<uid_t>& followLinksOf, mavrel::paths::Refusal* refusal)
{
    return followLinksOf ? openFollowingTrustedLinks(folder, flags, *followLinksOf, refusal) : openWithoutLinks(folder, flags, refusal);
}

// Opens for reading rather than with O_PATH, since the same descriptor goes to fsync later and
// fsync rejects an O_PATH one.
int openFolder(const QByteArray& folder, const std::optional<uid_t>& followLinksOf, mavrel::paths::Refusal* refusal)
{
    return openFolderPath(folder, O_RDONLY | O_DIRECTORY, followLinksOf, refusal);
}

int syncFolder(int fd)
{
    if (const int err = folderSyncFailure.load()) {
        errno = err;
        return -1;
    }
    return ::fsync(fd);
}

// Creates the last folder of `folder` inside its parent, which is reached the same way as the folder would be.
int createLastFolder(const QByteArray& folder, const std::optional<uid_t>& followLinksOf, mavrel::paths::Refusal* refusal)
{
    const qsizetype slash = folder.lastIndexOf('/');
    const QByteArray parent = slash <= 0 ? QByteArray("/") : folder.left(slash);
    const QByteArray name = folder.mid(slash + 1);
    // For "/a/b" this opens "/a" and creates "b" in it. Just one level is made: if "/a" is missing
    // too, this open fails. O_PATH is enough here because the descriptor serves only as the
    // starting point for mkdirat and openat.
    Fd up(openFolderPath(parent, O_PATH | O_DIRECTORY, followLinksOf, refusal));
    if (up.fd < 0)
        return -1;
    // EEXIST is accepted because another process may have created the folder in the meantime. The
    // open below still insists on a real folder, as O_NOFOLLOW and O_DIRECTORY turn away a link or
    // a file of that name.
    if (::mkdirat(up.fd, name.constData(), 0755) != 0 && errno != EEXIST)
        return -1;
    return ::openat(up.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// write may take fewer bytes than asked: with 10 bytes and a return of 4, the loop goes on with
// the remaining 6. Empty contents succeed without any write. On false, errno holds the reason.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) { // no progress: as good as a full disk
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

QByteArray temporaryName()
{
    return QByteArrayLiteral(".mavrel-") + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
}

// The new contents in a fresh temporary file of the folder, synced and closed; owner and mode come from the stat
// that was checked (`before`), never from whatever is at the path later. On failure nothing is left behind.
Result writeTemporary(int dirFd, const QString& path, const QByteArray& contents, const struct stat* before, mode_t newFileMode,
                      QByteArray* tmpNameOut, struct stat* written)
{
    QByteArray tmpName;
    Fd tmp;
    // O_EXCL makes the open fail if the name is taken, and just that case earns another random
    // name, up to 16 tries. Mode 0600 keeps the contents from other users until the final mode is
    // set.
    for (int attempt = 0; attempt < 16 && tmp.fd < 0; ++attempt) {
        tmpName = temporaryName();
        tmp.fd = ::openat(dirFd, tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (tmp.fd < 0 && errno != EEXIST)
            return failure(Error::ioError, path, QStringLiteral("Unable to create a temporary file for"), errno);
    }
    if (tmp.fd < 0)
        return failure(Error::ioError, path, QStringLiteral("Unable to create a temporary file for"), EEXIST);
    *tmpNameOut = tmpName;
    // The failure passed in is built before this runs, so its message has the errno of the failed
    // step and not that of unlinkat.
    const auto abandon = [&](Result r) {
        ::unlinkat(dirFd, tmpName.constData(), 0);
        return r;
    };
    if (before) {
        // The owner is set before the mode because changing the owner can clear the set-user-ID
        // and set-group-ID bits. Processes not running as root skip this, and the file keeps the
        // owner it was created with.
        if (::geteuid() == 0 && ::fchown(tmp.fd, before->st_uid, before->st_gid) != 0)
            return abandon(failure(Error::ioError, path, QStringLiteral("Unable to keep the owner of"), errno));
        // The mask drops the file type bits: 0100644 becomes 0644. fchmod is not subject to the
        // umask, unlike the mode given to openat.
        if (::fchmod(tmp.fd, before->st_mode & 07777) != 0)
            return abandon(failure(Error::ioError, path, QStringLiteral("Unable to keep the mode of"), errno));
    } else if (::fchmod(tmp.fd, newFileMode & 07777) != 0) {
        return abandon(failure(Error::ioError, path, QStringLiteral("Unable to set the mode of"), errno));
    }
    // The data must be synced before the rename; otherwise a power cut could leave the final name
    // on a file whose contents never reached the disk.
    if (!writeAll(tmp.fd, contents) || ::fsync(tmp.fd) != 0)
        return abandon(failure(Error::ioError, path, QStringLiteral("Unable to write"), errno));
    if (::fstat(tmp.fd, written) != 0)
        return abandon(failure(Error::ioError, path, QStringLiteral("Unable to check"), errno));
    // close() reports what a network file system kept back until now.
    const int closed = ::close(std::exchange(tmp.fd, -1));
    // The exchange above keeps the destructor from closing the number again. EINTR counts as
    // closed, since Linux has released the descriptor by then and fsync has already succeeded.
    if (closed != 0 && errno != EINTR)
        return abandon(failure(Error::ioError, path, QStringLiteral("Unable to write"), errno));
    return {};
}

} // namespace

Result replace(const QString& path, const QByteArray& contents, const ReplaceOptions& options, const StepObserver& onStep)
{
    const auto parts = split(path);
    if (!parts)
        return failure(Error::invalidPath, path, QStringLiteral("Not a file path:"));

    mavrel::paths::Refusal refusal;
    Fd dir(openFolder(parts->folder, options.followLinksOf, &refusal));
    // Creation is tried only when the folder is missing and the caller asked for it; other errors
    // fall through to the refusal below.
    if (dir.fd < 0 && errno == ENOENT && options.createFolder) {
        dir.fd = createLastFolder(parts->folder, options.followLinksOf, &refusal);
        if (dir.fd < 0)
            return folderFailure(path, QStringLiteral("Unable to create the folder of"), refusal, errno);
    }
    if (dir.fd < 0)
        return folderFailure(path, QStringLiteral("Refusing to write"), refusal, errno);

    struct stat before {};
    bool existed = true;
    // The name itself is examined, not what a link points to, so a symlink fails the regular file
    // test and is refused rather than replaced.
    if (::fstatat(dir.fd, parts->name.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return failure(Error::ioError, path, QStringLiteral("Unable to check"), errno);
        existed = false;
    } else if (!S_ISREG(before.st_mode)) {
        return failure(Error::notRegularFile, path, QStringLiteral("Refusing to write (not a regular file)"));
    }

    QByteArray tmpName;
    struct stat written {};
    if (auto r = writeTemporary(dir.fd, path, contents, existed ? &before : nullptr, options.newFileMode, &tmpName, &written); !r.ok())
        return r;
    const auto abandon = [&](Result r) {
        ::unlinkat(dir.fd, tmpName.constData(), 0);
        return r;
    };
    // The observer runs before the second round of checks, so changes made to the folder during
    // this call are noticed by them.
    if (onStep)
        onStep(Step::written, tmpName);

    struct stat now {};
    const bool existsNow = ::fstatat(dir.fd, parts->name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existsNow && errno != ENOENT)
        return abandon(failure(Error::ioError, path, QStringLiteral("Unable to check"), errno));
    // Device and inode together identify a file. If the target was inode 70 and is now 81, someone
    // else replaced it, and renaming would discard their version. A target that was absent must
    // still be absent.
    const bool same = existed ? (existsNow && S_ISREG(now.st_mode) && now.st_dev == before.st_dev && now.st_ino == before.st_ino)
                              : !existsNow;
    if (!same)
        return abandon(failure(Error::targetChanged, path, QStringLiteral("Refusing to write (it changed while it was written)")));
    // What is renamed must be the file written above, not one put under its name since.
    struct stat temporary {};
    if (::fstatat(dir.fd, tmpName.constData(), &temporary, AT_SYMLINK_NOFOLLOW) != 0 || temporary.st_dev != written.st_dev
        || temporary.st_ino != written.st_ino)
        return abandon(failure(Error::targetChanged, path, QStringLiteral("Refusing to write (its temporary file was swapped)")));
    if (onStep)
        onStep(Step::aboutToRename, tmpName);

    // A new file must not replace anything that appeared since the check.
    const unsigned flags = existed ? 0U : RENAME_NOREPLACE;
    // For an existing target the rename swaps the name in one step, so readers open either the old
    // file or the new one. With RENAME_NOREPLACE a name that has appeared gives EEXIST, reported
    // as targetChanged.
    if (::renameat2(dir.fd, tmpName.constData(), dir.fd, parts->name.constData(), flags) != 0) {
        const int err = errno;
        return abandon(failure(err == EEXIST ? Error::targetChanged : Error::ioError, path, QStringLiteral("Unable to replace"), err));
    }
    // The new name is in place; only a synced folder keeps it over a power cut. A failed sync does not undo the
    // replacement, so it is not reported as a failed write.
    if (syncFolder(dir.fd) != 0) {
        // notDurable means the new contents are already in place. There is no temporary file left
        // to remove, so abandon is not used here.
        Result r = failure(Error::notDurable, path, QStringLiteral("Replaced, but unable to sync the folder of"), errno);
        logError(r.message);
        return r;
    }
    return {};
}

// A missing file or folder sets missing and leaves result without a failure, so callers must look
// at both before using bytes.
ReadResult read(const QString& path, qint64 maxBytes)
{
    ReadResult out;
    const auto parts = split(path);
    if (!parts) {
        out.result = failure(Error::invalidPath, path, QStringLiteral("Not a file path:"));
        return out;
    }
    mavrel::paths::Refusal refusal;
    Fd dir(openFolder(parts->folder, std::nullopt, &refusal));
    if (dir.fd < 0) {
        if (errno == ENOENT)
            out.missing = true;
        else
            out.result = folderFailure(path, QStringLiteral("Refusing to read"), refusal, errno);
        return out;
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The regular file test below then refuses both.
    Fd fd(::openat(dir.fd, parts->name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0) {
        if (errno == ENOENT)
            out.missing = true;
        else if (errno == ELOOP)
            out.result = failure(Error::notRegularFile, path, QStringLiteral("Refusing to read (a symlink)"));
        else
            out.result = failure(Error::ioError, path, QStringLiteral("Unable to read"), errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.result = failure(Error::notRegularFile, path, QStringLiteral("Refusing to read (not a regular file)"));
        return out;
    }
    // The size from fstat spares reading a file known to be too large; readToEnd applies the limit
    // again because the file may grow meanwhile.
    bool tooLarge = st.st_size > maxBytes;
    const auto bytes = tooLarge ? std::nullopt : readToEnd(fd.fd, maxBytes, &tooLarge);
    if (tooLarge)
        out.result = failure(Error::tooLarge, path, QStringLiteral("Too large to read:"));
    else if (!bytes)
        out.result = failure(Error::ioError, path, QStringLiteral("Unable to read"), errno);
    else
        out.bytes = *bytes;
    return out;
}

std::optional<QByteArray> readToEnd(int fd, qint64 maxBytes, bool* tooLarge)
{
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return data;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // Tested before appending, so data never exceeds the limit, while exactly maxBytes is
        // allowed. With 100000, reads of 65536 and 34464 bytes pass and one byte more is refused.
        if (data.size() + n > maxBytes) {
            if (tooLarge)
                *tooLarge = true;
            return std::nullopt;
        }
        data.append(buffer, n);
    }
}

namespace testing {
// The setting stays in force for later replacements until it is called with 0.
void failFolderSync(int err) { folderSyncFailure = err; }
} // namespace testing

} // namespace tolvane::atomicfile
